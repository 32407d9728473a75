/*
 * Drives unattended hosting from one five-second tick: it logs finished webhook posts, takes in a
 * SteamCMD answer, and may then restart the server for a set time, high memory or a newer build.
 * An update restart, or a start that updates, leaves the wanted build in expectedBuild_, and a
 * later tick compares it with what is installed. Lines written to the activity log come back
 * through Notify, which passes some kinds on to the webhook. The SteamCMD worker shares just an
 * UpdateQuery with the tick; the feature's other state has no lock and belongs to the window's
 * thread.
 */
#include "app/schedule_feature_win.h"

#include <windows.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "automation/webhook.h"
#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/ini.h"
#include "common/tool_settings.h"
#include "platform/message_pump_win.h"
#include "platform/process_memory.h"
#include "platform/program_run.h"
#include "server/activity_log.h"
#include "update/steamcmd_fetch.h"
#include "update/update_hold.h"

namespace korvane {
namespace {

// Kinds of this feature's log lines.
constexpr char kKindSchedule[] = "schedule";
constexpr char kKindUpdateSkipped[] = "update-skipped";
constexpr char kKindUpdateFound[] = "update-found";
// Of the kinds defined here, the one that NotificationPrefix sends to the webhook.
constexpr char kKindUpdateInstalled[] = "update-installed";
constexpr char kKindUpdateCheck[] = "update-check";
// Has no prefix in NotificationPrefix, so the log line about a failed post does not cause another
// post.
constexpr char kKindWebhook[] = "webhook";

// Tests shorten the update check's period (its minutes are whole numbers):
// seconds in this environment variable replace Update_Check_Minutes. Only
// the end-to-end tests set it.
constexpr wchar_t kUpdateCheckSecondsVariable[] = L"KORVANE_UPDATE_CHECK_SECONDS";

// Milliseconds since the system started: unlike the wall clock it does not jump when the time is
// set, so differences between two readings are true intervals.
int64_t NowMs() { return static_cast<int64_t>(GetTickCount64()); }

std::string QueryFailureText(SteamBuildQuery::Failure failure) {
  switch (failure) {
    case SteamBuildQuery::Failure::kNone: return "";
    case SteamBuildQuery::Failure::kCacheNotRemoved: return "无法删除 SteamCMD 的缓存 appinfo.vdf";
    case SteamBuildQuery::Failure::kNotStarted: return "无法运行 Steamcmd.exe";
    case SteamBuildQuery::Failure::kTimedOut: return "SteamCMD 未在时限内回答";
    case SteamBuildQuery::Failure::kNoBuildId: return "SteamCMD 的回答中没有版本号";
  }
  return "";
}

// Binary units: 1610612736 bytes give "1.50 GB". The largest uint64_t still fits the buffer.
std::string Gigabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  return text;
}

// What the webhook is told, by the log line's kind; other kinds are not sent.
const char* NotificationPrefix(const std::string& kind) {
  if (kind == log_kind::kCrash) return "服务端崩溃: ";
  if (kind == log_kind::kRestart) return "服务端重启: ";
  if (kind == kKindUpdateInstalled) return "服务端已更新: ";
  if (kind == log_kind::kBackupFailed) return "存档备份失败: ";
  if (kind == log_kind::kCrashLoop) return "服务端反复崩溃: ";
  if (kind == log_kind::kHang) return "服务端无响应: ";
  if (kind == log_kind::kAutoStart) return "Korvane: ";
  if (kind == log_kind::kSaveStale) return "存档停止写入: ";
  if (kind == log_kind::kUpdateFailed) return "服务端更新失败: ";
  if (kind == log_kind::kUpdateHeld) return "服务端有新版本: ";
  return nullptr;
}

// Goes through the INI writer so that two settings compare equal when they would be stored alike.
// The same texts fill the window, so a key left out of this list would neither be shown nor count
// as an edit in OnEdited.
ScheduleTexts TextsOf(const ScheduleSettings& settings) {
  IniDocument ini;
  WriteScheduleSettings(ini, settings);
  ScheduleTexts texts;
  for (const char* key : {kKeyRestartTimes, kKeyRestartMemoryGb, kKeyRestartMemoryChecks,
                          kKeyUpdateCheckMinutes, kKeyAlwaysValidate, kKeyWebhookUrl}) {
    texts[key] = ini.Get(kSectionSchedule, key, "");
  }
  return texts;
}

}  // namespace

