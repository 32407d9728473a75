// Save backups through the real program: the manager window, make now,
// delete, restore, Explorer, and the periodic backup.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "backups/backup_settings.h"
#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

const char kLive[] = "PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Saved";
const char kStore[] = "PaLWorld_Saved_Backups";
const wchar_t kManagerClass[] = L"KorvaneBackupManager";

// A small save: a world file, player files and the world settings.
void WriteLiveSave(const RunDir& run, const std::string& tag) {
  const std::string live = std::string(kLive) + "\\";
  run.Write(live + "SaveGames\\0\\ABC\\Level.sav", "world " + tag);
  run.Write(live + "SaveGames\\0\\ABC\\Players\\0001.sav", "player " + tag);
  run.Write(live + "Config\\WindowsServer\\PalWorldSettings.ini", "[/Script] " + tag);
}

// A point as an earlier run of the program left it.
void WritePoint(const RunDir& run, const std::string& name, const std::string& time,
                bool withCopy = true) {
  const std::string dir = std::string(kStore) + "\\" + name + "\\";
  run.Write(dir + "BackUP_Info.Dat", Utf8ToGbk("[INFO]\r\nTime=" + time + "\r\n"));
  if (withCopy) run.Write(dir + "Saved\\SaveGames\\0\\ABC\\Level.sav", "world of " + name);
}

// Relative path -> content (or "<dir>") of a tree.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  if (!fs::exists(root, ec)) return tree;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_u8string();
    if (e.is_directory()) {
      tree[rel] = "<dir>";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      tree[rel].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return tree;
}

// A point as the periodic backup leaves it.
void WriteAutoPoint(const RunDir& run, const std::string& name, const std::string& time) {
  const std::string dir = std::string(kStore) + "\\" + name + "\\";
  run.Write(dir + "BackUP_Info.Dat", Utf8ToGbk("[INFO]\r\nTime=" + time + "\r\nKind=Auto\r\n"));
  run.Write(dir + "Saved\\SaveGames\\0\\ABC\\Level.sav", "world of " + name);
}

// The text of a control whose text keeps changing: read in one message (a
// length asked for first may be out of date by the time the text is read).
std::string ChangingText(HWND control) {
  wchar_t text[512] = {};
  DWORD_PTR got = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      10000, &got);
  return Utf8(std::wstring(text, got));
}

// Milliseconds the window takes to answer a message sent to it (-1: none
// within 10 s).
double RoundTripMs(HWND window) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result)) return -1;
  QueryPerformanceCounter(&b);
  return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

std::vector<std::string> StoreFolders(const RunDir& run) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(run.At(kStore), ec)) {
    names.push_back(e.path().filename().u8string());
  }
  return names;
}

struct Row {
  std::string name, time;
  bool operator==(const Row& o) const { return name == o.name && time == o.time; }
};

// The open manager window and its list.
class Manager {
 public:
  explicit Manager(Panel& panel) : panel_(panel) {}

  // Presses 标签12 and waits for the window and its first fill.
  bool Open() {
    panel_.PressLabel(ids::kBackupManagerLabel);
    window = WaitForWindow(panel_.pid(), "数据存档管理", kManagerClass);
    list = Child(window, ids::kBackupList);
    return window && list;
  }
  int Count() const { return ListCount(list); }
  // Clicks the button for a point now and waits until its progress shows.
  bool StartAPoint() {
    Click(ids::kBackupNowButton);
    return WaitUntil([&] {
      return Text(ids::kBackupProgressLabel).find("正在创建备份") != std::string::npos;
    });
  }
  int Selection() const {
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                         LVNI_SELECTED));
  }
  bool WaitForCount(int n) { return WaitUntil([&] { return Count() == n; }); }
  // The rows as they are now (a list being refilled may have fewer, or none).
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int row = 0; row < Count(); ++row) rows.push_back({Cell(row, 0), Cell(row, 1)});
    return rows;
  }
  // The first row's name; empty when the list is.
  std::string FirstName() const {
    const std::vector<Row> rows = Rows();
    return rows.empty() ? "" : rows[0].name;
  }
  std::string Cell(int row, int column) const { return ListCell(panel_.pid(), list, row, column); }
  std::string Text(int id) const { return ChangingText(Child(window, id)); }
  bool Enabled(int id) const { return IsWindowEnabled(Child(window, id)) != 0; }
  void Select(int row) { SelectListRow(panel_.pid(), list, row); }
  void Click(int id) { e2e::Click(window, id); }
  // Mouse messages at the middle of row 0's first visible column.
  void MouseOnFirstRow(UINT down, UINT up, WPARAM keys) {
    const LPARAM at = MAKELPARAM(40, 6);
    PostMessageW(list, down, keys, at);
    PostMessageW(list, up, 0, at);
  }

  HWND window = nullptr;
  HWND list = nullptr;

 private:
  Panel& panel_;
};

