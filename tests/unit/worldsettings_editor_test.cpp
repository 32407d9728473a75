// The editor's behaviour against a view in memory that reacts like the real
// controls: selecting a row reports the new current row, setting the value
// box's text reports a text change at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "temp_dir.h"
#include "worldsettings_game_files.h"
#include "worldsettings_installed_defaults.h"
#include "worldsettings/settings_more_keys.h"
#include "worldsettings/setting_value.h"
#include "worldsettings/settings_editor.h"

namespace korvane {
namespace {

using testing::TempDir;

// One recorded ShowMessage call. The flags are kept whole, so a test can compare the button set
// and the icon together or mask out the buttons alone.
struct Message {
  std::string text, caption;
  unsigned flags;
};

// The setters the editor calls record what it shows, and the methods named for a user's action
// change a control and then call the editor. SelectRow and SetValueText do both: they call back
// into the editor while its own call is still running, so the editor is tested against re-entry.
// Nothing is drawn or awaited; a test reads the public fields straight after the action.
class FakeEditorView : public SettingsEditorView {
 public:
  // Must be set before OnCreated, since opening selects a row and SelectRow goes through this
  // pointer. It can't be a constructor argument: the editor takes the view by reference, so the
  // view has to exist first.
  SettingsEditor* editor = nullptr;

  int SelectedRow() const override { return selected; }
  void SelectRow(int row) override {
    // The index is stored before the editor is told, because ShowSettingDetails takes no row and
    // SelectedRow() must already answer with the new one.
    selected = row;
    editor->ShowSettingDetails();
  }
  // Keyed by row, so showing a row again replaces its text and the map's size is the number of
  // distinct rows shown so far.
  void ShowValue(int row, const std::string& value) override { listValues[row] = value; }
  void SetKeyCaption(const std::string& text) override { keyCaption = text; }
  void SetDescription(const std::string& text) override { description = text; }
  void SetDecimalInput(bool d) override { decimal = d; }
  void ShowValueBox(bool v) override { valueBoxVisible = v; }
  void ShowChoiceBox(bool v) override { choiceBoxVisible = v; }
  std::string ValueText() const override { return valueText; }
  void SetValueText(const std::string& text) override {
    // The text is in place before the editor hears of it. StoreEditedValue has no argument, so a
    // call made first would find the old text in the box.
    valueText = text;
    editor->StoreEditedValue();
  }
  bool ChoiceTicked() const override { return ticked; }
  void SetChoiceTicked(bool t) override { ticked = t; }
  void ShowPlatformBoxes(bool v) override { platformBoxesVisible = v; }
  bool PlatformTicked(int index) const override { return platforms[static_cast<size_t>(index)]; }
  void SetPlatformTicked(int index, bool t) override { platforms[static_cast<size_t>(index)] = t; }
  int ShowMessage(const std::string& text, const std::string& caption, unsigned flags) override {
    messages.push_back({text, caption, flags});
    // The low four bits hold the button set and the mask drops the icon bits: kMbOk | kMbIconError
    // still counts as an OK box and returns kIdOk, whatever answer holds.
    return (flags & 0xF) != kMbOk ? answer : kIdOk;  // Yes/No and Yes/No/Cancel
  }
  void Close() override { closed = true; }

  // What a user does.
  void Type(const std::string& text) {
    // Text goes in byte by byte at the end of the box, with one store after each accepted byte. A
    // Chinese character therefore reaches the editor in pieces, and the store after its last byte
    // has it whole. A refused character leaves the box alone and reports nothing. Existing text
    // stays, so tests call Clear first.
    for (char c : text) {
      if (decimal && !DecimalInputAccepts(static_cast<unsigned char>(c))) continue;
      valueText.push_back(c);
      editor->StoreEditedValue();
    }
  }
  void Clear() {
    // The empty text is reported even when the box was empty already, so a test can count on one
    // store per call.
    valueText.clear();
    editor->StoreEditedValue();
  }
  void ClickChoice() {
    // A checkbox has changed its state by the time it notifies, so the flip comes before the store
    // here and in ClickPlatform.
    ticked = !ticked;
    editor->StoreChoiceValue();
  }
  void ClickPlatform(int index) {
    platforms[static_cast<size_t>(index)] = !platforms[static_cast<size_t>(index)];
    editor->StorePlatformValue(index);
  }
  bool platformBoxesVisible = false;
  std::array<bool, 4> platforms{};

