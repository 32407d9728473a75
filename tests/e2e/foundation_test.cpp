// Start-up, the main window and the tool settings, driven through the real program.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"

namespace korvane::e2e {
namespace {

const char kDefaultTitle[] = "Korvane (Ver 1.0.0.5)  |  To: Vennport信息 www.vennport.com";
const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The keys of the settings file in the order the program writes them.
const char* const kKeyOrder[] = {
    "[服务端运行控制]", "Hide_ServerConsole=", "Auto_CheckServer=", "Crash_Autorun=",
    "Timeer_Autorestart=", "Timeer_Autorestart_Min=", "Use_4To_optimize=",
    "Timeer_Autobackup_Saved=", "Timeer_Autobackup_Saved_Min=", "[服务器启动参数]", "Port_Game=",
    "Port_SteamList=", "Max_Player=", "Admin_Password=", "Server_Name=", "Open_community=",
    "Connect_Password=", "[主程序设置]", "Window_Title=",
};

IniDocument ReadSettings(const RunDir& run) {
  return IniDocument::FromBytes(run.Read(kSettings));
}

TEST(Foundation, FirstRunShowsDefaultsAndClosingWritesEverySetting) {
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  EXPECT_EQ(panel.Title(), kDefaultTitle);
  EXPECT_EQ(panel.Text(ids::按钮_启动服务端), "启动服务端");
  EXPECT_EQ(panel.Text(ids::标签_服务端版本), "等待服务端启动");
  for (int id : {ids::选择_隐藏原版控制台, ids::选择_自动更新服务端, ids::选择_崩溃自动重启,
                 ids::选择_定时间隔重启, ids::选择_定时保存玩家存档, ids::选择_社区公开服务器}) {
    EXPECT_TRUE(panel.Checked(id)) << id;
  }
  EXPECT_FALSE(panel.Checked(ids::选择_使用四核优化参数));
  EXPECT_EQ(panel.Text(ids::编辑框_定时重启_分钟), "120");
  EXPECT_EQ(panel.Text(ids::选择_定时保存玩家存档_分钟), "10");
  EXPECT_EQ(panel.Text(ids::编辑框_开服游戏端口), "8211");
  EXPECT_EQ(panel.Text(ids::编辑框_列表查询端口), "27015");
  EXPECT_EQ(panel.Text(ids::编辑框_最大游戏人数), "88");
  EXPECT_TRUE(std::regex_match(panel.Text(ids::编辑框_服务器列表名字),
                               std::regex("Vennport服务器 - www\\.vennport\\.com - [a-z]{8}")));
  // The directories exist as soon as the window is up.
  EXPECT_TRUE(std::filesystem::is_directory(run.serverDir()));
  SaveScreenshot("main-window", panel.main());

  ASSERT_TRUE(panel.Close());
  const std::string bytes = run.Read(kSettings);
  ASSERT_FALSE(bytes.empty());
  // GBK on disk: the section names are stored in their two-byte forms.
  EXPECT_NE(bytes.find(Utf8ToGbk("[服务端运行控制]")), std::string::npos);
  const std::string text = GbkToUtf8(bytes);
  size_t at = 0;
  for (const char* key : kKeyOrder) {
    size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
    at = found;
  }
  const IniDocument ini = ReadSettings(run);
  EXPECT_TRUE(std::regex_match(ini.Get("服务器启动参数", "Admin_Password", ""),
                               std::regex("[a-z]{12}")));
  EXPECT_EQ(ini.Get("服务器启动参数", "Connect_Password", "x"), "");
  EXPECT_EQ(ini.Get("服务端运行控制", "Use_4To_optimize", ""), "0");
  EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), kDefaultTitle);
}

TEST(Foundation, EditsSurviveARestartWithBracketsReplacedAndLettersRefused) {
  RunDir run;
  std::string adminPassword;
  {
    Panel panel(run);
    panel.SetText(ids::编辑框_开服游戏端口, "");
    panel.Type(ids::编辑框_开服游戏端口, "a1-b2 ９");
    EXPECT_EQ(panel.Text(ids::编辑框_开服游戏端口), "1-2");
    panel.SetText(ids::编辑框_服务器列表名字, "");
    panel.Type(ids::编辑框_服务器列表名字, "[CN] 好友服 [2]");
    panel.Click(ids::选择_崩溃自动重启);
    ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::选择_崩溃自动重启); }));
    panel.Click(ids::选择_使用四核优化参数);
    ASSERT_TRUE(WaitUntil([&] { return panel.Checked(ids::选择_使用四核优化参数); }));
    ASSERT_TRUE(panel.Close());
    adminPassword = ReadSettings(run).Get("服务器启动参数", "Admin_Password", "");
  }
  const IniDocument ini = ReadSettings(run);
  EXPECT_EQ(ini.Get("服务器启动参数", "Server_Name", ""), "【CN】 好友服 【2】");
  EXPECT_EQ(ini.Get("服务器启动参数", "Port_Game", ""), "1-2");
  EXPECT_EQ(ini.Get("服务端运行控制", "Crash_Autorun", ""), "0");

  Panel again(run);
  EXPECT_EQ(again.Text(ids::编辑框_服务器列表名字), "【CN】 好友服 【2】");
  EXPECT_EQ(again.Text(ids::编辑框_开服游戏端口), "1-2");
  EXPECT_FALSE(again.Checked(ids::选择_崩溃自动重启));
  EXPECT_TRUE(again.Checked(ids::选择_使用四核优化参数));
  ASSERT_TRUE(again.Close());
  EXPECT_EQ(ReadSettings(run).Get("服务器启动参数", "Admin_Password", ""), adminPassword);
}

