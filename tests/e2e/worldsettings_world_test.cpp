// The world-settings editor against the files of today's game and a running
// server: every key of the file as a row, a typed name that reads back the
// same, a file that could not be read completely, WorldOption.sav moved
// aside and back, and the rows where the running server uses another value.
#include <gtest/gtest.h>

#include <winsock2.h>
// (kept apart so that include sorting leaves the order alone)
#include <windows.h>
// (likewise)
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../unit/worldsettings_game_files.h"
#include "common/control_ids.h"
#include "driver.h"
#include "standins.h"
#include "worldsettings/launch_settings.h"
#include "worldsettings/running_settings.h"
#include "worldsettings/setting_value.h"
#include "worldsettings/settings_editor.h"
#include "worldsettings/settings_more_keys.h"
#include "worldsettings/tuple_list.h"
#include "worldsettings/world_option.h"
#include "worldsettings/world_settings_file.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

const char kEditorTitle[] = "世界属性设置 <更改后保存重启服务端生效>";
const wchar_t kEditorClass[] = L"KorvaneWorldSettingsWindow";
// Relative to the run folder, as run.Write and run.Read take it. The copy kept of a file that
// could not be read completely has this path with ".bak" added.
const char kSettingsFile[] =
    "PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Saved\\Config\\WindowsServer\\"
    "PalWorldSettings.ini";
const char kWorldDir[] = "PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Saved\\SaveGames\\0\\"
                         "0A1B2C3D4E5F60718293A4B5C6D7E8F9\\";
// Index of the list column that shows whether the running server uses another value. Unlike the
// kColumn constants from the program's headers it is a plain number here, so a change to the
// list's columns has to be repeated in it.
constexpr int kColumnMarker = 5;

// Sends a message and waits for its answer, but gives up after 15 seconds or once the window
// counts as hung, so a stuck editor fails a check instead of stopping the run. Without an answer
// the result is 0; for BM_GETCHECK that equals BST_UNCHECKED and fails a check for BST_CHECKED.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 15000, &result);
  return static_cast<LRESULT>(result);
}

// The open editor of a panel, worked through its controls.
class Editor {
 public:
  explicit Editor(Panel& panel) : panel_(panel) {}

  // Presses the label that opens the editor and looks up its window and list; false if either was
  // not found. Both handles are overwritten, so one Editor can be opened again once its earlier
  // window is gone.
  bool Open() {
    panel_.PressLabel(ids::kWorldSettingsLabel);
    window = WaitForWindow(panel_.pid(), kEditorTitle, kEditorClass);
    list = Child(window, ids::kSettingsList);
    return window && list;
  }
  int Count() const { return ListCount(list); }
  std::string Cell(int row, int column) const { return ListCell(panel_.pid(), list, row, column); }
  // Reads the rows one by one from the live list, which gives a snapshot that can be compared with
  // the list of an editor opened later.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (int row = 0; row < Count(); ++row) cells.push_back(Cell(row, column));
    return cells;
  }
  // Makes the row the current row, as a click would; the editor shows it.
  void Select(int row) const { SelectListRow(panel_.pid(), list, row); }
  std::string Text(int id) const { return WindowText(Child(window, id)); }
  // Clicks save, answers the saved message and waits until the editor is
  // gone; the message's text.
  std::string SaveAndClose(int answerToSaved = IDOK) {
    // Expects the saved message to be the first box. A file that could not be read completely
    // brings a question before it, so that test clicks save and answers the boxes itself.
    Click(window, ids::kSaveSettingsButton);
    auto box = WaitForMessageBox(panel_.pid(), 10000, " Save");
    // No box within ten seconds gives an empty text, so the caller's comparison with the saved
    // message fails.
    if (!box) return {};
    const std::string text = box->text;
    Answer(*box, answerToSaved);
    WaitUntil([&] { return !IsWindow(window); });
    return text;
  }

  // Null until Open(). The handle is kept after the editor closes, which is how SaveAndClose()
  // notices the end: IsWindow() turns false for it.
  HWND window = nullptr;
  HWND list = nullptr;

 private:
  // Held by reference, so the panel has to outlive the editor.
  Panel& panel_;
};

