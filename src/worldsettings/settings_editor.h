// The behaviour of the world-settings editor (窗口_世界属性设置), behind a
// small view so it runs in tests without a window. The editor owns the
// working copy of the settings; the view mirrors the value column in its
// list and holds the detail controls.
#pragma once

#include <string>

#include "common/message_box.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

constexpr char kNoRowCaption[] = "未选择项设置目";
constexpr char kNoRowDescription[] = "请选择一个设置项目来查看它的帮助";
constexpr char kSavedMessage[] = " 已保存当前设置，需要重启服务端后生效 ";
constexpr char kSavedCaption[] = " Save";
constexpr char kSaveFailedMessage[] =
    " 设置未能保存：无法写入 PalWorldSettings.ini，原文件保持不变。请检查文件是否只读或被占用后再试 ";
constexpr char kSaveFailedCaption[] = " Error";

// Fallback values that an emptied edit box stores.
constexpr char kEmptyTextValue[] = "\"\"";
constexpr char kEmptyNumberValue[] = "0.00000";

// Whether the decimal input mode accepts a typed character: control
// characters (below 32) always, otherwise only "0"-"9", "-" and ".".
bool DecimalInputAccepts(char32_t typed);

class SettingsEditorView {
 public:
  virtual ~SettingsEditorView() = default;
  // Index of the first selected row of the list, -1 when none.
  virtual int SelectedRow() const = 0;
  // Selects the row and makes it the current row; the view reports that
  // with a call of ShowSettingDetails.
  virtual void SelectRow(int row) = 0;
  // The list's value cell of a row changed.
  virtual void ShowValue(int row, const std::string& value) = 0;
  virtual void SetKeyCaption(const std::string& text) = 0;
  virtual void SetDescription(const std::string& text) = 0;
  // Decimal input mode of the value box (else normal).
  virtual void SetDecimalInput(bool decimal) = 0;
  virtual void ShowValueBox(bool visible) = 0;
  virtual void ShowChoiceBox(bool visible) = 0;
  virtual std::string ValueText() const = 0;
  // Sets the value box's text; the box reports the change with a call of
  // StoreEditedValue before this returns.
  virtual void SetValueText(const std::string& text) = 0;
  virtual bool ChoiceTicked() const = 0;
  // Raises no click.
  virtual void SetChoiceTicked(bool ticked) = 0;
  // A message box owned by the editor window.
  virtual int ShowMessage(const std::string& text, const std::string& caption,
                          unsigned flags) = 0;
  // Closes (destroys) the editor window.
  virtual void Close() = 0;
};

class SettingsEditor {
 public:
  SettingsEditor(SettingsEditorView& view, std::string serverDir);

  // The working list, for the view to fill its list from.
  const WorldSettings& settings() const { return settings_; }
  // The row whose details are shown (-1 before the first selection).
  int shownRow() const { return shownRow_; }

  // The window was created and its list holds the catalog rows: loads the
  // file and selects row 1.
  void OnCreated();
  // The list's current row changed.
  void ShowSettingDetails();
  // The value box's text changed.
  void StoreEditedValue();
  // The user clicked the choice checkbox.
  void StoreChoiceValue();
  // The save button: writes the file; on success confirms and closes the
  // window, on failure tells the user and keeps the window and its edits.
  bool Save();

 private:
  void SetValue(int row, const std::string& value);
  bool ValidRow(int row) const;

  SettingsEditorView& view_;
  std::string serverDir_;
  WorldSettings settings_;
  int shownRow_ = -1;
};

}  // namespace korvane
