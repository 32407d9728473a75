// 窗口_数据存档管理: the backup-manager window, a modeless window owned by
// the main window. It shows the list of points and routes its events to
// BackupManager; it is the BackupListView that BackupManager fills.
#pragma once

#include <windows.h>

#include <memory>

#include "backups/backup_manager.h"

namespace korvane {

constexpr wchar_t kBackupManagerClass[] = L"KorvaneBackupManager";
constexpr char kBackupManagerTitle[] = "数据存档管理";

class BackupManagerWindow : public BackupListView {
 public:
  BackupManagerWindow(BackupStore& store, MainView& mainView, Shell& shell,
                      BackupServerControl server);
  ~BackupManagerWindow() override;
  BackupManagerWindow(const BackupManagerWindow&) = delete;
  BackupManagerWindow& operator=(const BackupManagerWindow&) = delete;

  // Creates and shows the window, owned by `owner`; its list is filled by
  // the first tick of its 10 ms timer.
  bool Create(HINSTANCE instance, HWND owner);
  // Restores and raises the open window.
  void BringToFront();

  HWND handle() const { return window_; }
  // The window has been destroyed (closed by the user or with its owner).
  bool closed() const { return window_ == nullptr; }
  // A handler of this window is running further up the stack (a fill or a
  // restore handles events while it runs), so the object must live on.
  bool busy() const { return busy_ > 0; }

  // BackupListView
  void DeleteAllRows() override;
  void InsertRowAtTop(const std::string& name, const std::string& displayTime) override;
  void SelectFirstRow() override;
  int Selection() const override;
  std::string Cell(int row, int column) const override;
  bool ProcessPendingEvents() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();

  BackupManager manager_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  int busy_ = 0;
};

}  // namespace korvane