// The meeting place of one SteamCMD worker and the tick. The mutex guards the fields below it, and
// steam and installed mean something once done is true.
struct ScheduleFeature::UpdateQuery {
  std::mutex mutex;
  bool done = false;
  SteamBuildQuery steam;
  std::optional<std::string> installed;
};

ScheduleFeature::ScheduleFeature(const AppContext& context, AppServices& services,
                                 ScheduleServer server)
    : context_(context), services_(services), server_(std::move(server)) {
  // Not logged as changes: the comparison would be against default settings. Applied before the
  // observer is added, so the webhook address is in place when the first line arrives.
  Apply(ReadScheduleSettings(IniDocument::Load(ToolSettingsPath(context_.paths))), false);
  // The observer holds a bare this, so the feature has to be alive for as long as the log reports
  // lines to it.
  services_.log.AddObserver(
      [this](const std::string& kind, const std::string& text) { Notify(kind, text); });
  context_.view.SetTimerPeriod(ids::kScheduleTimer, kTickMs);
}

ScheduleFeature::~ScheduleFeature() = default;

void ScheduleFeature::Log(const char* kind, const std::string& text) {
  services_.log.Write(kind, text);
}

// Puts the settings into force at once, whether or not they differ; logChanges governs just the
// log lines. Saving is left to OnEdited.
void ScheduleFeature::Apply(const ScheduleSettings& settings, bool logChanges) {
  const ScheduleSettings old = settings_;
  settings_ = settings;
  const RestartTimes times = ParseRestartTimes(settings.restartTimes);
  times_.SetTimes(times.minutesOfDay);
  memory_.Configure(GigabytesToBytes(settings.restartMemoryGb), settings.restartMemoryChecks);
  // The address holds the channel's token: never in the log in clear.
  services_.log.AddSecret(settings.webhookUrl);
  if (!logChanges) return;
  auto changed = [&](const char* key, const std::string& shown) {
    Log(kKindSchedule, std::string(key) + " = " + shown);
  };
  // Logs the times as parsed, not as typed: an entry that could not be read is missing from the
  // list and gets its own line, and a text without one valid time shows as (关闭).
  if (old.restartTimes != settings.restartTimes) {
    std::string shown;
    for (int minute : times.minutesOfDay) shown += (shown.empty() ? "" : ",") + FormatTimeOfDay(minute);
    changed(kKeyRestartTimes, shown.empty() ? "(关闭)" : shown);
    for (const std::string& bad : times.invalid) Log(kKindSchedule, "不是时间, 已忽略: " + bad);
  }
  if (old.restartMemoryGb != settings.restartMemoryGb) {
    changed(kKeyRestartMemoryGb, FormatGigabytes(settings.restartMemoryGb));
  }
  if (old.restartMemoryChecks != settings.restartMemoryChecks) {
    changed(kKeyRestartMemoryChecks, std::to_string(settings.restartMemoryChecks));
  }
  if (old.updateCheckMinutes != settings.updateCheckMinutes) {
    changed(kKeyUpdateCheckMinutes, std::to_string(settings.updateCheckMinutes));
  }
  if (old.alwaysValidate != settings.alwaysValidate) {
    changed(kKeyAlwaysValidate, settings.alwaysValidate ? "1" : "0");
  }
  if (old.webhookUrl != settings.webhookUrl) {
    changed(kKeyWebhookUrl,
            settings.webhookUrl.empty() ? "(关闭)" : WebhookUrlForLog(settings.webhookUrl));
  }
}

// Runs the box texts through the same reader as the settings file, so an edit and a restart of the
// panel give the same settings.
void ScheduleFeature::OnEdited(const ScheduleTexts& texts) {
  IniDocument scratch;
  for (const auto& [key, value] : texts) scratch.Set(kSectionSchedule, key, value);
  const ScheduleSettings edited = ReadScheduleSettings(scratch);
  // A copy, because Apply overwrites settings_ and the comparison below needs the former values.
  const ScheduleSettings before = settings_;
  Apply(edited, true);
  // Compares the stored form, so leaving a box without a real change does not touch the file.
  if (TextsOf(before) == TextsOf(edited)) return;
  const std::string path = ToolSettingsPath(context_.paths);
  // Loaded afresh before writing, so that what else the file holds now is saved back with the
  // schedule. If the save fails, the edit still stays in force for this run.
  IniDocument ini = IniDocument::Load(path);
  WriteScheduleSettings(ini, edited);
  if (!ini.Save(path).ok()) Log(kKindSchedule, "无法写入 " + path);
}