  // Stands for no selection, as a list control reports it; tests pass the same -1 to SelectRow to
  // drop the selection.
  int selected = -1;
  std::map<int, std::string> listValues;
  // The starting texts, like the visible value box and the "placeholder" below, differ from what
  // opening the editor shows or are checked again later, so a test can tell a value the editor set
  // from one nobody touched.
  std::string keyCaption = "<当前选中的值注释文本>";
  std::string description = "我是项目的注释文本，请看这里~~";
  bool decimal = false;
  bool valueBoxVisible = true;
  bool choiceBoxVisible = false;
  std::string valueText = "placeholder";
  bool ticked = false;
  std::vector<Message> messages;
  int answer = kIdNo;  // to a Yes/No question
  bool closed = false;
};

class WorldSettingsEditorTest : public ::testing::Test {
 protected:
  // With no argument no settings file is put in place. Launch values and installed defaults have
  // to be set up before this call, because OnCreated loads and shows the settings at once.
  void Open(const std::string& fileBytes = "") {
    if (!fileBytes.empty()) {
      const std::string path = WorldSettingsPath(server);
      std::filesystem::create_directories(PathFromUtf8(path).parent_path());
      // Binary mode keeps the bytes as given, so "\r\n" is not turned into something longer. The
      // stream ends with this block, which flushes and closes the file before OnCreated reads it.
      std::ofstream out(PathFromUtf8(path), std::ios::binary);
      out << fileBytes;
    }
    view.editor = &editor;
    editor.OnCreated();
  }
  int Row(const std::string& key) const { return FindRowByKey(editor.settings().rows, key); }
  // Gives the stored form, quotes included where the row has them. The key must have a row:
  // FindRowByKey answers a missing key with a negative number, which the cast would turn into a
  // huge index.
  std::string Value(const std::string& key) const {
    return editor.settings().rows[static_cast<size_t>(Row(key))].value;
  }
  std::string FileText() const {
    std::string bytes;
    ReadWholeFile(WorldSettingsPath(server), &bytes);
    return bytes;
  }

