// The world-settings editor, opened from the main window and worked as a
// user would: selecting rows with the keyboard, typing, ticking, saving.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <string>

#include "common/control_ids.h"
#include "driver.h"
#include "standins.h"
#include "../unit/world_settings_samples.h"
#include "worldsettings/world_settings_file.h"

namespace korvane::e2e {
namespace {

// Title and class are both passed to WaitForWindow when the editor opens, while TopWindows counts
// by class alone. A change to either in the program has to be matched here, or OpenEditor no
// longer finds the window.
const char kEditorTitle[] = "世界属性设置 <更改后保存重启服务端生效>";
const wchar_t kEditorClass[] = L"KorvaneWorldSettingsWindow";
const char kSettingsFile[] =
    "PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Saved\\Config\\WindowsServer\\"
    "PalWorldSettings.ini";

// Rows of the catalog used below.
constexpr int kRowExpRate = 3;
// These are zero-based list positions, and SelectRow turns each into that many Down presses after
// Home. Inserting a catalog row above one of them shifts it, so the number must move with it.
constexpr int kRowIsPvP = 42;
constexpr int kRowServerDescription = 50;
constexpr int kRowServerName = 68;

// A save of the untouched default file: catalog order, then the default
// file's keys that have no row.
const std::string kSavedDefault =
    std::string("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(") +
    korvane::testing::kSavedDefaultElements + ")";

// Replaces the first match only. A missing `from` records a failure without stopping the test and
// returns the text unchanged. Callers include the commas around an element, so
// ",ExpRate=1.000000," cannot match inside a longer key that ends in the same name.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The timeout keeps a hung window from blocking the test run forever. `result` starts at 0, so a
// send that times out looks the same as a real answer of 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 15000, &result);
  return static_cast<LRESULT>(result);
}

HWND OpenEditor(Panel& panel) {
  panel.PressLabel(ids::kWorldSettingsLabel);
  return WaitForWindow(panel.pid(), kEditorTitle, kEditorClass);
}

// Starting from -1 makes the list search from its first row; the answer is -1 when nothing is
// selected.
int SelectedRow(HWND editor) {
  return static_cast<int>(
      Send(Child(editor, ids::kSettingsList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Home, then the down arrow `row` times, as on the keyboard.
void SelectRow(HWND editor, int row) {
  // The keys are sent one at a time and each send waits for the list to handle it, so the
  // selection has settled when the row is checked. The assertion leaves only this helper; the
  // calling test carries on after a failure.
  HWND list = Child(editor, ids::kSettingsList);
  Send(list, WM_KEYDOWN, VK_HOME, 1);
  for (int i = 0; i < row; ++i) Send(list, WM_KEYDOWN, VK_DOWN, 1);
  ASSERT_EQ(SelectedRow(editor), row);
}

// Select all, then Backspace.
void ClearValueBox(HWND editor) {
  // The range 0 to -1 selects the whole text, so a single Backspace empties the box whatever its
  // length.
  HWND box = Child(editor, ids::kSettingValueBox);
  Send(box, EM_SETSEL, 0, -1);
  Type(editor, ids::kSettingValueBox, "\b");
  ASSERT_EQ(WindowText(box), "");
}

bool Visible(HWND editor, int id) { return IsWindowVisible(Child(editor, id)) != FALSE; }

// The main window's server name, passwords and player limit, which every
// start writes into the file and the editor shows (and saves) as set there:
// those of the default file unless told otherwise.
void SetLaunchBoxes(Panel& panel, const std::string& name = "Default Palworld Server",
                    const std::string& admin = "", const std::string& join = "",
                    const std::string& players = "32") {
  panel.SetText(ids::kServerNameBox, name);
  panel.SetText(ids::kAdminPasswordBox, admin);
  panel.SetText(ids::kJoinPasswordBox, join);
  panel.SetText(ids::kMaxPlayersBox, players);
}

// The row of the editor's list whose key (column 0) is `key`, or -1.
int RowOf(DWORD pid, HWND list, const std::string& key) {
  for (int row = 0, n = ListCount(list); row < n; ++row) {
    if (ListCell(pid, list, row, 0) == key) return row;
  }
  return -1;
}

// A log that does not exist yet reads as an empty string, which lets a caller poll until the text
// it wants appears.
std::string ReadLog(const RunDir& run) {
  std::ifstream in(run.ShellLog(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WorldSettingsEditor, FirstUseWritesTheDefaultFileAndShowsRowOne) {
  RunDir run;
  Panel panel(run);
  // Checked before the editor opens, so that the comparison below proves that opening it created
  // the file.
  EXPECT_FALSE(run.Exists(kSettingsFile));
  HWND editor = OpenEditor(panel);
  ASSERT_TRUE(editor);
  EXPECT_EQ(run.Read(kSettingsFile), DefaultWorldSettings());
  EXPECT_EQ(GetWindow(editor, GW_OWNER), panel.main());

  EXPECT_EQ(SelectedRow(editor), 1);
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingKeyLabel)), "DayTimeSpeedRate");
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingDescriptionBox)), "更改白天的持续时间，越小越长");
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingValueBox)), "1.000000");
  EXPECT_TRUE(Visible(editor, ids::kSettingValueBox));
  EXPECT_FALSE(Visible(editor, ids::kSettingChoiceCheckbox));
  EXPECT_EQ(WindowText(Child(editor, ids::kSaveSettingsButton)), "保存全部设置");
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingsGroup)), "游戏设置项目");
  SaveScreenshot("world-settings-editor", editor);

  // Decimal mode: letters do nothing, digits, "-" and "." go in.
  Type(editor, ids::kSettingValueBox, "abcXYZ ,+");
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingValueBox)), "1.000000");
  ClearValueBox(editor);
  // The filter works on single characters and not on the number as a whole: only the "a" is
  // dropped, so the second point and the trailing minus stay.
  Type(editor, ids::kSettingValueBox, "-1a.5.-");
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingValueBox)), "-1.5.-");

  // A second press brings the same editor forward instead of a second one.
  panel.PressLabel(ids::kWorldSettingsLabel);
  // The wait gives the second press time to take effect; the assertion is the window count that
  // follows.
  WaitUntil([&] { return GetForegroundWindow() == editor; }, 2000);
  EXPECT_EQ(TopWindows(panel.pid(), kEditorClass).size(), 1u);

  // Closing without saving leaves the file as it was.
  PostMessageW(editor, WM_CLOSE, 0, 0);
  // The close message is posted and returns at once, so the file is compared only after the window
  // is really gone.
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));
  EXPECT_EQ(run.Read(kSettingsFile), DefaultWorldSettings());
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditor, EditsAreSavedAsExpectedBytesAndTheEditorCloses) {
  RunDir run;
  Panel panel(run);
  SetLaunchBoxes(panel, "主界面的名字");
  HWND editor = OpenEditor(panel);
  ASSERT_TRUE(editor);

  // A choice row: the checkbox replaces the value box.
  SelectRow(editor, kRowIsPvP);
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingKeyLabel)), "bIsPvP");
  EXPECT_TRUE(Visible(editor, ids::kSettingChoiceCheckbox));
  EXPECT_FALSE(Visible(editor, ids::kSettingValueBox));
  EXPECT_FALSE(IsChecked(editor, ids::kSettingChoiceCheckbox));
  Click(editor, ids::kSettingChoiceCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(editor, ids::kSettingChoiceCheckbox); }));

  // The server name is the main window's: shown, not editable here.
  SelectRow(editor, kRowServerName);
  EXPECT_FALSE(Visible(editor, ids::kSettingValueBox));
  EXPECT_FALSE(Visible(editor, ids::kSettingChoiceCheckbox));
  EXPECT_NE(WindowText(Child(editor, ids::kSettingDescriptionBox)).find("主界面的「服务器名字」"),
            std::string::npos);

  // A number row typed over; a description with a comma and text outside GBK.
  SelectRow(editor, kRowExpRate);
  ClearValueBox(editor);
  Type(editor, ids::kSettingValueBox, "2x.5");

  // A text row emptied stores two double quotes.
  SelectRow(editor, kRowServerDescription);
  ClearValueBox(editor);
  SelectRow(editor, kRowExpRate);
  SelectRow(editor, kRowServerDescription);
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingValueBox)), "\"\"");
  ClearValueBox(editor);
  Type(editor, ids::kSettingValueBox, "친구, 欢迎");

  // Coming back shows the stored values.
  SelectRow(editor, kRowExpRate);
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingValueBox)), "2.5");
  SelectRow(editor, kRowIsPvP);
  EXPECT_TRUE(IsChecked(editor, ids::kSettingChoiceCheckbox));

  Click(editor, ids::kSaveSettingsButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 已保存当前设置，需要重启服务端后生效 ");
  EXPECT_EQ(GetWindow(box->window, GW_OWNER), editor);
  Answer(*box, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));

  std::string expected = kSavedDefault;
  expected = Replaced(expected, ",bIsPvP=False,", ",bIsPvP=True,");
  expected = Replaced(expected, ",ServerName=\"Default Palworld Server\",", ",ServerName=\"主界面的名字\",");
  expected = Replaced(expected, ",ExpRate=1.000000,", ",ExpRate=2.5,");
  expected = Replaced(expected, ",ServerDescription=\"\",", ",ServerDescription=\"친구, 欢迎\",");
  EXPECT_EQ(run.Read(kSettingsFile), expected);
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditor, AFailedSaveKeepsTheEditorOpenAndSaysSo) {
  RunDir run;
  Panel panel(run);
  SetLaunchBoxes(panel);
  HWND editor = OpenEditor(panel);
  ASSERT_TRUE(editor);
  SelectRow(editor, kRowExpRate);
  ClearValueBox(editor);
  Type(editor, ids::kSettingValueBox, "3");

  // A directory now stands where the file was: the save cannot replace it.
  // The file changed behind the editor, which asks first; 否 overwrites.
  std::filesystem::remove(run.At(kSettingsFile));
  std::filesystem::create_directory(run.At(kSettingsFile));
  Click(editor, ids::kSaveSettingsButton);
  auto changed = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->text.find("已被修改"), std::string::npos) << changed->text;
  Answer(*changed, IDNO);
  auto box = WaitForMessageBox(panel.pid(), 10000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Error");
  EXPECT_EQ(box->text.find("已保存"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_TRUE(IsWindow(editor));
  EXPECT_TRUE(std::filesystem::is_directory(run.At(kSettingsFile)));
  EXPECT_EQ(WindowText(Child(editor, ids::kSettingValueBox)), "3");

  // With the obstacle gone the same edits are saved.
  std::filesystem::remove(run.At(kSettingsFile));
  Click(editor, ids::kSaveSettingsButton);
  box = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));
  EXPECT_EQ(run.Read(kSettingsFile),
            Replaced(kSavedDefault, ",ExpRate=1.000000,", ",ExpRate=3,"));
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditor, ACurrentGameFileKeepsItsOtherSettings) {
  RunDir run;
  run.Write(kSettingsFile,
            "[/Script/Pal.PalGameWorldSettings]\r\n"
            "OptionSettings=(Difficulty=None,ExpRate=2.000000,"
            "CrossplayPlatforms=(Steam,Xbox,PS5,Mac),ServerName=\"Friends, (EU)\","
            "AdminPassword=\"pw\",bIsPvP=True,DenyTechnologyList=,LogFormatType=Json)\r\n");
  Panel panel(run);
  SetLaunchBoxes(panel, "Friends, (EU)", "pw");
  HWND editor = OpenEditor(panel);
  ASSERT_TRUE(editor);
  SelectRow(editor, kRowIsPvP);
  EXPECT_TRUE(IsChecked(editor, ids::kSettingChoiceCheckbox));
  Click(editor, ids::kSaveSettingsButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Save");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));
  const std::string saved = run.Read(kSettingsFile);
  // The join password the main window sets (none) joins the file's keys.
  const std::string tail =
      ",CrossplayPlatforms=(Steam,Xbox,PS5,Mac),AdminPassword=\"pw\",DenyTechnologyList=,"
      "ServerPassword=\"\")";
  ASSERT_GT(saved.size(), tail.size());
  EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
  for (const char* element : {",ExpRate=2.000000,", ",bIsPvP=True,", ",LogFormatType=Json,",
                              ",ServerName=\"Friends, (EU)\","}) {
    EXPECT_NE(saved.find(element), std::string::npos) << element;
  }
  EXPECT_TRUE(panel.Close());
}

// The main window is where the name, the passwords and the player limit are
// set: a start writes them into the file the game reads (keeping its other
// settings), the server's API takes the password from there, and the editor
// shows those rows as the main window's.
TEST(WorldSettingsEditor, AStartWritesTheMainWindowsValuesIntoTheFile) {
  RunDir run;
  StandInsGuard standIns;
  const int port = FreePort();
  InstallStandIns(run, {{"console_delay_ms", 0}});
  WriteApiSettings(run, true, port, "file-pw");
  Panel panel(run);
  SetLaunchBoxes(panel, "好友的服务器", "主界面 密码", "join-1", "12");
  ASSERT_TRUE(StartServer(panel));

  std::string file = run.Read(kSettingsFile);
  for (const char* element :
       {"ServerName=\"好友的服务器\"", "AdminPassword=\"主界面 密码\"", "ServerPassword=\"join-1\"",
        "ServerPlayerMaxNum=12", "RESTAPIEnabled=True", "Difficulty=None", "bIsPvP=False"}) {
    EXPECT_NE(file.find(element), std::string::npos) << element << "\n" << file;
  }
  EXPECT_EQ(file.find("file-pw"), std::string::npos) << file;

  // The stand-in takes its password from the file: the editor's look at the
  // running settings gets in with the main window's.
  ASSERT_TRUE(WaitUntilServing(port));
  HWND editor = OpenEditor(panel);
  ASSERT_TRUE(editor);
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "settings").empty(); }));
  for (const auto& request : RequestsTo(run, "settings")) EXPECT_EQ(request["status"], 200);

  HWND list = Child(editor, ids::kSettingsList);
  const struct {
    const char* key;
    const char* shown;
  } rows[] = {{"ServerName", "\"好友的服务器\""},
              {"ServerPlayerMaxNum", "12"},
              {"AdminPassword", "（已在主界面设置）"},
              {"ServerPassword", "（已在主界面设置）"}};
  for (const auto& row : rows) {
    const int at = RowOf(panel.pid(), list, row.key);
    ASSERT_GE(at, 0) << row.key;
    EXPECT_EQ(ListCell(panel.pid(), list, at, 4), row.shown) << row.key;
  }
  SelectRow(editor, RowOf(panel.pid(), list, "ServerPlayerMaxNum"));
  EXPECT_FALSE(Visible(editor, ids::kSettingValueBox));
  EXPECT_NE(WindowText(Child(editor, ids::kSettingDescriptionBox)).find("主界面的「最大游戏人数」"),
            std::string::npos);
  PostMessageW(editor, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditor, RightPressShowsTheFileInExplorer) {
  RunDir run;
  Panel panel(run);
  panel.PressLabel(ids::kWorldSettingsLabel, /*right=*/true);
  std::string log;
  // The lambda refills `log` on each poll, so the text that ended the wait is the one examined
  // below.
  ASSERT_TRUE(WaitUntil([&] {
    log = ReadLog(run);
    return log.find("explorer.exe") != std::string::npos;
  }));
  const std::string path = Utf8(run.At(kSettingsFile).wstring());
  EXPECT_NE(log.find("run||explorer.exe /select,\"" + path + "\""), std::string::npos) << log;
  // The right press also creates the default file when there is none, so Explorer has something to
  // select, but it opens no editor.
  EXPECT_EQ(run.Read(kSettingsFile), DefaultWorldSettings());
  EXPECT_TRUE(TopWindows(panel.pid(), kEditorClass).empty());
  EXPECT_TRUE(panel.Close());
}

