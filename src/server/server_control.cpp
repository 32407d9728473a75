#include "server/server_control.h"

#include <utility>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "server/activity_log.h"
#include "server/launch_command.h"

namespace korvane {
std::string RunningStatusText(const std::string& version, const LocalTime& started) {
  return "运行中  ···  内核版本 (Run:" + (version.empty() ? std::string(kUnknownVersion) : version) +
         ")  ···  启动于 " + FormatDisplayTime(started);
}

std::string CrashedStatusText(bool restarting, const LocalTime& when) {
  return std::string(restarting ? "服务端意外退出, 正在自动重启" : "服务端意外退出, 未自动重启") +
         "  ···  " + FormatDisplayTime(when);
}

std::string StopQuestionText(bool apiEnabled) {
  if (apiEnabled) return kStopQuestion;
  return std::string(kStopQuestion) + "\n\n " + kApiOffHint + " ";
}

std::string LeftServerRunningText(uint32_t pid) {
  return " 游戏服务端已在运行 (进程 " + std::to_string(pid) +
         "), 可能是上次打开的 Korvane 启动的. 已接管该服务端, 不会再启动第二个; 如需重新启动请先停止 ";
}

int ParseRestartWarnMinutes(const std::string& text) {
  // A value without any digit (missing key, a typo) keeps the default;
  // full-width digits (EF BC 90..99 in UTF-8) count as digits.
  bool digits = false;
  for (size_t i = 0; i < text.size() && !digits; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    digits = (c >= '0' && c <= '9') ||
             (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBC &&
              static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
              static_cast<unsigned char>(text[i + 2]) <= 0x99);
  }
  if (!digits) return kDefaultRestartWarnMinutes;
  const int64_t minutes = TextToNumber(text);
  if (minutes <= 0) return 0;
  return minutes > 60 ? 60 : static_cast<int>(minutes);
}

int ParseStopExitWaitSeconds(const std::string& text) {
  if (text.find_first_of("0123456789") == std::string::npos) return kDefaultStopExitWaitSeconds;
  const int64_t seconds = TextToNumber(text);
  if (seconds < 5) return 5;
  return seconds > 600 ? 600 : static_cast<int>(seconds);
}

ServerControl::ServerControl(MainView& view, ProcessControl& processes, const Clock& clock,
                             std::string serverDir, ServerHooks hooks)
    : view_(view),
      processes_(processes),
      clock_(clock),
      serverDir_(std::move(serverDir)),
      hooks_(std::move(hooks)) {}

ServerControl::~ServerControl() = default;

// Only the stop caption means running: once the main window is gone its
// button reads as empty, and nothing is running for a window that is gone.
bool ServerControl::Running() const { return view_.Text(ids::kStartStopButton) == kCaptionStop; }

void ServerControl::Log(const char* kind, const std::string& text) {
  if (hooks_.log) hooks_.log->Write(kind, text);
}

bool ServerControl::ApiEnabled() const { return ApiTarget().settings.enabled; }

ServerApiTarget ServerControl::ApiTarget() const {
  return runningApi_ ? *runningApi_ : FileApiTarget();
}

ServerApiTarget ServerControl::FileApiTarget() const {
  ServerApiTarget now;
  if (hooks_.apiSettings) now.settings = hooks_.apiSettings();
  now.windowPassword = view_.Text(ids::kAdminPasswordBox);
  return now;
}

void ServerControl::SetOperation(ServerOperation op) {
  if (op == operation_) return;
  operation_ = op;
  if (hooks_.operationChanged) hooks_.operationChanged(op);
}

void ServerControl::StartStopAction(StartOrigin origin) {
  // The window disables the button meanwhile; a click that slips through
  // (or a restart due inside a wait) must not start a second operation.
  if (OperationInProgress()) return;
  if (hooks_.saveSettings) hooks_.saveSettings(origin);
  if (!Running()) {
    // A person's start lifts the stop after crashes in a row.
    if (origin == StartOrigin::kUser && crashGuard_.Stopped()) {
      crashGuard_.Clear();
      if (hooks_.crashLoopChanged) hooks_.crashLoopChanged(false);
    }
    // A person starting has seen the cause; the line shows the run again.
    if (origin == StartOrigin::kUser) pendingCause_ = CrashCause{};
    StartServer(origin);
    return;
  }
  if (view_.ShowMessage(StopQuestionText(ApiEnabled()), kStopQuestionCaption,
                        kMbYesNo | kMbIconExclamation) == kIdYes) {
    // A closing program has nothing left to do after the stop.
    (void)StopServer(StopReason::kUser);
  }
}

void ServerControl::StartServer(StartOrigin origin) {
  if (hooks_.mayStart && !hooks_.mayStart(origin)) return;
  // The line is checked before the update runs: a refused setting should not
  // cost the user a whole update first. The controls do not change while the
  // update blocks.
  // A value out of range starts nothing: the server would cut it, ignore it
  // or fail on it without a word to the host.
  const std::string badValue =
      CheckStartValues(view_, hooks_.otherPorts ? hooks_.otherPorts() : std::vector<NamedPort>{});
  // A restart nobody waits for keeps the server up with what is there
  // (typed while it ran); the log says what is wrong.
  if (!badValue.empty()) {
    if (origin == StartOrigin::kUser) {
      Log(log_kind::kStartFailed, badValue);
      view_.ShowMessage(badValue, kTypedValueCaption, kMbIconError);
      return;
    }
    Log(log_kind::kBadValue, badValue);
  }
  const LaunchCommand command = BuildLaunchCommandLine(view_);
  // Both passwords of this run are kept out of the activity log.
  if (hooks_.log) {
    hooks_.log->AddSecret(view_.Text(ids::kAdminPasswordBox));
    hooks_.log->AddSecret(view_.Text(ids::kJoinPasswordBox));
  }
  if (!command.ok) {
    view_.ShowMessage(command.refusal, kStartErrorCaption, kMbIconError);
    return;
  }
  // A server of this folder that runs unwatched (the panel was closed or
  // ended while it ran) would be joined by a second one on the same world.
  if (const LeftServer left = FindLeftServerHere()) {
    TakeBack(left, "启动被拒绝: 服务端已在运行");
    // Nobody waits at an automatic start: the log says it.
    if (origin == StartOrigin::kUser) {
      view_.ShowMessage(LeftServerRunningText(left.serverPid), kLeftServerRunningCaption,
                        kMbIconInformation);
    }
    return;
  }
  SetOperation(ServerOperation::kStarting);
  const InstallState install =
      hooks_.installIfMissing ? hooks_.installIfMissing(origin) : InstallState::kInstalled;
  if (install == InstallState::kNotInstalled) {
    SetOperation(ServerOperation::kNone);
    return;
  }
  if (hooks_.updateBeforeStart) {
    hooks_.updateBeforeStart(origin);
  } else if (hooks_.autoUpdate) {
    hooks_.autoUpdate();
  }
  // An install that brought no server ends the start there, with the one
  // word of the install, not a second one of the launch.
  if (install == InstallState::kInstall &&
      hooks_.installIfMissing(origin) != InstallState::kInstalled) {
    SetOperation(ServerOperation::kNone);
    return;
  }
  if (hooks_.writeWorldSettings && !hooks_.writeWorldSettings(origin)) {
    SetOperation(ServerOperation::kNone);
    return;
  }
  std::string line = command.line;
  if (hooks_.beforeLaunch && !hooks_.beforeLaunch(origin, &line)) {
    SetOperation(ServerOperation::kNone);
    return;
  }
  // The server reads its settings file as it starts: what the file says
  // now is what this run answers on, whatever is saved while it runs.
  ServerApiTarget api = FileApiTarget();
  const uint32_t pid = processes_.RunProcess(serverDir_ + kLauncherName, line, serverDir_);
  SetOperation(ServerOperation::kNone);
  if (pid == 0) {
    RunEnded();
    Log(log_kind::kStartFailed, "无法启动 " + serverDir_ + kLauncherName);
    view_.ShowMessage(kStartError, kStartErrorCaption, kMbIconError);
    return;
  }
  Log(log_kind::kStart, "pid " + std::to_string(pid) +
                            (origin == StartOrigin::kAutomatic ? " (自动)" : ""));
  runningApi_ = std::move(api);
  if (hooks_.launched) hooks_.launched();
  EnterRunningState(pid, clock_.Now());
  runStartMs_ = processes_.MonotonicMs();
}

void ServerControl::EnterRunningState(uint32_t pid, const LocalTime& started) {
  gameSeen_ = false;
  runStartMs_ = -1;
  startedAt_ = started;
  if (hooks_.serverWanted) hooks_.serverWanted(true);
  view_.SetText(ids::kStartStopButton, kCaptionStop);
  serverPid_ = pid;
  statusTicks_ = 0;
  view_.SetTimerPeriod(ids::kStatusTimer, static_cast<int>(RandomInRange(2, 9)) * 1000);
  view_.SetTimerPeriod(ids::kBackupTimer,
                       view_.Checked(ids::kTimedBackupCheckbox)
                           ? BackupTimerPeriod(view_.Text(ids::kTimedBackupMinutesBox))
                           : 0);
  ShowRunningStatus();
  const bool hide = view_.Checked(ids::kHideConsoleCheckbox);
  // On Windows the launcher has no message queue (the input-idle wait ends
  // at once) and the server opens its console seconds later: what is not
  // found now is looked for again at each status tick, for a while.
  const bool found = ApplyConsoleVisibility(hide);
  consoleSearchUntil_ = hide && !found ? processes_.MonotonicMs() + kConsoleSearchMs : 0;
}

void ServerControl::BeginStop(StopReason reason) {
  static const char* const kReasons[] = {"用户停止", "定时重启", "手动更新", "还原存档", "计划任务"};
  Log(log_kind::kStopRequested, kReasons[static_cast<int>(reason)]);
  stopApi_ = std::make_unique<ApiSession>(hooks_.makeApi, ApiTarget(), hooks_.log);
  StopPlan plan;
  plan.automaticRestart = reason == StopReason::kPeriodicRestart || reason == StopReason::kSchedule;
  plan.warnMinutes = hooks_.restartWarnMinutes ? hooks_.restartWarnMinutes()
                                               : kDefaultRestartWarnMinutes;
  if (hooks_.exitGraceSeconds) plan.exitGraceSeconds = hooks_.exitGraceSeconds();
  stop_ = std::make_unique<GracefulStop>(
      plan, stopApi_.get(), processes_, serverPid_, hooks_.log,
      [this](const std::string& text) { view_.SetText(ids::kServerStatusLabel, text); });
}

StopResult ServerControl::StopServer(StopReason reason) {
  if (operation_ == ServerOperation::kStarting || (stop_ && !stopDrivenByTicks_)) {
    return StopResult::kBusy;
  }
  view_.SetTimerPeriod(ids::kStatusTimer, 0);
  SetOperation(ServerOperation::kStopping);
  if (stop_) {
    // A periodic restart was counting down: the server is needed down now,
    // and whoever asked decides what comes next, so the restart is off.
    stop_->SkipCountdown();
    stopDrivenByTicks_ = false;
    Log(log_kind::kRestart, "定时重启已取消: 服务端为其他操作停止");
  } else {
    BeginStop(reason);
  }
  bool closing = false;
  // Each step sends at most one request (bounded by the client's time
  // limits); between steps the window handles its messages for a second.
  // Hurried, the remaining steps wait for nothing and end within a few.
  for (int hurriedSteps = 0; !stop_->Step(processes_.MonotonicMs()) && hurriedSteps < 16;) {
    if (closing) {
      ++hurriedSteps;
    } else if (!processes_.ResponsiveWait(1)) {
      closing = true;
      stop_->Hurry();
    }
  }
  stop_.reset();
  stopApi_.reset();
  SetOperation(ServerOperation::kNone);
  consoleSearchUntil_ = 0;
  runningApi_.reset();
  view_.SetText(ids::kStartStopButton, kCaptionStart);
  view_.SetText(ids::kServerStatusLabel, kStoppedStatus);
  startedAt_.reset();
  RunEnded();
  // Stopped on purpose (a person, an update, a restore): not to be started
  // again by the next panel on its own.
  if (hooks_.serverWanted) hooks_.serverWanted(false);
  return closing ? StopResult::kClosing : StopResult::kStopped;
}

void ServerControl::EnterStoppedState() {
  runningApi_.reset();
  startedAt_.reset();
  view_.SetTimerPeriod(ids::kStatusTimer, 0);
  view_.SetText(ids::kStartStopButton, kCaptionStart);
  RunEnded();
}

void ServerControl::DriveRestart() {
  if (!stop_->Step(processes_.MonotonicMs())) return;
  stop_.reset();
  stopApi_.reset();
  stopDrivenByTicks_ = false;
  EnterStoppedState();
  SetOperation(ServerOperation::kNone);
  consoleSearchUntil_ = 0;
  if (processes_.ResponsiveWait(2)) StartStopAction(StartOrigin::kAutomatic);
}

void ServerControl::OnStatusTick() {
  ++statusTicks_;
  if (stop_) {
    // A restart's stop is under way: the server's exit is expected, not a
    // crash.
    if (stopDrivenByTicks_) DriveRestart();
    return;
  }
  if (!processes_.IsProcessAlive(serverPid_)) {
    EnterStoppedState();
    consoleSearchUntil_ = 0;
    // Not the running text of the run that ended: the host sees the crash,
    // and whether a restart follows (crashes in a row replace it below).
    view_.SetText(ids::kServerStatusLabel,
                  CrashedStatusText(view_.Checked(ids::kCrashRestartCheckbox) && !crashGuard_.Stopped(),
                                    clock_.Now()));
    LogCrash();
    // The launcher may have gone while the server it started lives on (the
    // launcher alone was ended or crashed). Left running, that server would
    // hold the ports against the restart and could no longer be stopped
    // from here, so what is left of the tree is ended too.
    processes_.EndProcessTree(serverPid_);
    // A closing program starts nothing: the window and its settings are gone.
    const bool restart = view_.Checked(ids::kCrashRestartCheckbox) && !crashGuard_.Stopped();
    if (!restart && hooks_.serverWanted) hooks_.serverWanted(false);
    if (restart && processes_.ResponsiveWait(2)) StartStopAction(StartOrigin::kAutomatic);
    return;
  }
  // The game process is looked for until seen once: from then on its exit
  // code is kept for the crash's cause.
  if (!gameSeen_) gameSeen_ = processes_.FindServerProcess(serverPid_) != 0;
  if (consoleSearchUntil_ != 0) {
    if (!view_.Checked(ids::kHideConsoleCheckbox) || processes_.MonotonicMs() > consoleSearchUntil_ ||
        ApplyConsoleVisibility(true)) {
      consoleSearchUntil_ = 0;
    }
  }
  if (!view_.Checked(ids::kTimedRestartCheckbox)) return;
  const int64_t interval = RestartInterval(view_.Text(ids::kTimedRestartMinutesBox));
  const int64_t runningTime =
      statusTicks_ * static_cast<int64_t>(view_.TimerPeriod(ids::kStatusTimer));
  if (runningTime < interval) return;
  RestartGracefully(StopReason::kPeriodicRestart,
                    "定时重启: 已运行 " + std::to_string(runningTime / 60000) + " 分钟");
}

bool ServerControl::RestartGracefully(StopReason reason, const std::string& why) {
  if (!Running() || OperationInProgress() || stop_) return false;
  Log(log_kind::kRestart, why);
  SetOperation(ServerOperation::kStopping);
  BeginStop(reason);
  stopDrivenByTicks_ = true;
  // The countdown and the wait run from the ticks; each second, so the
  // announcements keep their spacing.
  view_.SetTimerPeriod(ids::kStatusTimer, 1000);
  DriveRestart();
  return true;
}

SaveBeforeCopy ServerControl::SaveWorldBeforeBackup(
    const std::function<int64_t()>& levelSavWriteTime, int maxSeconds,
    std::function<bool()> waitASecond, std::optional<ServerApiTarget> target) {
  if (!waitASecond) waitASecond = [this] { return processes_.ResponsiveWait(1); };
  if (!target) target = ApiTarget();
  ApiSession session(hooks_.makeApi, *target, hooks_.log);
  const SaveBeforeCopy result = SaveWorldBeforeCopy(
      session, levelSavWriteTime, waitASecond, maxSeconds);
  if (result == SaveBeforeCopy::kSaved) Log(log_kind::kSaved, "备份前已保存世界");
  if (result == SaveBeforeCopy::kNotRewritten) {
    Log(log_kind::kApiError, "save: Level.sav 在 " + std::to_string(maxSeconds) + " 秒内未被重写");
  }
  return result;
}

void ServerControl::ShowRunningStatus() {
  const std::string note = hooks_.statusNote ? hooks_.statusNote() : std::string();
  const std::string running =
      RunningStatusText(processes_.ReadFileVersion(serverDir_ + kLauncherName),
                        startedAt_ ? *startedAt_ : clock_.Now());
  // Restarted after a crash whose remedy is one click away: the line offers
  // it (the start time matters less than what to do about the crash).
  if (pendingCause_) {
    view_.SetText(ids::kServerStatusLabel, CrashCauseStatusText("运行中", pendingCause_));
    return;
  }
  view_.SetText(ids::kServerStatusLabel, running + (note.empty() ? "" : "  ···  " + note));
}

bool ServerControl::StoppedForFiles() {
  return !Running() && !OperationInProgress() && !FindLeftServerHere();
}

LeftServer ServerControl::FindLeftServerHere() {
  // Both sides as the file system finally names them: a server started
  // through a short name, a subst drive or a junction (or a panel started
  // so) is still this folder's.
  return FindLeftServer(
      processes_.ListProcesses(),
      [this](uint32_t pid) {
        const std::string image = processes_.ImagePath(pid);
        return image.empty() ? image : processes_.FinalPath(image);
      },
      processes_.FinalPath(serverDir_));
}

bool ServerControl::TakeBack(const LeftServer& left, const std::string& why) {
  if (!processes_.AdoptProcess(left.root())) {
    Log(log_kind::kAdopted, why + ": 无法打开进程 " + std::to_string(left.root()));
    return false;
  }
  Log(log_kind::kAdopted, why + ": 已接管服务端进程 " + std::to_string(left.serverPid) +
                              (left.launcherPid ? " (启动器 " + std::to_string(left.launcherPid) + ")"
                                                : " (启动器已不在)"));
  // Its start was not seen: the file as it is now is the best knowledge
  // of what it answers on.
  runningApi_ = FileApiTarget();
  // Its own start, not the moment it was taken back.
  std::optional<LocalTime> started = processes_.StartTime(left.serverPid);
  if (!started) started = processes_.StartTime(left.root());
  EnterRunningState(left.root(), started ? *started : clock_.Now());
  return true;
}

bool ServerControl::AdoptLeftServer() {
  if (Running() || OperationInProgress()) return false;
  const LeftServer left = FindLeftServerHere();
  return left && TakeBack(left, "启动时发现服务端仍在运行");
}

bool ServerControl::EndHungServer(const std::string& why) {
  if (!Running() || OperationInProgress() || stop_) return false;
  Log(log_kind::kHang, why);
  processes_.EndProcessTree(serverPid_);
  // The crash's way at once: the next tick would find it ended all the same.
  OnStatusTick();
  return true;
}

std::string ServerControl::ServerLogEnd(bool* partial) {
  *partial = false;
  if (hooks_.serverLogTail) return hooks_.serverLogTail();
  std::string bytes;
  // Enough for the fatal error to be found above a few thousand lines of
  // the API's access lines.
  if (!ReadFileTail(serverDir_ + kServerLogRelPath, 256 * 1024, &bytes, partial)) return {};
  return bytes;
}

CrashRemedy ServerControl::TakeCrashRemedy() {
  const CrashRemedy remedy = pendingCause_.remedy;
  pendingCause_ = CrashCause{};
  return remedy;
}

void ServerControl::LogCrash() {
  bool partial = false;
  CrashFacts facts;
  facts.exitCode = processes_.ExitCodeOf(serverPid_);
  facts.serverLog = ServerLogEnd(&partial);
  facts.runMs = runStartMs_ < 0 ? -1 : processes_.MonotonicMs() - runStartMs_;
  if (hooks_.crashFacts) hooks_.crashFacts(facts);
  const CrashCause cause = DiagnoseCrash(facts);
  // The crash line is what the webhook carries: the cause and what to do
  // go with it.
  const std::string why =
      !cause ? ""
             : ". 原因: " + cause.what + (cause.remedyText.empty() ? "" : ". 处理: " + cause.remedyText);
  Log(log_kind::kCrash, "服务端进程 " + std::to_string(serverPid_) + " 已意外结束, 退出代码 " +
                            ExitCodeText(facts.exitCode) + why);
  const std::string tail = CrashTail(facts.serverLog, kCrashLogLines, partial);
  // The server's own log may echo its command line or its settings: its
  // lines are masked for both passwords wherever they stand.
  if (hooks_.log) {
    hooks_.log->AddSecret(view_.Text(ids::kAdminPasswordBox));
    hooks_.log->AddSecret(view_.Text(ids::kJoinPasswordBox));
  }
  size_t start = 0;
  while (start < tail.size()) {
    size_t end = tail.find('\n', start);
    if (end == std::string::npos) end = tail.size();
    if (hooks_.log) {
      hooks_.log->WriteForeign(log_kind::kCrashLog, "PalServer.log: " + tail.substr(start, end - start));
    }
    start = end + 1;
  }
  pendingCause_ = cause;
  if (cause) view_.SetText(ids::kServerStatusLabel, CrashCauseStatusText("已停止", cause));
  if (!crashGuard_.RecordCrash(processes_.MonotonicMs())) return;
  // Crashing again and again: restarting once more only loses more, and
  // the host must look at the cause first.
  Log(log_kind::kCrashLoop, kCrashLoopStatus + why);
  view_.SetText(ids::kServerStatusLabel, kCrashLoopStatus);
  if (hooks_.crashLoopChanged) hooks_.crashLoopChanged(true);
  // A known cause says more than the count (and than the mods' guess).
  if (cause) {
    view_.SetText(ids::kServerStatusLabel,
                  CrashCauseStatusText("已停止自动重启: 10 分钟内崩溃 3 次", cause));
  }
}

bool ServerControl::ApplyConsoleVisibility(bool hide) {
  const uint32_t pid = processes_.FindServerProcess(serverPid_);
  if (pid == 0) return false;
  const uintptr_t window = processes_.FindConsoleWindow(pid);
  if (window == 0) return false;
  processes_.ShowWindowAsync(window, hide);
  return true;
}

void ServerControl::OnConsoleCheckbox() {
  ApplyConsoleVisibility(view_.Checked(ids::kHideConsoleCheckbox));
}

}  // namespace korvane