// The launcher and server stand-ins, installed where the program starts the
// server; every stand-in is ended when the test ends. These tests compare the
// copies with the live save, so the server rewrites Level.sav only when asked.
struct StandIns : StandInsGuard {
  explicit StandIns(const RunDir& run) { InstallStandIns(run, {{"save_interval_ms", 0}}); }
};

// Makes a Unix symbolic link to a folder from the Linux side (Wine runs
// Linux programs started with CreateProcess); false when this is not Wine.
bool MakeUnixLink(const fs::path& target, const fs::path& link) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // Through void*: a FARPROC cast straight to another function type warns.
  auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  auto name = [&](const fs::path& p) {
    char* n = unixName(p.wstring().c_str());
    std::string s = n ? n : "";
    if (n) HeapFree(GetProcessHeap(), 0, n);
    return s;
  };
  fs::create_directories(link.parent_path());
  std::wstring cmd = L"Z:\\bin\\ln -s \"" + Wide(name(target)) + L"\" \"" +
                     Wide(name(link.parent_path()) + "/" + link.filename().u8string()) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // The link shows as a reparse point once it is there.
  return WaitUntil([&] {
    const DWORD a = GetFileAttributesW(link.wstring().c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  }, 5000);
}

std::optional<MessageBoxInfo> Box(Panel& panel, const std::string& caption) {
  return WaitForMessageBox(panel.pid(), 20000, caption);
}

// `count` files of `bytes` in `folder` (below the run), named 0.sav up;
// `numbered`: each one's number added, so that no two are alike.
void WriteMany(const RunDir& run, const std::string& folder, int count, const std::string& bytes,
               bool numbered = false) {
  for (int i = 0; i < count; ++i) {
    run.Write(folder + "\\" + std::to_string(i) + ".sav", numbered ? bytes + std::to_string(i) : bytes);
  }
}

// A point of 600 files of 64 KiB beside today's save: restoring it runs for
// seconds under Wine.
void WriteLargePoint(const RunDir& run) {
  WriteLiveSave(run, "today");
  WritePoint(run, "1700000000", "2023年11月15日6时13分20秒");
  WriteMany(run, std::string(kStore) + "\\1700000000\\Saved\\SaveGames\\0\\ABC\\Many", 600,
            std::string(64 << 10, 'r'));
}

// Opens the backup window and restores the one point listed, answering its
// question with 是; the restore then runs.
void StartRestoringTheOnePoint(Panel& panel, Manager& manager) {
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(1));
  manager.Click(ids::kRestoreBackupButton);
  auto box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
}

std::string ShellLogText(const RunDir& run) {
  std::ifstream in(run.ShellLog(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Backups, ManagerListsNewestFirstAndMakesAPointNow) {
  RunDir run;
  WriteLiveSave(run, "now");
  WritePoint(run, "1600000000", "2020年9月13日20时26分40秒");
  WritePoint(run, "1700000000", "2023年11月15日6时13分20秒");
  WritePoint(run, "by hand", "");  // no Time: not a point
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(2));
  EXPECT_EQ(manager.Rows(), (std::vector<Row>{{"1700000000", "2023年11月15日 - 06时:13分:20秒"},
                                              {"1600000000", "2020年9月13日 - 20时:26分:40秒"}}));
  EXPECT_EQ(manager.Selection(), 0);
  RECT outer{};
  GetWindowRect(manager.window, &outer);
  SaveScreenshot("backup-manager", manager.window);

  manager.Click(ids::kBackupNowButton);
  auto box = Box(panel, " BackUp");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 已创建现行备份点数据 ");
  Answer(*box, IDOK);
  ASSERT_TRUE(manager.WaitForCount(3));
  const std::vector<Row> rows = manager.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(std::regex_match(rows[0].name, std::regex("1[7-9][0-9]{8}"))) << rows[0].name;
  EXPECT_TRUE(std::regex_match(rows[0].time,
                               std::regex("20[0-9]{2}年[0-9]+月[0-9]+日 - [0-9]{2}时:[0-9]{2}分:"
                                          "[0-9]{2}秒")))
      << rows[0].time;
  EXPECT_EQ(manager.Selection(), 0);
  // The point on disk: a complete copy and its info file, nothing beside.
  const fs::path point = run.At(std::string(kStore) + "\\" + rows[0].name);
  EXPECT_EQ(Tree(point / "Saved"), Tree(run.At(kLive)));
  EXPECT_TRUE(fs::exists(point / "BackUP_Info.Dat"));
  EXPECT_EQ(StoreFolders(run).size(), 4u);

  // A second press brings the open window forward instead of opening another.
  ShowWindow(manager.window, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(manager.window) != 0; }));
  panel.PressLabel(ids::kBackupManagerLabel);
  EXPECT_TRUE(WaitUntil([&] { return !IsIconic(manager.window); }));
  EXPECT_EQ(TopWindows(panel.pid(), kManagerClass).size(), 1u);
  EXPECT_EQ(manager.Count(), 3);
  panel.Close();
}

