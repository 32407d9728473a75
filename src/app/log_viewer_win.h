// 窗口_运行日志: the activity log of the last 14 days, newest first, with a
// choice of kinds and a button that shows the log folder. The list is
// virtual (the list view asks for the cells it draws), so ten thousand
// lines appear as fast as a hundred.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/context_win.h"
#include "common/control_ids.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "players/activity_filter.h"
#include "ui/window_win.h"

namespace korvane {

class LogViewerWindow : public ui::Window {
 public:
  // `folder`: the Logs folder (UTF-8, with or without a trailing separator).
  LogViewerWindow(std::string folder, Clock& clock, Shell& shell)
      : folder_(std::move(folder)), clock_(clock), shell_(shell) {}

  bool Create(HINSTANCE instance, HWND owner);
  // Reads the files again and shows them with the chosen kinds.
  void Reload();

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override;
  void Show();  // the read files through the chosen filter
  void ShowFolder();

  std::string folder_;
  Clock& clock_;
  Shell& shell_;
  std::vector<ActivityFile> files_;
  std::vector<ActivityLine> lines_;
  std::wstring cell_;  // the text last handed to the list view
};

}  // namespace korvane

namespace korvane {

// 帮助 → 运行日志: one viewer window, read afresh at each opening.
class ActivityLogFeature {
 public:
  explicit ActivityLogFeature(const AppContext& context) : context_(context) {}
  void OpenViewer();

 private:
  const AppContext& context_;
  std::unique_ptr<LogViewerWindow> window_;
};

}  // namespace korvane
