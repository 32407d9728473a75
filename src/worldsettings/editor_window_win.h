// 窗口_世界属性设置: the world-settings editor window, a non-modal window
// owned by the main window. It is the view of SettingsEditor, which holds
// the behaviour; this file only builds the controls and routes events.
#pragma once

#include <windows.h>

#include <string>

#include "worldsettings/settings_editor.h"

namespace korvane {

constexpr wchar_t kWorldSettingsWindowClass[] = L"KorvaneWorldSettingsWindow";
constexpr char kWorldSettingsTitle[] = "世界属性设置 <更改后保存重启服务端生效>";

class WorldSettingsWindow : public SettingsEditorView {
 public:
  WorldSettingsWindow(HINSTANCE instance, HWND owner, const std::string& serverDir);
  ~WorldSettingsWindow() override;
  WorldSettingsWindow(const WorldSettingsWindow&) = delete;
  WorldSettingsWindow& operator=(const WorldSettingsWindow&) = delete;

  // Creates the window (which loads the file) and shows it.
  bool Open();
  bool IsOpen() const { return window_ != nullptr; }
  void BringToFront();
  HWND handle() const { return window_; }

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
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void CreateList();
  void FillList();
  void OnCommand(int id, int code);
  void OnListNotify(const NMHDR* header);
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  HINSTANCE instance_;
  HWND owner_;
  HWND window_ = nullptr;
  SettingsEditor editor_;
  bool textChangeSeen_ = false;
};

}  // namespace korvane
