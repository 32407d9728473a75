// The behaviour of the backup-manager window and of the periodic backup,
// apart from the window itself: what each button, list event and timer
// tick does, talking to the window through BackupListView and to the user
// through the main window's message boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backups/backup_store.h"
#include "backups/point_rows.h"
#include "backups/point_worker.h"
#include "common/main_view.h"
#include "platform/shell.h"

namespace korvane {

// The list of points in the manager window (备份列表框): column 0 the point
// name, column 1 its display time (column 2, the point's own size, is the
// window's). The list keeps no texts of its own: it has a number of rows
// and reads each row's texts through BackupManager::Cell when it shows
// it, so a fill of years of points costs the list nothing per row.
class BackupListView {
 public:
  virtual ~BackupListView() = default;
  // The list has `count` rows now, newest point first (none selected).
  virtual void ShowRows(size_t count) = 0;
  // Selects and focuses the row and scrolls it into view; -1: none.
  virtual void SelectRow(int row) = 0;
  // The selected row, or -1.
  virtual int Selection() const = 0;
  // Handles pending window events; false when the window has been closed
  // meanwhile (the fill then stops).
  virtual bool ProcessPendingEvents() = 0;
  // The rows' info files are being read: BackupManager::TakeListedTimes is
  // to be called every few milliseconds until it answers false.
  virtual void TimesComing() {}
  // Every row has been read and is a point: these are the final rows,
  // newest first, until the next fill.
  virtual void RowsSettled(const std::vector<std::string>& /*newestFirst*/) {}
  // A point is being made (its progress so far), or none (nullptr): the
  // window shows the progress and takes no other backup action meanwhile.
  virtual void ShowWork(const PointProgress* /*progress*/) {}
  // A yes/no question with one tick box (`option`, not ticked at first),
  // owned by the main window: kIdYes or kIdNo, `*ticked` the box's state.
  // kNoOptionBox where the view has no such box: the question is then
  // asked as a plain message box and the option stays off.
  static constexpr int kNoOptionBox = -1;
  virtual int AskWithOption(const std::string& /*text*/, const std::string& /*caption*/,
                            unsigned /*flags*/, const std::string& /*option*/, bool* /*ticked*/) {
    return kNoOptionBox;
  }
  // The same with a second tick box (`option2`), when the view has one;
  // kNoOptionBox otherwise, and the question is asked with the first alone.
  virtual int AskWithTwoOptions(const std::string& /*text*/, const std::string& /*caption*/,
                                unsigned /*flags*/, const std::string& /*option*/,
                                bool* /*ticked*/, const std::string& /*option2*/,
                                bool* /*ticked2*/) {
    return kNoOptionBox;
  }
  // Whether the window is still open (a box shown from outside its own
  // handlers may outlast it).
  virtual bool Shown() const { return true; }
};

// The progress line of the manager window: files, MB and percent.
std::string WorkText(const PointProgress& progress);
// A size in the list and the settings: "12.3 MB".
std::string SizeText(uint64_t bytes);

// One tick of 时钟_定时保存玩家存档: with the box ticked and the server
// running a point is made (silently, whatever the outcome); otherwise the
// timer is re-armed from the minutes box with the same rule as the start
// (BackupTimerPeriod of common/helpers.h).
void PeriodicBackupTick(MainView& view, bool serverRunning, BackupStore& store);
// The same with the point started by `startPoint` (on a thread of its own).
void PeriodicBackupTick(MainView& view, bool serverRunning, const std::function<void()>& startPoint);

// Tells the user how a point made by hand, or a restore, went (nothing for
// a periodic point).
void TellPointOutcome(MainView& view, const PointOutcome& outcome);

// Message texts, shared with the tests.
namespace backup_text {
constexpr char kCreated[] = " 已创建现行备份点数据 ";
constexpr char kBackUpCaption[] = " BackUp";
constexpr char kRevertCaption[] = " Revert";
constexpr char kSuccessCaption[] = " Success";
constexpr char kDeleteCaption[] = " Delete";
std::string RestoreQuestion(const std::string& displayTime);
// `safetyPointTime`: the display time of the point made of the replaced
// world (empty: there was none).
std::string RestoreDone(const std::string& displayTime, const std::string& safetyPointTime = "");
std::string DeleteQuestion(const std::string& displayTime);
// `liveSaveAt`: where the live save is after kSaveMovedAside.
std::string RestoreFailed(RestoreResult result, const std::string& displayTime,
                          const std::string& liveSaveAt = "");
// The failure box of a restore's outcome, its detail included.
std::string RestoreFailed(const PointOutcome& outcome);
// Beside a point made of the world a restore replaced, in the list.
constexpr char kBeforeRestoreMark[] = " (还原前)";
// The restore question's tick box: the point's world settings come back too.
constexpr char kWorldSettingsOption[] = "同时还原当时的世界设置";
// Offered when the point's PalModSettings.ini differs from the live one.
constexpr char kModSettingsOption[] = "同时还原当时启用的模组 (PalModSettings.ini)";
constexpr char kServerStillRunning[] =
    " 还原失败: 无法结束服务端运行, 现行存档未作任何改动 ";
}  // namespace backup_text

// What the manager needs of the server.
struct BackupServerControl {
  // StopServer: ends the process tree and waits for it. False when what
  // asked must not go on (the program is closing, another start or stop
  // runs); true once the stop is over.
  std::function<bool()> stop;
  std::function<bool()> running;   // the start button's caption is not "启动服务端"
  // Waits (handling the windows' events) until a point that has ended has
  // been reported, so that the worker is free for the restore.
  std::function<void()> settleReported;
  // Which run of the server this is (its launcher's process id), empty
  // while none runs: periodic points record it.
  std::function<std::string()> run = nullptr;
};

class BackupManager {
 public:
  // With a worker, points are made on its thread and PointDone reports
  // them; without one, MakeBackupNow copies before it returns.
  BackupManager(BackupStore& store, MainView& mainView, Shell& shell, BackupListView& list,
                BackupServerControl server, PointWorker* worker = nullptr);