  // The order of these four members matters. They are built from top to bottom, so server can use
  // tmp and the editor can take view and server; they are destroyed from bottom to top, so the
  // editor goes before the view it refers to and the directory goes last.
  TempDir tmp;
  std::string server = tmp.str(true);
  FakeEditorView view;
  SettingsEditor editor{view, server};
};

// The closing parenthesis ends the file with no line break after it. ListFile("ExpRate=2") gives
// the section line, CRLF, then OptionSettings=(ExpRate=2). Elements are inserted unchecked, so a
// test can also pass damaged ones.
std::string ListFile(const std::string& elements) {
  return "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" + elements + ")";
}

TEST(WorldSettingsEditorInput, DecimalModeAcceptsDigitsSignsPointsAndControlKeys) {
  // Control codes have to pass or backspace and the editing shortcuts would stop working in the
  // box; 0x1F is the last of them.
  for (char32_t c : {U'0', U'5', U'9', U'-', U'.', U'\b', U'\x01', U'\r', U'\x1F'}) {
    EXPECT_TRUE(DecimalInputAccepts(c)) << static_cast<unsigned>(c);
  }
  // Chosen at the edges: space (0x20) comes right after the control codes, '/' and ':' sit on
  // either side of '0' to '9', and 0x7F is a control character outside the accepted range. The
  // full-width digit and stop check that look-alikes from a Chinese input method are refused too.
  for (char32_t c : {U'a', U'E', U'+', U',', U' ', U'/', U':', U'\x7F', U'０', U'。'}) {
    EXPECT_FALSE(DecimalInputAccepts(c)) << static_cast<unsigned>(c);
  }
}

TEST_F(WorldSettingsEditorTest, OpeningShowsRowOneInDecimalMode) {
  Open();
  EXPECT_EQ(view.selected, 1);
  EXPECT_EQ(editor.shownRow(), 1);
  EXPECT_EQ(view.keyCaption, "DayTimeSpeedRate");
  EXPECT_EQ(view.description, "更改白天的持续时间，越小越长");
  // Filling the box makes the fake report a text change at once, so this also checks that the echo
  // leaves the file's value as it was: the list still holds "1.000000" below.
  EXPECT_EQ(view.valueText, "1.000000");
  EXPECT_TRUE(view.decimal);
  EXPECT_TRUE(view.valueBoxVisible);
  EXPECT_FALSE(view.choiceBoxVisible);
  // The list shows the file's values: the catalog rows, then the four keys
  // of the default file that the catalog lacks.
  ASSERT_EQ(view.listValues.size(), 83u);
  EXPECT_EQ(view.listValues[Row("DropItemMaxNum")], "3000");
  EXPECT_EQ(view.listValues[Row("Region")], "\"\"");
  EXPECT_EQ(view.listValues[Row("DayTimeSpeedRate")], "1.000000");
}

TEST_F(WorldSettingsEditorTest, SelectingAnEmptyRowStoresTheFallbackOfItsKind) {
  Open(ListFile("Difficulty=,ExpRate=,bIsPvP="));
  // The empty value goes into the box, and the fake reports that empty text through
  // StoreEditedValue, the same call that stores a fallback when a user clears the box. A text row
  // gets two quote characters, a number row gets 0.00000.
  view.SelectRow(Row("Difficulty"));
  EXPECT_FALSE(view.decimal);
  EXPECT_EQ(Value("Difficulty"), "\"\"");
  EXPECT_EQ(view.listValues[Row("Difficulty")], "\"\"");
  view.SelectRow(Row("ExpRate"));
  EXPECT_TRUE(view.decimal);
  EXPECT_EQ(Value("ExpRate"), "0.00000");
  EXPECT_EQ(view.listValues[Row("ExpRate")], "0.00000");
  // The row shown before keeps its value.
  EXPECT_EQ(Value("Difficulty"), "\"\"");
  // A choice row is not touched by selecting it.
  view.SelectRow(Row("bIsPvP"));
  // An unticked box would read as "False", but that is stored on a click, not on display, so an
  // empty choice stays empty.
  EXPECT_EQ(Value("bIsPvP"), "");
  EXPECT_FALSE(view.ticked);
}

TEST_F(WorldSettingsEditorTest, ClearingTheBoxStoresTheFallback) {
  Open();
  struct Case {
    const char* key;
    const char* stored;
  } cases[] = {{"ServerName", "\"\""}, {"ExpRate", "0.00000"}, {"Region", "\"\""}};
  // A cleared text row holds two quote characters rather than nothing, so the saved element still
  // has a value after its equals sign. The list is checked beside the stored value because the two
  // are updated separately.
  for (const Case& c : cases) {
    view.SelectRow(Row(c.key));
    view.Clear();
    EXPECT_EQ(Value(c.key), c.stored) << c.key;
    EXPECT_EQ(view.listValues[Row(c.key)], c.stored) << c.key;
  }
}

TEST_F(WorldSettingsEditorTest, TypingIsStoredAsTypedAndNumberRowsRefuseLetters) {
  Open();
  view.SelectRow(Row("ExpRate"));
  view.Clear();
  // The letters a, b and x are dropped and 2, '.', 5 and '-' pass, which leaves "2.5-". The filter
  // looks at single characters, not at the shape of the number, and the editor stores what the box
  // holds.
  view.Type("2a.b5-x");
  EXPECT_EQ(view.valueText, "2.5-");
  EXPECT_EQ(Value("ExpRate"), "2.5-");
  view.SelectRow(Row("ServerName"));
  view.Clear();
  // A text row keeps spaces at both ends, the comma and the digit, and holds them without quotes;
  // quoting is left to the save.
  view.Type(" My, server 2 ");
  EXPECT_EQ(Value("ServerName"), " My, server 2 ");
}

TEST_F(WorldSettingsEditorTest, ChoiceRowsTickOnTrueAndStoreExactCase) {
  // The values show how the tick is decided: "TRUE" ticks whatever its case, "nottrue" ticks
  // because it contains the word, while "Yes" and "False" do not.
  Open(ListFile("bIsPvP=TRUE,bHardcore=Yes,bPalLost=nottrue,bEnableFastTravel=False"));
  struct Case {
    const char* key;
    bool ticked;
  } cases[] = {{"bIsPvP", true}, {"bHardcore", false}, {"bPalLost", true},
               {"bEnableFastTravel", false}};
  for (const Case& c : cases) {
    view.SelectRow(Row(c.key));
    EXPECT_TRUE(view.choiceBoxVisible) << c.key;
    EXPECT_FALSE(view.valueBoxVisible) << c.key;
    EXPECT_EQ(view.ticked, c.ticked) << c.key;
  }
  EXPECT_EQ(Value("bIsPvP"), "TRUE");  // merely selecting changes nothing
  view.SelectRow(Row("bIsPvP"));
  // The box is ticked from "TRUE", so the first click unticks it and stores "False" and the second
  // stores "True". The file's own spelling is lost at the first click, not before.
  view.ClickChoice();
  EXPECT_EQ(Value("bIsPvP"), "False");
  view.ClickChoice();
  EXPECT_EQ(Value("bIsPvP"), "True");
  view.SelectRow(Row("bHardcore"));
  view.ClickChoice();
  EXPECT_EQ(Value("bHardcore"), "True");
  EXPECT_EQ(view.listValues[Row("bHardcore")], "True");
}

TEST_F(WorldSettingsEditorTest, EditsSurviveChangingTheSelection) {
  Open();
  view.SelectRow(Row("ServerName"));
  view.Clear();
  view.Type("Mine");
  view.SelectRow(Row("bIsPvP"));
  view.ClickChoice();
  // A number row in between changes both the box's text and its input mode, so coming back to
  // ServerName must refill the box from the stored row and not find "Mine" still lying there.
  view.SelectRow(Row("ExpRate"));
  view.SelectRow(Row("ServerName"));
  EXPECT_EQ(view.valueText, "Mine");
  view.SelectRow(Row("bIsPvP"));
  EXPECT_TRUE(view.ticked);
  EXPECT_EQ(Value("ServerName"), "Mine");
}

TEST_F(WorldSettingsEditorTest, NoSelectionHidesBothEditorsAndKeepsTheShownRow) {
  Open();
  view.SelectRow(Row("ExpRate"));
  // shownRow() is the last row whose details were shown, not the current selection. Losing the
  // selection changes the texts and hides the editors but leaves that index where it was.
  view.SelectRow(-1);
  EXPECT_EQ(view.keyCaption, "未选择项设置目");
  EXPECT_EQ(view.description, "请选择一个设置项目来查看它的帮助");
  EXPECT_FALSE(view.valueBoxVisible);
  EXPECT_FALSE(view.choiceBoxVisible);
  EXPECT_EQ(editor.shownRow(), Row("ExpRate"));
}

TEST_F(WorldSettingsEditorTest, EventsBeforeAnySelectionChangeNothing) {
  // OnCreated is left out on purpose, so no row has been shown. The box holds "placeholder" and
  // the tick is off; a store that assumed row 0 would put one of them there in place of "None".
  // The rows exist before loading, which is why rows[0] can be read.
  view.editor = &editor;
  editor.StoreEditedValue();
  editor.StoreChoiceValue();
  EXPECT_TRUE(view.listValues.empty());
  EXPECT_EQ(editor.settings().rows[0].value, "None");
}

TEST_F(WorldSettingsEditorTest, SaveWritesTheEditsConfirmsAndCloses) {
  Open();
  view.SelectRow(Row("ServerName"));
  // Stored as two quote characters and saved as those two, not wrapped in quotes a second time.
  view.Clear();
  view.SelectRow(Row("bIsPvP"));
  view.ClickChoice();
  view.SelectRow(Row("ServerDescription"));
  view.Clear();
  view.Type("a,b");
  EXPECT_TRUE(editor.Save());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 已保存当前设置，需要重启服务端后生效 ");
  EXPECT_EQ(view.messages[0].caption, " Save");
  EXPECT_EQ(view.messages[0].flags, kMbOk);
  EXPECT_TRUE(view.closed);
  const std::string text = FileText();
  // The commas on both sides pin down a whole element, so a longer key or a value with more text
  // behind it would not match. "a,b" was typed bare and needs its quotes in the file: without them
  // the comma would end the element after "a".
  EXPECT_NE(text.find(",ServerName=\"\","), std::string::npos);
  EXPECT_NE(text.find(",bIsPvP=True,"), std::string::npos);
  EXPECT_NE(text.find(",ServerDescription=\"a,b\","), std::string::npos);
  // A setting nobody edited is written as well, so the save puts out the whole list and not just
  // the changes.
  EXPECT_NE(text.find(",PublicPort=8211,"), std::string::npos);
}

// The four values the main window sets: shown as set there whatever the file
// holds, not editable here, passwords never in clear, and saved as shown.
TEST_F(WorldSettingsEditorTest, TheMainWindowsRowsShowItsValuesAndCannotBeEdited) {
  // The fields run: server name, admin password, join password, player limit. Here the join
  // password is empty and the file has no ServerPassword element, yet its row appears with the
  // text for an empty password.
  editor.SetLaunchValues([] { return LaunchValues{"主界面", "secret", "", "12"}; });
  Open(ListFile("ExpRate=1.000000,ServerName=\"Old\",AdminPassword=\"old\",ServerPlayerMaxNum=32"));
  EXPECT_EQ(view.listValues[Row("ServerName")], "\"主界面\"");
  EXPECT_EQ(view.listValues[Row("ServerPlayerMaxNum")], "12");
  EXPECT_EQ(view.listValues[Row("AdminPassword")], kLaunchSecretShown);
  EXPECT_EQ(view.listValues[Row("ServerPassword")], kLaunchSecretEmpty);
  // Runs over the whole list, so the password may not turn up in another row either.
  for (const auto& [row, shown] : view.listValues) {
    EXPECT_EQ(shown.find("secret"), std::string::npos) << row;
  }

  view.SelectRow(Row("ServerName"));
  EXPECT_FALSE(view.valueBoxVisible);
  EXPECT_FALSE(view.choiceBoxVisible);
  EXPECT_NE(view.description.find("主界面的「服务器名字」"), std::string::npos) << view.description;
  // Whatever reaches the store (a stray notification) changes nothing.
  view.valueText = "typed";
  editor.StoreEditedValue();
  EXPECT_EQ(Value("ServerName"), "\"主界面\"");

  EXPECT_TRUE(editor.Save());
  const std::string text = FileText();
  EXPECT_NE(text.find("ServerName=\"主界面\""), std::string::npos) << text;
  EXPECT_NE(text.find("AdminPassword=\"secret\""), std::string::npos) << text;
  EXPECT_NE(text.find("ServerPlayerMaxNum=12"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"old\""), std::string::npos) << text;
}

// A restore or a hand edit while the editor is open is not overwritten by its
// save unasked: 是 reloads the file, 否 overwrites it, 取消 keeps both.
TEST_F(WorldSettingsEditorTest, AFileChangedBehindTheEditorIsNotOverwrittenUnasked) {
  const std::string loaded = ListFile("ExpRate=1.000000,ServerName=\"Old\"");
  const std::string behind = ListFile("ExpRate=3.000000,ServerName=\"Restored\"");
  const struct {
    int answer;
    bool saved;
    const char* fileHolds;  // the ServerName in the file afterwards
    const char* editorHolds;
  } cases[] = {
      {kIdCancel, false, "\"Restored\"", "\"Edited\""},
      {kIdNo, true, "\"Edited\"", "\"Edited\""},
      {kIdYes, false, "\"Restored\"", "\"Restored\""},
  };
  std::filesystem::create_directories(PathFromUtf8(WorldSettingsPath(server)).parent_path());
  // A new view and editor per case, and the file is written afresh, because the case before may
  // have left either "Restored" or "Edited" on disk.
  for (const auto& c : cases) {
    FakeEditorView caseView;
    SettingsEditor caseEditor(caseView, server);
    caseView.editor = &caseEditor;
    ASSERT_TRUE(WriteFileAtomically(WorldSettingsPath(server), loaded));
    caseEditor.OnCreated();
    caseView.SelectRow(FindRowByKey(caseEditor.settings().rows, "ServerName"));
    caseView.Clear();
    // The quotes are typed as part of the value, so the row holds them and the save writes the
    // name with one pair, not two.
    caseView.Type("\"Edited\"");
    ASSERT_TRUE(WriteFileAtomically(WorldSettingsPath(server), behind));  // restored meanwhile
    caseView.answer = c.answer;
    EXPECT_EQ(caseEditor.Save(), c.saved) << c.answer;
    ASSERT_FALSE(caseView.messages.empty());
    // The question has to come first, but its count is not fixed here, as a save that goes ahead
    // may add its own message after it.
    EXPECT_EQ(caseView.messages[0].text, kChangedBehindQuestion);
    EXPECT_EQ(caseView.messages[0].flags & 0xF, kMbYesNoCancel);
    EXPECT_EQ(caseView.closed, c.saved);
    // The file and the editor are checked separately: Cancel leaves them different ("Restored" on
    // disk, "Edited" in the row), while No and Yes make them agree, each on the other side's
    // value.
    EXPECT_NE(FileText().find(std::string("ServerName=") + c.fileHolds), std::string::npos)
        << c.answer << "\n" << FileText();
    const auto& rows = caseEditor.settings().rows;
    EXPECT_EQ(rows[static_cast<size_t>(FindRowByKey(rows, "ServerName"))].value, c.editorHolds)
        << c.answer;
    if (c.answer == kIdYes) {
      // Reloaded: the next save writes over what it now shows, unasked.
      caseView.messages.clear();
      // The answer is still Yes, so if the question came again it would reload and Save would
      // return false. ExpRate=3.000000 can come from the restored file alone, since the one loaded
      // first had 1.000000.
      EXPECT_TRUE(caseEditor.Save());
      ASSERT_EQ(caseView.messages.size(), 1u);
      EXPECT_EQ(caseView.messages[0].text, kSavedMessage);
      EXPECT_NE(FileText().find("ExpRate=3.000000"), std::string::npos) << FileText();
    }
  }
}

// A file nobody touched is saved without the question.
TEST_F(WorldSettingsEditorTest, AnUnchangedFileIsSavedWithoutAQuestion) {
  Open(ListFile("ExpRate=1.000000"));
  view.SelectRow(Row("ExpRate"));
  view.Clear();
  view.Type("2");
  EXPECT_TRUE(editor.Save());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, kSavedMessage);
}

// A name typed with a lone "(" is saved quoted: it must not hide the
// settings from the next opening, whose save would write them over.
TEST_F(WorldSettingsEditorTest, ABareNameWithAParenthesisSurvivesSaveAndReopening) {
  Open(ListFile("ExpRate=2,CrossplayPlatforms=(Steam,Xbox),LogFormatType=Json"));
  view.SelectRow(Row("ServerName"));
  view.Clear();
  // The row holds the name bare. Written that way, the "(" would open a nested list and the commas
  // after it would no longer separate keys; inside quotes it is plain text.
  view.Type("Chill :(");
  ASSERT_TRUE(editor.Save());
  ASSERT_NE(FileText().find(",ServerName=\"Chill :(\","), std::string::npos);

  FakeEditorView again;
  SettingsEditor reopened{again, server};
  again.editor = &reopened;
  reopened.OnCreated();
  const auto& rows = reopened.settings().rows;
  // Row() looks the key up in the fixture's first editor, and the index is used on the reopened
  // rows, so this relies on both having the same row order.
  auto value = [&](const char* key) { return rows[static_cast<size_t>(Row(key))].value; };
  EXPECT_EQ(DecodedValue(value("ServerName")), "Chill :(");
  EXPECT_EQ(value("ExpRate"), "2");
  EXPECT_EQ(value("LogFormatType"), "Json");
  // The comma inside the platform list did not split it: the extra key comes back as one element,
  // as written.
  EXPECT_EQ(ExtraElements(reopened.settings()),
            (std::vector<std::string>{"CrossplayPlatforms=(Steam,Xbox)"}));
}

TEST_F(WorldSettingsEditorTest, AFailedSaveTellsTheUserAndKeepsTheEdits) {
  Open();
  view.SelectRow(Row("ExpRate"));
  view.Clear();
  view.Type("3");
  const std::string path = WorldSettingsPath(server);
  const std::string before = FileText();
  // A directory under the name of the temporary file makes the atomic write fail before it can
  // replace the real file, which is why the file must read the same afterwards.
  std::filesystem::create_directories(PathFromUtf8(path + ".korvane-tmp"));
  EXPECT_FALSE(editor.Save());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, " Error");
  EXPECT_EQ(view.messages[0].flags, kMbOk | kMbIconError);
  // The error text must not contain the words for "saved", which a user skimming the box could
  // take for success.
  EXPECT_EQ(view.messages[0].text.find("已保存"), std::string::npos);
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(Value("ExpRate"), "3");
  // Once the obstacle is gone the same edits save.
  std::filesystem::remove(PathFromUtf8(path + ".korvane-tmp"));
  EXPECT_TRUE(editor.Save());
  EXPECT_TRUE(view.closed);
  EXPECT_NE(FileText().find(",ExpRate=3,"), std::string::npos);
}

