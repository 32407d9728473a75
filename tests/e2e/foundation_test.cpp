// Start-up, the main window and the tool settings, driven through the real program.
#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <regex>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"
#include "korvane_version.h"

namespace korvane::e2e {
namespace {

// Runs the real program in temporary directories and compares what its window shows with what it
// leaves on disk. A test whose settings matter writes the file before constructing its Panel,
// works the controls by id, and reads the file back only after Close, since closing is what saves
// the values. The file is GBK while the strings here are UTF-8, so raw bytes are converted before
// they are compared with literals. Later tests cover run directories the program may stumble over,
// unreadable or unwritable settings, and the window's geometry, styles and colours.
const char kDefaultTitle[] = "Korvane (Ver " KORVANE_VERSION_TEXT ")";
// Relative to the run directory, so it suits Read, Write, Exists and At alike.
const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The keys of the settings file in the order the program writes them.
const char* const kKeyOrder[] = {
    "[服务端运行控制]", "Hide_ServerConsole=", "Auto_CheckServer=", "Crash_Autorun=",
    "Timeer_Autorestart=", "Timeer_Autorestart_Min=", "Use_4To_optimize=",
    "Timeer_Autobackup_Saved=", "Timeer_Autobackup_Saved_Min=", "[服务器启动参数]", "Port_Game=",
    "Port_SteamList=", "Max_Player=", "Admin_Password=", "Server_Name=", "Open_community=",
    "Connect_Password=", "[主程序设置]", "Window_Title=",
};

// Reads the disk afresh at each call, so a document taken before Close would miss what closing
// writes. A missing file reads as empty bytes; callers therefore pass Get a fallback that differs
// from the value they expect, and a missing key fails the check.
IniDocument ReadSettings(const RunDir& run) {
  return IniDocument::FromBytes(run.Read(kSettings));
}

// Nothing is written beforehand, so the values seen here are the program's own defaults. The
// window is checked first, then the file that closing produces.
TEST(Foundation, FirstRunShowsDefaultsAndClosingWritesEverySetting) {
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  EXPECT_EQ(panel.Title(), kDefaultTitle);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  // Nothing installed yet: the status line says so once the window shows.
  EXPECT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel) ==
           "服务端未安装 - 点 “启动服务端” 即可通过 SteamCMD 下载安装";
  }));
  for (int id : {ids::kHideConsoleCheckbox, ids::kAutoUpdateCheckbox, ids::kCrashRestartCheckbox,
                 ids::kTimedRestartCheckbox, ids::kTimedBackupCheckbox, ids::kCommunityCheckbox}) {
    EXPECT_TRUE(panel.Checked(id)) << id;
  }
  EXPECT_FALSE(panel.Checked(ids::kOptimiseCheckbox));
  EXPECT_EQ(panel.Text(ids::kTimedRestartMinutesBox), "120");
  EXPECT_EQ(panel.Text(ids::kTimedBackupMinutesBox), "10");
  EXPECT_EQ(panel.Text(ids::kGamePortBox), "8211");
  EXPECT_EQ(panel.Text(ids::kQueryPortBox), "27015");
  EXPECT_EQ(panel.Text(ids::kMaxPlayersBox), "32");
  // The name ends in eight letters that aren't known in advance, so only the pattern can be
  // checked.
  EXPECT_TRUE(std::regex_match(panel.Text(ids::kServerNameBox),
                               std::regex("Vennport服务器 - [a-z]{8}")));
  // No web address anywhere a new host looks (the server name is listed
  // publicly with -publiclobby).
  for (const std::string& text : {panel.Title(), panel.Text(ids::kServerNameBox),
                                  panel.Text(ids::kJoinGuideLabel)}) {
    EXPECT_EQ(text.find("www."), std::string::npos) << text;
    EXPECT_EQ(text.find("http"), std::string::npos) << text;
  }
  // The directories exist as soon as the window is up.
  EXPECT_TRUE(std::filesystem::is_directory(run.serverDir()));
  // Has to come before Close, while there is still a window to picture.
  SaveScreenshot("main-window", panel.main());

  ASSERT_TRUE(panel.Close());
  const std::string bytes = run.Read(kSettings);
  ASSERT_FALSE(bytes.empty());
  // GBK on disk: the section names are stored in their two-byte forms.
  EXPECT_NE(bytes.find(Utf8ToGbk("[服务端运行控制]")), std::string::npos);
  // The literals in kKeyOrder are UTF-8; the Chinese section names would not be found in the raw
  // GBK bytes.
  const std::string text = GbkToUtf8(bytes);
  size_t at = 0;
  // Each search starts where the previous key was found, so a key that stands earlier in the file
  // counts as missing. The trailing "=" in the list matters: "Timeer_Autorestart=" can't match
  // inside "Timeer_Autorestart_Min=".
  for (const char* key : kKeyOrder) {
    size_t found = text.find(key, at);
    // Must stop the test, because npos would otherwise become the start of the next search and
    // make the later keys fail too.
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
    at = found;
  }
  const IniDocument ini = ReadSettings(run);
  EXPECT_TRUE(std::regex_match(ini.Get("服务器启动参数", "Admin_Password", ""),
                               std::regex("[a-z]{12}")));
  // The fallback "x" tells a key stored with an empty value, which is expected, from a key that is
  // absent.
  EXPECT_EQ(ini.Get("服务器启动参数", "Connect_Password", "x"), "");
  EXPECT_EQ(ini.Get("服务端运行控制", "Use_4To_optimize", ""), "0");
  EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), kDefaultTitle);
}

