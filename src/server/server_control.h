// Starting, stopping and watching the game server: the start/stop button,
// the status timer with crash and periodic restarts, the status line and
// the server's console window. The running state is the start button's
// caption together with serverPid and statusTicks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/helpers.h"
#include "common/main_view.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace korvane {

constexpr char kCaptionStart[] = "启动服务端";
constexpr char kCaptionStop[] = "停止运行";
constexpr char kStopQuestion[] = " 是否结束游戏服务端运行? ";
constexpr char kStopQuestionCaption[] = " Kill";
constexpr char kStartError[] = " 启动服务端错误 - 请检查是否已经更新游戏服务端 ";
constexpr char kStartErrorCaption[] = " Error";
constexpr char kUnknownVersion[] = "Unknown";
constexpr char kLauncherName[] = "PalServer.exe";

// "运行中  ···  内核版本 (Run:<version>)  ···  <start time>", with "Unknown"
// for an empty version.
std::string RunningStatusText(const std::string& version, const LocalTime& started);

// Period of the backup timer for the minutes box: minutes × 60000 ms, 0 for
// no minutes or less, and at most the longest period a timer takes.
int BackupTimerPeriod(const std::string& minutesText);

// The periodic-restart interval in milliseconds (may be 0 or negative).
int64_t RestartInterval(const std::string& minutesText);

// What the server control needs of the rest of the panel.
struct ServerHooks {
  std::function<void()> saveSettings;  // the tool settings, before each start or stop question
  std::function<void()> autoUpdate;    // the update before a start (returns when done)
};

class ServerControl {
 public:
  ServerControl(MainView& view, ProcessControl& processes, const Clock& clock,
                std::string serverDir, ServerHooks hooks);

  // The start button's click: saves the settings, then starts, or asks and
  // stops.
  void StartStopAction();
  // Ends the launcher and everything it started and shows the stopped look,
  // whatever the state was; asks nothing.
  void StopServer();
  // Tick of the status timer: crash restart and periodic restart.
  void OnStatusTick();
  // Hides or shows the console window of the server process that the last
  // launcher started; does nothing when there is none.
  void ApplyConsoleVisibility(bool hide);
  // The console checkbox's click, with the box's new state.
  void OnConsoleCheckbox();
  // The caption is anything but "启动服务端".
  bool Running() const;

  uint32_t serverPid() const { return serverPid_; }
  int64_t statusTicks() const { return statusTicks_; }

 private:
  void StartServer();
  void ShowRunningStatus();
  // Status timer off and the start caption.
  void EnterStoppedState();

  MainView& view_;
  ProcessControl& processes_;
  const Clock& clock_;
  std::string serverDir_;
  ServerHooks hooks_;
  uint32_t serverPid_ = 0;
  int64_t statusTicks_ = 0;
};

}  // namespace korvane
