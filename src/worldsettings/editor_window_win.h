// 窗口_世界属性设置: the world-settings editor window, a non-modal window
// owned by the main window. It is the view of SettingsEditor, which holds
// the behaviour; this file only builds the controls and routes events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/server_api.h"
#include "ui/window_win.h"
#include "worldsettings/launch_settings.h"
#include "worldsettings/settings_editor.h"
#include "worldsettings/world_option.h"

namespace korvane {

// What the editor needs of the rest of the panel; each may be empty.
struct WorldSettingsHooks {
  std::string dataDir;  // where WorldOption.sav files are moved aside
  std::function<bool()> serverRunning;
  // The settings the running server reports; false when it does not answer
  // (not running, API off, refused).
  std::function<bool(std::vector<RunningSetting>*)> runningSettings;
  // A restart can be offered now (running, API on), and starts it.
  std::function<bool()> restartAvailable;
  std::function<void()> restartGracefully;
  // The activity log: kind and text.
  std::function<void(const std::string&, const std::string&)> log;
  // The stamp folder name for a move aside ("2026-01-16_05-30-00").
  std::function<std::string()> stamp;
  // The main window's server name, passwords and player limit, which the
  // editor shows (and saves) as set there.
  std::function<LaunchValues()> launchValues;
};

class WorldSettingsWindow : public ui::Window, public SettingsEditorView {
 public:
  WorldSettingsWindow(const std::string& serverDir, WorldSettingsHooks hooks);

  // Creates the window (which loads the file) and shows it, owned by `owner`.
  bool Open(HINSTANCE instance, HWND owner);

  // SettingsEditorView
  int SelectedRow() const override;
  void SelectRow(int row) override;
  void ShowValue(int row, const std::string& value) override;
  void SetKeyCaption(const std::string& text) override;
  void SetDescription(const std::string& text) override;
  void SetDecimalInput(bool decimal) override;
  void ShowValueBox(bool visible) override;
  void ShowChoiceBox(bool visible) override;
  std::string ValueText() const override;
  void SetValueText(const std::string& text) override;
  bool ChoiceTicked() const override;
  void SetChoiceTicked(bool ticked) override;
  void ShowPlatformBoxes(bool visible) override;
  bool PlatformTicked(int index) const override;
  void SetPlatformTicked(int index, bool ticked) override;
  int ShowMessage(const std::string& text, const std::string& caption, unsigned flags) override;
  void Close() override;

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override;
  void FillList();
  // The lines under the list: how the file was read, WorldOption.sav.
  void ShowLoadNote();
  void ShowWorldOptionState();
  // Marks the rows whose running value differs from the file's.
  void MarkRunningDifferences();
  void MoveWorldOptionAside();
  void PutWorldOptionBack();
  void ReportWorldOptionMove(const WorldOptionMove& result, const char* what);

  std::string serverDir_;
  WorldSettingsHooks hooks_;
  SettingsEditor editor_;
  bool textChangeSeen_ = false;
};

}  // namespace korvane
