// The behaviour of the backup-manager window and of the periodic backup,
// apart from the window itself: what each button, list event and timer
// tick does, talking to the window through BackupListView and to the user
// through the main window's message boxes.
#pragma once

#include <functional>
#include <string>

#include "backups/backup_store.h"
#include "backups/point_worker.h"
#include "common/main_view.h"
#include "platform/shell.h"

namespace korvane {

// The list of points in the manager window (备份列表框): column 0 the point
// name, column 1 its display time (column 2, the point's own size, is the
// window's). A fill adds the rows in the order they show, newest first,
// between BeginFill and EndFill: a list view repainting after each row
// inserted at its top costs seconds per thousand rows.
class BackupListView {
 public:
  virtual ~BackupListView() = default;
  virtual void DeleteAllRows() = 0;
  virtual void BeginFill() {}
  virtual void AppendRow(const std::string& name, const std::string& displayTime) = 0;
  virtual void EndFill() {}
  // Selects and focuses row 0 and scrolls it into view; nothing when empty.
  virtual void SelectFirstRow() = 0;
  // The selected row, or -1.
  virtual int Selection() const = 0;
  virtual std::string Cell(int row, int column) const = 0;
  // Handles pending window events; false when the window has been closed
  // meanwhile (the fill then stops).
  virtual bool ProcessPendingEvents() = 0;
  // A point is being made (its progress so far), or none (nullptr): the
  // window shows the progress and takes no other backup action meanwhile.
  virtual void ShowWork(const PointProgress* /*progress*/) {}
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

// Tells the user how a point made by hand went (nothing for a periodic one).
void TellPointOutcome(MainView& view, const PointOutcome& outcome);

// Message texts, shared with the tests.
namespace backup_text {
constexpr char kCreated[] = " 已创建现行备份点数据 ";
constexpr char kBackUpCaption[] = " BackUp";
constexpr char kRevertCaption[] = " Revert";
constexpr char kSuccessCaption[] = " Success";
constexpr char kDeleteCaption[] = " Delete";
std::string RestoreQuestion(const std::string& displayTime);
std::string RestoreDone(const std::string& displayTime);
std::string DeleteQuestion(const std::string& displayTime);
// `liveSaveAt`: where the live save is after kSaveMovedAside.
std::string RestoreFailed(RestoreResult result, const std::string& displayTime,
                          const std::string& liveSaveAt = "");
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
};

class BackupManager {
 public:
  // With a worker, points are made on its thread and PointDone reports
  // them; without one, MakeBackupNow copies before it returns.
  BackupManager(BackupStore& store, MainView& mainView, Shell& shell, BackupListView& list,
                BackupServerControl server, PointWorker* worker = nullptr);

  // Rebuilds the list: newest point on top, row 0 selected. A fill asked
  // for while one runs (from an event handled between folders) is done
  // once the running one ends, instead of adding rows twice.
  void FillBackupList();
  void MakeBackupNow();            // 按钮_创建现在备份
  void RestoreSelectedPoint();     // 按钮_还原到备份点
  void DeleteSelectedPoint();      // 按钮_删除备份
  void ShowSelectedInExplorer();   // 备份列表框: right click, double click
  // A point started by the worker has ended: a point made by hand is
  // reported, and the list shows the store as it is now.
  void PointDone(const PointOutcome& outcome);

 private:
  BackupStore& store_;
  MainView& main_;
  Shell& shell_;
  BackupListView& list_;
  BackupServerControl server_;
  PointWorker* worker_;
  bool filling_ = false;
  bool refillAsked_ = false;
};

}  // namespace korvane