// The keys of today's file that the catalog lacks, in file order, with
// their elements as written.
std::vector<std::pair<std::string, std::string>> UncataloguedKeys(const std::string& text) {
  std::vector<OptionElement> elements;
  ReadOptionSettings(text, &elements);
  std::vector<std::pair<std::string, std::string>> out;
  for (const OptionElement& e : elements) {
    // A negative index means the catalog has no row for the key. The raw text is kept with the key
    // in front, as that is the form in which an untouched element must be written back.
    if (FindRowByKey(CatalogRows(), e.key) < 0) out.push_back({e.key, e.raw});
  }
  return out;
}

TEST_F(WorldSettingsEditorTest, EveryKeyTheCatalogLacksIsARowAfterTheCatalog) {
  Open(testing::kGameDefaultFile);
  // The expected rows are worked out from the file's text, so the test follows when the default
  // file gains or loses a key.
  const auto uncatalogued = UncataloguedKeys(testing::kGameDefaultFile);
  const auto& rows = editor.settings().rows;
  ASSERT_EQ(rows.size(), kCatalogSize + uncatalogued.size());
  EXPECT_EQ(view.listValues.size(), rows.size());
  for (size_t i = 0; i < uncatalogued.size(); ++i) {
    const SettingRow& row = rows[kCatalogSize + i];
    const auto& [key, element] = uncatalogued[i];
    EXPECT_EQ(row.key, key);
    // Named by the second table when it knows the key.
    const MoreKeyInfo* info = FindMoreKeyInfo(key);
    // A key that neither table knows still gets a row: its own key as the name, a general
    // description and the text kind, so a new game setting can be edited before a table lists it.
    EXPECT_EQ(row.name, info ? info->name : key);
    EXPECT_EQ(row.description, info ? info->description : "游戏新增设置（未收录于目录）");
    EXPECT_EQ(row.kind, info ? info->kind : kKindText);
    EXPECT_EQ(key + "=" + row.value, element) << "the value as written";
    EXPECT_EQ(view.listValues[static_cast<int>(kCatalogSize + i)], row.value);
  }
  EXPECT_EQ(Value("CrossplayPlatforms"), "(Steam,Xbox,PS5,Mac)");
  EXPECT_EQ(Value("AdditionalDropItemWhenPlayerKillingInPvPMode"), "\"PlayerDropItem\"");
  // Showing a row in the text box does not change it, even when empty.
  view.SelectRow(Row("DenyTechnologyList"));
  EXPECT_EQ(view.keyCaption, "DenyTechnologyList");
  EXPECT_EQ(view.description, FindMoreKeyInfo("DenyTechnologyList")->description);
  EXPECT_FALSE(view.decimal);
  // Unlike an empty Difficulty row, which gets two quote characters on being shown, this one must
  // stay empty, or looking at it would change the file.
  EXPECT_EQ(Value("DenyTechnologyList"), "");
  view.SelectRow(Row("CrossplayPlatforms"));
  EXPECT_TRUE(view.platformBoxesVisible);
  EXPECT_EQ(view.platforms, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(Value("CrossplayPlatforms"), "(Steam,Xbox,PS5,Mac)");
}

TEST_F(WorldSettingsEditorTest, AnEditedExtraKeyIsWrittenInItsPlaceAndTheOthersAsRead) {
  Open(testing::kGameDefaultFile);
  view.SelectRow(Row("CrossplayPlatforms"));
  view.ClickPlatform(2);  // PS5
  view.ClickPlatform(3);  // Mac
  view.SelectRow(Row("AdditionalDropItemWhenPlayerKillingInPvPMode"));
  view.Clear();
  view.Type("Item, \"rare\"");
  // Selected and left alone: a fallback stored by showing it would turn up in the saved element.
  view.SelectRow(Row("DenyTechnologyList"));
  ASSERT_TRUE(editor.Save());

  std::vector<std::string> expected;
  for (const auto& [key, element] : UncataloguedKeys(testing::kGameDefaultFile)) {
    if (key == "CrossplayPlatforms") {
      expected.push_back("CrossplayPlatforms=(Steam,Xbox)");
    } else if (key == "AdditionalDropItemWhenPlayerKillingInPvPMode") {
      // The typed text Item, "rare" gets outer quotes for its comma and a backslash before each
      // inner quote, so the file holds "Item, \"rare\"".
      expected.push_back(key + "=\"Item, \\\"rare\\\"\"");
    } else {
      expected.push_back(element);  // byte for byte, DenyTechnologyList= included
    }
  }
  // Each element brings its leading comma, and the list's own parenthesis closes the text.
  // Comparing the end of the file proves three things together: the extra keys come last, they
  // keep their order, and nothing follows the list.
  std::string tail;
  for (const std::string& e : expected) tail += "," + e;
  tail += ")";
  const std::string text = FileText();
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  FakeEditorView again;
  SettingsEditor reopened{again, server};
  again.editor = &reopened;
  reopened.OnCreated();
  EXPECT_TRUE(reopened.loadResult().complete);
  const auto& rows = reopened.settings().rows;
  EXPECT_EQ(DecodedValue(rows[static_cast<size_t>(Row("AdditionalDropItemWhenPlayerKillingInPvPMode"))].value),
            "Item, \"rare\"");
}

TEST_F(WorldSettingsEditorTest, ATypedNameWithParenthesesAndACommaReadsBackTheSame) {
  Open(testing::kHandEditedFile);
  view.SelectRow(Row("ServerName"));
  view.Clear();
  view.Type("帕鲁乐园 (PvE), 欢迎");
  // Meanings are compared, not rows: the typed name is bare before the save and quoted after
  // reopening, so the stored values differ while the settings are the same.
  std::vector<std::string> before;
  for (const auto& [key, value] : SettingsMeaning(editor.settings())) before.push_back(key + value);
  ASSERT_TRUE(editor.Save());
  EXPECT_NE(FileText().find(",ServerName=\"帕鲁乐园 (PvE), 欢迎\","), std::string::npos);

  FakeEditorView again;
  SettingsEditor reopened{again, server};
  again.editor = &reopened;
  reopened.OnCreated();
  std::vector<std::string> after;
  for (const auto& [key, value] : SettingsMeaning(reopened.settings())) after.push_back(key + value);
  EXPECT_EQ(after, before);  // the name, and every key after it
}

TEST_F(WorldSettingsEditorTest, AValueThatCannotBeWrittenIsRefusedNamingItsRow) {
  Open();
  const std::string before = FileText();
  view.SelectRow(Row("ServerName"));
  view.Clear();
  // The value box takes the line break because a text row filters nothing, so the refusal has to
  // come from Save.
  view.Type("two\nlines");
  EXPECT_FALSE(editor.Save());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, " Error");
  // The message gives the row's number, its displayed name and its key, so the user can find the
  // value among more than eighty rows.
  EXPECT_NE(view.messages[0].text.find("第 69 行“服务器在列表中显示的名字”（ServerName）"),
            std::string::npos)
      << view.messages[0].text;
  EXPECT_NE(view.messages[0].text.find("换行"), std::string::npos);
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(FileText(), before);
}

