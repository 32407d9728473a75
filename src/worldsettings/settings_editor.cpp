#include "worldsettings/settings_editor.h"

#include <utility>

#include "common/file_util.h"
#include "common/text.h"
#include "worldsettings/setting_value.h"
#include "worldsettings/settings_more_keys.h"
#include "worldsettings/tuple_list.h"

namespace korvane {
namespace {

bool ContainsTrue(const std::string& value) {
  return LowerAscii(value).find("true") != std::string::npos;
}

}  // namespace

bool DecimalInputAccepts(char32_t typed) {
  return typed < 32 || (typed >= U'0' && typed <= U'9') || typed == U'-' || typed == U'.';
}

std::string DescriptionWithDefault(const SettingRow& row) {
  if (!row.hasDefault) return row.description;
  const std::string value = DecodedValue(row.defaultValue);
  return row.description + "（默认值：" + (value.empty() ? std::string("空") : value) + "）";
}

SettingsEditor::SettingsEditor(SettingsEditorView& view, std::string serverDir)
    : view_(view), serverDir_(std::move(serverDir)) {}

bool SettingsEditor::ValidRow(int row) const {
  return row >= 0 && static_cast<size_t>(row) < settings_.rows.size();
}

bool SettingsEditor::EditableRow(int row) const {
  return ValidRow(row) && !settings_.rows[static_cast<size_t>(row)].fromMainWindow;
}

void SettingsEditor::SetValue(int row, const std::string& value) {
  settings_.rows[static_cast<size_t>(row)].value = value;
  view_.ShowValue(row, value);
}

void SettingsEditor::OnCreated() {
  Load();
  view_.SelectRow(1);
}

namespace {

std::optional<std::string> FileBytes(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

void SettingsEditor::Load() {
  settings_ = WorldSettings{};
  load_ = LoadWorldSettings(serverDir_, &settings_);
  onDisk_ = FileBytes(WorldSettingsPath(serverDir_));
  // Each start writes these from the main window, so what the file holds
  // now is at most what the last start wrote: the main window is the truth.
  if (launchValues_) ShowLaunchValues(launchValues_(), &settings_);
  for (size_t i = 0; i < settings_.rows.size(); ++i) {
    view_.ShowValue(static_cast<int>(i), ShownValue(static_cast<int>(i)));
  }
}

std::string SettingsEditor::ShownValue(int row) const {
  if (!ValidRow(row)) return {};
  const SettingRow& r = settings_.rows[static_cast<size_t>(row)];
  if (!r.fromMainWindow) return r.value;
  const LaunchKey* key = FindLaunchKey(DecodedValue(r.key));
  if (!key || !key->secret) return r.value;
  return DecodedValue(r.value).empty() ? kLaunchSecretEmpty : kLaunchSecretShown;
}

bool SettingsEditor::ChangedOnDisk() const {
  return FileBytes(WorldSettingsPath(serverDir_)) != onDisk_;
}

void SettingsEditor::ShowSettingDetails() {
  const int row = view_.SelectedRow();
  if (!ValidRow(row)) {
    view_.SetKeyCaption(kNoRowCaption);
    view_.SetDescription(kNoRowDescription);
    view_.ShowChoiceBox(false);
    view_.ShowValueBox(false);
    return;
  }
  // The shown row must be set before the value box's text: setting the text
  // stores it back at once, into the row held here.
  shownRow_ = row;
  const SettingRow& r = settings_.rows[static_cast<size_t>(row)];
  view_.SetKeyCaption(r.key);
  view_.SetDescription(DescriptionWithDefault(r));
  view_.ShowPlatformBoxes(false);
  if (r.fromMainWindow) {
    // Changed only in the main window: no box to type into here.
    if (const LaunchKey* key = FindLaunchKey(DecodedValue(r.key))) {
      view_.SetDescription(r.description + LaunchRowNote(*key));
    }
    view_.ShowChoiceBox(false);
    view_.ShowValueBox(false);
  } else if (r.kind == kKindList) {
    view_.ShowChoiceBox(false);
    view_.ShowValueBox(false);
    for (size_t i = 0; i < kCrossplayPlatforms.size(); ++i) {
      view_.SetPlatformTicked(static_cast<int>(i), TupleHas(r.value, kCrossplayPlatforms[i]));
    }
    view_.ShowPlatformBoxes(true);
  } else if (r.kind == kKindText || r.kind == kKindNumber) {
    view_.SetDecimalInput(r.kind == kKindNumber);
    view_.ShowChoiceBox(false);
    view_.ShowValueBox(true);
    const std::string value = r.value;  // the row changes while the text is set
    view_.SetValueText(value);
  } else {
    view_.ShowChoiceBox(true);
    view_.ShowValueBox(false);
    view_.SetChoiceTicked(ContainsTrue(r.value));
  }
}

void SettingsEditor::StoreEditedValue() {
  const int row = shownRow_;
  if (!EditableRow(row)) return;
  std::string text = view_.ValueText();
  const SettingRow& r = settings_.rows[static_cast<size_t>(row)];
  // A key the catalog lacks keeps an empty value empty (DenyTechnologyList=
  // means "none"), so merely showing it does not change the file.
  if (text.empty() && !r.extra && !r.retired) {
    text = r.kind == kKindText ? kEmptyTextValue : kEmptyNumberValue;
  }
  SetValue(row, text);
}

void SettingsEditor::StoreChoiceValue() {
  const int row = shownRow_;
  if (!EditableRow(row)) return;
  SetValue(row, view_.ChoiceTicked() ? "True" : "False");
}

void SettingsEditor::StorePlatformValue(int index) {
  const int row = shownRow_;
  if (!EditableRow(row) || index < 0 || index >= static_cast<int>(kCrossplayPlatforms.size())) return;
  const SettingRow& r = settings_.rows[static_cast<size_t>(row)];
  if (r.kind != kKindList) return;
  SetValue(row, TupleWith(r.value, kCrossplayPlatforms[static_cast<size_t>(index)],
                          view_.PlatformTicked(index)));
}

int SettingsEditor::UnsafeRow(std::string* message) const {
  for (size_t i = 0; i < settings_.rows.size(); ++i) {
    const SettingRow& r = settings_.rows[i];
    // What the file held is written back as it was read; only a changed
    // value can hold what the one-line list cannot carry.
    if (r.value == r.loadedValue) continue;
    const std::string why = ValueWriteProblem(r.value);
    if (why.empty()) continue;
    *message = " 第 " + std::to_string(i + 1) + " 行“" + r.name + "”（" + r.key + "）的值无法安全写入：" +
               why + "。请修改后再保存 ";
    return static_cast<int>(i);
  }
  return -1;
}

bool SettingsEditor::Save() {
  if (ChangedOnDisk()) {
    const int answer = view_.ShowMessage(kChangedBehindQuestion, kChangedBehindCaption,
                                         kMbYesNoCancel | kMbIconExclamation);
    if (answer == kIdYes) {
      // The file's values replace the editor's; the window stays open for
      // the host to look at them (and edit again).
      Load();
      const int shown = shownRow_;
      view_.SelectRow(shown >= 0 ? shown : 1);
      ShowSettingDetails();
      return false;
    }
    if (answer != kIdNo) return false;
    // Overwriting was chosen: what is there now is what the host saw.
    onDisk_ = FileBytes(WorldSettingsPath(serverDir_));
  }
  if (!load_.complete) {
    const std::string question = std::string(kIncompleteLoadQuestion) + "\n原因：" + load_.detail +
                                 "。\n原文件会另存一份（PalWorldSettings.ini.bak）。是否仍要保存？ ";
    if (view_.ShowMessage(question, kIncompleteLoadCaption,
                          kMbYesNo | kMbIconExclamation) != kIdYes) {
      return false;
    }
    return SaveConfirmed();
  }
  return Write();
}

bool SettingsEditor::RefusesUnsafeValue() {
  std::string message;
  if (UnsafeRow(&message) < 0) return false;
  view_.ShowMessage(message, kUnsafeValueCaption, kMbOk | kMbIconError);
  return true;
}

bool SettingsEditor::SaveFailed(const char* message) {
  view_.ShowMessage(message, kSaveFailedCaption, kMbOk | kMbIconError);
  return false;
}

bool SettingsEditor::SaveConfirmed() {
  // Checked before the copy is kept, so that a refused save leaves no trace.
  if (RefusesUnsafeValue()) return false;
  if (!load_.complete && !KeepCopyBeside(WorldSettingsPath(serverDir_), &keptCopy_)) {
    return SaveFailed(kKeepCopyFailedMessage);
  }
  return Write();
}

bool SettingsEditor::Write() {
  if (RefusesUnsafeValue()) return false;
  if (!SaveWorldSettings(settings_, WorldSettingsPath(serverDir_))) {
    return SaveFailed(kSaveFailedMessage);
  }
  // What is on disk now was written from these values: a further save of
  // them needs no question.
  load_ = WorldSettingsLoad{};
  onDisk_ = FileBytes(WorldSettingsPath(serverDir_));
  if (restartAvailable_ && restart_ && restartAvailable_()) {
    const bool now = view_.ShowMessage(std::string(kSavedMessage) + kRestartNowQuestion, kSavedCaption,
                                       kMbYesNo | kMbIconQuestion) == kIdYes;
    view_.Close();
    if (now) restart_();
    return true;
  }
  view_.ShowMessage(kSavedMessage, kSavedCaption, kMbOk);
  view_.Close();
  return true;
}

}  // namespace korvane
