// 窗口_世界属性设置: the world-settings editor window, a non-modal window
// owned by the main window. It is the view of SettingsEditor, which holds
// the behaviour; this file only builds the controls and routes events.
#pragma once

#include <string>

#include "ui/window_win.h"
#include "worldsettings/settings_editor.h"

namespace korvane {

class WorldSettingsWindow : public ui::Window, public SettingsEditorView {
 public:
  explicit WorldSettingsWindow(const std::string& serverDir);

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
  int ShowMessage(const std::string& text, const std::string& caption, unsigned flags) override;
  void Close() override;

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override;
  void FillList();

  SettingsEditor editor_;
  bool textChangeSeen_ = false;
};

}  // namespace korvane