TEST(Backups, MakeNowWithoutASaveDirectoryTellsTheUserAndListsNothing) {
  RunDir run;
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  manager.Click(ids::kBackupNowButton);
  auto box = Box(panel, " BackUp");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("创建备份失败"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_EQ(manager.Count(), 0);
  EXPECT_EQ(manager.Selection(), -1);
  EXPECT_TRUE(StoreFolders(run).empty());
  // With nothing selected, restore and delete ask nothing.
  manager.Click(ids::kRestoreBackupButton);
  manager.Click(ids::kDeleteBackupButton);
  EXPECT_FALSE(WaitForMessageBox(panel.pid(), 1500));
  panel.Close();
}

TEST(Backups, DeleteAsksAndRemovesThePointOnlyOnYes) {
  RunDir run;
  WritePoint(run, "1600000000", "2020年9月13日20时26分40秒");
  WritePoint(run, "1700000000", "2023年11月15日6时13分20秒");
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(2));
  manager.Select(1);
  manager.Click(ids::kDeleteBackupButton);
  auto box = Box(panel, " Delete");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 是否删除选定备份点《 2020年9月13日 - 20时:26分:40秒 》 ");
  Answer(*box, IDNO);
  EXPECT_TRUE(run.Exists(std::string(kStore) + "\\1600000000"));

  manager.Click(ids::kDeleteBackupButton);
  box = Box(panel, " Delete");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(manager.WaitForCount(1));
  EXPECT_FALSE(run.Exists(std::string(kStore) + "\\1600000000"));
  EXPECT_EQ(manager.Rows(), (std::vector<Row>{{"1700000000", "2023年11月15日 - 06时:13分:20秒"}}));
  EXPECT_EQ(manager.Selection(), 0);
  EXPECT_FALSE(WaitForMessageBox(panel.pid(), 1000));  // no further message
  panel.Close();
}