// The file's rows as the program's own reader gives them.
WorldSettings Loaded(const std::string& bytes) {
  // The reader's report on whether the text was complete is dropped here; the test with the
  // damaged file calls the reader itself to get it.
  WorldSettings settings;
  LoadWorldSettingsText(bytes, &settings);
  return settings;
}

// The main window's server name, passwords and player limit, set in its
// boxes: the editor shows (and saves) these rows as set there.
const LaunchValues kBoxes{"好友服 (PvE), 欢迎", "admin-pw", "", "16"};
void SetLaunchBoxes(Panel& panel, const LaunchValues& values = kBoxes) {
  panel.SetText(ids::kServerNameBox, values.serverName);
  panel.SetText(ids::kAdminPasswordBox, values.adminPassword);
  panel.SetText(ids::kJoinPasswordBox, values.joinPassword);
  panel.SetText(ids::kMaxPlayersBox, values.maxPlayers);
}
// A file's rows as the editor holds them: the main window's four values in.
WorldSettings Shown(const std::string& bytes, const LaunchValues& values = kBoxes) {
  WorldSettings settings;
  LoadWorldSettingsText(bytes, &settings);
  ShowLaunchValues(values, &settings);
  return settings;
}
// A row's value as the list shows it: never a password.
std::string ShownCell(const SettingRow& row) {
  const LaunchKey* key = row.fromMainWindow ? FindLaunchKey(row.key) : nullptr;
  if (!key || !key->secret) return row.value;
  return DecodedValue(row.value).empty() ? kLaunchSecretEmpty : kLaunchSecretShown;
}