TEST(WorldSettingsEditor, DpiScalesTheEditorWindow) {
  char buffer[16] = {};
  // With the variable unset the call returns 0 and 96 is used, at which MulDiv leaves the design
  // sizes unchanged. At 144 the width of 714 becomes 1071; at 120 it is 892.5, which MulDiv rounds
  // to 893.
  const int dpi = GetEnvironmentVariableA("KORVANE_DPI", buffer, sizeof buffer) ? atoi(buffer) : 96;
  RunDir run;
  Panel panel(run);
  HWND editor = OpenEditor(panel);
  ASSERT_TRUE(editor);
  RECT window{}, button{}, list{};
  GetWindowRect(editor, &window);
  GetWindowRect(Child(editor, ids::kSaveSettingsButton), &button);
  GetWindowRect(Child(editor, ids::kSettingsList), &list);
  EXPECT_EQ(window.right - window.left, MulDiv(714, dpi, 96));
  // Taller than the design's 538 by the lines and buttons under the group box.
  EXPECT_EQ(window.bottom - window.top, MulDiv(664, dpi, 96));
  EXPECT_EQ(button.right - button.left, MulDiv(116, dpi, 96));
  EXPECT_EQ(button.bottom - button.top, MulDiv(24, dpi, 96));
  EXPECT_EQ(list.right - list.left, MulDiv(678, dpi, 96));
  EXPECT_EQ(list.bottom - list.top, MulDiv(400, dpi, 96));
  // The controls of the design keep their places; the added ones lie below.
  RECT aside{};
  GetWindowRect(Child(editor, ids::kWorldOptionAsideButton), &aside);
  // Both tops are screen coordinates, so their difference does not depend on where the window
  // stands. One pixel of slack allows for each position being rounded separately when scaled.
  EXPECT_NEAR(button.top - list.top, MulDiv(447, dpi, 96), 1);
  EXPECT_GE(aside.top, button.bottom);
  EXPECT_LE(aside.bottom, window.bottom);
  EXPECT_EQ(aside.right - aside.left, MulDiv(170, dpi, 96));
  // The DPI is part of the name, so runs at different scales do not share one screenshot name.
  SaveScreenshot("world-settings-editor-" + std::to_string(dpi) + "dpi", editor);
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
