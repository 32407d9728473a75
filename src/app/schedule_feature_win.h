// Unattended hosting: restarts at set times and on memory use, the check
// whether a start needs the update, the update check while the server
// runs, and notifications to a webhook; the 计划任务 window that sets them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/context_win.h"
#include "app/schedule_webhook_win.h"
#include "app/schedule_window_win.h"
#include "automation/memory_watch.h"
#include "automation/restart_times.h"
#include "automation/schedule_settings.h"
#include "update/build_id.h"
#include "update/update_hold.h"
#include "update/update_restart.h"

namespace korvane {

// What the schedule needs of the server control, handed in by App.
struct ScheduleServer {
  std::function<bool()> running;
  // A start, a stop or a restart is under way.
  std::function<bool()> busy;
  // The graceful restart with its countdown, logging `why`; false when it
  // could not begin.
  std::function<bool(const std::string& why)> restart;
  // The game server's own process (not the launcher), 0 when none.
  std::function<uint32_t()> gameProcessId;
  // The next start runs the automatic update script, whatever the
  // "自动更新服务端" box and the build check say.
  std::function<void()> updateAtNextStart;
  // Hold_Update_With_Mods is on and a mod is enabled: a new build is only
  // announced (empty: never held).
  std::function<bool()> holdUpdates;
  // How many update failures have been reported (for the host's attention)
  // so far (empty: none ever are).
  std::function<unsigned()> updateFailuresReported;
};

class ScheduleFeature {
 public:
  // Reads [计划任务], starts the schedule's timer and subscribes to the
  // activity log for the webhook's events.
  ScheduleFeature(const AppContext& context, AppServices& services, ScheduleServer server);
  ~ScheduleFeature();

  void OpenWindow();
  // kScheduleTimer: set times, memory, the update check's answer, webhook outcomes.
  void OnTick();
  // For ServerUpdater::SetBuildCheck: installed build against Steam's, asked
  // off the window's thread while the window keeps handling messages, and logged.
  UpdateDecision CheckBuildBeforeStart();
  // A person started the server or updated it by hand: a build whose update
  // restart failed may be tried again by the update check.
  void PersonActed() { updateRestarts_.PersonActed(); }
  // Steam's build as the last check before a start or the periodic check
  // learnt it (nullopt before any answered).
  std::optional<std::string> KnownSteamBuild() const { return knownSteamBuild_; }
  // The last readings of the server's private memory (for a crash's cause).
  std::vector<uint64_t> RecentMemoryReadings() const { return memory_.RecentReadings(); }

  // The timer's period; memory is read at each tick.
  static constexpr int kTickMs = 5000;

 private:
  void Apply(const ScheduleSettings& settings, bool logChanges);
  void OnEdited(const ScheduleTexts& texts);
  void SendTestMessage();
  void Notify(const std::string& kind, const std::string& text);
  void CheckMemory();
  void CheckUpdate();
  void TakeUpdateAnswer();
  void ConfirmInstalledBuild();
  int64_t UpdateCheckPeriodMs() const;
  void Log(const char* kind, const std::string& text);
  unsigned UpdateFailuresReported() const {
    return server_.updateFailuresReported ? server_.updateFailuresReported() : 0;
  }

  const AppContext& context_;
  AppServices& services_;
  ScheduleServer server_;
  ScheduleSettings settings_;
  RestartSchedule times_;
  MemoryWatch memory_;
  WebhookNotifier webhook_;
  std::unique_ptr<ScheduleWindow> window_;
  bool wasRunning_ = false;
  int64_t lastUpdateCheckMs_ = 0;
  // The Steam build a started update should have installed.
  std::optional<std::string> expectedBuild_;
  // The update failures reported before that restart began.
  unsigned failuresBeforeRestart_ = 0;
  std::optional<std::string> knownSteamBuild_;
  // One update restart per Steam build.
  UpdateRestartPolicy updateRestarts_;
  UpdateHoldNotices heldNotices_;
  struct UpdateQuery;
  std::shared_ptr<UpdateQuery> query_;  // the check in flight, if any
};

}  // namespace korvane