TEST_F(WorldSettingsEditorTest, AFileNotReadCompletelyIsSavedOverOnlyWhenConfirmed) {
  // Three quotes remain after the list is put together: a pair around Tom and one before pw that
  // nothing closes. RCONEnabled stands between them and must still be picked up, as the last check
  // of this test shows.
  const std::string damaged = ListFile("ServerDescription=\"Tom\"s server,RCONEnabled=True,AdminPassword=\"pw");
  Open(damaged);
  EXPECT_FALSE(editor.loadResult().complete);
  EXPECT_NE(editor.loadResult().detail.find("双引号不成对"), std::string::npos);
  const std::string path = WorldSettingsPath(server);

  // No is a full stop: no write, no .bak copy and no second message, and the window stays open, so
  // the same Save can be tried again below.
  view.answer = kIdNo;
  EXPECT_FALSE(editor.Save());
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, " Save");
  EXPECT_EQ(view.messages[0].flags, kMbYesNo | kMbIconExclamation);
  EXPECT_NE(view.messages[0].text.find("未能完整读取"), std::string::npos);
  EXPECT_NE(view.messages[0].text.find(editor.loadResult().detail), std::string::npos);
  EXPECT_EQ(FileText(), damaged);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(path + ".bak")));
  EXPECT_FALSE(view.closed);

  view.answer = kIdYes;
  EXPECT_TRUE(editor.Save());
  EXPECT_TRUE(view.closed);
  // The copy holds the damaged bytes exactly, so what the reader could not make out is still there
  // after the overwrite.
  EXPECT_EQ(editor.keptCopy(), path + ".bak");
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(path + ".bak", &kept));
  EXPECT_EQ(kept, damaged);
  EXPECT_NE(FileText().find(",RCONEnabled=True,"), std::string::npos);
}

