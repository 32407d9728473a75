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

#include <commctrl.h>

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
  void ShowRows(size_t count) override;
  void SelectRow(int row) override;
  int Selection() const override;
  bool ProcessPendingEvents() override;
  void TimesComing() override;
  void RowsSettled(const std::vector<std::string>& newestFirst) override;
  void ShowWork(const PointProgress* progress) override;
  int AskWithOption(const std::string& text, const std::string& caption, unsigned flags,
                    const std::string& option, bool* ticked) override;
  int AskWithTwoOptions(const std::string& text, const std::string& caption, unsigned flags,
                        const std::string& option, bool* ticked, const std::string& option2,
                        bool* ticked2) override;
  bool Shown() const override { return IsOpen(); }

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
  void FillCell(LVITEMW& item);

  MainView& main_;
  BackupSettingsAccess settings_;
  BackupManager manager_;
  SizeScan sizes_;
  std::vector<std::wstring> sizeTexts_;  // column 2 of each row, as the sizes come in
  ULONGLONG lastPump_ = 0;  // when the queue was last looked at (GetTickCount64)
  std::wstring cell_;  // the text last handed to the list (it copies it at once)
};

}  // namespace korvane
