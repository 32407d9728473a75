// Starting with Windows and starting the server on its own: 设置 →
// "开机时启动 Korvane" (the per-user Run entry of this folder's panel),
// 设置 → "打开程序后自动启动服务端" (Auto_Start_Server), and the note in the
// settings file that a server ran that nobody stopped.
#pragma once

#include <functional>
#include <string>

#include "app/context_win.h"

namespace korvane {

class AutostartFeature {
 public:
  // `exePath`: this program's full path, for the Run entry.
  AutostartFeature(const AppContext& context, const AppServices& services, std::string exePath);

  void ToggleStartWithWindows();
  void ToggleAutoStartServer();
  // The server control's word on whether a server should be running.
  void NoteServerWanted(bool wanted);
  // After start-up (and after a server left running was taken back): starts
  // the server through `start` when Auto_Start_Server is on or the last
  // panel or the PC ended under a running server. Logged.
  void StartServerIfDue(bool running, const std::function<void()>& start);

 private:
  bool RunEntryPresent() const;
  void Check(int menuId, bool ticked);

  const AppContext& context_;
  const AppServices& services_;
  std::string exePath_;
  std::string valueName_;
  bool wanted_ = false;  // what the file says (written only on change)
};

}  // namespace korvane
