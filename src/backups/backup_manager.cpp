#include "backups/backup_manager.h"

#include <algorithm>

#include "backups/backup_time.h"
#include "backups/folder_tree.h"
#include "common/app_paths.h"
#include "common/control_ids.h"
#include "common/helpers.h"
#include "common/message_box.h"

namespace korvane {

namespace backup_text {

std::string RestoreQuestion(const std::string& displayTime) {
  return " 是否还原存档至备份点 《 " + displayTime +
         " 》 \r\n ————————————\r\n 操作过程将会自动关闭服务端运行! ";
}

std::string RestoreDone(const std::string& displayTime, const std::string& safetyPointTime) {
  std::string text = " 还原完成 - 时间: " + displayTime;
  if (!safetyPointTime.empty()) {
    text += " \r\n 还原前的存档已保存为备份点《 " + safetyPointTime + " 》, 需要时可还原回去 ";
  }
  return text;
}

std::string DeleteQuestion(const std::string& displayTime) {
  return " 是否删除选定备份点《 " + displayTime + " 》 ";
}

std::string RestoreFailed(RestoreResult result, const std::string& displayTime,
                          const std::string& liveSaveAt) {
  switch (result) {
    case RestoreResult::kInvalidPoint:
      return " 备份点《 " + displayTime + " 》中没有存档数据, 无法还原, 现行存档未作任何改动 ";
    case RestoreResult::kCopyFailed:
      return " 还原失败: 备份点《 " + displayTime +
             " 》的数据未能完整复制, 现行存档未作任何改动 ";
    case RestoreResult::kSwapFailed:
      return " 还原失败: 现行存档目录正被占用, 无法替换, 现行存档未作任何改动 ";
    case RestoreResult::kSaveMovedAside:
      return " 还原失败: 现行存档的世界已完整移至 " + liveSaveAt +
             " , 但未能放回原处. 请关闭占用该目录的程序后重新启动本程序 (会自动放回), "
             "或将其移回 Saved 目录中 ";
    case RestoreResult::kBusy:
      return kBusy;
    case RestoreResult::kLeftover:
      return " 还原失败: 上次中断的还原留下的文件夹 " + liveSaveAt +
             " 未能自动处理, 请查看活动日志并检查该文件夹后再试, 现行存档未作任何改动 ";
    case RestoreResult::kCancelled:
      return " 还原已取消, 现行存档未作任何改动 ";
    case RestoreResult::kNoSafetyPoint:
      // `liveSaveAt` carries why the point could not be made.
      return " 还原前需先为现行存档创建备份点, 但未能创建, 因此没有还原, 现行存档未作任何改动. "
             "原因:" + liveSaveAt;
    case RestoreResult::kRestored:
      break;
  }
  return std::string();
}

std::string RestoreFailed(const PointOutcome& outcome) {
  const RestoreReport& r = outcome.restoreReport;
  switch (outcome.restoreResult) {
    case RestoreResult::kLeftover:
      return RestoreFailed(outcome.restoreResult, outcome.pointTime, r.leftover);
    case RestoreResult::kNoSafetyPoint:
      return RestoreFailed(outcome.restoreResult, outcome.pointTime,
                           CreateFailed(r.safetyResult, r.safetyReport));
    default:
      return RestoreFailed(outcome.restoreResult, outcome.pointTime, r.liveSaveAt);
  }
}

}  // namespace backup_text

std::string SizeText(uint64_t bytes) {
  const uint64_t tenths = (bytes * 10 + (1u << 19)) >> 20;  // MB, one decimal, rounded
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::string WorkText(const PointProgress& p) {
  // Before the save has been walked there is nothing to count yet (and an
  // empty total would read as 100%).
  const std::string what = p.beforeRestore ? "正在还原存档: 先为现行存档创建备份点 "
                           : p.restoring     ? "正在还原存档: "
                                             : "正在创建备份: ";
  if (p.filesTotal == 0 && p.bytesTotal == 0) return what + "正在清点存档文件...";
  return what + std::to_string(p.filesDone) + "/" + std::to_string(p.filesTotal) +
         " 个文件, " + std::to_string(p.bytesDone >> 20) + "/" + std::to_string(p.bytesTotal >> 20) +
         " MB, " + std::to_string(p.Percent()) + "%";
}

void PeriodicBackupTick(MainView& view, bool serverRunning, BackupStore& store) {
  PeriodicBackupTick(view, serverRunning, [&store] {
    // Periodic points show nothing; a failed one leaves no listed point
    // and is told to the store's log.
    PointRequest request;
    request.kind = PointKind::kAuto;
    store.CreateBackupPoint(request, nullptr);
  });
}

void PeriodicBackupTick(MainView& view, bool serverRunning,
                        const std::function<void()>& startPoint) {
  if (view.Checked(ids::kTimedBackupCheckbox) && serverRunning) {
    startPoint();
    return;
  }
  view.SetTimerPeriod(ids::kBackupTimer,
                      BackupTimerPeriod(view.Text(ids::kTimedBackupMinutesBox)));
}

void TellPointOutcome(MainView& view, const PointOutcome& outcome) {
  if (outcome.restore) {
    const RestoreReport& r = outcome.restoreReport;
    if (outcome.restoreResult == RestoreResult::kRestored) {
      view.ShowMessage(backup_text::RestoreDone(outcome.pointTime,
                                                r.safetyPointTime.empty()
                                                    ? std::string()
                                                    : BackupDisplayTime(r.safetyPointTime)),
                       backup_text::kSuccessCaption, kMbIconInformation);
    } else {
      view.ShowMessage(backup_text::RestoreFailed(outcome), backup_text::kRevertCaption,
                       kMbIconError);
    }
    return;
  }
  if (outcome.kind != PointKind::kByHand) return;
  if (outcome.result == CreateResult::kCreated) {
    view.ShowMessage(backup_text::kCreated, backup_text::kBackUpCaption, kMbOk);
  } else {
    view.ShowMessage(backup_text::CreateFailed(outcome.result, outcome.report),
                     backup_text::kBackUpCaption, kMbIconError);
  }
}

namespace {

// The time column of the point in folder `name`, read from its info file.
PointTimeReader TimeReader(const BackupStore& store) {
  return [&store](const std::string& name) -> std::optional<std::string> {
    std::optional<BackupPoint> point = store.ReadPoint(name);
    if (!point) return std::nullopt;
    std::string shown = BackupDisplayTime(point->time);
    if (point->kind == PointKind::kBeforeRestore) shown += backup_text::kBeforeRestoreMark;
    return shown;
  };
}

}  // namespace

BackupManager::BackupManager(BackupStore& store, MainView& mainView, Shell& shell,
                             BackupListView& list, BackupServerControl server,
                             PointWorker* worker)
    : store_(store),
      main_(mainView),
      shell_(shell),
      list_(list),
      server_(std::move(server)),
      worker_(worker),
      rows_(TimeReader(store)) {}

void BackupManager::FillBackupList(const std::string& keepSelected) {
  if (!keepSelected.empty()) keepSelected_ = keepSelected;
  if (filling_) {
    refillAsked_ = true;
    return;
  }
  filling_ = true;
  bool open = true;
  do {
    refillAsked_ = false;
    listing_ = false;
    scan_.Stop();
    rows_.Reset({});
    list_.ShowRows(0);
    // Events are handled while the store is listed; a closed window ends
    // the fill at once.
    std::vector<std::string> names = store_.ListPointFolders([&] {
      if (open) open = list_.ProcessPendingEvents();
    });
    if (!open) break;
    if (refillAsked_) continue;  // the store changed while it was listed
    // Ascending names are oldest first for time-stamp names: the newest
    // goes on top.
    std::reverse(names.begin(), names.end());
    int select = names.empty() ? -1 : 0;
    for (size_t i = 0; i < names.size() && !keepSelected_.empty(); ++i) {
      if (names[i] == keepSelected_) select = static_cast<int>(i);
    }
    keepSelected_.clear();
    rows_.Reset(names);
    list_.ShowRows(rows_.Count());
    list_.SelectRow(select);
    if (rows_.Count() == 0) {
      list_.RowsSettled({});
    } else {
      listing_ = true;
      scan_.Start(std::move(names), TimeReader(store_));
      list_.TimesComing();
    }
  } while (refillAsked_ && open);
  filling_ = false;
}

bool BackupManager::TakeListedTimes() {
  if (!listing_) return false;
  PointTimeScan::Found found = scan_.Take();
  for (auto& [folder, time] : found.times) rows_.Take(folder, std::move(time));
  int selected = list_.Selection();
  if (rows_.Drop(&selected)) {
    list_.ShowRows(rows_.Count());
    list_.SelectRow(selected);
  }
  // The rows in view may have been read before the scan got to them: the
  // rows can be settled before the scan has finished.
  if (!rows_.Settled()) return true;
  listing_ = false;
  scan_.Stop();
  list_.RowsSettled(rows_.Names());
  return false;
}

std::string BackupManager::Cell(int row, int column) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.Count()) return std::string();
  if (column == 0) return rows_.Name(row);
  if (column == 1) return rows_.Time(row);
  return std::string();
}

