// 窗口_数据存档管理: the backup-manager window, a modeless window owned by
// the main window. It shows the list of points, a running point's progress
// and the store's settings, and routes its events to BackupManager; it is
// the BackupListView that BackupManager fills.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "backups/backup_manager.h"
#include "backups/backup_settings.h"
#include "backups/point_worker.h"
#include "common/control_ids.h"
#include "ui/window_win.h"

namespace korvane {

// Where the window reads and keeps the store's settings.
struct BackupSettingsAccess {
  std::function<BackupSettings()> load;
  // Stores and applies them; false when they cannot be applied now (a
  // point is being made) or the file cannot be written.
  std::function<bool(const BackupSettings&)> save;
};

class BackupManagerWindow : public ui::Window, public BackupListView {
 public:
  BackupManagerWindow(BackupStore& store, MainView& mainView, Shell& shell,
                      BackupServerControl server, PointWorker& worker,
                      BackupSettingsAccess settings);

  // Creates and shows the window, owned by `owner`; its list is filled by
  // the first tick of its 10 ms timer. busy() (a fill or a restore handles
  // events while it runs) says the object must live on after a close.
  bool Create(HINSTANCE instance, HWND owner);

  BackupManager& manager() { return manager_; }

  // BackupListView
  void DeleteAllRows() override;
  void BeginFill() override;
  void AppendRow(const std::string& name, const std::string& displayTime) override;
  void EndFill() override;
  void SelectFirstRow() override;
  int Selection() const override;
  std::string Cell(int row, int column) const override;
  bool ProcessPendingEvents() override;
  void ShowWork(const PointProgress* progress) override;

 private:
  void OnCreate() override;
  void OnTimer(UINT_PTR timerId) override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override;
  void OnDestroy() override;
  HWND List() const { return Item(ids::kBackupList); }
  void ShowSettings(const BackupSettings& settings);
  void SaveSettings();
  void TakeSizes();

  MainView& main_;
  BackupSettingsAccess settings_;
  BackupManager manager_;
  SizeScan sizes_;
  std::vector<std::string> names_;  // the rows' points, newest first, as last filled
};

}  // namespace korvane
