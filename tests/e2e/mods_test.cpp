// The mods window (服务端 → 模组管理) on a server folder holding one mod of
// each kind (tests/fixtures/mods): its rows, a switch and the file it
// rewrites, and the activity log's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/control_ids.h"
#include "driver.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ActivityLog(const RunDir& run) {
  std::string all;
  std::error_code ec;
  for (fs::directory_iterator it(run.dataDir() / "Logs", ec), end; !ec && it != end;
       it.increment(ec)) {
    all += ReadAll(it->path());
  }
  return all;
}

std::vector<std::string> RowCells(DWORD pid, HWND list, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < 6; ++column) cells.push_back(ListCell(pid, list, row, column));
  return cells;
}

TEST(ModsWindow, ListsEachKindAndSwitchesAnOfficialMod) {
  RunDir run;
  fs::create_directories(run.serverDir());
  fs::copy(fs::path(KORVANE_MODS_FIXTURES) / "server", run.serverDir(),
           fs::copy_options::recursive);
  const fs::path ini = run.serverDir() / "Mods" / "PalModSettings.ini";
  const std::string original = ReadAll(ini);
  Panel panel(run);
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuMods, 0), 0);
  HWND window = WaitForWindow(panel.pid(), "模组管理", L"KorvaneMods");
  ASSERT_TRUE(window);
  HWND list = Child(window, ids::kModsList);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 4; }));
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
  EXPECT_EQ(ReadAll(ini), expected);
  EXPECT_NE(WindowText(Child(window, ids::kModsResultLine))
                .find("已停用官方模组 Faster Handiwork Quivern"),
            std::string::npos);
  EXPECT_TRUE(WaitUntil([&] {
    return ActivityLog(run).find("[mods] 已停用官方模组 Faster Handiwork Quivern") !=
           std::string::npos;
  })) << ActivityLog(run);
  // And on again: the file as it was.
  Click(window, ids::kModsToggleButton);
  ASSERT_TRUE(WaitUntil([&] { return ListCell(panel.pid(), list, 1, 4) == "已启用"; }));
  EXPECT_EQ(ReadAll(ini), original);

  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); }));
  panel.Close();
}

// While the server runs (its API off here), a change is refused with a word
// and nothing is written; a Pak mod's files are the server's while it runs.
TEST(ModsWindow, ARunningServerRefusesChanges) {
  RunDir run;
  StandInsGuard guard;
  fs::create_directories(run.serverDir());
  fs::copy(fs::path(KORVANE_MODS_FIXTURES) / "server", run.serverDir(),
           fs::copy_options::recursive);
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  const fs::path ini = run.serverDir() / "Mods" / "PalModSettings.ini";
  const std::string original = ReadAll(ini);
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuMods, 0), 0);
  HWND window = WaitForWindow(panel.pid(), "模组管理", L"KorvaneMods");
  ASSERT_TRUE(window);
  HWND list = Child(window, ids::kModsList);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 4; }));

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
  EXPECT_EQ(ReadAll(ini), original);
  EXPECT_TRUE(
      fs::exists(run.serverDir() / "Pal" / "Content" / "Paks" / "~mods" / "BetterVendors_P.pak"));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(window); }));
}

}  // namespace
}  // namespace korvane::e2e
