// 窗口_模组管理: the server's mods in one list (kind, name, version,
// author, state, 仅客户端), the global switch of PalModSettings.ini, and the
// buttons to switch, install and remove them. A humble view of ModsPanel;
// 不加载模组启动 hands over to the main window's menu item.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mods/mods_panel.h"
#include "ui/window_win.h"

namespace korvane {

class ModsWindow : public ui::Window, public ModsView {
 public:
  // `openFolder` shows the server's Mods folder in Explorer.
  ModsWindow(ModsHooks hooks, std::function<void()> openFolder)
      : panel_(*this, WithRunAside(std::move(hooks))), openFolder_(std::move(openFolder)) {}

  // Creates and shows the window, owned by `owner` (the main window, which
  // also receives 不加载模组启动).
  bool Create(HINSTANCE instance, HWND owner);

  // An install is under way (also after the window was closed).
  bool Installing() const { return panel_.Installing(); }

  // ModsView
  void ShowMods(const ModScan& scan, const std::string& note) override;
  int SelectedRow() const override;
  void ShowResult(const std::string& text) override;
  int Ask(const std::string& text, const std::string& caption, unsigned flags) override;

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override;
  void OpenModsFolder();
  // An install runs on a thread of its own while this thread handles the
  // windows' messages (the object outlives a close: a handler is running).
  ModsHooks WithRunAside(ModsHooks hooks);
  bool RunAside(const std::function<void()>& work);

  ModsPanel panel_;
  std::function<void()> openFolder_;
  HWND owner_ = nullptr;
};

}  // namespace korvane