// Two panels run one after the other on the same run directory. The inner block ends the first
// before the second starts, so the second can know the edits only from the settings file.
TEST(Foundation, EditsSurviveARestartWithBracketsReplacedAndLettersRefused) {
  RunDir run;
  std::string adminPassword;
  {
    Panel panel(run);
    // Empties the box first; the default 8211 would otherwise remain and mix with the typed
    // characters.
    panel.SetText(ids::kGamePortBox, "");
    // Goes through WM_CHAR, so the box's input filter sees each character. The letters, the space
    // and the full-width nine are dropped, the digits and the hyphen stay: "a1-b2 ９" becomes
    // "1-2".
    panel.Type(ids::kGamePortBox, "a1-b2 ９");
    EXPECT_EQ(panel.Text(ids::kGamePortBox), "1-2");
    panel.SetText(ids::kServerNameBox, "");
    panel.Type(ids::kServerNameBox, "[CN] 好友服 [2]");
    panel.Click(ids::kCrashRestartCheckbox);
    // Click only posts its message, so the new state has to be awaited before going on; closing at
    // once could save the old one.
    ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kCrashRestartCheckbox); }));
    panel.Click(ids::kOptimiseCheckbox);
    ASSERT_TRUE(WaitUntil([&] { return panel.Checked(ids::kOptimiseCheckbox); }));
    ASSERT_TRUE(panel.Close());
    // The program made this password up on the first run. It is kept to show at the end that a
    // second start reuses the stored one instead of making another.
    adminPassword = ReadSettings(run).Get("服务器启动参数", "Admin_Password", "");
  }
  const IniDocument ini = ReadSettings(run);
  EXPECT_EQ(ini.Get("服务器启动参数", "Server_Name", ""), "【CN】 好友服 【2】");
  EXPECT_EQ(ini.Get("服务器启动参数", "Port_Game", ""), "1-2");
  EXPECT_EQ(ini.Get("服务端运行控制", "Crash_Autorun", ""), "0");

  Panel again(run);
  EXPECT_EQ(again.Text(ids::kServerNameBox), "【CN】 好友服 【2】");
  EXPECT_EQ(again.Text(ids::kGamePortBox), "1-2");
  EXPECT_FALSE(again.Checked(ids::kCrashRestartCheckbox));
  EXPECT_TRUE(again.Checked(ids::kOptimiseCheckbox));
  ASSERT_TRUE(again.Close());
  EXPECT_EQ(ReadSettings(run).Get("服务器启动参数", "Admin_Password", ""), adminPassword);
}

