// 窗口_数据存档管理: the backup-manager window, a modeless window owned by
// the main window. It shows the list of points and routes its events to
// BackupManager; it is the BackupListView that BackupManager fills.
#pragma once

#include <memory>

#include "backups/backup_manager.h"
#include "common/control_ids.h"
#include "ui/window_win.h"

namespace korvane {

class BackupManagerWindow : public ui::Window, public BackupListView {
 public:
  BackupManagerWindow(BackupStore& store, MainView& mainView, Shell& shell,
                      BackupServerControl server);

  // Creates and shows the window, owned by `owner`; its list is filled by
  // the first tick of its 10 ms timer. busy() (a fill or a restore handles
  // events while it runs) says the object must live on after a close.
  bool Create(HINSTANCE instance, HWND owner);

  // BackupListView
  void DeleteAllRows() override;
  void InsertRowAtTop(const std::string& name, const std::string& displayTime) override;
  void SelectFirstRow() override;
  int Selection() const override;
  std::string Cell(int row, int column) const override;
  bool ProcessPendingEvents() override;

 private:
  void OnCreate() override;
  void OnTimer(UINT_PTR timerId) override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override;
  void OnDestroy() override;
  HWND List() const { return Item(ids::kBackupList); }

  BackupManager manager_;
};

}  // namespace korvane
