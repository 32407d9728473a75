// The behaviour of the world-settings editor (窗口_世界属性设置), behind a
// small view so it runs in tests without a window. The editor owns the
// working copy of the settings; the view mirrors the value column in its
// list and holds the detail controls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/message_box.h"
#include "worldsettings/launch_settings.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

constexpr char kNoRowCaption[] = "未选择项设置目";
constexpr char kNoRowDescription[] = "请选择一个设置项目来查看它的帮助";
constexpr char kSavedMessage[] = " 已保存当前设置，需要重启服务端后生效 ";
constexpr char kSavedCaption[] = " Save";
// Added to the saved message while the server runs with its API on: the
// host may restart it now, gracefully (players warned, world saved).
constexpr char kRestartNowQuestion[] = "\n服务端正在运行。是否现在重启服务端（先通知玩家并保存世界）？ ";
constexpr char kSaveFailedMessage[] =
    " 设置未能保存：无法写入 PalWorldSettings.ini，原文件保持不变。请检查文件是否只读或被占用后再试 ";
constexpr char kSaveFailedCaption[] = " Error";

// A file that was not read completely: the save asks first. The detail of
// the load and the name of the kept copy follow the first line.
constexpr char kIncompleteLoadQuestion[] =
    " PalWorldSettings.ini 未能完整读取，保存会用编辑器中的值覆盖它。";
// The line the editor shows over such a file, followed by the detail.
constexpr char kIncompleteLoadNote[] = "注意：PalWorldSettings.ini 未能完整读取，保存前会先确认并在旁边保留原文件副本。原因：";
constexpr char kIncompleteLoadCaption[] = " Save";
constexpr char kKeepCopyFailedMessage[] =
    " 无法在原文件旁保留一份副本，未保存。请检查文件是否被占用后再试 ";
// The file changed on disk after the editor loaded it (a restore, a hand
// edit): 是 reloads it, 否 overwrites it with the editor's values, 取消 keeps
// both as they are.
constexpr char kChangedBehindQuestion[] =
    " PalWorldSettings.ini 在编辑器打开后已被修改（例如还原了存档或手动编辑了文件）。\n\n"
    "是：重新载入文件（放弃编辑器中未保存的修改）\n"
    "否：用编辑器中的值覆盖文件\n"
    "取消：暂不保存 ";
constexpr char kChangedBehindCaption[] = " Save";
// A row whose value cannot be written into the one-line list.
constexpr char kUnsafeValueCaption[] = " Error";

// Fallback values that an emptied edit box stores.
constexpr char kEmptyTextValue[] = "\"\"";
constexpr char kEmptyNumberValue[] = "0.00000";

// The description of a row with the installed server's default after it:
// "说明（默认值：1.000000）"; an empty default reads "（默认值：空）".
std::string DescriptionWithDefault(const SettingRow& row);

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
  // The row of platform checkboxes of a list row (kCrossplayPlatforms, one
  // box each, by index).
  virtual void ShowPlatformBoxes(bool visible) = 0;
  virtual bool PlatformTicked(int index) const = 0;
  // Raises no click.
  virtual void SetPlatformTicked(int index, bool ticked) = 0;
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
  // What loading the file found; when it is not complete the window may show
  // the detail, and a save needs the host's confirmation.
  const WorldSettingsLoad& loadResult() const { return load_; }
  // Where the last confirmed save kept the old file (empty when none).
  const std::string& keptCopy() const { return keptCopy_; }

  // The main window's server name, passwords and player limit: their rows
  // show (and a save writes) these values, and cannot be edited here.
  void SetLaunchValues(std::function<LaunchValues()> values) { launchValues_ = std::move(values); }
  // What the list shows in a row's value cell: its value, but never a
  // password set in the main window.
  std::string ShownValue(int row) const;

  // The window was created and its list holds the catalog rows: loads the
  // file and selects row 1.
  void OnCreated();
  // The list's current row changed.
  void ShowSettingDetails();
  // The value box's text changed.
  void StoreEditedValue();
  // The user clicked the choice checkbox.
  void StoreChoiceValue();
  // The user clicked the platform checkbox `index` of a list row: the
  // platform joins or leaves the list, other members stay as they are.
  void StorePlatformValue(int index);
  // The save button: writes the file; on success confirms and closes the
  // window, on failure tells the user and keeps the window and its edits.
  // A file changed on disk since it was loaded is not overwritten unasked:
  // the host chooses to reload it, overwrite it or keep both.
  // A value that cannot be written is refused naming its row. Over a file
  // that was not read completely the host is asked first (Yes/No).
  bool Save();
  // The save after the host has confirmed saving over a file that was not
  // read completely (for a window that asks in its own way): keeps a copy
  // of the old file beside it, then saves as Save does.
  bool SaveConfirmed();
  // While `available` says so (the server runs and its API is on), the
  // saved message offers to restart the server now, which `restart` does.
  void SetRestartOffer(std::function<bool()> available, std::function<void()> restart) {
    restartAvailable_ = std::move(available);
    restart_ = std::move(restart);
  }
  // The first row whose value cannot be written, with the message naming it;
  // -1 when every row can be written.
  int UnsafeRow(std::string* message) const;

 private:
  void SetValue(int row, const std::string& value);
  bool ValidRow(int row) const;
  // A row the editor may change (not one the main window sets).
  bool EditableRow(int row) const;

  bool Write();
  // Loads the file into the working list and shows it.
  void Load();
  // Whether the file on disk differs from what was loaded (or last saved).
  bool ChangedOnDisk() const;
  // Tells the user of the first value that cannot be written; true when
  // there is one.
  bool RefusesUnsafeValue();
  // Tells the user the save failed; always false.
  bool SaveFailed(const char* message);

  SettingsEditorView& view_;
  std::string serverDir_;
  WorldSettings settings_;
  WorldSettingsLoad load_;
  // The file as loaded or last saved (nullopt: there was none to read).
  std::optional<std::string> onDisk_;
  std::string keptCopy_;
  int shownRow_ = -1;
  std::function<bool()> restartAvailable_;
  std::function<void()> restart_;
  std::function<LaunchValues()> launchValues_;
};

}  // namespace korvane
