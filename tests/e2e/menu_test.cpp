// The main window's menu bar: its menus and items, their access keys, and
// that each item does what the control it stands for does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/control_ids.h"
#include "driver.h"
#include "korvane_version.h"

namespace korvane::e2e {
namespace {

std::string ShellLogOf(const RunDir& run) {
  std::ifstream in(run.ShellLog(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


void ChooseMenuItem(HWND main, int id) { PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

TEST(Menu, ItemsOpenWhatTheirControlsOpen) {
  RunDir run;
  Panel panel(run);
  // 打开服务端目录 does what the 游戏服务端主目录 label does.
  ChooseMenuItem(panel.main(), ids::kMenuServerDirectory);
  const std::string serverExe = Utf8(run.serverDir().wstring()) + "\\PalServer.exe";
  const std::string explorer = "run||explorer.exe /select,\"" + serverExe + "\"";
  EXPECT_TRUE(WaitUntil([&] { return ShellLogOf(run).find(explorer) != std::string::npos; }))
      << ShellLogOf(run);

  // 启动/停止 is the start button: it saves the settings, then starts; with
  // no server installed it offers the install (declined here).
  panel.Click(ids::kAutoUpdateCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); }));
  ChooseMenuItem(panel.main(), ids::kMenuStartStop);
  auto offer = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(offer);
  EXPECT_NE(offer->text.find("游戏服务端尚未安装"), std::string::npos) << offer->text;
  Answer(*offer, IDNO);
  EXPECT_TRUE(run.Exists("PaLWorld_Data\\PaLWorld_Tools.ini"));
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");

  // 更新游戏官方服务端 asks first, as its label does.
  ChooseMenuItem(panel.main(), ids::kMenuUpdateServer);
  auto question = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(question);
  EXPECT_NE(question->text.find("现在开始更新游戏服务端"), std::string::npos) << question->text;
  Answer(*question, IDNO);

  // 配置开服设置 opens the world-settings editor, as its label does; a second
  // choice brings the same one forward.
  ChooseMenuItem(panel.main(), ids::kMenuWorldSettings);
  HWND editor = WaitForWindow(panel.pid(), "世界属性设置 <更改后保存重启服务端生效>",
                              L"KorvaneWorldSettingsWindow");
  ASSERT_TRUE(editor);
  panel.PressLabel(ids::kWorldSettingsLabel);
  EXPECT_FALSE(WaitUntil(
      [&] { return TopWindows(panel.pid(), L"KorvaneWorldSettingsWindow").size() > 1; }, 1000));
  PostMessageW(editor, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); }));

  // 管理存档备份 opens the backup manager, as the (管理存档备份) label does.
  ChooseMenuItem(panel.main(), ids::kMenuBackupManager);
  HWND manager = WaitForWindow(panel.pid(), "数据存档管理", L"KorvaneBackupManager");
  ASSERT_TRUE(manager);
  panel.PressLabel(ids::kBackupManagerLabel);
  EXPECT_FALSE(WaitUntil(
      [&] { return TopWindows(panel.pid(), L"KorvaneBackupManager").size() > 1; }, 1000));
  PostMessageW(manager, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(manager); }));
  panel.Close();
}

// 使用说明 opens an HTML page in the browser: the one the program carries,
// written out with its pictures into the data folder when the program runs
// alone, else the page of the release zip beside it. A guide that cannot be
// written out is reported, and nothing is opened in its stead.
TEST(Menu, TheGuideOpensAsAnHtmlPageWrittenOutOrBesideTheProgram) {
  RunDir run;
  Panel panel(run);
  const std::string guideDir = Utf8((run.dataDir() / "Guide").wstring());
  ChooseMenuItem(panel.main(), ids::kMenuGuide);
  const std::string written = "open|" + guideDir + "|" + guideDir + "\\使用说明.html|";
  EXPECT_TRUE(WaitUntil([&] { return ShellLogOf(run).find(written) != std::string::npos; }))
      << ShellLogOf(run);
  const std::string page = run.Read("PaLWorld_Data\\Guide\\使用说明.html");
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<h1>Korvane 使用说明</h1>"), std::string::npos) << page.substr(0, 2000);
  EXPECT_NE(page.find("<table>"), std::string::npos);
  // The footer label's page leads to a section that is there.
  EXPECT_NE(page.find("<h2 id=\"让好友加入\">让好友加入</h2>"), std::string::npos);
  EXPECT_NE(run.Read("PaLWorld_Data\\Guide\\让好友加入.html").find("使用说明.html#让好友加入"),
            std::string::npos);
  EXPECT_NE(page.find("<img src=\"images/main-window.png\""), std::string::npos);
  for (const char* image : {"main-window.png", "world-settings-editor.png", "about.png"}) {
    const std::string bytes = run.Read(std::string("PaLWorld_Data\\Guide\\images\\") + image);
    EXPECT_EQ(bytes.substr(0, 4), "\x89PNG") << image;
  }

  // The release zip's page beside the program comes first.
  run.Write("使用说明.html", "<p>zip</p>\n");
  ChooseMenuItem(panel.main(), ids::kMenuGuide);
  const std::string dir = Utf8(run.path().wstring());
  const std::string beside = "open|" + dir + "|" + dir + "\\使用说明.html|";
  EXPECT_TRUE(WaitUntil([&] { return ShellLogOf(run).find(beside) != std::string::npos; }))
      << ShellLogOf(run);
  panel.Close();
}

