// Starting, stopping and watching the game server: the start/stop button,
// the status timer with crash and periodic restarts, the status line and
// the server's console window. Every stop is the graceful one of
// graceful_stop.h; events go to the activity log. The running state is the start button's
// caption together with serverPid and statusTicks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/helpers.h"
#include "common/main_view.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "server/graceful_stop.h"
#include "server/save_before_copy.h"
#include "server/server_api_access.h"
#include "server/typed_values.h"
#include "watchdog/crash_guard.h"
#include "watchdog/left_server.h"

namespace korvane {

constexpr char kCaptionStart[] = "启动服务端";
constexpr char kCaptionStop[] = "停止运行";
constexpr char kStopQuestion[] = " 是否结束游戏服务端运行? ";
constexpr char kStopQuestionCaption[] = " Kill";
constexpr char kStartError[] = " 启动服务端错误 - 请检查是否已经更新游戏服务端 ";
constexpr char kStartErrorCaption[] = " Error";
constexpr char kUnknownVersion[] = "Unknown";
constexpr char kLauncherName[] = "PalServer.exe";

// "运行中  ···  内核版本 (Run:<version>)  ···  启动于 <start time>", with
// "Unknown" for an empty version. The start time is the process's own for
// a server taken back.
std::string RunningStatusText(const std::string& version, const LocalTime& started);
// A server that ended by itself: restarted after 2 seconds, or left down.
std::string CrashedStatusText(bool restarting, const LocalTime& when);

// Where a start comes from. An automatic start (crash or periodic restart)
// runs unattended: nothing on its way may wait for a click.
enum class StartOrigin { kUser, kAutomatic };

// Why the server is stopped; every path goes through the one graceful stop.
enum class StopReason { kUser, kPeriodicRestart, kUpdate, kRestore, kSchedule };

// What became of StopServer. Anything but kStopped means the caller must
// not go on (no update script, no restore): on kClosing the program is
// closing, on kBusy a start or another stop is under way.
enum class StopResult { kStopped, kClosing, kBusy };

// A start (the update before it, the launch) or a stop (the countdown, the
// save, the wait for the server's exit) in progress. While one runs the
// window keeps handling messages, so other windows of the panel must not
// start, stop, update or restore: they are disabled, or refuse with
// kOperationInProgressMessage.
enum class ServerOperation { kNone, kStarting, kStopping };
constexpr char kOperationInProgressMessage[] = " 正在启动或停止游戏服务端, 请等待其完成后再试 ";
constexpr char kOperationInProgressCaption[] = " Info";

// Shown under the stop question while RESTAPIEnabled is off.
constexpr char kApiOffHint[] =
    "提示: 在 配置开服设置 中开启 RESTAPIEnabled 后, 停止前会先保存世界并通知服务端自行关闭";
// The stop question, with the hint when the API is off.
std::string StopQuestionText(bool apiEnabled);

// settings::kRestartWarnMinutes: minutes of the players' countdown before a
// periodic restart. The value as minutes: the default when it holds no
// number, 0 (no countdown) for 0 or less, at most 60.
constexpr int kDefaultRestartWarnMinutes = 5;
int ParseRestartWarnMinutes(const std::string& text);
// settings::kStopExitWaitSeconds: how long a server asked to shut down may
// take beyond its waittime (a big world saves slowly), 5-600.
constexpr int kDefaultStopExitWaitSeconds = 60;
int ParseStopExitWaitSeconds(const std::string& text);

// How long after a start the console is looked for at each status tick.
constexpr int64_t kConsoleSearchMs = 120000;

// Whether the server is there to start; see ServerHooks::installIfMissing.
enum class InstallState { kInstalled, kInstall, kNotInstalled };

// What the server control needs of the rest of the panel.
struct ServerHooks {
  // The tool settings, before each start or stop question; the origin says
  // whether a user is there to be told of a failed save.
  std::function<void(StartOrigin)> saveSettings;
  // The update before a start (returns when done). With `updateBeforeStart`
  // set it is used instead and learns the start's origin: an automatic one
  // logs a SteamCMD failure and goes on without a message box.
  std::function<void()> autoUpdate;
  std::function<void(StartOrigin)> updateBeforeStart;
  // Told each time a start or stop begins or ends (see ServerOperation).
  std::function<void(ServerOperation)> operationChanged;
  // The API settings of PalWorldSettings.ini as the file is now (taken
  // for a server at its start or adoption), and the client maker (WinHTTP
  // in the program, fakes in tests).
  std::function<ServerApiSettings()> apiSettings;
  ServerApiFactory makeApi;
  // Restart_Warn_Minutes; kDefaultRestartWarnMinutes when not supplied.
  std::function<int()> restartWarnMinutes;
  // Seconds a server asked to shut down is given beyond its waittime to
  // save and exit before it is ended by force; StopPlan's when not supplied.
  std::function<int()> exitGraceSeconds;
  ActivityLog* log = nullptr;  // the activity log, or none
  // The end of the server's own log after a crash (kCrashLogLines of
  // kServerLogRelPath); read from the disk when not supplied.
  std::function<std::string()> serverLogTail;
  // Told when crashes in a row stop the automatic restarts (true) and when
  // a person's start lifts that (false): the window colours its status line.
  std::function<void(bool)> crashLoopChanged;
  // Told true when a server runs (started or taken back) and false when it
  // ends for good with nobody wanting it back: a person's stop, or a crash
  // that is not restarted. What was last told is kept in the settings file,
  // so a panel or PC that ends under a running server starts it next time.
  std::function<void(bool)> serverWanted;
  // Asked first by every start, a user's or an automatic one: false refuses
  // it (the hook has told the user or the log why). Empty: always allowed.
  std::function<bool(StartOrigin)> mayStart;
  // Asked before the update and, after kInstall, again after it: whether
  // the server is there to start. kInstall: not yet, and the update before
  // this start installs it (a person said so). kNotInstalled refuses the
  // start (the hook told the user or the log why). Empty: always installed.
  std::function<InstallState(StartOrigin)> installIfMissing;
  // Writes the main window's server name, passwords and player limit into
  // the world-settings file, after the update (which may have just installed
  // the server) and before the launch: false refuses the start (the hook
  // told the user or the log why). Empty: nothing is written.
  std::function<bool(StartOrigin)> writeWorldSettings;
  // The start without mods. Asked after the update, just before the launch,
  // with the launch line to add to: false refuses the start (the hook told
  // the user or the log why). Told when a run ends (stopped, crashed, or its
  // launch failed).
  std::function<bool(StartOrigin, std::string* line)> beforeLaunch;
  std::function<void()> runEnded;
  // What the panel knows of a crash besides its exit code and log (mods,
  // the build, memory, disk), filled when the crash is noticed.
  std::function<void(CrashFacts&)> crashFacts;
  // Told after each successful launch (the build of this run is noted).
  std::function<void()> launched;
  // The ports the server takes besides the window's two (the REST API's and
  // RCON's while switched on): a start is refused while one clashes.
  std::function<std::vector<NamedPort>()> otherPorts;
  // Appended to the running status line when not empty (an update that did
  // not bring Steam's build, a run without mods).
  std::function<std::string()> statusNote;
};

// A start refused because a server runs in this folder already.
std::string LeftServerRunningText(uint32_t pid);
constexpr char kLeftServerRunningCaption[] = " Info";

class ServerControl {
 public:
  ServerControl(MainView& view, ProcessControl& processes, const Clock& clock,
                std::string serverDir, ServerHooks hooks);
  ~ServerControl();