TEST(Backups, RestorePutsTheSelectedPointBackAndRefusesAPointWithoutItsCopy) {
  RunDir run;
  WriteLiveSave(run, "today");
  run.Write(std::string(kLive) + "\\SaveGames\\0\\ABC\\Players\\0002.sav", "joined today");
  // The record of an incident, which no restore may take away.
  run.Write(std::string(kLive) + "\\Logs\\PalServer.log", "today's log");
  run.Write(std::string(kLive) + "\\Crashes\\UECC-1\\CrashContext.runtime-xml", "the crash");
  const auto settingsToday = Tree(run.At(std::string(kLive) + "\\Config"));
  WritePoint(run, "1600000000", "2020年9月13日20时26分40秒");
  run.Write(std::string(kStore) + "\\1600000000\\Saved\\Config\\WindowsServer\\PalWorldSettings.ini",
            "[/Script] of the point");
  WritePoint(run, "1700000000", "2023年11月15日", /*withCopy=*/false);
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(2));

  // The newest point, selected after the fill, has no copy: refused, and
  // the live save stays as it is.
  const auto before = Tree(run.At(kLive));
  manager.Click(ids::kRestoreBackupButton);
  auto box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 是否还原存档至备份点 《 2023年11月15日 - 00时:00分:00秒 》 \r\n"
                       " ————————————\r\n 操作过程将会自动关闭服务端运行! ");
  Answer(*box, IDYES);
  box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("没有存档数据"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_EQ(Tree(run.At(kLive)), before);

  const auto worldsToday = Tree(run.At(std::string(kLive) + "\\SaveGames"));
  manager.Select(1);
  manager.Click(ids::kRestoreBackupButton);
  box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  // The question offers the point's world settings, not ticked.
  HWND option = Child(box->window, ids::kRestoreWorldSettingsOption);
  ASSERT_TRUE(option);
  EXPECT_EQ(WindowText(option), "同时还原当时的世界设置");
  EXPECT_FALSE(IsChecked(box->window, ids::kRestoreWorldSettingsOption));
  Answer(*box, IDYES);
  box = Box(panel, " Success");
  ASSERT_TRUE(box);
  const std::string success = box->text;
  Answer(*box, IDOK);
  // Today's world was kept first, as a point of its own, marked in the list
  // and named in the box; the point restored stays selected.
  ASSERT_TRUE(manager.WaitForCount(3));
  Row kept;
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<Row> rows = manager.Rows();  // empty while the list is refilled
    if (rows.size() != 3 || rows[0].time.find("还原前") == std::string::npos) return false;
    kept = rows[0];
    return true;
  }));
  EXPECT_NE(kept.name, "1700000000");
  const std::string mark = " (还原前)";
  ASSERT_GT(kept.time.size(), mark.size());
  ASSERT_EQ(kept.time.substr(kept.time.size() - mark.size()), mark);
  EXPECT_EQ(success, " 还原完成 - 时间: 2020年9月13日 - 20时:26分:40秒 \r\n 还原前的存档已保存为备份点《 " +
                         kept.time.substr(0, kept.time.size() - mark.size()) +
                         " 》, 需要时可还原回去 ");
  EXPECT_EQ(Tree(run.At(std::string(kStore) + "\\" + kept.name + "\\Saved\\SaveGames")),
            worldsToday);
  EXPECT_NE(run.Read(std::string(kStore) + "\\" + kept.name + "\\BackUP_Info.Dat")
                .find("Kind=Before_Restore"),
            std::string::npos);
  EXPECT_EQ(manager.Selection(), 2);
  // The worlds come back; today's settings, logs and crash reports stay.
  EXPECT_EQ(Tree(run.At(std::string(kLive) + "\\SaveGames")),
            Tree(run.At(std::string(kStore) + "\\1600000000\\Saved\\SaveGames")));
  EXPECT_EQ(Tree(run.At(std::string(kLive) + "\\Config")), settingsToday);
  EXPECT_EQ(run.Read(std::string(kLive) + "\\Logs\\PalServer.log"), "today's log");
  EXPECT_EQ(run.Read(std::string(kLive) + "\\Crashes\\UECC-1\\CrashContext.runtime-xml"),
            "the crash");
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");

  // Ticked, the point's world settings come back too.
  manager.Click(ids::kRestoreBackupButton);
  box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  Click(box->window, ids::kRestoreWorldSettingsOption);
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(box->window, ids::kRestoreWorldSettingsOption); }));
  Answer(*box, IDYES);
  box = Box(panel, " Success");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  EXPECT_EQ(run.Read(std::string(kLive) + "\\Config\\WindowsServer\\PalWorldSettings.ini"),
            "[/Script] of the point");
  EXPECT_EQ(run.Read(std::string(kLive) + "\\Logs\\PalServer.log"), "today's log");
  // Nothing left beside the live save.
  std::vector<std::string> beside;
  for (auto& e : fs::directory_iterator(run.At(kLive).parent_path())) {
    beside.push_back(e.path().filename().u8string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"Saved"});
  panel.Close();
}

TEST(Backups, DeleteAndRestoreNeverReachThroughLinksOutOfTheTree) {
  RunDir run;
  const fs::path outside = run.path().parent_path() / "outside";
  run.Write("..\\outside\\keep.txt", "outside file");
  run.Write("..\\outside\\dir\\deep.txt", "outside folder");
  const auto outsideBefore = Tree(outside);
  WritePoint(run, "1600000000", "2020年9月13日20时26分40秒");
  WritePoint(run, "1700000000", "2023年11月15日6时13分20秒");
  const fs::path point = run.At(std::string(kStore) + "\\1700000000\\Saved");
  if (!MakeUnixLink(outside / "dir", point / "SaveGames" / "dir-link")) {
    GTEST_SKIP() << "needs Wine to make a Unix link";
  }
  // Folder links only: Wine 8 shows a Unix link to a file as the file
  // itself (no reparse attribute), so no Windows program running on Wine
  // can tell it from a file. On Windows a file link is a reparse point and
  // is removed as a link like a folder link.
  WriteLiveSave(run, "live");
  ASSERT_TRUE(MakeUnixLink(outside / "dir", run.At(kLive) / "dir-link"));

  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(2));
  manager.Click(ids::kDeleteBackupButton);  // the newest point, with the links
  auto box = Box(panel, " Delete");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(manager.WaitForCount(1));
  EXPECT_EQ(Tree(outside), outsideBefore);
  EXPECT_EQ(manager.FirstName(), "1600000000");

  manager.Click(ids::kRestoreBackupButton);
  box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  box = Box(panel, " Success");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  EXPECT_EQ(Tree(outside), outsideBefore);
  EXPECT_EQ(Tree(run.At(std::string(kLive) + "\\SaveGames")),
            Tree(run.At(std::string(kStore) + "\\1600000000\\Saved\\SaveGames")));
  panel.Close();
}