// Today's default file with the API on at `port`.
std::string DefaultFileWithApi(int port) {
  std::string text = korvane::testing::kGameDefaultFile;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"RESTAPIEnabled=False", "RESTAPIEnabled=True"},
           {"RESTAPIPort=8212", "RESTAPIPort=" + std::to_string(port)},
           {"AdminPassword=\"\"", "AdminPassword=\"admin-pw\""}}) {
    // Only the first occurrence is replaced, and the length may change: with port 54321,
    // RESTAPIPort=8212 becomes RESTAPIPort=54321. A pattern missing from the default file is
    // reported by its text, and the guard keeps replace from throwing std::out_of_range on npos.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

TEST(WorldSettingsEditorFiles, EveryKeyOfTodaysDefaultFileIsARowAndAnEditedExtraIsSaved) {
  RunDir run;
  run.Write(kSettingsFile, korvane::testing::kGameDefaultFile);
  WorldSettings expected = Shown(korvane::testing::kGameDefaultFile);
  ASSERT_GT(expected.rows.size(), kCatalogSize);

  Panel panel(run);
  SetLaunchBoxes(panel);
  Editor editor(panel);
  ASSERT_TRUE(editor.Open());
  ASSERT_EQ(editor.Count(), static_cast<int>(expected.rows.size()));
  // Catalog rows first, then each other key in file order with its value as
  // written; nothing marked (no server runs) and no note about the file.
  for (size_t i = 0; i < expected.rows.size(); ++i) {
    const int row = static_cast<int>(i);
    EXPECT_EQ(editor.Cell(row, kColumnKey), expected.rows[i].key) << row;
    EXPECT_EQ(editor.Cell(row, kColumnValue), ShownCell(expected.rows[i])) << row;
    EXPECT_EQ(editor.Cell(row, kColumnMarker), "") << row;
  }
  const int guild = FindRowByKey(expected.rows, "GuildRejoinCooldownMinutes");
  const int crossplay = FindRowByKey(expected.rows, "CrossplayPlatforms");
  const int deny = FindRowByKey(expected.rows, "DenyTechnologyList");
  ASSERT_GE(guild, static_cast<int>(kCatalogSize));
  ASSERT_GE(deny, static_cast<int>(kCatalogSize));
  EXPECT_EQ(editor.Cell(crossplay, kColumnValue), "(Steam,Xbox,PS5,Mac)");
  EXPECT_EQ(editor.Cell(deny, kColumnValue), "");
  EXPECT_EQ(editor.Cell(guild, kColumnName), FindMoreKeyInfo("GuildRejoinCooldownMinutes")->name);
  EXPECT_EQ(editor.Text(ids::kSettingsLoadNoteLabel), "");

  // Showing the empty and the tuple rows changes nothing; the extra row
  // typed over is written in its place.
  editor.Select(deny);
  ASSERT_TRUE(WaitUntil([&] { return editor.Text(ids::kSettingKeyLabel) == "DenyTechnologyList"; }));
  EXPECT_EQ(editor.Text(ids::kSettingDescriptionBox),
            FindMoreKeyInfo("DenyTechnologyList")->description);
  editor.Select(crossplay);
  ASSERT_TRUE(WaitUntil([&] { return editor.Text(ids::kSettingKeyLabel) == "CrossplayPlatforms"; }));
  editor.Select(guild);
  ASSERT_TRUE(WaitUntil([&] { return editor.Text(ids::kSettingKeyLabel) == "GuildRejoinCooldownMinutes"; }));
  EXPECT_EQ(editor.Text(ids::kSettingValueBox), "0");
  SetText(editor.window, ids::kSettingValueBox, "30");
  ASSERT_TRUE(WaitUntil([&] { return editor.Cell(guild, kColumnValue) == "30"; }));
  EXPECT_EQ(editor.SaveAndClose(), kSavedMessage);

  expected.rows[static_cast<size_t>(guild)].value = "30";
  const std::string saved = run.Read(kSettingsFile);
  EXPECT_EQ(saved, WorldSettingsText(expected));
  EXPECT_NE(saved.find(",GuildRejoinCooldownMinutes=30,"), std::string::npos);
  EXPECT_NE(saved.find(",CrossplayPlatforms=(Steam,Xbox,PS5,Mac),"), std::string::npos);
  EXPECT_NE(saved.find(",DenyTechnologyList=,"), std::string::npos);
  EXPECT_EQ(SettingsMeaning(Loaded(saved)), SettingsMeaning(expected));
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditorFiles, AFresh1_0InstallStartsFromItsDefaultFileAndEditsCrossplayAsBoxes) {
  RunDir run;
  InstallDefaultSettingsFile(run);
  const std::string shipped = ReadText(run.serverDir() / "DefaultPalWorldSettings.ini");
  ASSERT_FALSE(shipped.empty());
  std::vector<OptionElement> keys;
  ASSERT_TRUE(ReadOptionSettings(shipped, &keys));

  Panel panel(run);
  SetLaunchBoxes(panel);
  const WorldSettings shown = Shown(SettingsSectionOf(shipped));
  Editor editor(panel);
  ASSERT_TRUE(editor.Open());
  // The first-use file is the shipped section with its values.
  const std::string written = run.Read(kSettingsFile);
  EXPECT_EQ(written, SettingsSectionOf(shipped));
  EXPECT_NE(written.find(",DeathPenalty=Item,"), std::string::npos);
  // Every key is a row; none of today's keys is a bare unknown row.
  const std::vector<std::string> rowKeys = editor.Column(kColumnKey);
  const std::vector<std::string> descriptions = editor.Column(kColumnDescription);
  for (const OptionElement& e : keys) {
    int row = -1;
    for (size_t i = 0; i < rowKeys.size(); ++i) {
      if (rowKeys[i] == e.key) row = static_cast<int>(i);
    }
    ASSERT_GE(row, 0) << e.key;
    EXPECT_NE(descriptions[static_cast<size_t>(row)], kExtraRowDescription) << e.key;
    EXPECT_EQ(editor.Cell(row, kColumnValue),
              ShownCell(shown.rows[static_cast<size_t>(FindRowByKey(shown.rows, e.key))]))
        << e.key;
  }

  // CrossplayPlatforms: one box per platform; unticking Xbox writes the tuple without it.
  int crossplay = -1;
  for (size_t i = 0; i < rowKeys.size(); ++i) {
    if (rowKeys[i] == "CrossplayPlatforms") crossplay = static_cast<int>(i);
  }
  ASSERT_GE(crossplay, 0);
  editor.Select(crossplay);
  ASSERT_TRUE(WaitUntil([&] { return editor.Text(ids::kSettingKeyLabel) == "CrossplayPlatforms"; }));
  for (int i = 0; i < ids::kSettingPlatformCount; ++i) {
    HWND box = Child(editor.window, ids::kSettingPlatformCheckbox + i);
    EXPECT_TRUE(IsWindowVisible(box)) << i;
    EXPECT_EQ(Send(box, BM_GETCHECK), BST_CHECKED) << i;
    EXPECT_EQ(WindowText(box), kCrossplayPlatforms[static_cast<size_t>(i)]);
  }
  EXPECT_FALSE(IsWindowVisible(Child(editor.window, ids::kSettingValueBox)));
  Click(editor.window, ids::kSettingPlatformCheckbox + 1);
  ASSERT_TRUE(WaitUntil([&] { return editor.Cell(crossplay, kColumnValue) == "(Steam,PS5,Mac)"; }));
  EXPECT_EQ(editor.SaveAndClose(), kSavedMessage);
  const std::string saved = run.Read(kSettingsFile);
  EXPECT_NE(saved.find(",CrossplayPlatforms=(Steam,PS5,Mac),"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("AllowConnectPlatform"), std::string::npos) << "a retired key is never added";

  // Read back: the same list, Xbox unticked.
  Editor reopened(panel);
  ASSERT_TRUE(reopened.Open());
  EXPECT_EQ(reopened.Cell(crossplay, kColumnValue), "(Steam,PS5,Mac)");
  reopened.Select(crossplay);
  ASSERT_TRUE(WaitUntil([&] { return reopened.Text(ids::kSettingKeyLabel) == "CrossplayPlatforms"; }));
  EXPECT_EQ(Send(Child(reopened.window, ids::kSettingPlatformCheckbox + 1), BM_GETCHECK), BST_UNCHECKED);
  EXPECT_EQ(Send(Child(reopened.window, ids::kSettingPlatformCheckbox + 2), BM_GETCHECK), BST_CHECKED);
  SaveScreenshot("world-settings-crossplay", reopened.window);
  PostMessageW(reopened.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(panel.Close());
}

// The server name is typed in the main window; the editor saves it with
// the rest, and it reads back as typed.
TEST(WorldSettingsEditorFiles, ATypedServerNameWithParenthesesAndCommasReadsBackTheSame) {
  const std::string name = "帕鲁乐园 (PvE), 欢迎";
  RunDir run;
  run.Write(kSettingsFile, korvane::testing::kGameDefaultFile);
  Panel panel(run);
  SetLaunchBoxes(panel);
  Editor editor(panel);
  ASSERT_TRUE(editor.Open());
  const int row = FindRowByKey(Loaded(korvane::testing::kGameDefaultFile).rows, "ServerName");
  ASSERT_GE(row, 0);
  std::vector<std::string> before = editor.Column(kColumnValue);
  PostMessageW(editor.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor.window); }));
  panel.SetText(ids::kServerNameBox, name);
  Editor typed(panel);
  ASSERT_TRUE(typed.Open());
  EXPECT_EQ(DecodedValue(typed.Cell(row, kColumnValue)), name);
  EXPECT_EQ(typed.SaveAndClose(), kSavedMessage);

  // Reopened: the name means the same text, every other row is unchanged.
  Editor reopened(panel);
  ASSERT_TRUE(reopened.Open());
  std::vector<std::string> after = reopened.Column(kColumnValue);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(DecodedValue(after[static_cast<size_t>(row)]), name);
  after[static_cast<size_t>(row)] = before[static_cast<size_t>(row)];
  EXPECT_EQ(after, before);
  EXPECT_EQ(reopened.Text(ids::kSettingsLoadNoteLabel), "");
  WorldSettings file;
  LoadWorldSettingsText(run.Read(kSettingsFile), &file);
  EXPECT_EQ(DecodedValue(file.rows[static_cast<size_t>(row)].value), name);
  PostMessageW(reopened.window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditorFiles, AFileNotReadCompletelyIsShownAndKeptBesideBeforeASave) {
  const std::string damaged =
      "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ServerDescription=\"Tom\"s "
      "server,RCONEnabled=True,AdminPassword=\"pw)";
  WorldSettings settings;
  const WorldSettingsLoad load = LoadWorldSettingsText(damaged, &settings);
  ASSERT_FALSE(load.complete);
  ShowLaunchValues(kBoxes, &settings);
  RunDir run;
  run.Write(kSettingsFile, damaged);
  Panel panel(run);
  SetLaunchBoxes(panel);
  Editor editor(panel);
  ASSERT_TRUE(editor.Open());
  EXPECT_EQ(editor.Text(ids::kSettingsLoadNoteLabel), kIncompleteLoadNote + load.detail);
  EXPECT_TRUE(IsWindowVisible(Child(editor.window, ids::kSettingsLoadNoteLabel)));
  SaveScreenshot("world-settings-editor-incomplete-file", editor.window);

  // Asked first: No leaves the file and the editor alone.
  Click(editor.window, ids::kSaveSettingsButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("未能完整读取"), std::string::npos) << box->text;
  Answer(*box, IDNO);
  EXPECT_TRUE(IsWindow(editor.window));
  EXPECT_EQ(run.Read(kSettingsFile), damaged);
  EXPECT_FALSE(run.Exists(std::string(kSettingsFile) + ".bak"));

  // Yes keeps the old file beside it, then saves.
  Click(editor.window, ids::kSaveSettingsButton);
  box = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  box = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, kSavedMessage);
  Answer(*box, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor.window); }));
  EXPECT_EQ(run.Read(std::string(kSettingsFile) + ".bak"), damaged);
  const std::string saved = run.Read(kSettingsFile);
  EXPECT_NE(saved.find(",RCONEnabled=True,"), std::string::npos) << saved;
  EXPECT_EQ(SettingsMeaning(Loaded(saved)), SettingsMeaning(settings));
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditorWorldOption, WarningMoveAsideAndPutBackRefusedWhileTheServerRuns) {
  RunDir run;
  StandInsGuard standIns;
  InstallStandIns(run, {{"console_delay_ms", 0},
                        {"save_interval_ms", 0},
                        {"world", "0A1B2C3D4E5F60718293A4B5C6D7E8F9"}});
  std::string sav = "GVAS";
  // The bytes wrap at 256, so i = 37 gives 259 - 256 = 3. As 7 is odd and there are more than 256
  // steps, every byte value occurs, and a copy that stops at a zero byte or converts line ends
  // would be noticed.
  for (int i = 0; i < 300; ++i) sav.push_back(static_cast<char>(i * 7));
  const std::string option = std::string(kWorldDir) + "WorldOption.sav";
  // Makes the world folder exist from the start while WorldOption.sav is still absent.
  run.Write(std::string(kWorldDir) + "Level.sav", "level");
  Panel panel(run);

  // No WorldOption.sav: no warning, nothing to move aside.
  Editor editor(panel);
  ASSERT_TRUE(editor.Open());
  EXPECT_EQ(editor.Text(ids::kWorldOptionWarningLabel), "");
  EXPECT_FALSE(IsWindowEnabled(Child(editor.window, ids::kWorldOptionAsideButton)));
  EXPECT_EQ(editor.Text(ids::kWorldOptionAsideButton), "移出 WorldOption.sav");
  PostMessageW(editor.window, WM_CLOSE, 0, 0);
  // The old window has to be gone before the next Open(), which could otherwise find it again,
  // still without the warning.
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor.window); }));

  run.Write(option, sav);
  ASSERT_TRUE(editor.Open());
  EXPECT_EQ(editor.Text(ids::kWorldOptionWarningLabel), kWorldOptionWarning);
  ASSERT_TRUE(IsWindowEnabled(Child(editor.window, ids::kWorldOptionAsideButton)));
  SaveScreenshot("world-settings-editor-worldoption", editor.window);

  Click(editor.window, ids::kWorldOptionAsideButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Info");
  ASSERT_TRUE(box) << "no message after moving aside";
  Answer(*box, IDOK);
  EXPECT_FALSE(run.Exists(option));
  EXPECT_EQ(editor.Text(ids::kWorldOptionWarningLabel), "");
  std::vector<fs::path> aside;
  // Searches at any depth, since only the file's name and its direct parent folder are fixed by
  // the checks below. Folders are skipped, and exactly one file may be there.
  for (const auto& e : fs::recursive_directory_iterator(run.dataDir() / "WorldOption_Aside")) {
    if (e.is_regular_file()) aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].filename(), "WorldOption.sav");
  EXPECT_EQ(aside[0].parent_path().filename(), "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  EXPECT_EQ(ReadText(aside[0]), sav);

  Click(editor.window, ids::kWorldOptionBackButton);
  box = WaitForMessageBox(panel.pid(), 10000, " Info");
  ASSERT_TRUE(box) << "no message after putting back";
  Answer(*box, IDOK);
  EXPECT_EQ(run.Read(option), sav);
  EXPECT_EQ(editor.Text(ids::kWorldOptionWarningLabel), kWorldOptionWarning);
  PostMessageW(editor.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor.window); }));

  // While the server runs both are refused and the file stays.
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(editor.Open());
  // WorldOption.sav is in its place for both clicks. Its bytes are compared after each, so a
  // refusal that had already moved or rewritten the file would show.
  for (int button : {ids::kWorldOptionAsideButton, ids::kWorldOptionBackButton}) {
    Click(editor.window, button);
    box = WaitForMessageBox(panel.pid(), 10000, " Error");
    ASSERT_TRUE(box) << button;
    EXPECT_FALSE(box->text.empty());
    Answer(*box, IDOK);
    EXPECT_EQ(run.Read(option), sav) << button;
  }
  EXPECT_EQ(editor.Text(ids::kWorldOptionWarningLabel), kWorldOptionWarning);

  // Two successes and two refusals are expected. A success has the colon right after the file
  // name, so a refusal line, with 未完成 in between, cannot pass for one.
  const std::string log = ActivityLogText(run);
  EXPECT_NE(log.find("[world-option] 移出 WorldOption.sav: "), std::string::npos) << log;
  EXPECT_NE(log.find("[world-option] 放回 WorldOption.sav: "), std::string::npos) << log;
  EXPECT_NE(log.find("[world-option] 移出 WorldOption.sav 未完成: "), std::string::npos) << log;
  EXPECT_NE(log.find("[world-option] 放回 WorldOption.sav 未完成: "), std::string::npos) << log;
}