TEST(Foundation, AnEditedWindowTitleIsShownAndWrittenBackUnchanged) {
  RunDir run;
  run.Write(kSettings, Utf8ToGbk("[主程序设置]\r\nWindow_Title=我的服务器  |  Friends\r\n"
                                 "; kept comment\r\n[Other]\r\nmine=1\r\n"));
  Panel panel(run);
  EXPECT_EQ(panel.Title(), "我的服务器  |  Friends");
  ASSERT_TRUE(panel.Close());
  const IniDocument ini = ReadSettings(run);
  EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), "我的服务器  |  Friends");
  EXPECT_EQ(ini.Get("Other", "mine", ""), "1");
  EXPECT_NE(GbkToUtf8(run.Read(kSettings)).find("; kept comment"), std::string::npos);
}

TEST(Foundation, ARunDirectoryWithIdeographsWarnsOnceAndTheProgramGoesOn) {
  RunDir run("服务器");
  Panel panel(run, /*waitForMainWindow=*/false);
  auto box = WaitForMessageBox(panel.pid(), 20000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Error");
  EXPECT_EQ(box->text, " 出现错误 -> 路径中存在中文或有符号 <- 请更改位置运行 ");
  Answer(*box, IDOK);
  ASSERT_TRUE(panel.main());
  EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty());
  EXPECT_TRUE(std::filesystem::is_directory(run.serverDir()));
  ASSERT_TRUE(panel.Close());
  EXPECT_TRUE(run.Exists(kSettings));
}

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
  if (!GetEnvironmentVariableW(L"KORVANE_ROOT_DRIVE", value, 8)) GTEST_SKIP() << "no drive mapped";
  const std::filesystem::path root = std::wstring(value) + L"\\";
  RunDir run;  // for the shell log only
  std::filesystem::copy_file(run.exe(), root / L"Korvane.exe",
                             std::filesystem::copy_options::overwrite_existing);
  {
    Panel panel(run, true, root / L"Korvane.exe");
    EXPECT_FALSE(WaitForMessageBox(panel.pid(), 1000).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(root / L"PaLWorld_Data/steamapps/common/PalServer"));
    EXPECT_TRUE(panel.Close());
  }
  EXPECT_TRUE(std::filesystem::exists(root / L"PaLWorld_Data/PaLWorld_Tools.ini"));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

TEST(Foundation, DamagedSettingsFilesOpenWithDefaultsAndAreRewritten) {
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
    EXPECT_EQ(panel.Text(ids::按钮_启动服务端), "启动服务端") << c.name;
    ASSERT_TRUE(panel.Close()) << c.name;
    const IniDocument ini = ReadSettings(run);
    EXPECT_EQ(ini.Get("服务器启动参数", "Port_SteamList", ""), "27015") << c.name;
    EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), kDefaultTitle) << c.name;
  }
  RunDir bom;
  bom.Write(kSettings, cases[0].bytes);
  Panel panel(bom);
  EXPECT_EQ(panel.Text(ids::编辑框_最大游戏人数), "32");
  ASSERT_TRUE(panel.Close());
  // Rewritten in GBK without the byte-order mark.
  EXPECT_NE(bom.Read(kSettings).substr(0, 3), "\xEF\xBB\xBF");
}

TEST(Foundation, ADirectoryInPlaceOfTheSettingsFileDoesNotStopThePanel) {
  RunDir run;
  std::filesystem::create_directories(run.At(kSettings));
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  EXPECT_EQ(panel.Text(ids::编辑框_开服游戏端口), "8211");
  EXPECT_TRUE(panel.Close());
  EXPECT_TRUE(std::filesystem::is_directory(run.At(kSettings)));
}

TEST(Foundation, ShortcutLabelsOpenTheServerDirectoryAndTheShopPage) {
  RunDir run;
  Panel panel(run);
  panel.PressLabel(ids::标签8);
  panel.PressLabel(ids::标签10);
  std::string log;
  ASSERT_TRUE(WaitUntil([&] {
    std::ifstream in(run.ShellLog(), std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return log.find("open|") != std::string::npos;
  }));
  const std::string serverExe = Utf8(run.serverDir().wstring()) + "\\PalServer.exe";
  EXPECT_NE(log.find("run||explorer.exe /select,\"" + serverExe + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("open||https://www.vennport.com/shop|"), std::string::npos) << log;
  panel.Close();
}

TEST(Foundation, DpiScalesTheWindowAndItsControls) {
  char buffer[16] = {};
  int dpi = GetEnvironmentVariableA("KORVANE_DPI", buffer, sizeof buffer) ? atoi(buffer) : 96;
  RunDir run;
  Panel panel(run);
  RECT window{}, button{};
  GetWindowRect(panel.main(), &window);
  GetWindowRect(Child(panel.main(), ids::按钮_启动服务端), &button);
  EXPECT_EQ(window.right - window.left, MulDiv(688, dpi, 96));
  EXPECT_EQ(window.bottom - window.top, MulDiv(474, dpi, 96));
  EXPECT_EQ(button.right - button.left, MulDiv(150, dpi, 96));
  EXPECT_EQ(button.bottom - button.top, MulDiv(30, dpi, 96));
  // Centred on the screen.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  EXPECT_LE(std::abs((window.left + window.right) / 2 - screenWidth / 2), 1);
  SaveScreenshot("main-window-" + std::to_string(dpi) + "dpi", panel.main());
  panel.Close();
}

}  // namespace
}  // namespace korvane::e2e
