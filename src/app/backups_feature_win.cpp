#include "app/backups_feature_win.h"

#include <windows.h>

#include <algorithm>

#include "backups/backup_time.h"
#include "common/control_ids.h"
#include "common/ini.h"
#include "common/tool_settings.h"

namespace korvane {
namespace {

BackupClock LocalClock(const Clock& clock) {
  return BackupClock{[&clock] { return clock.Now(); },
                     [] {
                       SYSTEMTIME st;
                       GetLocalTime(&st);
                       return static_cast<int>(st.wMilliseconds);
                     },
                     [] {
                       // 100 ns steps since 1601-01-01 UTC.
                       FILETIME ft;
                       GetSystemTimeAsFileTime(&ft);
                       const uint64_t ticks =
                           (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
                       return static_cast<int64_t>(ticks / 10000000) - 11644473600LL;
                     }};
}

// How often a running point's progress is looked at.
constexpr int kWorkTickMs = 100;
constexpr char kBackupLogKind[] = "backup";
// How long the exit waits for a cancelled point: it ends between files,
// between the chunks of a file and between the entries of a folder.
constexpr int kCancelBoundMs = 5000;

// Which point holds the world a restore replaced, for the log.
std::string SafetyPointNote(const RestoreReport& report) {
  if (report.safetyPoint.empty()) return "";
  return "; 还原前的存档已保存为备份点 " + report.safetyPoint + " (" +
         BackupDisplayTime(report.safetyPointTime) + ")";
}

}  // namespace

BackupsFeature::BackupsFeature(const AppContext& context, const AppServices& services,
                               BackupServerControl server)
    : context_(context),
      services_(services),
      server_(std::move(server)),
      store_(MakeBackupPaths(context.paths), LocalClock(context.clock)),
      worker_(store_) {
  store_.SetSettings(LoadBackupSettings(IniDocument::Load(ToolSettingsPath(context.paths))));
  store_.SetLog([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex_);
    pendingLog_.emplace_back(kBackupLogKind, line);
  });
  // A periodic point that failed is an error: the errors filter, the
  // balloon and the webhook go by this kind.
  store_.SetFailureLog([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex_);
    pendingLog_.emplace_back(log_kind::kBackupFailed, line);
  });
  // A restore waits until a point that has ended is reported, so that the
  // worker is free to run it.
  server_.settleReported = [this] {
    if (std::optional<PointOutcome> outcome = worker_.TakeOutcome()) Finish(*outcome);
  };
}

bool BackupsFeature::Restoring() const {
  return worker_.Restoring();
}

void BackupsFeature::FreeIdleWindows() {
  if (window_ && !window_->IsOpen()) retired_.push_back(std::move(window_));
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const auto& w) { return !w->busy(); }),
                 retired_.end());
}

void BackupsFeature::OpenManager() {
  FreeIdleWindows();
  if (window_) {  // already open: a second press brings it forward
    window_->BringToFront();
    return;
  }
  BackupSettingsAccess settings{[this] { return store_.settings(); },
                                [this](const BackupSettings& s) { return SaveSettings(s); }};
  auto window = std::make_unique<BackupManagerWindow>(store_, context_.view, context_.shell,
                                                      server_, worker_, std::move(settings));
  if (!window->Create(context_.instance, context_.mainWindow)) return;
  window_ = std::move(window);
  if (worker_.Pending()) {
    const PointProgress progress = worker_.Progress();
    window_->ShowWork(&progress);
  }
  // A point started from the window reports through the work timer, which
  // runs while the window is open.
  context_.view.SetTimerPeriod(ids::kBackupWorkTimer, kWorkTickMs);
}

bool BackupsFeature::StartPoint(PointKind kind) {
  const std::string run = kind == PointKind::kAuto && server_.run ? server_.run() : std::string();
  if (!worker_.Start(kind, run)) return false;
  context_.view.SetTimerPeriod(ids::kBackupWorkTimer, kWorkTickMs);
  if (window_ && window_->IsOpen()) {
    const PointProgress none;
    window_->ShowWork(&none);
  }
  return true;
}

void BackupsFeature::OnTick() {
  PeriodicBackupTick(context_.view, server_.running(), [this] {
    // An earlier point done but not yet reported is reported first.
    if (std::optional<PointOutcome> outcome = worker_.TakeOutcome()) Finish(*outcome);
    // The interval is shorter than a point takes: this tick is skipped.
    if (!StartPoint(PointKind::kAuto)) {
      services_.log.Write(log_kind::kBackupFailed, "定时备份: 上一个备份操作仍在进行, 本次跳过");
    }
  });
}