TEST(Backups, DoubleAndRightClickShowThePointInExplorer) {
  RunDir run;
  WritePoint(run, "1700000000", "2023年11月15日6时13分20秒");
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(1));
  const std::string expected = "run||explorer.exe /select,\"" + Utf8(run.path().wstring()) +
                               "\\PaLWorld_Saved_Backups\\1700000000\\BackUP_Info.Dat\"";
  manager.MouseOnFirstRow(WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON);
  ASSERT_TRUE(WaitUntil([&] { return ShellLogText(run).find(expected) != std::string::npos; }))
      << ShellLogText(run);
  manager.MouseOnFirstRow(WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
  EXPECT_TRUE(WaitUntil([&] {
    const std::string log = ShellLogText(run);
    return log.find(expected) != log.rfind(expected);  // a second line
  })) << ShellLogText(run);
  panel.Close();
}

TEST(Backups, ManagerWindowDpiScalesLikeTheMainWindow) {
  char buffer[16] = {};
  const int dpi = GetEnvironmentVariableA("KORVANE_DPI", buffer, sizeof buffer) ? atoi(buffer) : 96;
  RunDir run;
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  RECT window{}, list{}, button{};
  GetWindowRect(manager.window, &window);
  GetWindowRect(manager.list, &list);
  GetWindowRect(Child(manager.window, ids::kRestoreBackupButton), &button);
  EXPECT_EQ(window.right - window.left, MulDiv(340, dpi, 96));
  EXPECT_EQ(window.bottom - window.top, MulDiv(650, dpi, 96));
  EXPECT_EQ(list.right - list.left, MulDiv(300, dpi, 96));
  EXPECT_EQ(button.right - button.left, MulDiv(116, dpi, 96));
  EXPECT_EQ(button.bottom - button.top, MulDiv(24, dpi, 96));
  // The settings below the list scale the same way.
  RECT keep{}, save{};
  GetWindowRect(Child(manager.window, ids::kKeepAutoPointsBox), &keep);
  GetWindowRect(Child(manager.window, ids::kSaveBackupSettingsButton), &save);
  EXPECT_EQ(keep.right - keep.left, MulDiv(56, dpi, 96));
  EXPECT_EQ(save.right - save.left, MulDiv(80, dpi, 96));
  EXPECT_GE(keep.top, button.bottom);  // below the list's buttons, which keep their places
  EXPECT_EQ(WindowText(Child(manager.window, ids::kBackupNowButton)), "立刻创建现行备份");
  EXPECT_EQ(WindowText(Child(manager.window, ids::kBackupGroup)), "备份点列表");
  // Owned by the main window, which stays usable.
  EXPECT_EQ(GetWindow(manager.window, GW_OWNER), panel.main());
  EXPECT_TRUE(IsWindowEnabled(panel.main()));
  SaveScreenshot("backup-manager-" + std::to_string(dpi) + "dpi", manager.window);
  panel.Close();
}

TEST(BackupsWithServer, RestoreWhileRunningStopsTheServerBeforeTouchingTheSave) {
  RunDir run;
  StandIns standIns(run);
  WriteLiveSave(run, "running");
  WritePoint(run, "1700000000", "2023年11月15日6时13分20秒");
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  Manager manager(panel);
  ASSERT_NO_FATAL_FAILURE(StartRestoringTheOnePoint(panel, manager));
  auto box = Box(panel, " Success");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text.rfind(" 还原完成 - 时间: 2023年11月15日 - 06时:13分:20秒 \r\n 还原前的存档已保存为备份点《 ", 0),
            0u)
      << box->text;
  // By the time the restore is reported the whole tree is gone.
  EXPECT_EQ(CountProcessesNamed(kServerExe), 0);
  EXPECT_EQ(CountProcessesNamed(kLauncherExe), 0);
  Answer(*box, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(Tree(run.At(std::string(kLive) + "\\SaveGames")),
            Tree(run.At(std::string(kStore) + "\\1700000000\\Saved\\SaveGames")));
  // The server stays stopped.
  EXPECT_FALSE(WaitUntil([&] { return CountProcessesNamed(kLauncherExe) > 0; }, 3000));
  panel.Close();
}

TEST(BackupsWithServer, APeriodicPointIsMadeSilentlyAfterOneMinuteWhileTheServerRuns) {
  RunDir run;
  StandIns standIns(run);
  WriteLiveSave(run, "periodic");
  Panel panel(run);
  ASSERT_TRUE(panel.Checked(ids::kTimedBackupCheckbox));
  panel.SetText(ids::kTimedBackupMinutesBox, "1");
  ASSERT_TRUE(StartServer(panel));
  // Listed points only: a folder named by its time (not the copy being
  // made beside it, which gets its info file just before it is moved into
  // place) with its info file.
  auto points = [&] {
    std::vector<std::string> listed;
    for (const std::string& name : StoreFolders(run)) {
      if (name.find_first_not_of("0123456789") == std::string::npos && run.Exists(std::string(kStore) + "\\" + name + "\\BackUP_Info.Dat")) {
        listed.push_back(name);
      }
    }
    return listed;
  };
  EXPECT_FALSE(WaitUntil([&] { return !points().empty(); }, 50000));  // not before the minute
  ASSERT_TRUE(WaitUntil([&] { return !points().empty(); }, 30000));
  const std::vector<std::string> made = points();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(Tree(run.At(std::string(kStore) + "\\" + made[0] + "\\Saved")), Tree(run.At(kLive)));
  EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty());  // no message
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "停止运行");
  panel.Close();
}

