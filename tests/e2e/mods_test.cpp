// The mods window (服务端 → 模组管理) on a server folder holding one mod of
// each kind (tests/fixtures/mods): its rows, a switch and the file it
// rewrites, and the activity log's line.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../unit/zip_builder.h"
#include "common/control_ids.h"
#include "common/text.h"
#include "driver.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> RowCells(DWORD pid, HWND list, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < 6; ++column) cells.push_back(ListCell(pid, list, row, column));
  return cells;
}

// The fixture server folder: two official mods, a Pak mod, a script mod.
void CopyFixtureServer(const RunDir& run) {
  fs::create_directories(run.serverDir());
  fs::copy(fs::path(KORVANE_MODS_FIXTURES) / "server", run.serverDir(),
           fs::copy_options::recursive);
}

// 服务端 → 模组管理; null when the window does not come.
HWND OpenModsWindow(Panel& panel) {
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuMods, 0), 0);
  return WaitForWindow(panel.pid(), "模组管理", L"KorvaneMods");
}

// The mods window opened on the fixture server, its four mods listed.
void OpenFixtureModsWindow(Panel& panel, HWND* window, HWND* list) {
  *window = OpenModsWindow(panel);
  ASSERT_TRUE(*window);
  *list = Child(*window, ids::kModsList);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(*list) == 4; }));
}

// 安装模组… with `archive` typed into the open dialog.
bool ChooseArchive(Panel& panel, HWND window, const fs::path& archive) {
  Click(window, ids::kModsInstallButton);
  HWND dialog = WaitForWindow(panel.pid(), "选择下载的模组 (.zip 或 .pak)", L"#32770");
  if (!dialog) return false;
  // The file name box of the open dialog: the edit of its ComboBoxEx (cmb13).
  HWND name = reinterpret_cast<HWND>(
      SendMessageW(GetDlgItem(dialog, cmb13), CBEM_GETEDITCONTROL, 0, 0));
  if (!name) return false;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(archive.wstring().c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return true;
}

// An archive of `entries` written at `archive`.
void WriteZip(const fs::path& archive, const std::vector<korvane::testing::ZipFileSpec>& entries) {
  std::ofstream out(archive, std::ios::binary);
  out << korvane::testing::BuildZip(entries);
}

// Closes the mods window and waits until it is gone.
void CloseModsWindow(HWND window) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); }));
}

// Every file and folder below `root` (the "nothing written" check).
std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.push_back(Utf8(entry.path().lexically_relative(root).wstring()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ModsWindow, ListsEachKindAndSwitchesAnOfficialMod) {
  RunDir run;
  CopyFixtureServer(run);
  const fs::path ini = run.serverDir() / "Mods" / "PalModSettings.ini";
  const std::string original = ReadText(ini);
  Panel panel(run);
  HWND window = nullptr, list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureModsWindow(panel, &window, &list));
  using Cells = std::vector<std::string>;
  EXPECT_EQ(RowCells(panel.pid(), list, 0),
            (Cells{"官方", "Colorful Hats", "0.9", "hatter", "已停用", "仅客户端"}));
  EXPECT_EQ(RowCells(panel.pid(), list, 1),
            (Cells{"官方", "Faster Handiwork Quivern", "1.2.0", "quivern_fan", "已启用", ""}));
  EXPECT_EQ(RowCells(panel.pid(), list, 2),
            (Cells{"Pak", "BetterVendors_P.pak", "", "", "已启用", ""}));
  EXPECT_EQ(RowCells(panel.pid(), list, 3),
            (Cells{"脚本", "AutoSaveNotice", "", "", "已停用", ""}));
  EXPECT_TRUE(IsChecked(window, ids::kModsGlobalCheckbox));

  SelectListRow(panel.pid(), list, 1);
  SaveScreenshot("mods-window", window);

  // Off: only its ActiveModList line leaves the file; the row and the log say so.
  Click(window, ids::kModsToggleButton);
  ASSERT_TRUE(WaitUntil([&] { return ListCell(panel.pid(), list, 1, 4) == "已停用"; }));
  std::string expected = original;
  const std::string line = "ActiveModList=FasterHandiworkQuivern\r\n";
  expected.erase(expected.find(line), line.size());
  EXPECT_EQ(ReadText(ini), expected);
  EXPECT_NE(WindowText(Child(window, ids::kModsResultLine))
                .find("已停用官方模组 Faster Handiwork Quivern"),
            std::string::npos);
  EXPECT_TRUE(WaitUntil([&] {
    return ActivityLogText(run).find("[mods] 已停用官方模组 Faster Handiwork Quivern") !=
           std::string::npos;
  })) << ActivityLogText(run);
  // And on again: the file as it was.
  Click(window, ids::kModsToggleButton);
  ASSERT_TRUE(WaitUntil([&] { return ListCell(panel.pid(), list, 1, 4) == "已启用"; }));
  EXPECT_EQ(ReadText(ini), original);

  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));
  panel.Close();
}