TEST(Menu, AGuideThatCannotBeWrittenOutSaysSoAndOpensNothing) {
  RunDir run;
  // A file stands where the guide's folder goes.
  run.Write("PaLWorld_Data\\Guide", "in the way");
  Panel panel(run);
  ChooseMenuItem(panel.main(), ids::kMenuGuide);
  auto missing = WaitForMessageBox(panel.pid(), 10000, " Error");
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->text.find("无法写出使用说明"), std::string::npos) << missing->text;
  Answer(*missing, IDOK);
  EXPECT_EQ(ShellLogOf(run).find("open|"), std::string::npos) << ShellLogOf(run);
  panel.Close();
}

TEST(Menu, AboutShowsTheVersionAndTheLicenceAndNoAddress) {
  RunDir run;
  Panel panel(run);
  ChooseMenuItem(panel.main(), ids::kMenuAbout);
  auto box = WaitForMessageBox(panel.pid(), 10000, "关于 Korvane");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("Korvane 版本 " KORVANE_VERSION_TEXT), std::string::npos) << box->text;
  EXPECT_NE(box->text.find("MIT License"), std::string::npos) << box->text;
  // No public address yet: no placeholder stands in for one.
  for (const char* address : {"http", "www.", "项目地址"}) {
    EXPECT_EQ(box->text.find(address), std::string::npos) << address << "\n" << box->text;
  }
  SaveScreenshot("about", box->window);
  Answer(*box, IDOK);
  panel.Close();
}

// Keyboard input as a user types it, through the system's input queue.
void Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

bool PopupMenuShown(DWORD pid) {
  for (HWND popup : TopWindows(pid, L"#32768")) {
    if (IsWindowVisible(popup)) return true;
  }
  return false;
}

// Alt + the menu's letter opens it, the item's letter chooses the item.
// Menu texts cannot be read from another process under Wine (menus are the
// process's own objects there), so each item is reached by its keys and
// known by what it does.
::testing::AssertionResult ChooseByKeys(Panel& panel, char menuKey, char itemKey) {
  HWND main = panel.main();
  SetForegroundWindow(main);
  if (!WaitUntil([&] { return GetForegroundWindow() == main; })) {
    return ::testing::AssertionFailure() << "the main window is not in front";
  }
  // A window that was just closed may leave the main window active for a
  // moment before its focus is set; the keys are typed again until a menu
  // opens.
  const bool opened = WaitUntil([&] {
    Key(VK_MENU, false);
    Key(static_cast<WORD>(menuKey), false);
    Key(static_cast<WORD>(menuKey), true);
    Key(VK_MENU, true);
    return WaitUntil([&] { return PopupMenuShown(panel.pid()); }, 1000);
  }, 5000);
  if (!opened) return ::testing::AssertionFailure() << "Alt+" << menuKey << " opened no menu";
  Key(static_cast<WORD>(itemKey), false);
  Key(static_cast<WORD>(itemKey), true);
  if (!WaitUntil([&] { return !PopupMenuShown(panel.pid()); }, 5000)) {
    return ::testing::AssertionFailure() << itemKey << " chose no item";
  }
  return ::testing::AssertionSuccess();
}

TEST(Menu, EveryItemIsReachedByAltAndItsLetters) {
  RunDir run;
  run.Write("使用说明.html", "<p>zip</p>\n");
  Panel panel(run);
  const std::string dir = Utf8(run.path().wstring());
  const std::string serverExe = Utf8(run.serverDir().wstring()) + "\\PalServer.exe";

  // 服务端 (S) → 打开服务端目录 (D); 帮助 (H) → 使用说明 (G).
  struct LogCase {
    char menu, item;
    std::string line;
  } logCases[] = {
      {'S', 'D', "run||explorer.exe /select,\"" + serverExe + "\""},
      {'H', 'G', "open|" + dir + "|" + dir + "\\使用说明.html|"},
  };
  for (const LogCase& c : logCases) {
    ASSERT_TRUE(ChooseByKeys(panel, c.menu, c.item)) << c.line;
    EXPECT_TRUE(WaitUntil([&] { return ShellLogOf(run).find(c.line) != std::string::npos; }))
        << c.line << "\n" << ShellLogOf(run);
  }

  // 存档 (B) → 管理存档备份 (M); 设置 (O) → 配置开服设置 (W), 计划任务 (K);
  // 帮助 (H) → 关于 (A).
  struct WindowCase {
    char menu, item;
    const char* title;
    const wchar_t* className;
  } windowCases[] = {
      {'B', 'M', "数据存档管理", L"KorvaneBackupManager"},
      {'O', 'W', "世界属性设置 <更改后保存重启服务端生效>", L"KorvaneWorldSettingsWindow"},
      // K: T stays with 最小化到托盘.
      {'O', 'K', "计划任务", L"KorvaneSchedule"},
      // 服务端 (S) → 模组管理 (M).
      {'S', 'M', "模组管理", L"KorvaneMods"},
      // 帮助 (H) → 开服向导 (W).
      {'H', 'W', "开服向导", L"KorvaneSetupGuide"},
  };
  for (const WindowCase& c : windowCases) {
    ASSERT_TRUE(ChooseByKeys(panel, c.menu, c.item)) << c.title;
    HWND window = WaitForWindow(panel.pid(), c.title, c.className);
    ASSERT_TRUE(window) << c.title;
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); })) << c.title;
  }

  ASSERT_TRUE(ChooseByKeys(panel, 'H', 'A'));
  auto box = WaitForMessageBox(panel.pid(), 10000, "关于 Korvane");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find(KORVANE_VERSION_TEXT), std::string::npos) << box->text;
  Answer(*box, IDOK);
  panel.Close();
}

}  // namespace
}  // namespace korvane::e2e