TEST(Backups, ALargePointShowsItsProgressWhileBothWindowsKeepAnswering) {
  RunDir run;
  WriteLiveSave(run, "large");
  // Many files: each one costs the copy an open, a copy and two looks at
  // its stamp, so the point runs for seconds under Wine.
  constexpr int kFiles = 2000;
  WriteMany(run, std::string(kLive) + "\\SaveGames\\0\\ABC\\Many", kFiles, std::string(64 << 10, 'x'),
            true);
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.StartAPoint());
  // While it runs: no other backup action, the progress moves, and both
  // windows answer.
  for (int id : {ids::kBackupNowButton, ids::kDeleteBackupButton, ids::kRestoreBackupButton,
                 ids::kSaveBackupSettingsButton}) {
    EXPECT_FALSE(manager.Enabled(id)) << id;
  }
  std::set<std::string> seen;
  double slowestMain = 0, slowestManager = 0;
  bool answered = true;
  const DWORD started = GetTickCount();
  while (TopWindows(panel.pid(), L"#32770").empty() && GetTickCount() - started < 180000) {
    seen.insert(manager.Text(ids::kBackupProgressLabel));
    const double main = RoundTripMs(panel.main()), window = RoundTripMs(manager.window);
    answered = answered && main >= 0 && window >= 0;
    slowestMain = std::max(slowestMain, main);
    slowestManager = std::max(slowestManager, window);
    Sleep(20);
  }
  printf("[ figures  ] point of %d files: %.1f s; slowest answer: main window %.1f ms, "
         "backup window %.1f ms; %zu progress texts seen\n",
         kFiles + 3, (GetTickCount() - started) / 1000.0, slowestMain, slowestManager, seen.size());
  EXPECT_TRUE(answered);
  auto box = Box(panel, " BackUp");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 已创建现行备份点数据 ");
  Answer(*box, IDOK);
  seen.erase("");
  EXPECT_GE(seen.size(), 2u);  // the figures moved
  const std::regex shape(
      "正在创建备份: (正在清点存档文件\\.\\.\\.|[0-9]+/2003 个文件, [0-9]+/125 MB, [0-9]+%)");
  for (const std::string& text : seen) EXPECT_TRUE(std::regex_match(text, shape)) << text;
  // Done: the buttons back, the progress line empty, the point listed.
  ASSERT_TRUE(manager.WaitForCount(1));
  EXPECT_EQ(manager.Selection(), 0);
  for (int id : {ids::kBackupNowButton, ids::kDeleteBackupButton, ids::kRestoreBackupButton,
                 ids::kSaveBackupSettingsButton}) {
    EXPECT_TRUE(manager.Enabled(id)) << id;
  }
  EXPECT_EQ(manager.Text(ids::kBackupProgressLabel), "");
  const std::string name = manager.FirstName();
  EXPECT_EQ(Tree(run.At(std::string(kStore) + "\\" + name + "\\Saved")), Tree(run.At(kLive)));
  // Its own size and the store's come in beside the list.
  // (slow on a loaded machine: every file of the store is looked at).
  EXPECT_TRUE(WaitUntil([&] { return manager.Cell(0, 2).find(" MB") != std::string::npos; },
                        120000));
  EXPECT_TRUE(WaitUntil([&] {
    return std::regex_match(manager.Text(ids::kStoreSizeLabel),
                            std::regex("备份占用磁盘: 12[5-9]\\.[0-9] MB"));
  }, 120000)) << manager.Text(ids::kStoreSizeLabel);
  panel.Close();
}

TEST(Backups, ClosingThePanelDuringAPointCancelsItAndLeavesNothing) {
  RunDir run;
  WriteLiveSave(run, "closing");
  WriteMany(run, std::string(kLive) + "\\SaveGames\\0\\ABC\\Many", 2000, std::string(64 << 10, 'y'));
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.StartAPoint());
  ASSERT_TRUE(panel.Close(30000));
  EXPECT_TRUE(StoreFolders(run).empty());  // no point, no partial copy
}

