// The panel's side of mods and safety: the start without mods (服务端 →
// 不加载模组启动 and the mods window's button), the hold on updates while
// mods are enabled, and the words the crash-loop stop and the manual update
// add when mods are enabled.
#pragma once

#include <string>

#include "app/context_win.h"
#include "mods/safe_start.h"
#include "server/server_control.h"

namespace korvane {

constexpr char kStopBeforeNoModsStart[] =
    " 服务端正在运行. 请先停止服务端, 再使用 不加载模组启动 ";
// The crash-loop stop's status line while mods are enabled (short enough
// for the line; the log has the whole of it).
constexpr char kCrashLoopModsStatus[] =
    "已停止自动重启: 10 分钟内崩溃 3 次. 已启用模组, 可用 服务端 → 不加载模组启动 排查";

class SafeStartFeature {
 public:
  SafeStartFeature(const AppContext& context, ActivityLog& log);

  // Its parts of the server control's hooks.
  void AddHooks(ServerHooks& hooks);
  // For the running status line: a run without mods says so.
  std::string StatusNote() const;
  // Start-up: before a server left running is taken back, and after.
  void BeforeTakeBack() { safe_.NoteLeftState(); }
  void AfterTakeBack(bool serverRunning);
  // The next start by a person is without mods; cancelled once it is over
  // (a refused start leaves nothing pending).
  void Request() { safe_.Request(); }
  void CancelRequest() { safe_.CancelRequest(); }

  bool AnyModEnabled() const;
  // Hold_Update_With_Mods is on and a mod is enabled.
  bool HoldUpdates() const;
  // What the manual update's question adds (empty without mods).
  std::string ManualUpdateWarning() const;
  // The crash-loop stop: with mods enabled its status line offers the start
  // without mods.
  void OnCrashLoop();

 private:
  bool BeforeLaunch(StartOrigin origin, std::string* line);
  void Log(const std::vector<std::string>& lines);

  const AppContext& context_;
  ActivityLog& log_;
  SafeStart safe_;
};

}  // namespace korvane