// 999 players, port 80 and two equal ports: each is refused where it is
// typed (when the focus leaves the box) and at the start, by a message that
// names the box; the start runs nothing, not even the update before it.
TEST(Foundation, ValuesOutOfRangeAreRefusedNamingTheirBoxAndStartNothing) {
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  // `named` is the box's name as the message must quote it, so a refusal that blames another box
  // fails the case.
  struct Case {
    int box;
    const char* text;
    const char* named;
  } cases[] = {
      {ids::kMaxPlayersBox, "999", "「最大游戏人数」"},
      {ids::kGamePortBox, "80", "「开服游戏端口」"},
      {ids::kQueryPortBox, "8211", "「列表查询端口」"},  // the game port's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // WM_SETTEXT doesn't move the focus, so the notification is posted by hand, with the control's
    // handle in lParam as a real one has. It is posted rather than sent because a sent message
    // could hold the test inside the handler until somebody answered the box.
    panel.SetText(c.box, c.text);
    // The focus leaves the box.
    PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(c.box, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(Child(panel.main(), c.box)));
    auto typed = WaitForMessageBox(panel.pid(), 10000);
    ASSERT_TRUE(typed.has_value());
    EXPECT_NE(typed->text.find(c.named), std::string::npos) << typed->text;
    // The box has to be gone before the button is clicked, or the next wait could pick up this
    // first message again.
    Answer(*typed, IDOK);
    EXPECT_EQ(panel.Text(c.box), c.text);  // kept as typed, not cut

    // The same bad value is still in the box, so the start has to refuse it by itself, without
    // relying on the check made when the focus left.
    panel.Click(ids::kStartStopButton);
    auto refused = WaitForMessageBox(panel.pid(), 10000);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->text.find(c.named), std::string::npos) << refused->text;
    Answer(*refused, IDOK);
    // The button keeps its start caption and neither file below has appeared, so the refusal came
    // before the download and update step left anything behind.
    EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
    EXPECT_FALSE(run.Exists("PaLWorld_Data\\Updata_Server_Auto.bat"));
    EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
    // Put right for the next case.
    panel.SetText(ids::kMaxPlayersBox, "32");
    // All three boxes are reset whichever one the case changed. The last case depends on it: 8211
    // in the query port box is only wrong while the game port is 8211 again, and a leftover 80
    // would be a second error.
    panel.SetText(ids::kGamePortBox, "8211");
    panel.SetText(ids::kQueryPortBox, "27015");
  }
  ASSERT_TRUE(panel.Close());
}

TEST(Foundation, AnEditedWindowTitleIsShownAndWrittenBackUnchanged) {
  RunDir run;
  // Written before the Panel starts, in the encoding the program reads. The doubled spaces in the
  // title, the comment line and the foreign section are there to see whether a rewrite preserves
  // them.
  run.Write(kSettings, Utf8ToGbk("[主程序设置]\r\nWindow_Title=我的服务器  |  Friends\r\n"
                                 "; kept comment\r\n[Other]\r\nmine=1\r\n"));
  Panel panel(run);
  EXPECT_EQ(panel.Title(), "我的服务器  |  Friends");
  ASSERT_TRUE(panel.Close());
  const IniDocument ini = ReadSettings(run);
  EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), "我的服务器  |  Friends");
  EXPECT_EQ(ini.Get("Other", "mine", ""), "1");
  // Comments can't be fetched by section and key, so the whole text is searched.
  EXPECT_NE(GbkToUtf8(run.Read(kSettings)).find("; kept comment"), std::string::npos);
}

// The warning comes before the main window, which appears only once it has been answered.
TEST(Foundation, ARunDirectoryWithIdeographsWarnsOnceAndTheProgramGoesOn) {
  RunDir run("服务器");
  // Waiting for the main window here would use up the constructor's wait while the box is still
  // unanswered.
  Panel panel(run, /*waitForMainWindow=*/false);
  auto box = WaitForMessageBox(panel.pid(), 20000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Error");
  EXPECT_EQ(box->text, " 出现错误 -> 路径中存在中文或有符号 <- 请更改位置运行 ");
  Answer(*box, IDOK);
  ASSERT_TRUE(panel.main());
  // The main window is up by now, so a second warning raised on the way to it would show here.
  EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty());
  EXPECT_TRUE(std::filesystem::is_directory(run.serverDir()));
  ASSERT_TRUE(panel.Close());
  EXPECT_TRUE(run.Exists(kSettings));
}

// Spaces, brackets, kana and shell characters such as "&" and ";" must pass without the box that
// the ideographs of the test above bring up.
TEST(Foundation, OtherUnusualRunDirectoriesOpenWithoutWarning) {
  for (const char* leaf : {"Game Server (1)", "ゲーム", "a&b;c"}) {
    RunDir run(leaf);
    Panel panel(run);
    ASSERT_TRUE(panel.main()) << leaf;
    EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty()) << leaf;
    EXPECT_TRUE(std::filesystem::is_directory(run.serverDir())) << leaf;
    ASSERT_TRUE(panel.Close()) << leaf;
    EXPECT_TRUE(run.Exists(kSettings)) << leaf;
  }
}