TEST_F(WorldSettingsEditorTest, AConfirmedSaveKeepsTheOldFileBesideIt) {
  const std::string noList = "[/Script/Pal.PalGameWorldSettings]\r\nExpRate=2\r\n";
  Open(noList);
  ASSERT_FALSE(editor.loadResult().complete);
  // Goes past the question that Save would ask about an incomplete file, so one plain OK message
  // is all that appears. The old file is still kept.
  ASSERT_TRUE(editor.SaveConfirmed());
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(WorldSettingsPath(server) + ".bak", &kept));
  EXPECT_EQ(kept, noList);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, " Save");
  EXPECT_EQ(view.messages[0].flags, kMbOk);
}

// Saving while the server runs with its API on offers the restart; only a
// Yes restarts, and only after the window is closed. Otherwise the saved
// message is the one of a stopped server.
TEST_F(WorldSettingsEditorTest, ASaveWhileTheServerRunsOffersTheRestart) {
  // In the first case the answer is Yes but no question is asked: an OK box returns kIdOk, so the
  // restart must not follow from the prepared answer.
  struct Case {
    bool available;
    int answer;
    unsigned flags;
    int restarts;
  } cases[] = {
      {false, kIdYes, kMbOk, 0},
      {true, kIdNo, kMbYesNo | kMbIconQuestion, 0},
      {true, kIdYes, kMbYesNo | kMbIconQuestion, 1},
  };
  for (const Case& c : cases) {
    FakeEditorView caseView;
    SettingsEditor caseEditor{caseView, server};
    caseView.editor = &caseEditor;
    caseView.answer = c.answer;
    int restarts = 0;
    // Starts true so the cases without a restart pass. The callback overwrites it with the view's
    // state at that moment, so a restart before Close would leave false.
    bool closedFirst = true;
    caseEditor.SetRestartOffer([&] { return c.available; }, [&] {
      closedFirst = caseView.closed;
      ++restarts;
    });
    caseEditor.OnCreated();
    ASSERT_TRUE(caseEditor.Save());
    ASSERT_EQ(caseView.messages.size(), 1u);
    const Message& m = caseView.messages[0];
    EXPECT_EQ(m.caption, " Save");
    EXPECT_EQ(m.flags, c.flags);
    // rfind with position 0 can match at the start alone, so this is a starts-with test: the offer
    // is added after the usual saved text.
    EXPECT_EQ(m.text.rfind(" 已保存当前设置，需要重启服务端后生效 ", 0), 0u) << m.text;
    EXPECT_EQ(m.text.find("现在重启") != std::string::npos, c.available) << m.text;
    EXPECT_EQ(restarts, c.restarts);
    EXPECT_TRUE(closedFirst);
    EXPECT_TRUE(caseView.closed);
  }
}

