// 窗口_游戏联机地址: the join addresses after a click on 复制游戏联机地址,
// each with its copy button: the public one for friends elsewhere and the
// LAN one for friends on the same network. A modeless window owned by the
// main window; a second click fills the open one anew.
#pragma once

#include <string>

#include "address/join_address.h"
#include "platform/clipboard.h"
#include "ui/window_win.h"

namespace korvane {

constexpr char kJoinWindowTitle[] = "游戏联机地址";

class JoinAddressWindow : public ui::Window {
 public:
  explicit JoinAddressWindow(Clipboard& clipboard) : clipboard_(clipboard) {}

  // Opens the window (or brings the open one forward) showing `view` and
  // `status` (what the click put on the clipboard).
  bool Show(HINSTANCE instance, HWND owner, const JoinAddressView& view, const std::string& status);

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void Fill();

  Clipboard& clipboard_;
  JoinAddressView view_;
  std::string status_;
};

}  // namespace korvane