TEST(Foundation, ARunDirectoryAtADriveRootWorks) {
  // The test command maps an empty drive for this (KORVANE_ROOT_DRIVE, e.g. "R:").
  wchar_t value[8] = {};
  // Returns 0 when the variable isn't set, and the test is then skipped rather than failed.
  if (!GetEnvironmentVariableW(L"KORVANE_ROOT_DRIVE", value, 8)) GTEST_SKIP() << "no drive mapped";
  // The backslash is needed: "R:" alone means the current directory of that drive, "R:\" its root.
  const std::filesystem::path root = std::wstring(value) + L"\\";
  RunDir run;  // for the shell log only
  // Overwrites, so a copy left by an interrupted run doesn't make this one throw.
  std::filesystem::copy_file(run.exe(), root / L"Korvane.exe",
                             std::filesystem::copy_options::overwrite_existing);
  {
    Panel panel(run, true, root / L"Korvane.exe");
    // Absence can only be shown by waiting, so a passing run spends the full second here.
    EXPECT_FALSE(WaitForMessageBox(panel.pid(), 1000).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(root / L"PaLWorld_Data/steamapps/common/PalServer"));
    // Expected rather than asserted, so that a failed close doesn't leave the test before the
    // drive is emptied below.
    EXPECT_TRUE(panel.Close());
  }
  EXPECT_TRUE(std::filesystem::exists(root / L"PaLWorld_Data/PaLWorld_Tools.ini"));
  std::error_code ec;
  // Deletes everything at the root of the mapped drive, so KORVANE_ROOT_DRIVE must never name a
  // drive with files worth keeping. The block above has already ended the panel, as Windows won't
  // delete the file of a running program.
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

TEST(Foundation, DamagedSettingsFilesOpenWithDefaultsAndAreRewritten) {
  // The bytes are a std::string because one case contains zero bytes: its explicit length of 14
  // keeps them, whereas a plain literal beginning with a zero would give an empty string. The last
  // case holds a value of 1,048,576 characters.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8-bom", "\xEF\xBB\xBF[服务器启动参数]\r\nMax_Player=32\r\n"},
      {"invalid-gbk", "[\xFF\xFE\x81]\r\nPort_Game=\x81\r\n[服务器启动参数]\r\nMax_Player=16\r\n"},
      {"binary", std::string("\0\x01\x02[x\0]\n=\n\xFF\xFF\xFF", 14)},
      {"huge-value", "[服务器启动参数]\r\nServer_Name=" + std::string(1 << 20, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    RunDir run;
    run.Write(kSettings, c.bytes);
    Panel panel(run);
    ASSERT_TRUE(panel.main()) << c.name;
    EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端") << c.name;
    ASSERT_TRUE(panel.Close()) << c.name;
    const IniDocument ini = ReadSettings(run);
    // None of the damaged files contains this key or a window title, so both values must be
    // defaults that closing filled in.
    EXPECT_EQ(ini.Get("服务器启动参数", "Port_SteamList", ""), "27015") << c.name;
    EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), kDefaultTitle) << c.name;
  }
  RunDir bom;
  bom.Write(kSettings, cases[0].bytes);
  Panel panel(bom);
  EXPECT_EQ(panel.Text(ids::kMaxPlayersBox), "32");
  ASSERT_TRUE(panel.Close());
  // Rewritten in GBK without the byte-order mark.
  EXPECT_NE(bom.Read(kSettings).substr(0, 3), "\xEF\xBB\xBF");
}

// A directory of that name can be neither read nor written as a file. The panel has to fall back
// to its defaults at the start and still end normally when saving fails.
TEST(Foundation, ADirectoryInPlaceOfTheSettingsFileDoesNotStopThePanel) {
  RunDir run;
  std::filesystem::create_directories(run.At(kSettings));
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  EXPECT_EQ(panel.Text(ids::kGamePortBox), "8211");
  EXPECT_TRUE(panel.Close());
  EXPECT_TRUE(std::filesystem::is_directory(run.At(kSettings)));
}