void ScheduleFeature::OpenWindow() {
  if (window_ && window_->IsOpen()) {
    window_->BringToFront();
    return;
  }
  ScheduleWindowEvents events;
  events.edited = [this](const ScheduleTexts& texts) { OnEdited(texts); };
  events.sendTestMessage = [this] { SendTestMessage(); };
  auto window = std::make_unique<ScheduleWindow>(std::move(events));
  // The member is replaced once the new window exists; a failed Create leaves window_ as it was.
  if (window->Create(context_.instance, context_.mainWindow, TextsOf(settings_))) {
    window_ = std::move(window);
  }
}

void ScheduleFeature::SendTestMessage() {
  if (settings_.webhookUrl.empty()) {
    Log(kKindWebhook, "未设置 Webhook_URL, 测试消息未发送");
    return;
  }
  // The test flag makes OnTick log a success as well; for ordinary notifications it logs failures
  // alone.
  webhook_.Send(settings_.webhookUrl, "Korvane 测试消息: 通知已可送达", true);
}

// Called for lines this feature writes too. Send returns at once, so writing to the log does not
// wait for the network.
void ScheduleFeature::Notify(const std::string& kind, const std::string& text) {
  const char* prefix = NotificationPrefix(kind);
  if (!prefix || settings_.webhookUrl.empty()) return;
  webhook_.Send(settings_.webhookUrl, std::string(prefix) + text);
}

void ScheduleFeature::OnTick() {
  for (const WebhookOutcome& outcome : webhook_.TakeOutcomes()) {
    if (!outcome.ok) {
      Log(kKindWebhook, (outcome.test ? "测试消息发送失败: " : "通知发送失败: ") + outcome.detail);
    } else if (outcome.test) {
      Log(kKindWebhook, "测试消息已发送到 " + WebhookUrlForLog(settings_.webhookUrl));
    }
  }
  const bool running = server_.running();
  if (running && !wasRunning_) {
    // A new server process: its first update check comes a period later
    // (the start checked), and earlier memory readings say nothing about it.
    lastUpdateCheckMs_ = NowMs();
    memory_.Reset();
  }
  wasRunning_ = running;
  TakeUpdateAnswer();
  // Read after the answer: a newer build may just have begun its restart,
  // and the installed build is only confirmed once that restart is over.
  const bool busy = server_.busy();
  // Asked before the running test below, so the schedule is also consulted while the server is
  // stopped. A due time ends the tick even if no restart is made, and with a restart under way the
  // memory and update checks do not ask for a second one.
  if (const std::optional<int> due = times_.Check(context_.clock.Now(), NowMs(), running, busy)) {
    if (running && !busy) server_.restart("计划重启: " + FormatTimeOfDay(*due));
    return;
  }
  if (!running) {
    memory_.Reset();
    return;
  }
  if (busy) return;
  // Comes before CheckUpdate, so the last update is judged before another query starts.
  ConfirmInstalledBuild();
  CheckMemory();
  CheckUpdate();
}

void ScheduleFeature::CheckMemory() {
  // No game process means no reading: nullopt is passed on to the watch, not a zero.
  const uint32_t pid = server_.gameProcessId();
  const std::optional<uint64_t> bytes = pid ? ProcessPrivateBytes(pid) : std::nullopt;
  // Read with the restart off too: a crash is told apart by the last readings.
  memory_.Note(bytes);
  if (!memory_.Enabled()) return;
  // Observe is given a missing reading too; the second test protects the *bytes below.
  if (!memory_.Observe(bytes) || !bytes) return;
  server_.restart("内存重启: 服务端私有内存 " + Gigabytes(*bytes) + ", 已连续 " +
                  std::to_string(settings_.restartMemoryChecks) + " 次超过 " +
                  FormatGigabytes(settings_.restartMemoryGb) + " GB");
}