  // The start button's click: saves the settings, then starts, or asks and
  // stops. Does nothing while a start or stop is in progress.
  void StartStopAction(StartOrigin origin = StartOrigin::kUser);
  // Stops the server gracefully (save and shutdown through the API, else
  // Ctrl+C, else by force after a bound) while the window stays
  // responsive, then shows the stopped look, whatever the state was; asks
  // nothing. Takes over a periodic restart's countdown (which then starts
  // nothing). The caller must check the result.
  [[nodiscard]] StopResult StopServer(StopReason reason = StopReason::kUser);
  // Restarts the running server the way the periodic restart does: logs
  // `why` as a restart, then the countdown, the graceful stop and the wait
  // run from the status ticks, and an automatic start follows. False (and
  // nothing done) when the server is not running or a start, stop or
  // restart is already under way.
  bool RestartGracefully(StopReason reason, const std::string& why);
  // Tick of the status timer: crash restart, periodic restart (its
  // countdown and the wait for the server's exit run from these ticks), and
  // the search for the console to hide.
  void OnStatusTick();
  // Hides or shows the console window of the server process that the last
  // launcher started. True when the window was found.
  bool ApplyConsoleVisibility(bool hide);
  // The console checkbox's click, with the box's new state.
  void OnConsoleCheckbox();
  // The caption is anything but "启动服务端".
  bool Running() const;
  // Before a backup copy of the running server: asks it to save and waits
  // (at most `maxSeconds`, window responsive) until Level.sav, whose write
  // time `levelSavWriteTime` gives, has been rewritten. See
  // save_before_copy.h for what each answer means to the copy.
  // `waitASecond` replaces the responsive wait where the copy runs off the
  // window's thread (which has no window to keep answering).
  // Off the window's thread `target` stands for ApiTarget(), which only the
  // window's thread may read.
  SaveBeforeCopy SaveWorldBeforeBackup(const std::function<int64_t()>& levelSavWriteTime,
                                       int maxSeconds = 30,
                                       std::function<bool()> waitASecond = {},
                                       std::optional<ServerApiTarget> target = std::nullopt);
  // What every request to the server goes with: while a server runs (or is
  // being stopped), the API settings and admin password it started with or
  // was taken back with; otherwise the file and the window as they are now,
  // which is what the next start takes.
  ServerApiTarget ApiTarget() const;
  // The host asked for a restart now (after saving the world settings):
  // the same countdown, save, shutdown and start again.
  bool RestartGracefully() {
    return RestartGracefully(StopReason::kPeriodicRestart, "立即重启: 由主机请求");
  }
  // A start or stop in progress: other windows query it before acting.
  ServerOperation Operation() const { return operation_; }
  bool OperationInProgress() const { return operation_ != ServerOperation::kNone; }