void BackupsFeature::OnWorkTick() {
  FlushLog();
  FreeIdleWindows();
  if (std::optional<PointOutcome> outcome = worker_.TakeOutcome()) return Finish(*outcome);
  if (!worker_.Pending()) {
    // Nothing running: the timer is needed again only for the next point,
    // which the open window can start.
    if (!window_) context_.view.SetTimerPeriod(ids::kBackupWorkTimer, 0);
    return;
  }
  if (window_ && window_->IsOpen()) {
    const PointProgress progress = worker_.Progress();
    window_->ShowWork(&progress);
  }
}

void BackupsFeature::Finish(const PointOutcome& outcome) {
  if (!window_) context_.view.SetTimerPeriod(ids::kBackupWorkTimer, 0);
  if (outcome.restore) {
    const bool done = outcome.restoreResult == RestoreResult::kRestored;
    services_.log.Write(done ? kBackupLogKind : log_kind::kBackupFailed,
                        done ? "已还原至备份点 " + outcome.point + " (" + outcome.pointTime + ")" +
                                   (outcome.restoreReport.settingsRestored ? ", 含当时的世界设置"
                                                                           : "") +
                                   (outcome.restoreReport.modSettingsRestored ? ", 含当时启用的模组"
                                                                              : "") +
                                   SafetyPointNote(outcome.restoreReport)
                             : "还原至备份点 " + outcome.point + " 失败:" +
                                   backup_text::RestoreFailed(outcome));
  } else if (outcome.result == CreateResult::kCreated) {
    services_.log.Write(log_kind::kBackupMade,
                        std::string(outcome.kind == PointKind::kAuto ? "定时" : "手动") +
                            "备份点 " + outcome.report.name + " 已创建 (复制 " +
                            std::to_string(outcome.report.filesCopied) + " 个文件, 共用 " +
                            std::to_string(outcome.report.filesLinked) + " 个文件)");
  } else if (outcome.kind == PointKind::kByHand) {
    // A periodic point's failure is told to the log by the store itself.
    services_.log.Write(log_kind::kBackupFailed,
                        "手动备份:" + backup_text::CreateFailed(outcome.result, outcome.report));
  }
  FlushLog();
  if (window_ && window_->IsOpen()) {
    // The box and the refill handle events; the window can be closed and
    // retired meanwhile, and the object must outlive this call.
    BackupManagerWindow* window = window_.get();
    ui::Window::Hold hold(*window);
    window->manager().PointDone(outcome);
  } else {
    TellPointOutcome(context_.view, outcome);
  }
}

void BackupsFeature::SettleRunningPoint(PointEnd how) {
  if (!worker_.Pending()) return;
  // A wait for the end of a copy keeps the windows answering; a cancel
  // ends within one chunk, and may come while the main window is being
  // destroyed, where no events are handled.
  if (how == PointEnd::kFinish) {
    worker_.Settle(how, [] { ui::PumpPending(); });
  } else if (!worker_.Settle(how, {}, kCancelBoundMs)) {
    // The copy is stuck in one call to the disk (a file on a hung network
    // share): the exit does not wait for it.
    FlushLog();
    services_.log.Write(log_kind::kBackupFailed,
                        "退出时正在进行的备份操作未能在限定时间内结束, 未等待其结束");
    worker_.Abandon();
    return;
  }
  if (std::optional<PointOutcome> outcome = worker_.TakeOutcome()) {
    if (how == PointEnd::kFinish) {
      Finish(*outcome);
    } else {
      FlushLog();
    }
  }
}

bool BackupsFeature::SaveSettings(const BackupSettings& settings) {
  // The store reads its settings on the point's thread.
  if (worker_.Pending()) return false;
  const std::string path = ToolSettingsPath(context_.paths);
  IniDocument ini = IniDocument::Load(path);
  StoreBackupSettings(settings, &ini);
  if (!ini.Save(path)) return false;
  store_.SetSettings(settings);
  services_.log.Write(kBackupLogKind, "备份保留设置: 保留定时备份点 " +
                                          std::to_string(settings.keepAutoPoints) + " 个, " +
                                          std::to_string(settings.keepDays) + " 天, " +
                                          (settings.skipGameBackups ? "不" : "") +
                                          "备份游戏自带的备份");
  return true;
}

void BackupsFeature::FlushLog() {
  std::vector<std::pair<std::string, std::string>> lines;
  {
    std::lock_guard<std::mutex> lock(logMutex_);
    lines.swap(pendingLog_);
  }
  for (const auto& [kind, line] : lines) services_.log.Write(kind, line);
}

}  // namespace korvane