// Zero or less turns the check off in CheckUpdate. A variable of "20" gives 20000 ms, one that is
// not a number gives 0, and without the variable 30 minutes give 1800000 ms. The cast comes before
// the multiplication because 40000 minutes would already overflow a 32-bit int.
int64_t ScheduleFeature::UpdateCheckPeriodMs() const {
  wchar_t seconds[16] = {};
  if (GetEnvironmentVariableW(kUpdateCheckSecondsVariable, seconds, 16) > 0) {
    return static_cast<int64_t>(std::wcstol(seconds, nullptr, 10)) * 1000;
  }
  return static_cast<int64_t>(settings_.updateCheckMinutes) * 60000;
}

void ScheduleFeature::CheckUpdate() {
  const int64_t period = UpdateCheckPeriodMs();
  // One query at a time, and the period counts from when the last was asked, not from its answer.
  if (period <= 0 || query_ || NowMs() - lastUpdateCheckMs_ < period) return;
  const std::string dataDir = context_.paths.dataDir;
  // Returns before the time is noted, so while SteamCMD is absent the next ticks look again and do
  // not wait a whole period.
  if (!SteamCmdInPlace(dataDir)) return;
  lastUpdateCheckMs_ = NowMs();
  query_ = std::make_shared<UpdateQuery>();
  // SteamCMD may take minutes: asked on a worker, the answer collected by a
  // later tick. The worker holds its own share of the answer's place.
  std::thread([query = query_, dataDir] {
    // Both slow steps run before the lock is taken; otherwise the tick, which takes the same lock,
    // would freeze the window until SteamCMD finished.
    SteamBuildQuery steam = QuerySteamBuildId(dataDir, RunProgramCaptured);
    std::optional<std::string> installed = InstalledBuildId(dataDir);
    std::lock_guard<std::mutex> lock(query->mutex);
    query->steam = std::move(steam);
    query->installed = std::move(installed);
    query->done = true;
  }).detach();
}

void ScheduleFeature::TakeUpdateAnswer() {
  if (!query_) return;
  SteamBuildQuery steam;
  std::optional<std::string> installed;
  {
    std::lock_guard<std::mutex> lock(query_->mutex);
    if (!query_->done) return;
    steam = query_->steam;
    installed = query_->installed;
  }
  // Released before the returns below, so a failed answer does not block the next check.
  query_.reset();
  if (steam.buildId) knownSteamBuild_ = steam.buildId;
  if (!steam.buildId) {
    Log(kKindUpdateCheck, "无法读取 Steam 上的服务端版本: " + QueryFailureText(steam.failure));
    return;
  }
  if (!installed) {
    Log(kKindUpdateCheck, "无法读取已安装的服务端版本 (appmanifest_2394010.acf)");
    return;
  }
  // An answer that comes while the server is stopped or busy is dropped, not kept for later; the
  // next period asks again.
  if (*installed == *steam.buildId || !server_.running() || server_.busy()) return;
  // Mods enabled: the host hears of the build once and updates by hand.
  if (server_.holdUpdates && server_.holdUpdates()) {
    if (heldNotices_.Due(*steam.buildId)) {
      Log(log_kind::kUpdateHeld, UpdateHeldWhileRunningText(*installed, *steam.buildId));
    }
    return;
  }
  // A build whose update restart did not take is not tried again (it was
  // reported then): the panel waits for a newer build or a person.
  if (!updateRestarts_.ShouldRestart(*steam.buildId, *installed)) return;
  Log(kKindUpdateFound, "Steam 上有新的服务端版本 build " + *steam.buildId + " (已安装 build " +
                            *installed + "): 倒计时后停止服务端, 更新并重新启动");
  expectedBuild_ = steam.buildId;
  // Taken before the restart, so that ConfirmInstalledBuild can tell by comparison whether this
  // update added a failure: 2 before and 3 after means it was reported.
  failuresBeforeRestart_ = UpdateFailuresReported();
  updateRestarts_.RestartBegan(*steam.buildId);
  // Should the restart not begin, the next start still updates.
  server_.updateAtNextStart();
  if (!server_.restart("更新重启: build " + *installed + " → " + *steam.buildId)) {
    // Without this the next tick would hold the old build, still running, against the new one as
    // if an update had been tried.
    expectedBuild_.reset();
    updateRestarts_.RestartNotBegun();
  }
}

