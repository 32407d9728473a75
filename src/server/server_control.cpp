#include "server/server_control.h"

#include <limits>
#include <utility>

#include "common/control_ids.h"
#include "server/launch_command.h"

namespace korvane {
namespace {

constexpr int64_t kMinuteMs = 60000;

int64_t MinutesToMs(int64_t minutes) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / kMinuteMs;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min() / kMinuteMs;
  if (minutes > kMax) return std::numeric_limits<int64_t>::max();
  if (minutes < kMin) return std::numeric_limits<int64_t>::min();
  return minutes * kMinuteMs;
}

}  // namespace

std::string RunningStatusText(const std::string& version, const LocalTime& started) {
  return "运行中  ···  内核版本 (Run:" + (version.empty() ? std::string(kUnknownVersion) : version) +
         ")  ···  " + FormatDisplayTime(started);
}

int BackupTimerPeriod(const std::string& minutesText) {
  const int64_t ms = MinutesToMs(TextToNumber(minutesText));
  if (ms <= 0) return 0;
  // Above 35791 minutes the product does not fit a timer's period; such a
  // box gets the longest period there is (about 24.8 days).
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                              : static_cast<int>(ms);
}

int64_t RestartInterval(const std::string& minutesText) {
  return MinutesToMs(TextToNumber(minutesText));
}

ServerControl::ServerControl(MainView& view, ProcessControl& processes, const Clock& clock,
                             std::string serverDir, ServerHooks hooks)
    : view_(view),
      processes_(processes),
      clock_(clock),
      serverDir_(std::move(serverDir)),
      hooks_(std::move(hooks)) {}

bool ServerControl::Running() const { return view_.Text(ids::kStartStopButton) != kCaptionStart; }

void ServerControl::StartStopAction() {
  if (hooks_.saveSettings) hooks_.saveSettings();
  if (!Running()) {
    StartServer();
    return;
  }
  if (view_.ShowMessage(kStopQuestion, kStopQuestionCaption, kMbYesNo | kMbIconExclamation) ==
      kIdYes) {
    StopServer();
  }
}

void ServerControl::StartServer() {
  // The line is checked before the update runs: a refused setting should not
  // cost the user a whole update first. The controls do not change while the
  // update blocks.
  const LaunchCommand command = BuildLaunchCommandLine(view_);
  if (!command.ok) {
    view_.ShowMessage(kLaunchQuoteRefused, kStartErrorCaption, kMbIconError);
    return;
  }
  if (hooks_.autoUpdate) hooks_.autoUpdate();
  const uint32_t pid = processes_.RunProcess(serverDir_ + kLauncherName, command.line, serverDir_);
  if (pid == 0) {
    view_.ShowMessage(kStartError, kStartErrorCaption, kMbIconError);
    return;
  }
  view_.SetText(ids::kStartStopButton, kCaptionStop);
  serverPid_ = pid;
  statusTicks_ = 0;
  view_.SetTimerPeriod(ids::kStatusTimer, static_cast<int>(RandomInRange(2, 9)) * 1000);
  view_.SetTimerPeriod(ids::kBackupTimer,
                       view_.Checked(ids::kTimedBackupCheckbox)
                           ? BackupTimerPeriod(view_.Text(ids::kTimedBackupMinutesBox))
                           : 0);
  ShowRunningStatus();
  ApplyConsoleVisibility(view_.Checked(ids::kHideConsoleCheckbox));
}

void ServerControl::StopServer() {
  view_.SetTimerPeriod(ids::kStatusTimer, 0);
  // The server is ended even when the program is closing during the wait:
  // the user asked for it, and the update and the restore rely on it.
  processes_.ResponsiveWait(1);
  processes_.EndProcessTree(serverPid_);
  view_.SetText(ids::kStartStopButton, kCaptionStart);
  view_.SetText(ids::kServerStatusLabel, kStoppedStatus);
}

void ServerControl::EnterStoppedState() {
  view_.SetTimerPeriod(ids::kStatusTimer, 0);
  view_.SetText(ids::kStartStopButton, kCaptionStart);
}

void ServerControl::OnStatusTick() {
  ++statusTicks_;
  if (!processes_.IsProcessAlive(serverPid_)) {
    EnterStoppedState();
    // The launcher may have gone while the server it started lives on (the
    // launcher alone was ended or crashed). Left running, that server would
    // hold the ports against the restart and could no longer be stopped
    // from here, so what is left of the tree is ended too.
    processes_.EndProcessTree(serverPid_);
    // A closing program starts nothing: the window and its settings are gone.
    if (view_.Checked(ids::kCrashRestartCheckbox) && processes_.ResponsiveWait(2)) StartStopAction();
    return;
  }
  if (!view_.Checked(ids::kTimedRestartCheckbox)) return;
  const int64_t interval = RestartInterval(view_.Text(ids::kTimedRestartMinutesBox));
  const int64_t runningTime =
      statusTicks_ * static_cast<int64_t>(view_.TimerPeriod(ids::kStatusTimer));
  if (runningTime < interval) return;
  EnterStoppedState();
  processes_.EndProcessTree(serverPid_);
  if (processes_.ResponsiveWait(2)) StartStopAction();
}

void ServerControl::ShowRunningStatus() {
  view_.SetText(ids::kServerStatusLabel,
                RunningStatusText(processes_.ReadFileVersion(serverDir_ + kLauncherName),
                                  clock_.Now()));
}

void ServerControl::ApplyConsoleVisibility(bool hide) {
  const uint32_t pid = processes_.FindServerProcess(serverPid_);
  if (pid == 0) return;
  const uintptr_t window = processes_.FindConsoleWindow(pid);
  if (window == 0) return;
  processes_.ShowWindowAsync(window, hide);
}

void ServerControl::OnConsoleCheckbox() {
  ApplyConsoleVisibility(view_.Checked(ids::kHideConsoleCheckbox));
}

}  // namespace korvane