void BackupManager::MakeBackupNow() {
  if (worker_) {
    if (!worker_->Start(PointKind::kByHand)) {
      main_.ShowMessage(backup_text::kBusy, backup_text::kBackUpCaption, kMbIconError);
      return;
    }
    const PointProgress none;
    list_.ShowWork(&none);
    return;
  }
  PointOutcome outcome;
  outcome.result = store_.CreateBackupPoint(PointRequest{}, &outcome.report);
  PointDone(outcome);
}

void BackupManager::PointDone(const PointOutcome& outcome) {
  list_.ShowWork(nullptr);
  TellPointOutcome(main_, outcome);
  // The box handles events: the window may have been closed meanwhile.
  // A restore adds the point of the world it replaced; the point restored
  // stays selected.
  if (!list_.Shown()) return;
  if (!outcome.restore) {
    FillBackupList();
  } else if (!outcome.restoreReport.safetyPoint.empty()) {
    FillBackupList(outcome.point);
  }
}

void BackupManager::RestoreSelectedPoint() {
  const int sel = list_.Selection();
  if (sel < 0) return;
  const std::string name = Cell(sel, 0);
  const std::string shown = Cell(sel, 1);
  const std::string question = backup_text::RestoreQuestion(shown);
  const unsigned flags = kMbYesNo | kMbIconExclamation;
  bool withSettings = false, withMods = false;
  int answer = BackupListView::kNoOptionBox;
  if (store_.ModSettingsDiffer(name)) {
    answer = list_.AskWithTwoOptions(question, backup_text::kRevertCaption, flags,
                                      backup_text::kWorldSettingsOption, &withSettings,
                                      backup_text::kModSettingsOption, &withMods);
  }
  if (answer == BackupListView::kNoOptionBox) {
    withMods = false;
    answer = list_.AskWithOption(question, backup_text::kRevertCaption, flags,
                                 backup_text::kWorldSettingsOption, &withSettings);
  }
  if (answer == BackupListView::kNoOptionBox) {
    withSettings = false;
    answer = main_.ShowMessage(question, backup_text::kRevertCaption, flags);
  }
  if (answer != kIdYes) return;
  auto refuse = [&](const std::string& text) {
    main_.ShowMessage(text, backup_text::kRevertCaption, kMbIconError);
  };
  // A point without its info file or its copy is refused before anything
  // is stopped or touched.
  if (!store_.CanRestore(name)) {
    return refuse(backup_text::RestoreFailed(RestoreResult::kInvalidPoint, shown));
  }
  // From here to the restore's end retention may not remove the point, and
  // no new point starts (the periodic backup skips its ticks).
  store_.Pin(name);
  if (worker_) worker_->Reserve(true);
  bool handedOver = false;
  struct Release {
    std::function<void()> run;
    ~Release() { run(); }
  } release{[&] {
    if (worker_) worker_->Reserve(false);
    if (!handedOver) store_.Unpin(name);
  }};
  // A point being made is let finish first: it is a copy of the save as
  // it was before the restore, and the restore must not swap the save
  // from under it.
  if (worker_) {
    worker_->Settle(PointEnd::kFinish, [this] { list_.ProcessPendingEvents(); });
    if (server_.settleReported) {
      server_.settleReported();
    } else if (std::optional<PointOutcome> outcome = worker_->TakeOutcome()) {
      PointDone(*outcome);
    }
  }
  // Checked again: the point may have gone while the point was finished.
  if (!store_.CanRestore(name)) {
    return refuse(backup_text::RestoreFailed(RestoreResult::kInvalidPoint, shown));
  }
  // The server must be gone before its save directory is touched.
  if (server_.stop && !server_.stop()) return;
  if (server_.running && server_.running()) return refuse(backup_text::kServerStillRunning);
  PointOutcome outcome;
  outcome.restore = true;
  outcome.point = name;
  outcome.pointTime = shown;
  if (worker_ && !worker_->Pending()) {
    // The copy runs on the worker; the window shows its progress and the
    // outcome comes back through PointDone.
    handedOver = worker_->StartRestore(name, shown, withSettings, withMods);
    if (handedOver) {
      PointProgress none;
      none.restoring = true;
      list_.ShowWork(&none);
      return;
    }
  }
  if (worker_ && worker_->Pending()) {
    return refuse(backup_text::RestoreFailed(RestoreResult::kBusy, shown));
  }
  RestoreRequest request;
  request.withWorldSettings = withSettings;
  request.withModSettings = withMods;
  outcome.restoreResult = store_.RestoreBackupPoint(name, request, &outcome.restoreReport);
  PointDone(outcome);
}

void BackupManager::DeleteSelectedPoint() {
  const int sel = list_.Selection();
  if (sel < 0) return;
  const std::string name = Cell(sel, 0);
  if (main_.ShowMessage(backup_text::DeleteQuestion(Cell(sel, 1)),
                        backup_text::kDeleteCaption, kMbYesNo | kMbIconExclamation) != kIdYes) {
    return;
  }
  store_.DeleteBackupPoint(name);
  FillBackupList();
}

void BackupManager::ShowSelectedInExplorer() {
  const int sel = list_.Selection();
  if (sel < 0) return;
  const std::string name = Cell(sel, 0);
  if (!BackupStore::IsPointName(name)) return;
  const std::string info = JoinPath(JoinPath(store_.paths().backupRoot, name), kBackupInfoFile);
  shell_.RunCommandLine(ExplorerSelectCommand(info), "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