// While the server runs (its API off here), a change is refused with a word
// and nothing is written; a Pak mod's files are the server's while it runs.
TEST(ModsWindow, ARunningServerRefusesChanges) {
  RunDir run;
  StandInsGuard guard;
  CopyFixtureServer(run);
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  const fs::path ini = run.serverDir() / "Mods" / "PalModSettings.ini";
  const std::string original = ReadText(ini);
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  HWND window = nullptr, list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureModsWindow(panel, &window, &list));

  struct Case {
    int row;
    const char* says;
  } cases[] = {{1, "请先停止服务端再停用模组"}, {2, "Pak 模组的文件被服务端占用"}};
  for (const Case& c : cases) {
    SelectListRow(panel.pid(), list, c.row);
    Click(window, ids::kModsToggleButton);
    auto box = WaitForMessageBox(panel.pid(), 10000, " Mods");
    ASSERT_TRUE(box) << c.says;
    EXPECT_NE(box->text.find(c.says), std::string::npos) << box->text;
    Answer(*box, IDOK);
    EXPECT_EQ(ListCell(panel.pid(), list, c.row, 4), "已启用");
  }
  EXPECT_EQ(ReadText(ini), original);
  EXPECT_TRUE(
      fs::exists(run.serverDir() / "Pal" / "Content" / "Paks" / "~mods" / "BetterVendors_P.pak"));
  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));
}

// A large archive is read and written off the window's thread: the mods
// window and the main window answer all along, the mods window says it is
// installing and refuses a second change meanwhile.
TEST(ModsWindow, ALargeArchiveInstallsWhileTheWindowsKeepAnswering) {
  RunDir run;
  CopyFixtureServer(run);
  // Zeros pack small: the archive is a few hundred KB, the .pak it holds is not.
  const size_t pakBytes = size_t{384} << 20;
  const fs::path archive = run.path() / "BigTextures.zip";
  WriteZip(archive, {{"BigTextures_P.pak", std::string(pakBytes, '\0')}});
  Panel panel(run);
  HWND window = nullptr, list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureModsWindow(panel, &window, &list));

  ASSERT_TRUE(ChooseArchive(panel, window, archive));

  const std::string installing = "正在安装模组，请等安装完成……";
  HWND result = Child(window, ids::kModsResultLine);
  ASSERT_TRUE(WaitUntil([&] { return WindowText(result) == installing; }, 20000))
      << WindowText(result);
  // Both windows answer while the archive is installed; a switch waits.
  SelectListRow(panel.pid(), list, 1);
  Click(window, ids::kModsToggleButton);
  // A start from the main window's menu would load the half-written mod:
  // refused, with the reason.
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuStartStop, 0), 0);
  auto refused = WaitForMessageBox(panel.pid(), 10000, " Info");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, " 正在安装模组, 请等待安装完成后再启动服务端 ");
  EXPECT_EQ(WindowText(result), installing);
  Answer(*refused, IDOK);
  const fs::path pakDir = run.serverDir() / "Pal" / "Content" / "Paks" / "~mods";
  int answered = 0;
  while (WindowText(result) == installing) {
    // The half-written files are kept where the game never looks: a start
    // meanwhile would load them.
    for (const auto& entry : fs::directory_iterator(pakDir)) {
      EXPECT_EQ(entry.path().filename(), "BetterVendors_P.pak");
    }
    for (HWND w : {window, panel.main()}) {
      DWORD_PTR reply = 0;
      ASSERT_TRUE(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &reply))
          << "a window stopped answering during the install";
    }
    ++answered;
    Sleep(50);
  }
  EXPECT_GT(answered, 0);
  EXPECT_NE(WindowText(result).find("BigTextures_P.pak"), std::string::npos) << WindowText(result);
  const fs::path pak =
      run.serverDir() / "Pal" / "Content" / "Paks" / "~mods" / "BigTextures_P.pak";
  EXPECT_EQ(fs::file_size(pak), pakBytes);
  EXPECT_EQ(ListCount(list), 5);
  // The switch clicked during the install was refused: the official mod is still on.
  EXPECT_EQ(ListCell(panel.pid(), list, 1, 4), "已启用");
  EXPECT_TRUE(Starts(run).empty());
  EXPECT_NE(ActivityLogText(run).find("[start-failed] 正在安装模组"), std::string::npos);
  fs::remove(archive);
  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));
  panel.Close();
}