TEST_F(WorldSettingsEditorTest, CrossplayPlatformsIsEditedWithOneBoxPerPlatform) {
  // The four boxes stand for Steam, Xbox, PS5 and Mac in that order. Switch has no box, and it
  // must survive edits to the others.
  Open(ListFile("ExpRate=1.000000,CrossplayPlatforms=(Steam,Xbox,PS5,Mac,Switch)"));
  const int row = Row("CrossplayPlatforms");
  ASSERT_GE(row, 0);
  view.SelectRow(row);
  EXPECT_TRUE(view.platformBoxesVisible);
  EXPECT_FALSE(view.valueBoxVisible);
  EXPECT_FALSE(view.choiceBoxVisible);
  EXPECT_EQ(view.platforms, (std::array<bool, 4>{true, true, true, true}));
  view.ClickPlatform(1);  // Xbox
  // Clicking box 1 takes out Xbox and joins the rest without a gap; the unboxed Switch keeps its
  // place at the end.
  EXPECT_EQ(Value("CrossplayPlatforms"), "(Steam,PS5,Mac,Switch)");
  EXPECT_EQ(view.listValues[row], "(Steam,PS5,Mac,Switch)");
  // Another row hides the boxes; coming back shows the stored state.
  view.SelectRow(Row("ExpRate"));
  EXPECT_FALSE(view.platformBoxesVisible);
  view.SelectRow(row);
  EXPECT_EQ(view.platforms, (std::array<bool, 4>{true, false, true, true}));
  ASSERT_TRUE(editor.Save());
  const std::string saved = FileText();
  // The first parenthesis closes the platform list and the second the whole option list, so this
  // also shows the key is written last.
  EXPECT_NE(saved.find(",CrossplayPlatforms=(Steam,PS5,Mac,Switch))"), std::string::npos) << saved;

  // Read back: the same list, the same boxes.
  FakeEditorView again;
  SettingsEditor reopened{again, server};
  again.editor = &reopened;
  reopened.OnCreated();
  again.SelectRow(FindRowByKey(reopened.settings().rows, "CrossplayPlatforms"));
  EXPECT_EQ(again.platforms, (std::array<bool, 4>{true, false, true, true}));
}