TEST(BackupsWithServer, KeptPeriodicPointsFollowTheSettingsAndTheHeldLogIsCopied) {
  RunDir run;
  StandIns standIns(run);
  WriteLiveSave(run, "kept");
  WritePoint(run, "1500000000", "2017年7月14日10时40分0秒");  // by hand, the oldest
  WriteAutoPoint(run, "1600000000", "2020年9月13日20时26分40秒");
  WriteAutoPoint(run, "1700000000", "2023年11月15日6时13分20秒");
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(3));
  // The defaults, then two periodic points kept.
  EXPECT_EQ(manager.Text(ids::kKeepAutoPointsBox), "144");
  EXPECT_EQ(manager.Text(ids::kKeepDaysBox), "0");
  EXPECT_TRUE(IsChecked(manager.window, ids::kSkipGameBackupsCheckbox));
  e2e::SetText(manager.window, ids::kKeepAutoPointsBox, "2");
  manager.Click(ids::kSaveBackupSettingsButton);
  ASSERT_TRUE(WaitUntil(
      [&] { return manager.Text(ids::kBackupProgressLabel) == "备份保留设置已保存"; }));
  const BackupSettings saved =
      LoadBackupSettings(IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini")));
  EXPECT_EQ(saved, (BackupSettings{2, 0, true}));

  panel.SetText(ids::kTimedBackupMinutesBox, "1");
  ASSERT_TRUE(StartServer(panel));
  // The new periodic point makes three: the oldest periodic one goes, the
  // one made by hand stays.
  ASSERT_TRUE(WaitUntil([&] { return !run.Exists(std::string(kStore) + "\\1600000000"); },
                        100000));
  std::vector<std::string> folders = StoreFolders(run);
  std::sort(folders.begin(), folders.end());
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], "1500000000");
  EXPECT_EQ(folders[1], "1700000000");
  const std::string made = folders[2];
  const std::string point = std::string(kStore) + "\\" + made;
  EXPECT_NE(run.Read(point + "\\BackUP_Info.Dat").find("Kind=Auto"), std::string::npos);
  // The server holds its log open for writing (read sharing only); the
  // copy opens it sharing everything, as Windows requires.
  EXPECT_TRUE(run.Exists(point + "\\Saved\\Logs\\PalServer.log"));
  EXPECT_TRUE(run.Exists(point + "\\Saved\\SaveGames\\0\\ABC\\Level.sav"));
  // The open window shows the store as it is now.
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<Row> rows = manager.Rows();
    return rows.size() == 3 && rows[0].name == made;
  }));
  EXPECT_EQ(manager.Selection(), 0);
  EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty());  // periodic points show nothing
  // The removal is in the activity log.
  auto activity = [&] {
    std::string all;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(run.dataDir() / "Logs", ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  };
  EXPECT_TRUE(WaitUntil([&] {
    return activity().find("已删除过期的定时备份点 1600000000") != std::string::npos;
  })) << activity();
  EXPECT_NE(activity().find("定时备份点 " + made + " 已创建"), std::string::npos) << activity();
  panel.Close();
}

// A point's box is shown from the main window's timer; the backup window
// can be closed while it is open, and must not be used after it is freed.
TEST(Backups, ClosingTheWindowWhileThePointsBoxIsOpenLeavesThePanelWhole) {
  RunDir run;
  WriteLiveSave(run, "box");
  Panel panel(run);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Manager manager(panel);
    ASSERT_TRUE(manager.Open());
    manager.Click(ids::kBackupNowButton);
    auto box = Box(panel, " BackUp");
    ASSERT_TRUE(box);
    PostMessageW(manager.window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(manager.window); }));
    Sleep(300);  // a few work ticks: the closed window is retired meanwhile
    Answer(*box, IDOK);
    ASSERT_TRUE(panel.Running());
    ASSERT_GE(RoundTripMs(panel.main()), 0);
  }
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  // Points of the same second share a name: at least one is listed.
  EXPECT_TRUE(WaitUntil([&] { return manager.Count() >= 1; }));
  EXPECT_TRUE(panel.Close());
}

// A restore copies a large world beside the window: its progress shows and
// both windows answer.
TEST(Backups, ALargeRestoreShowsItsProgressWhileBothWindowsKeepAnswering) {
  RunDir run;
  WriteLargePoint(run);
  Panel panel(run);
  Manager manager(panel);
  ASSERT_NO_FATAL_FAILURE(StartRestoringTheOnePoint(panel, manager));
  std::set<std::string> seen;
  bool answered = true;
  const DWORD started = GetTickCount();
  while (TopWindows(panel.pid(), L"#32770").empty() && GetTickCount() - started < 180000) {
    seen.insert(manager.Text(ids::kBackupProgressLabel));
    answered = answered && RoundTripMs(panel.main()) >= 0 && RoundTripMs(manager.window) >= 0;
    Sleep(20);
  }
  printf("[ figures  ] restore of 601 files: %.1f s\n", (GetTickCount() - started) / 1000.0);
  EXPECT_TRUE(answered);
  auto box = Box(panel, " Success");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  seen.erase("");
  ASSERT_FALSE(seen.empty());
  for (const std::string& text : seen) {
    EXPECT_EQ(text.rfind("正在还原存档: ", 0), 0u) << text;
  }
  EXPECT_EQ(manager.Text(ids::kBackupProgressLabel), "");
  EXPECT_EQ(Tree(run.At(std::string(kLive) + "\\SaveGames")),
            Tree(run.At(std::string(kStore) + "\\1700000000\\Saved\\SaveGames")));
  panel.Close();
}

}  // namespace
}  // namespace korvane::e2e