TEST(WorldSettingsEditorRunning, RowsTheServerRunsWithAnotherValueAreMarkedAndASaveOffersARestart) {
  RunDir run;
  const int port = FreePort();
  StandInsGuard standIns;
  InstallStandIns(run, {{"console_delay_ms", 0},
                        {"save_interval_ms", 0},
                        {"api", {{"settings", {{"ExpRate", 3.0}}}}}});
  const std::string file = DefaultFileWithApi(port);
  run.Write(kSettingsFile, file);
  const WorldSettings settings = Loaded(file);
  const int exp = FindRowByKey(settings.rows, "ExpRate");
  const int pvp = FindRowByKey(settings.rows, "bIsPvP");
  const int difficulty = FindRowByKey(settings.rows, "Difficulty");
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  // The API has to answer before the editor opens, because the marker is read right after Open()
  // and needs the server's values.
  ASSERT_TRUE(WaitUntilServing(port));

  Editor editor(panel);
  ASSERT_TRUE(editor.Open());
  EXPECT_EQ(editor.Cell(exp, kColumnMarker), kRunningDiffersMarker)
      << ActivityLogText(run) << ReadText(run.serverDir() / "PalServer.api.log");
  // Two rows without a marker show that it belongs to single rows and is not set on the whole
  // list.
  EXPECT_EQ(editor.Cell(pvp, kColumnMarker), "");
  EXPECT_EQ(editor.Cell(difficulty, kColumnMarker), "");
  EXPECT_EQ(editor.Text(ids::kRunningLegendLabel), kRunningDiffersLegend);
  SaveScreenshot("world-settings-editor-running-values", editor.window);

  // Saving while the server runs with its API on: the saved message asks
  // about restarting now; No leaves the server running.
  const std::string text = editor.SaveAndClose(IDNO);
  EXPECT_EQ(text, std::string(kSavedMessage) + kRestartNowQuestion);
  // The button still offers to stop, so the server was left running.
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "停止运行");
}

}  // namespace
}  // namespace korvane::e2e