  // Rebuilds the list: newest point on top, row 0 selected. The store's
  // folders show at once; their info files are read afterwards (see
  // TakeListedTimes). A fill asked for while the folders are listed (from
  // an event handled between them) is done once the running one ends,
  // instead of adding rows twice.
  // `keepSelected`: the point to select afterwards, when it is listed
  // (otherwise the top row).
  void FillBackupList(const std::string& keepSelected = std::string());
  // Takes the times read since the last call and removes the rows that
  // turned out to hold no point, keeping the selection on its point.
  // True while more are to come.
  bool TakeListedTimes();
  // Stops reading the rows' info files (the window is closing).
  void StopListing() { scan_.Stop(); }
  size_t RowCount() const { return rows_.Count(); }
  // A row's text: column 0 the point name, column 1 its display time (read
  // now when it has not been read yet); empty outside the rows.
  std::string Cell(int row, int column);
  void MakeBackupNow();            // 按钮_创建现在备份
  void RestoreSelectedPoint();     // 按钮_还原到备份点
  void DeleteSelectedPoint();      // 按钮_删除备份
  void ShowSelectedInExplorer();   // 备份列表框: right click, double click
  // A point started by the worker has ended: a point made by hand is
  // reported, and the list shows the store as it is now.
  // A restore run on the worker is reported here too.
  void PointDone(const PointOutcome& outcome);

 private:
  BackupStore& store_;
  MainView& main_;
  Shell& shell_;
  BackupListView& list_;
  BackupServerControl server_;
  PointWorker* worker_;
  PointRows rows_;
  PointTimeScan scan_;
  bool listing_ = false;  // the rows' info files are being read
  bool filling_ = false;
  bool refillAsked_ = false;
  std::string keepSelected_;  // selected by the next fill, when listed
};

}  // namespace korvane