  // Whether the server's own files (its ban list) may be written as for a
  // stopped server, which reads them at its next start: not running, no
  // start or stop under way, and no server of this folder running unwatched
  // (one started by hand, or one that could not be taken back). A running
  // server keeps the list in memory and rewrites it on its own bans.
  bool StoppedForFiles();

  // A server that an earlier run of the panel left running below the
  // server folder is taken back: shown running, watched (crash, periodic
  // and set-time restarts) and stopped gracefully like one started here.
  // True when one was found; logged.
  bool AdoptLeftServer();
  // Crashes in a row have stopped the automatic restarts; the next start by
  // a person lifts it. (What may still start the server on its own asks.)
  bool CrashLoopStopped() const { return crashGuard_.Stopped(); }
  // The hang watchdog found the running server silent: logs `why`, ends
  // its tree by force and goes the crash's way (cause, guard, restart).
  // False (nothing done) while no server runs or a start or stop is under way.
  bool EndHungServer(const std::string& why);

  // The last crash's cause while its one-click remedy has not been taken;
  // a person's start clears it. TakeCrashRemedy returns it and clears it.
  const CrashCause& PendingCrashCause() const { return pendingCause_; }
  CrashRemedy TakeCrashRemedy();

  uint32_t serverPid() const { return serverPid_; }
  // When the running server started (its process's creation for one taken
  // back); nothing while none runs.
  std::optional<LocalTime> StartedAt() const { return startedAt_; }
  int64_t statusTicks() const { return statusTicks_; }

 private:
  void StartServer(StartOrigin origin);
  // The running look and the timers for the server whose root is `pid`,
  // started at `started`.
  void EnterRunningState(uint32_t pid, const LocalTime& started);
  LeftServer FindLeftServerHere();
  bool TakeBack(const LeftServer& left, const std::string& why);
  // A server that ended by itself: its cause is logged, the crash counted.
  void LogCrash();
  // The end of PalServer.log as read, and whether the read began inside a line.
  std::string ServerLogEnd(bool* partial);
  void ShowRunningStatus();
  // Status timer off and the start caption.
  void EnterStoppedState();
  void RunEnded() {
    if (hooks_.runEnded) hooks_.runEnded();
  }
  void SetOperation(ServerOperation op);
  void BeginStop(StopReason reason);
  void DriveRestart();
  void Log(const char* kind, const std::string& text);
  bool ApiEnabled() const;
  // The file's API settings and the window's admin password as they are now.
  ServerApiTarget FileApiTarget() const;

  MainView& view_;
  ProcessControl& processes_;
  const Clock& clock_;
  std::string serverDir_;
  ServerHooks hooks_;
  uint32_t serverPid_ = 0;
  int64_t statusTicks_ = 0;
  ServerOperation operation_ = ServerOperation::kNone;
  // The stop under way: a periodic restart's (driven by status ticks) or
  // StopServer's (driven by its own responsive waits).
  std::unique_ptr<ApiSession> stopApi_;
  // The API of the server that runs, taken when it was launched or taken
  // back; none while stopped.
  std::optional<ServerApiTarget> runningApi_;
  std::unique_ptr<GracefulStop> stop_;
  bool stopDrivenByTicks_ = false;
  // Until when (monotonic ms) the status tick looks for the console to
  // hide; 0 when it does not.
  int64_t consoleSearchUntil_ = 0;
  CrashLoopGuard crashGuard_;
  // The game process under the root was seen (so its exit code is kept).
  bool gameSeen_ = false;
  // When (monotonic ms) this run began; -1 for a server taken back.
  int64_t runStartMs_ = -1;
  CrashCause pendingCause_;
  std::optional<LocalTime> startedAt_;
};

}  // namespace korvane