namespace korvane::e2e {
namespace {

// While a restore swaps the save, no way of starting the server gets
// through: the tray's 启动/停止 is refused with the reason, and the game
// never loads the world half way through the swap.
TEST(BackupsWithServer, TheTraysStartIsRefusedWhileARestoreRuns) {
  RunDir run;
  StandIns standIns(run);
  WriteLargePoint(run);
  Panel panel(run);
  HWND tray = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    const auto found = TopWindows(panel.pid(), L"KorvaneTray");
    tray = found.empty() ? nullptr : found.front();
    return tray != nullptr;
  }));
  Manager manager(panel);
  ASSERT_NO_FATAL_FAILURE(StartRestoringTheOnePoint(panel, manager));
  ASSERT_TRUE(WaitUntil(
      [&] { return manager.Text(ids::kBackupProgressLabel).rfind("正在还原存档: ", 0) == 0; }, 20000));
  PostMessageW(tray, WM_COMMAND, MAKEWPARAM(ids::kTrayStartStop, 0), 0);
  auto refused = Box(panel, " Info");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, " 正在还原存档, 请等待还原完成后再启动服务端 ");
  Answer(*refused, IDOK);
  auto box = Box(panel, " Success");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(CountProcessesNamed(kLauncherExe), 0);
  EXPECT_TRUE(Starts(run).empty());
  EXPECT_TRUE(LogHas(run, "[start-failed] 正在还原存档, 请等待还原完成后再启动服务端"));
  EXPECT_EQ(Tree(run.At(std::string(kLive) + "\\SaveGames")),
            Tree(run.At(std::string(kStore) + "\\1700000000\\Saved\\SaveGames")));
  panel.Close();
}

// A point also holds which mods were on; a restore offers them back only
// when they differ from today's, as a second tick box of its question.
TEST(Backups, APointHoldsTheModSettingsAndTheRestoreOffersThemWhenTheyDiffer) {
  RunDir run;
  WriteLiveSave(run, "then");
  const std::string mods = std::string(kServerRel) + "Mods\\PalModSettings.ini";
  const std::string then = "[PalModSettings]\r\nbGlobalEnableMod=true\r\nActiveModList=Then\r\n";
  run.Write(mods, then);
  Panel panel(run);
  Manager manager(panel);
  ASSERT_TRUE(manager.Open());
  ASSERT_TRUE(manager.WaitForCount(0));
  manager.Click(ids::kBackupNowButton);
  auto box = Box(panel, " BackUp");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  ASSERT_TRUE(manager.WaitForCount(1));
  const std::vector<Row> rows = manager.Rows();
  ASSERT_EQ(rows.size(), 1u);
  const std::string point = std::string(kStore) + "\\" + rows[0].name;
  EXPECT_EQ(run.Read(point + "\\Mods\\PalModSettings.ini"), then);

  const std::string today = "[PalModSettings]\r\nbGlobalEnableMod=true\r\nActiveModList=Today\r\n";
  run.Write(mods, today);
  manager.Select(0);
  manager.Click(ids::kRestoreBackupButton);
  box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  HWND option = Child(box->window, ids::kRestoreModSettingsOption);
  ASSERT_TRUE(option);
  EXPECT_EQ(WindowText(option), "同时还原当时启用的模组 (PalModSettings.ini)");
  EXPECT_FALSE(IsChecked(box->window, ids::kRestoreModSettingsOption));
  Click(box->window, ids::kRestoreModSettingsOption);
  ASSERT_TRUE(WaitUntil([&] { return IsChecked(box->window, ids::kRestoreModSettingsOption); }));
  Answer(*box, IDYES);
  box = Box(panel, " Success");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  EXPECT_EQ(run.Read(mods), then);
  EXPECT_EQ(run.Read(mods + ".before-restore"), today);

  // The same file now: the question has no second box.
  manager.Click(ids::kRestoreBackupButton);
  box = Box(panel, " Revert");
  ASSERT_TRUE(box);
  EXPECT_FALSE(Child(box->window, ids::kRestoreModSettingsOption));
  Answer(*box, IDNO);
  panel.Close();
}

}  // namespace
}  // namespace korvane::e2e