TEST_F(WorldSettingsEditorTest, TheInstalledDefaultIsShownWithTheDescription) {
  // Has to happen before Open, so that the installed defaults are there when the editor loads.
  testing::WriteInstalledDefaults(server, testing::InstalledDefaultsText());
  Open(ListFile("DeathPenalty=None,bEnableVoiceChat=True"));
  view.SelectRow(Row("DeathPenalty"));
  // The default is added to the description and is separate from the value: the file says None,
  // the installed default is Item.
  EXPECT_EQ(view.description, std::string(SettingsCatalog()[static_cast<size_t>(Row("DeathPenalty"))].description) +
                                  "（默认值：Item）");
  view.SelectRow(Row("bEnableVoiceChat"));
  EXPECT_EQ(view.description,
            std::string(FindMoreKeyInfo("bEnableVoiceChat")->description) + "（默认值：False）");
  EXPECT_TRUE(view.choiceBoxVisible);
  EXPECT_TRUE(view.ticked);
  view.SelectRow(Row("DenyTechnologyList"));
  EXPECT_NE(view.description.find("（默认值：空）"), std::string::npos);
  EXPECT_EQ(Value("DenyTechnologyList"), "") << "showing an empty list row keeps it empty";
  view.SelectRow(Row("AllowConnectPlatform"));
  EXPECT_EQ(view.description, kRetiredDescription);
  EXPECT_EQ(Value("AllowConnectPlatform"), "") << "showing it stores no fallback";
  ASSERT_TRUE(editor.Save());
  // An empty retired row leaves no element behind, not even a bare key with an equals sign.
  EXPECT_EQ(FileText().find("AllowConnectPlatform"), std::string::npos);
}

}  // namespace
}  // namespace korvane
