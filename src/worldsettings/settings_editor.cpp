#include "worldsettings/settings_editor.h"

#include <utility>

#include "common/text.h"

namespace korvane {
namespace {

bool ContainsTrue(const std::string& value) {
  return LowerAscii(value).find("true") != std::string::npos;
}

}  // namespace

bool DecimalInputAccepts(char32_t typed) {
  return typed < 32 || (typed >= U'0' && typed <= U'9') || typed == U'-' || typed == U'.';
}

SettingsEditor::SettingsEditor(SettingsEditorView& view, std::string serverDir)
    : view_(view), serverDir_(std::move(serverDir)) {}

bool SettingsEditor::ValidRow(int row) const {
  return row >= 0 && static_cast<size_t>(row) < settings_.rows.size();
}

void SettingsEditor::SetValue(int row, const std::string& value) {
  settings_.rows[static_cast<size_t>(row)].value = value;
  view_.ShowValue(row, value);
}

void SettingsEditor::OnCreated() {
  LoadWorldSettings(serverDir_, &settings_);
  for (size_t i = 0; i < settings_.rows.size(); ++i) {
    view_.ShowValue(static_cast<int>(i), settings_.rows[i].value);
  }
  view_.SelectRow(1);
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
  view_.SetDescription(r.description);
  if (r.kind == kKindText || r.kind == kKindNumber) {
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
  if (!ValidRow(row)) return;
  std::string text = view_.ValueText();
  if (text.empty()) {
    text = settings_.rows[static_cast<size_t>(row)].kind == kKindText ? kEmptyTextValue
                                                                       : kEmptyNumberValue;
  }
  SetValue(row, text);
}

void SettingsEditor::StoreChoiceValue() {
  const int row = shownRow_;
  if (!ValidRow(row)) return;
  SetValue(row, view_.ChoiceTicked() ? "True" : "False");
}

bool SettingsEditor::Save() {
  if (!SaveWorldSettings(settings_, WorldSettingsPath(serverDir_))) {
    view_.ShowMessage(kSaveFailedMessage, kSaveFailedCaption, kMbOk | kMbIconError);
    return false;
  }
  view_.ShowMessage(kSavedMessage, kSavedCaption, kMbOk);
  view_.Close();
  return true;
}

}  // namespace korvane