// The window closed during an install and opened again comes back showing
// the install running, and then its outcome.
TEST(ModsWindow, OpenedAgainDuringAnInstallItShowsTheInstallRunning) {
  RunDir run;
  CopyFixtureServer(run);
  const fs::path archive = run.path() / "Slow.zip";
  WriteZip(archive, {{"Slow_P.pak", std::string(size_t{384} << 20, '\0')}});
  Panel panel(run);
  HWND window = nullptr, list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureModsWindow(panel, &window, &list));
  ASSERT_TRUE(ChooseArchive(panel, window, archive));
  const std::string installing = "正在安装模组，请等安装完成……";
  ASSERT_TRUE(WaitUntil(
      [&] { return WindowText(Child(window, ids::kModsResultLine)) == installing; }, 20000));
  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));

  window = OpenModsWindow(panel);
  ASSERT_TRUE(window) << "the window did not open again during the install";
  HWND result = Child(window, ids::kModsResultLine);
  EXPECT_EQ(WindowText(result), installing);
  ASSERT_TRUE(WaitUntil([&] { return WindowText(result).find("Slow_P.pak") != std::string::npos; },
                        60000))
      << WindowText(result);
  EXPECT_EQ(ListCount(Child(window, ids::kModsList)), 5);
  fs::remove(archive);
  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));
  EXPECT_TRUE(panel.Close());
}

// An archive made on a Chinese Windows names its files in GBK without the
// UTF-8 flag: the files get their Chinese names, and the panel stays up.
TEST(ModsWindow, AZipWithGbkNamesInstallsUnderItsChineseNames) {
  RunDir run;
  CopyFixtureServer(run);
  const std::string stem = Utf8ToGbk("~mods/汉化界面_P");
  const fs::path archive = run.path() / "chinese.zip";
  WriteZip(archive, {{stem + ".pak", "pak"},
                     {stem + ".utoc", "utoc"},
                     {stem + ".ucas", "ucas"},
                     {Utf8ToGbk("说明.txt"), "readme"}});
  Panel panel(run);
  HWND window = nullptr, list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureModsWindow(panel, &window, &list));
  ASSERT_TRUE(ChooseArchive(panel, window, archive));
  HWND result = Child(window, ids::kModsResultLine);
  ASSERT_TRUE(WaitUntil([&] { return WindowText(result).find("已安装") != std::string::npos; },
                        20000))
      << WindowText(result) << " running: " << panel.Running();
  EXPECT_TRUE(panel.Running());
  const fs::path pakDir = run.serverDir() / "Pal" / "Content" / "Paks" / "~mods";
  for (const char* part : {".pak", ".utoc", ".ucas"}) {
    EXPECT_EQ(ReadText(pakDir / fs::u8path(std::string("汉化界面_P") + part)),
              std::string(part + 1));
  }
  EXPECT_NE(WindowText(result).find("汉化界面_P.pak"), std::string::npos) << WindowText(result);
  EXPECT_EQ(ListCount(list), 5);
  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));
  EXPECT_TRUE(panel.Close());
}

// Names that Windows would take for one file, or for a device, are refused
// before anything is written.
TEST(ModsWindow, AZipWithNamesThatCollideByCaseOrADeviceNameIsRefused) {
  RunDir run;
  CopyFixtureServer(run);
  struct Case {
    const char* file;
    std::vector<korvane::testing::ZipFileSpec> entries;
    const char* says;
  } cases[] = {
      {"case.zip",
       {{"Hats/Info.json", R"({"ModName":"Hats","PackageName":"Hats","InstallRule":[]})"},
        {"Hats/Readme.txt", "one"},
        {"Hats/README.TXT", "two"}},
       "只有大小写不同"},
      {"device.zip",
       {{"Dev/Info.json", R"({"ModName":"Dev","PackageName":"Dev","InstallRule":[]})"},
        {"Dev/con.txt", "console"}},
       "Windows 保留的设备名"},
  };
  Panel panel(run);
  HWND window = nullptr, list = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenFixtureModsWindow(panel, &window, &list));
  const std::vector<std::string> before = TreeOf(run.serverDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path archive = run.path() / c.file;
    WriteZip(archive, c.entries);
    ASSERT_TRUE(ChooseArchive(panel, window, archive));
    auto box = WaitForMessageBox(panel.pid(), 20000, " Mods");
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(c.says), std::string::npos) << box->text;
    EXPECT_NE(box->text.find("未写入任何文件"), std::string::npos) << box->text;
    Answer(*box, IDOK);
    EXPECT_EQ(TreeOf(run.serverDir()), before);
  }
  EXPECT_EQ(ListCount(list), 4);
  ASSERT_NO_FATAL_FAILURE(CloseModsWindow(window));
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