// Reached from a tick that found the server running and not busy, so the start or restart with the
// update is over and the installed build can be judged.
void ScheduleFeature::ConfirmInstalledBuild() {
  if (!expectedBuild_) return;
  const std::optional<std::string> installed = InstalledBuildId(context_.paths.dataDir);
  if (updateRestarts_.Confirm(installed) == UpdateRestartPolicy::Outcome::kFailed) {
    // The update run has already reported why (a balloon and the webhook
    // besides the log): this line only says what happens next.
    const bool reported = UpdateFailuresReported() != failuresBeforeRestart_;
    // Both kinds carry the same text, but kUpdateFailed also goes to the webhook. It is used when
    // the failure was not yet reported, so the host is told once and not twice.
    Log(reported ? log_kind::kUpdateRun : log_kind::kUpdateFailed,
        "更新重启后已安装的服务端仍为 build " + installed.value_or("(未知)") + ", Steam 上为 build " +
            *expectedBuild_ +
            ": 不再为此版本自动重启. 请检查 SteamCMD (例如磁盘空间) 后手动更新, 或等待新的版本");
  } else if (installed == expectedBuild_) {
    Log(kKindUpdateInstalled, "游戏服务端已更新到 build " + *installed);
  } else {
    Log(log_kind::kUpdateRun, "更新后已安装的版本为 build " + installed.value_or("(未知)") +
                                  ", Steam 上为 build " + *expectedBuild_);
  }
  // Cleared whatever the outcome, so one update is judged once and not at each tick.
  expectedBuild_.reset();
}

UpdateDecision ScheduleFeature::CheckBuildBeforeStart() {
  const std::string dataDir = context_.paths.dataDir;
  // Copied before the wait: the window handles messages meanwhile, so an edit may change settings_
  // while the check runs on its own thread.
  const bool always = settings_.alwaysValidate;
  // SteamCMD may take minutes: the window keeps handling its messages
  // meanwhile (the start is marked in progress, so nothing starts twice).
  const BuildCheck check = RunWhilePumping(
      [dataDir, always] { return CheckBuild(dataDir, always, RunProgramCaptured); });
  if (server_.holdUpdates &&
      HoldsUpdateBeforeStart(check.decision, server_.holdUpdates(),
                             std::filesystem::exists(
                                 PathFromUtf8(context_.paths.serverDir + "PalServer.exe")))) {
    Log(log_kind::kUpdateHeld, UpdateHeldBeforeStartText(check.installed, check.steam.buildId));
    UpdateDecision held = check.decision;
    // Clears just the run flag and keeps the reason. expectedBuild_ is not set on this path, as
    // the decision asks for no update that a tick could confirm.
    held.runUpdate = false;
    return held;
  }
  const std::string installed = check.installed.value_or("(未知)");
  const std::string steam = check.steam.buildId.value_or("(未知)");
  using Reason = UpdateDecision::Reason;
  switch (check.decision.reason) {
    case Reason::kUpToDate:
      Log(kKindUpdateSkipped, "已安装的服务端 build " + installed +
                                  " 与 Steam 上的相同, 跳过 SteamCMD 更新");
      break;
    case Reason::kAlwaysValidate:
      Log(log_kind::kUpdateRun, "Always_Validate=1: 启动前运行更新并校验");
      break;
    case Reason::kInstalledUnknown:
      Log(log_kind::kUpdateRun, "无法读取已安装的服务端版本, 启动前运行更新");
      break;
    case Reason::kSteamUnknown:
      Log(log_kind::kUpdateRun, "无法读取 Steam 上的服务端版本 (" +
                                    QueryFailureText(check.steam.failure) + "), 启动前运行更新");
      break;
    case Reason::kNewBuild:
      Log(log_kind::kUpdateRun,
          "Steam 上有新的服务端版本 build " + steam + " (已安装 build " + installed + "), 启动前更新");
      break;
  }
  if (check.steam.buildId) knownSteamBuild_ = check.steam.buildId;
  // Without an update run, or without Steam's build, there is nothing for ConfirmInstalledBuild to
  // compare.
  if (check.decision.runUpdate && check.steam.buildId) expectedBuild_ = check.steam.buildId;
  return check.decision;
}

}  // namespace korvane