TEST(Foundation, AReadOnlySettingsFileIsLeftAsItWas) {
  RunDir run;
  const std::string stored = Utf8ToGbk("[服务器启动参数]\r\nMax_Player=16\r\n");
  run.Write(kSettings, stored);
  const std::wstring file = run.At(kSettings).wstring();
  // Without the attribute the close would simply overwrite the file and the test would prove
  // nothing, hence the assertion.
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    Panel panel(run);
    EXPECT_EQ(panel.Text(ids::kMaxPlayersBox), "16");
    // Gives the close a changed value to save: the window holds 20 while the file must still say
    // 16.
    panel.SetText(ids::kMaxPlayersBox, "20");
    ASSERT_TRUE(panel.Close());
  }
  EXPECT_EQ(run.Read(kSettings), stored);
  // Shows that the program didn't clear the attribute either.
  EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the run directory can go
}

TEST(Foundation, ShortcutLabelsOpenTheServerDirectoryAndTheJoinGuide) {
  RunDir run;
  // The release zip's pages stand beside the program.
  run.Write("让好友加入.html", "<p>join</p>\n");
  Panel panel(run);
  panel.PressLabel(ids::kServerDirectoryLabel);
  panel.PressLabel(ids::kJoinGuideLabel);
  std::string log;
  // Waits for the line of the second press and then expects the first one's to be there as well.
  // That relies on the two posted presses being handled in order.
  ASSERT_TRUE(WaitUntil([&] {
    // Opened anew at each poll, because the program creates and extends the log meanwhile. A log
    // that doesn't exist yet reads as empty and the polling goes on.
    std::ifstream in(run.ShellLog(), std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return log.find("open|") != std::string::npos;
  }));
  const std::string serverExe = Utf8(run.serverDir().wstring()) + "\\PalServer.exe";
  // The empty field between the bars is the working directory. The server isn't installed, so the
  // path is checked as text only.
  EXPECT_NE(log.find("run||explorer.exe /select,\"" + serverExe + "\""), std::string::npos) << log;
  const std::string dir = Utf8(run.path().wstring());
  EXPECT_NE(log.find("open|" + dir + "|" + dir + "\\让好友加入.html|"), std::string::npos) << log;
  EXPECT_EQ(log.find("http"), std::string::npos) << log;
  panel.Close();
}

TEST(Foundation, DpiScalesTheWindowAndItsControls) {
  char buffer[16] = {};
  // Must match the DPI the display really runs at; 96, the unscaled size, is assumed when the
  // variable isn't set.
  int dpi = GetEnvironmentVariableA("KORVANE_DPI", buffer, sizeof buffer) ? atoi(buffer) : 96;
  RunDir run;
  Panel panel(run);
  RECT window{}, button{};
  GetWindowRect(panel.main(), &window);
  GetWindowRect(Child(panel.main(), ids::kStartStopButton), &button);
  // MulDiv rounds to the nearest pixel: at 120 dpi the width of 688 becomes 860 and the height of
  // 474, exactly 592.5, becomes 593.
  EXPECT_EQ(window.right - window.left, MulDiv(688, dpi, 96));
  // The menu bar adds its own height to the design's outer size, so the
  // client area keeps the design's space: the frame without a menu is what
  // AdjustWindowRectEx gives, the rest of the frame is the menu bar's.
  ASSERT_TRUE(GetMenu(panel.main()));
  RECT client{}, frame{0, 0, 0, 0};
  GetClientRect(panel.main(), &client);
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(panel.main(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(panel.main(), GWL_EXSTYLE)));
  // Outer height less client height leaves caption, borders and menu bar; `frame`, grown from an
  // empty rectangle, is caption and borders alone. The bar is measured rather than assumed because
  // its height depends on system metrics and may wrap.
  const int menuBar = (window.bottom - window.top) - (client.bottom - client.top) -
                      (frame.bottom - frame.top);
  EXPECT_GT(menuBar, 0);
  EXPECT_EQ(window.bottom - window.top, MulDiv(474, dpi, 96) + menuBar);
  EXPECT_EQ(button.right - button.left, MulDiv(150, dpi, 96));
  EXPECT_EQ(button.bottom - button.top, MulDiv(30, dpi, 96));
  // Centred on the screen.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  // Halving in whole pixels can put the two centres one apart.
  EXPECT_LE(std::abs((window.left + window.right) / 2 - screenWidth / 2), 1);
  SaveScreenshot("main-window-" + std::to_string(dpi) + "dpi", panel.main());
  panel.Close();
}

TEST(Foundation, MainWindowControlsHaveTheirKindPlaceAndLookAtTheScreenDpi) {
  char buffer[16] = {};
  const int dpi = GetEnvironmentVariableA("KORVANE_DPI", buffer, sizeof buffer) ? atoi(buffer) : 96;
  const auto scale = [dpi](int design) { return MulDiv(design, dpi, 96); };
  RunDir run;
  Panel panel(run);
  HWND main = panel.main();
  ASSERT_TRUE(main);

  // Fixed border, system menu, a minimise button and no maximise button; no owner.
  const LONG style = GetWindowLongW(main, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetWindow(main, GW_OWNER), nullptr);
  // A menu bar above the client area (its items: menu_test.cpp).
  EXPECT_TRUE(GetMenu(main));

  enum Look { kButton, kCheckbox, kLabel, kEdit, kLine };
  // Marks a control whose colour isn't sampled. RGB() can't produce this value, so it never
  // clashes with a real background.
  constexpr COLORREF kNone = CLR_INVALID;
  // Sums keep the offset shared by neighbouring controls apart from each one's own place. The game
  // port box's y of 192 + 40 is 232, which at 144 dpi is expected at 348.
  struct Case {
    int id;
    Look look;
    int x, y, width, height;  // in the client area, design pixels
    COLORREF background;      // sampled inside the control's corner
  } cases[] = {
      {ids::kJoinGuideLabel, kLabel, 8, 410, 664, 28, RGB(255, 255, 255)},
      {ids::kStartStopButton, kButton, 8 + 16, 8 + 26, 150, 30, kNone},
      {ids::kOptimiseCheckbox, kCheckbox, 8 + 182, 8 + 26, 176, 30, kNone},
      {ids::kHideConsoleCheckbox, kCheckbox, 8 + 376, 8 + 26, 118, 30, kNone},
      {ids::kAutoUpdateCheckbox, kCheckbox, 8 + 512, 8 + 26, 118, 30, kNone},
      {ids::kRunControlLine, kLine, 8 + 16, 8 + 68, 632, 1, RGB(0xC0, 0xC0, 0xC0)},
      {ids::kServerStatusLabel, kLabel, 8 + 16, 8 + 76, 632, 18, RGB(255, 255, 255)},
      {ids::kServerFiguresLabel, kLabel, 8 + 16, 8 + 94, 632, 16, RGB(255, 255, 255)},
      {ids::kCrashRestartCheckbox, kCheckbox, 8 + 22, 128 + 18, 104, 30, kNone},
      {ids::kTimedRestartCheckbox, kCheckbox, 8 + 142, 128 + 18, 178, 30, kNone},
      {ids::kTimedRestartMinutesBox, kEdit, 8 + 230, 128 + 22, 32, 20, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kTimedBackupCheckbox, kCheckbox, 8 + 336, 128 + 18, 226, 30, kNone},
      {ids::kTimedBackupMinutesBox, kEdit, 8 + 424, 128 + 22, 32, 20, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kBackupManagerLabel, kLabel, 8 + 569, 128 + 18, 86, 30, RGB(255, 255, 255)},
      {ids::kGamePortCaption, kLabel, 8 + 16, 192 + 22, 96, 16, RGB(255, 255, 255)},
      {ids::kGamePortBox, kEdit, 8 + 16, 192 + 40, 112, 24, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kQueryPortCaption, kLabel, 8 + 136, 192 + 22, 96, 16, kNone},
      {ids::kQueryPortBox, kEdit, 8 + 136, 192 + 40, 112, 24, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kMaxPlayersCaption, kLabel, 8 + 256, 192 + 22, 96, 16, kNone},
      {ids::kMaxPlayersBox, kEdit, 8 + 256, 192 + 40, 112, 24, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kAdminPasswordCaption, kLabel, 8 + 376, 192 + 22, 96, 16, kNone},
      {ids::kAdminPasswordBox, kEdit, 8 + 376, 192 + 40, 270, 24, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kServerNameCaption, kLabel, 8 + 16, 192 + 71, 96, 16, kNone},
      {ids::kCommunityCheckbox, kCheckbox, 8 + 223, 192 + 72, 144, 16, kNone},
      {ids::kJoinPasswordCaption, kLabel, 8 + 376, 192 + 71, 96, 16, kNone},
      {ids::kServerNameBox, kEdit, 8 + 16, 192 + 89, 351, 24, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kJoinPasswordBox, kEdit, 8 + 376, 192 + 89, 270, 24, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kGameDataApiCheckbox, kCheckbox, 8 + 16, 192 + 114, 300, 16, kNone},
      {ids::kPublicIpCaption, kLabel, 8 + 376, 192 + 114, 86, 16, kNone},
      {ids::kPublicIpBox, kEdit, 8 + 466, 192 + 114, 180, 16, RGB(0xEC, 0xEC, 0xEC)},
      {ids::kWorldSettingsLabel, kLabel, 8 + 16, 332 + 28, 220, 24, RGB(0x80, 0x80, 0xFF)},
      {ids::kServerDirectoryLabel, kLabel, 8 + 244, 332 + 28, 110, 24, RGB(0x00, 0x80, 0x80)},
      {ids::kJoinAddressLabel, kLabel, 8 + 362, 332 + 28, 110, 24, RGB(0xC0, 0x60, 0x00)},
      {ids::kUpdateServerLabel, kLabel, 8 + 480, 332 + 28, 124, 24, RGB(0x80, 0x00, 0x00)},
  };
  // GetWindowRect answers in screen coordinates, so the client area's origin is needed there to
  // get back to the table's.
  POINT client{0, 0};
  ClientToScreen(main, &client);
  // Reads the pixels of the screen itself, so the panel must be visible and uncovered where they
  // are sampled.
  HDC screen = GetDC(nullptr);
  for (const Case& c : cases) {
    HWND control = Child(main, c.id);
    ASSERT_TRUE(control) << c.id;
    RECT r{};
    GetWindowRect(control, &r);
    // Position and size are scaled and rounded separately. At 120 dpi the crash restart checkbox's
    // x of 30 is 37.5 and rounds to 38, while its width of 104 is exactly 130.
    EXPECT_EQ(r.left - client.x, scale(c.x)) << c.id;
    EXPECT_EQ(r.top - client.y, scale(c.y)) << c.id;
    EXPECT_EQ(r.right - r.left, scale(c.width)) << c.id;
    EXPECT_EQ(r.bottom - r.top, scale(c.height)) << c.id;
    EXPECT_TRUE(IsWindowVisible(control) && IsWindowEnabled(control)) << c.id;
    const LONG s = GetWindowLongW(control, GWL_STYLE);
    const std::wstring cls = ClassName(control);
    switch (c.look) {
      case kButton:
        // Window class names ignore case, so the comparison does too.
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"Button"), 0) << c.id;
        // Button kinds are numbers in the low bits, not separate flags, so they are masked out and
        // compared whole.
        EXPECT_EQ(s & BS_TYPEMASK, BS_PUSHBUTTON) << c.id;
        break;
      case kCheckbox:
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"Button"), 0) << c.id;
        EXPECT_EQ(s & BS_TYPEMASK, BS_AUTOCHECKBOX) << c.id;
        EXPECT_TRUE(s & BS_FLAT) << c.id;
        break;
      case kLabel:
      case kLine:
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"Static"), 0) << c.id;
        break;
      case kEdit:
        EXPECT_EQ(_wcsicmp(cls.c_str(), L"Edit"), 0) << c.id;
        EXPECT_EQ(s & (ES_CENTER | ES_RIGHT), ES_CENTER) << c.id;
        EXPECT_FALSE(s & (WS_BORDER | ES_MULTILINE)) << c.id;
        EXPECT_FALSE(GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << c.id;
        // No length limit beyond the edit control's own maximum.
        EXPECT_GT(SendMessageW(control, EM_GETLIMITTEXT, 0, 0), 0x7FFF) << c.id;
        break;
    }
    if (c.background != kNone) {
      // One pixel in from the top left corner; the line is a single design pixel high, so a row
      // further down could already lie below it.
      const int x = r.left + 1, y = r.top + (c.look == kLine ? 0 : 1);
      // Controls may paint a little after the window appears, hence the polling. A failure prints
      // the colour in hex as blue, green, red: RGB(0x80, 0x80, 0xFF) would read ff8080.
      EXPECT_TRUE(WaitUntil([&] { return GetPixel(screen, x, y) == c.background; }, 5000))
          << c.id << ": " << std::hex << GetPixel(screen, x, y);
    }
  }
  ReleaseDC(nullptr, screen);
  panel.Close();
}

}  // namespace
}  // namespace korvane::e2e
