// The manager window's behaviour and the periodic backup against fakes, on a
// real temporary store.
#include "backups/backup_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "backup_fixture.h"
#include "common/control_ids.h"
#include "fake_main_view.h"

namespace korvane::testing {
namespace {

// Runs the backup manager and the periodic tick on real folders and checks the messages, rows and
// files that result. A fill lists folder names at once and their times come in later, so a test
// calls FillBackupList and then polls TakeListedTimes before it compares rows. Questions take
// their replies from view.answers, which must be set before the action, and they land in
// view.messages beside the reports. A restore calls back into the fixture's Stop, which takes a
// snapshot of the live save to prove the order of steps. The periodic cases use no manager: they
// prepare the fake window and call the tick directly.
class FakeListView : public BackupListView {
 public:
  void ShowRows(size_t count) override {
    shown = count;
    // The selection goes with the old rows, so a test that later finds 0 here knows that the
    // manager chose the row itself.
    selection = -1;
  }
  void SelectRow(int row) override { selection = row; }
  int Selection() const override { return selection; }
  bool ProcessPendingEvents() override {
    ++pumped;
    if (onPump) {
      // Taken out before the call because the hook may enter the manager again, and a nested fill
      // handles events too; left in place, it would call itself without end.
      auto hook = std::move(onPump);  // once
      onPump = nullptr;
      hook();
    }
    return open;
  }
  void TimesComing() override { ++timesComing; }
  // One entry per report, so tests can count the reports as well as compare the names.
  void RowsSettled(const std::vector<std::string>& names) override { settled.push_back(names); }

  size_t shown = 0;
  int selection = -1;
  int pumped = 0;
  int timesComing = 0;
  bool open = true;
  std::function<void()> onPump;
  std::vector<std::vector<std::string>> settled;
};

class FakeShell : public Shell {
 public:
  bool RunCommandLine(const std::string& commandLine, const std::string& workDir, ShowMode show,
                      WaitMode wait) override {
    runs.push_back(commandLine);
    EXPECT_EQ(workDir, "");
    EXPECT_EQ(show, ShowMode::kNormal);
    EXPECT_EQ(wait, WaitMode::kInputIdle);
    return true;
  }
  bool Open(const std::string&, const std::string&, const std::string&, ShowMode) override {
    ADD_FAILURE() << "nothing is opened";
    return false;
  }
  std::vector<std::string> runs;
};

struct ManagerFixture : BackupFixture {
  // The callbacks read the switches below when they are called, so a test can set stopWorks or
  // closing after construction.
  ManagerFixture()
      : manager(store, view, shell, list,
                BackupServerControl{[this] { return Stop(); }, [this] { return running; }, {}}) {
    view.texts[ids::kStartStopButton] = "停止运行";
  }
  // The result says whether the caller may go on, not whether the server stopped. With stopWorks
  // and closing both false it returns true while running stays true, so the manager has to look at
  // running to learn that the stop failed.
  bool Stop() {
    ++stops;
    // What the save looked like when the server was told to stop: nothing
    // may have been touched yet.
    liveAtStop = Snapshot(Live());
    if (stopWorks) {
      running = false;
      view.texts[ids::kStartStopButton] = "启动服务端";
    }
    return !closing;
  }
  // Lets the reading of the rows' info files run to its end, as the
  // window's timer does.
  void FinishListing() {
    // TakeListedTimes answers true while times are still to come. The bound of 5000 rounds keeps a
    // scan that does not end from hanging the test.
    for (int i = 0; i < 5000 && manager.TakeListedTimes(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The list's rows as the window shows them, once every row is read.
  std::vector<std::pair<std::string, std::string>> Rows() {
    // Settling comes first because folders that hold no point are dropped then, which changes the
    // row count used below.
    FinishListing();
    std::vector<std::pair<std::string, std::string>> rows;
    EXPECT_EQ(list.shown, manager.RowCount());
    for (int row = 0; row < static_cast<int>(manager.RowCount()); ++row) {
      rows.emplace_back(manager.Cell(row, 0), manager.Cell(row, 1));
    }
    return rows;
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (auto& row : Rows()) names.push_back(row.first);
    return names;
  }

  FakeMainView view;
  FakeShell shell;
  FakeListView list;
  bool running = true;
  bool stopWorks = true;
  bool closing = false;  // the stop answers that the program is closing
  int stops = 0;
  std::map<std::string, std::string> liveAtStop;
  // Declared last: members are built in this order and destroyed in reverse, so the fakes handed
  // to the manager exist before it and outlive it.
  BackupManager manager;
};

TEST(BackupManager, FillPutsTheNewestPointOnTopAndSelectsIt) {
  ManagerFixture f;
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日14时0分15秒\r\n");
  f.MakePointByHand("1706169999", "[INFO]\r\nTime=2024年1月25日16时6分39秒\r\n");
  f.MakePointByHand("1600000000", "[INFO]\r\nTime=2020年9月13日20时26分40秒\r\n");
  // The name is no number and the time cannot be read as a date, yet this is a point: its time is
  // shown as written, and its name sorts above those that begin with a digit.
  f.MakePointByHand("notes", "[INFO]\r\nTime=edited by hand\r\n");
  f.MakePointByHand("1706160000", "");  // not a point
  f.MakePointByHand("stale", "[INFO]\r\nTime=2024年1月1日\r\n");
  f.manager.FillBackupList();
  // Six folders were made; the one with the empty info file has left after the read.
  ASSERT_EQ(f.Rows().size(), 5u);
  fs::remove_all(f.Point("stale"));
  f.manager.FillBackupList();
  // Single digits of the clock time are padded: 14时0分15秒 in the file becomes 14时:00分:15秒 in the
  // list.
  EXPECT_EQ(f.Rows(), (std::vector<std::pair<std::string, std::string>>{
                             {"notes", "edited by hand"},
                             {"1706169999", "2024年1月25日 - 16时:06分:39秒"},
                             {"1706162415", "2024年1月25日 - 14时:00分:15秒"},
                             {"1600000000", "2020年9月13日 - 20时:26分:40秒"}}));
  EXPECT_EQ(f.list.selection, 0);
  EXPECT_GE(f.list.pumped, 5);  // events handled between folders
}

// Years of points: the folders show before their info files are read; a
// folder that turns out to hold no point leaves, and the row the user
// chose meanwhile stays chosen. A refill while the files are read starts
// over without leaving rows of the first.
TEST(BackupManager, FoldersShowFirstAndNonPointsLeaveKeepingTheChosenRow) {
  ManagerFixture f;
  f.MakePointByHand("1600000000", "[INFO]\r\nTime=2020年9月13日20时26分40秒\r\n");
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日14时0分15秒\r\n");
  f.MakePointByHand("1706169999", "");  // not a point, on top until read
  f.manager.FillBackupList();
  // Still three rows, since the folder with the empty info file cannot be told from a point before
  // it is read.
  EXPECT_EQ(f.list.shown, 3u);
  EXPECT_EQ(f.list.selection, 0);
  EXPECT_EQ(f.list.timesComing, 1);
  EXPECT_TRUE(f.list.settled.empty());
  f.list.selection = 2;  // the user picks the oldest point
  EXPECT_EQ(f.Rows(), (std::vector<std::pair<std::string, std::string>>{
                          {"1706162415", "2024年1月25日 - 14时:00分:15秒"},
                          {"1600000000", "2020年9月13日 - 20时:26分:40秒"}}));
  EXPECT_EQ(f.list.shown, 2u);
  // Row 0 left, so the chosen point moved from row 2 to row 1 and the selection followed it.
  EXPECT_EQ(f.list.selection, 1);
  EXPECT_EQ(f.list.settled, (std::vector<std::vector<std::string>>{{"1706162415", "1600000000"}}));

  f.MakePointByHand("1706169999", "[INFO]\r\nTime=2024年1月25日16时6分39秒\r\n");
  f.manager.FillBackupList();
  f.MakePointByHand("1706170000", "[INFO]\r\nTime=2024年1月25日16时6分40秒\r\n");
  f.manager.FillBackupList();  // before the first refill's files are read
  EXPECT_EQ(f.RowNames(),
            (std::vector<std::string>{"1706170000", "1706169999", "1706162415", "1600000000"}));
  // A fill selects the top row afresh; the user's choice is kept through a drop, not through a
  // refill.
  EXPECT_EQ(f.list.selection, 0);
  EXPECT_EQ(f.list.settled.size(), 2u);  // once for the first fill, once for the last
}

// The rows in view are read when the list shows them, often before the
// scan's first answers come in: the rows are final all the same, once.
TEST(BackupManager, RowsReadAsTheyShowAreSettledOnceTheScanIsTaken) {
  ManagerFixture f;
  f.MakePointByHand("1600000000", "[INFO]\r\nTime=2020年9月13日20时26分40秒\r\n");
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日14时0分15秒\r\n");
  f.manager.FillBackupList();
  // Column 1 is the time. Asked for before TakeListedTimes has run, the cell still has its answer
  // and does not wait for the scan's results to be taken.
  EXPECT_EQ(f.manager.Cell(0, 1), "2024年1月25日 - 14时:00分:15秒");
  EXPECT_EQ(f.manager.Cell(1, 1), "2020年9月13日 - 20时:26分:40秒");
  EXPECT_EQ(f.manager.Cell(2, 1), "");  // no such row
  f.FinishListing();
  // Both times were known early, but the names are reported when the scan's results are taken, and
  // then once.
  EXPECT_EQ(f.list.settled, (std::vector<std::vector<std::string>>{{"1706162415", "1600000000"}}));
  EXPECT_FALSE(f.manager.TakeListedTimes());
}

TEST(BackupManager, EmptyStoreSelectsNothingAndEveryActionDoesNothing) {
  ManagerFixture f;
  f.MakeLiveSave();
  f.manager.FillBackupList();
  EXPECT_TRUE(f.Rows().empty());
  EXPECT_EQ(f.list.selection, -1);
  const auto live = Snapshot(f.Live());
  f.manager.RestoreSelectedPoint();
  f.manager.DeleteSelectedPoint();
  f.manager.ShowSelectedInExplorer();
  // Not even a question is asked, because without a selection there is no point to name in it.
  EXPECT_TRUE(f.view.messages.empty());
  EXPECT_TRUE(f.shell.runs.empty());
  EXPECT_EQ(f.stops, 0);
  EXPECT_EQ(Snapshot(f.Live()), live);
}

TEST(BackupManager, MakeNowTellsTheOutcomeAndRefills) {
  ManagerFixture f;
  f.MakeLiveSave();
  // This manager has no worker, so the point is made inside the call and its message is there on
  // return.
  f.manager.MakeBackupNow();
  ASSERT_EQ(f.view.messages.size(), 1u);
  EXPECT_EQ(f.view.messages[0].text, " 已创建现行备份点数据 ");
  EXPECT_EQ(f.view.messages[0].caption, " BackUp");
  EXPECT_EQ(f.view.messages[0].flags, 0u);
  EXPECT_TRUE(f.view.messages[0].owned);
  EXPECT_EQ(f.RowNames(), std::vector<std::string>{"1706162415"});
  EXPECT_EQ(f.list.selection, 0);

  // A failing copy is reported, not praised, and lists nothing new.
  f.now.minute = 5;
  // A named pipe is no regular file, so the copy fails on it. The clock now stands at 14:05:15,
  // which would name the new point 1706162715; a leftover of it would therefore show as a second
  // row.
  ASSERT_EQ(mkfifo((f.Live() / "Config/zz.pipe").c_str(), 0600), 0);
  f.manager.MakeBackupNow();
  ASSERT_EQ(f.view.messages.size(), 2u);
  EXPECT_EQ(f.view.messages[1].text, backup_text::kCreateFailed);
  EXPECT_EQ(f.view.messages[1].caption, " BackUp");
  EXPECT_EQ(f.view.messages[1].flags, kMbIconError);
  EXPECT_EQ(f.RowNames(), std::vector<std::string>{"1706162415"});

  // No save directory at all.
  fs::remove_all(f.Live());
  f.manager.MakeBackupNow();
  ASSERT_EQ(f.view.messages.size(), 3u);
  EXPECT_EQ(f.view.messages[2].text, backup_text::kNoLiveSave);
  EXPECT_EQ(f.view.messages[2].flags, kMbIconError);
}

TEST(BackupManager, MakeNowRefusedForRoomOrWhileBusySaysWhy) {
  ManagerFixture f;
  f.MakeLiveSave();
  // Half of the 64-bit range is more than a disk has free, and the save's size can still be added
  // to it without wrapping round to a small number.
  f.store.SetFreeSpaceMargin(std::numeric_limits<uint64_t>::max() / 2);  // never room
  f.manager.MakeBackupNow();
  ASSERT_EQ(f.view.messages.size(), 1u);
  EXPECT_NE(f.view.messages[0].text.find("空间不足"), std::string::npos) << f.view.messages[0].text;
  EXPECT_EQ(f.view.messages[0].flags, kMbIconError);
  EXPECT_TRUE(f.RowNames().empty());
  EXPECT_TRUE(Entries(f.Root()).empty());
}

TEST(BackupManager, RestoreAsksStopsTheServerFirstAndPutsThePointBack) {
  ManagerFixture f;
  f.MakeLiveSave("old");
  ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
  f.MakeLiveSave("new");
  const auto liveBefore = Snapshot(f.Live());
  f.manager.FillBackupList();

  f.view.answers = {kIdNo};
  f.manager.RestoreSelectedPoint();
  EXPECT_EQ(f.stops, 0);
  EXPECT_EQ(Snapshot(f.Live()), liveBefore);

  f.view.answers = {kIdYes};
  f.now.minute = 10;  // the restore comes ten minutes after the point
  f.manager.RestoreSelectedPoint();
  ASSERT_EQ(f.view.messages.size(), 3u);
  const std::string shown = "2024年1月25日 - 14时:00分:15秒";
  EXPECT_EQ(f.view.messages[1].text, " 是否还原存档至备份点 《 " + shown +
                                         " 》 \r\n ————————————\r\n 操作过程将会自动关闭服务端运行! ");
  EXPECT_EQ(f.view.messages[1].caption, " Revert");
  EXPECT_EQ(f.view.messages[1].flags, 52u);
  // The world it replaced was kept first, and the box names that point.
  EXPECT_EQ(f.view.messages[2].text,
            " 还原完成 - 时间: " + shown +
                " \r\n 还原前的存档已保存为备份点《 2024年1月25日 - 14时:10分:15秒 》, 需要时可还原回去 ");
  EXPECT_EQ(ReadBytes(f.Point("1706163015") / "Saved/SaveGames/0/ABC/Level.sav"), "world new");
  // The list shows it, marked, and the point restored stays selected.
  EXPECT_EQ(f.Rows(), (std::vector<std::pair<std::string, std::string>>{
                          {"1706163015", "2024年1月25日 - 14时:10分:15秒 (还原前)"},
                          {"1706162415", shown}}));
  EXPECT_EQ(f.list.selection, 1);
  EXPECT_EQ(f.view.messages[2].caption, " Success");
  EXPECT_EQ(f.view.messages[2].flags, 64u);
  EXPECT_EQ(f.stops, 1);
  EXPECT_EQ(f.liveAtStop, liveBefore);  // stopped before any file was touched
  // The worlds come back; the settings (not asked for) stay as they are.
  EXPECT_EQ(Snapshot(f.Live() / "SaveGames"), Snapshot(f.Point("1706162415") / "Saved/SaveGames"));
  EXPECT_EQ(ReadBytes(f.Live() / "Config/WindowsServer/PalWorldSettings.ini"), "[/Script] new");
  EXPECT_EQ(f.view.Text(ids::kStartStopButton), "启动服务端");
}

TEST(BackupManager, RestoreThatCannotBeDoneIsReportedAndKeepsTheLiveSave) {
  struct Case {
    const char* what;
    bool withCopy;
    bool stopWorks;
    int expectedStops;
    std::string expectedText;
    bool noRoom = false;  // the store's disk cannot take a point
  } cases[] = {
      {"point without its copy: the server is not even stopped", false, true, 0,
       backup_text::RestoreFailed(RestoreResult::kInvalidPoint, "2023年5月1日 - 00时:00分:00秒")},
      {"the server does not stop", true, false, 1, backup_text::kServerStillRunning},
      {"no point of the live save can be made first: the box says why", true, true, 1,
       backup_text::RestoreFailed(RestoreResult::kNoSafetyPoint, "2023年5月1日 - 00时:00分:00秒",
                                  " 创建备份失败: 备份目录所在磁盘空间不足"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManagerFixture f;
    f.stopWorks = c.stopWorks;
    if (c.noRoom) f.store.SetFreeSpaceMargin(std::numeric_limits<uint64_t>::max() / 2);
    f.MakeLiveSave("live");
    f.MakePointByHand("1682870400", "[INFO]\r\nTime=2023年5月1日\r\n", c.withCopy);
    const auto live = Snapshot(f.Live());
    f.manager.FillBackupList();
    f.view.answers = {kIdYes};
    f.manager.RestoreSelectedPoint();
    EXPECT_EQ(f.stops, c.expectedStops);
    ASSERT_EQ(f.view.messages.size(), 2u);
    if (c.noRoom) {
      // The reason's figures (MB) vary: the text up to them is compared.
      EXPECT_EQ(f.view.messages[1].text.substr(0, c.expectedText.size()), c.expectedText);
    } else {
      EXPECT_EQ(f.view.messages[1].text, c.expectedText);
    }
    EXPECT_EQ(f.view.messages[1].caption, " Revert");
    EXPECT_EQ(f.view.messages[1].flags, kMbIconError);
    EXPECT_EQ(Snapshot(f.Live()), live);
  }
}

// The program began closing during the stop's wait: the stopped look is
// shown, but no restore may run after the window is gone.
TEST(BackupManager, RestoreGoesNoFurtherWhenTheProgramClosesDuringTheStop) {
  ManagerFixture f;
  // Stop still sets running to false here, so its false result alone must hold the restore back.
  f.closing = true;
  f.MakeLiveSave("live");
  f.MakePointByHand("1682870400", "[INFO]\r\nTime=2023年5月1日\r\n");
  const auto live = Snapshot(f.Live());
  f.manager.FillBackupList();
  f.view.answers = {kIdYes};
  f.manager.RestoreSelectedPoint();
  EXPECT_EQ(f.stops, 1);
  EXPECT_EQ(f.view.messages.size(), 1u);  // only the question
  EXPECT_EQ(Snapshot(f.Live()), live);
}

TEST(BackupManager, DeleteAsksThenRemovesAndRefills) {
  ManagerFixture f;
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日14时0分15秒\r\n");
  f.MakePointByHand("1706169999", "[INFO]\r\nTime=2024年1月25日16时6分39秒\r\n");
  f.manager.FillBackupList();
  f.view.answers = {kIdNo};
  // The fill selected row 0, which is the newer point, 1706169999.
  f.manager.DeleteSelectedPoint();
  EXPECT_TRUE(fs::exists(f.Point("1706169999")));
  ASSERT_EQ(f.view.messages.size(), 1u);
  EXPECT_EQ(f.view.messages[0].text, " 是否删除选定备份点《 2024年1月25日 - 16时:06分:39秒 》 ");
  EXPECT_EQ(f.view.messages[0].caption, " Delete");
  EXPECT_EQ(f.view.messages[0].flags, 52u);

  f.view.answers = {kIdYes};
  f.manager.DeleteSelectedPoint();
  EXPECT_FALSE(fs::exists(f.Point("1706169999")));
  EXPECT_EQ(f.view.messages.size(), 2u);  // no further message
  EXPECT_EQ(f.RowNames(), std::vector<std::string>{"1706162415"});
  EXPECT_EQ(f.list.selection, 0);
}

TEST(BackupManager, ExplorerShowsTheSelectedPointsInfoFile) {
  ManagerFixture f;
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日\r\n");
  f.MakePointByHand("1706169999", "[INFO]\r\nTime=2024年1月26日\r\n");
  f.manager.FillBackupList();
  f.list.selection = 1;
  f.manager.ShowSelectedInExplorer();
  ASSERT_EQ(f.shell.runs.size(), 1u);
  // The name is appended straight to backupRoot, which therefore has to end in a separator. The
  // quotes keep a path with spaces in one piece.
  EXPECT_EQ(f.shell.runs[0], "explorer.exe /select,\"" + f.paths.backupRoot +
                                 "1706162415/BackUP_Info.Dat\"");
}

TEST(BackupManager, AFillAskedForDuringAFillDoesNotDoubleTheRows) {
  ManagerFixture f;
  f.MakeLiveSave();
  f.MakePointByHand("1700000000", "[INFO]\r\nTime=2023年11月15日\r\n");
  // While the list is being filled, a click makes a point (which refills).
  f.list.onPump = [&] { f.manager.MakeBackupNow(); };
  f.manager.FillBackupList();
  // The second fill runs inside the first one's event handling. If the first then carried on
  // adding its own rows, 1700000000 could appear twice.
  EXPECT_EQ(f.RowNames(), (std::vector<std::string>{"1706162415", "1700000000"}));
  EXPECT_EQ(f.list.selection, 0);
}

TEST(BackupManager, AFillStopsWhenTheWindowClosesMeanwhile) {
  ManagerFixture f;
  for (const char* n : {"1700000000", "1700000001", "1700000002"}) {
    f.MakePointByHand(n, "[INFO]\r\nTime=2023年11月15日\r\n");
  }
  f.list.onPump = [&] { f.list.open = false; };
  f.manager.FillBackupList();
  // One call for three folders: the fill gave up at the first false instead of going through the
  // rest.
  EXPECT_EQ(f.list.pumped, 1);
  EXPECT_TRUE(f.Rows().empty());
}

TEST(PeriodicBackup, TickMakesAPointOnlyWhenTickedAndRunningElseReArms) {
  // Minutes become milliseconds: 3 gives 3 * 60000 = 180000, a new period, so one restart. 10
  // gives the 600000 already set, and a restart would begin the countdown again, so there is none.
  // 99999 gives 5999940000, which is more than 2147483647 and is cut to that. In the first case 5
  // would give 300000, yet the period stays, because a tick that makes a point leaves the timer
  // alone.
  struct Case {
    const char* what;
    bool ticked;
    bool running;
    const char* minutes;
    int periodBefore;
    int expectedPoints;
    int expectedPeriod;
    // Stopping the timer, as for 0, -4 or abc, gives period 0 and does not count as a start.
    int expectedRestarts;
  } cases[] = {
      {"ticked and running: a point, period unchanged", true, true, "5", 600000, 1, 600000, 0},
      {"unticked while running: re-armed from the box", false, true, "10", 600000, 0, 600000, 0},
      {"ticked but stopped: same minutes keep the countdown", true, false, "10", 600000, 0, 600000,
       0},
      {"stopped, minutes changed: restarted", true, false, "3", 600000, 0, 180000, 1},
      {"stopped, zero minutes: timer stops", true, false, "0", 600000, 0, 0, 0},
      {"stopped, negative minutes: timer stops", false, false, "-4", 600000, 0, 0, 0},
      {"stopped, no digits: timer stops", false, false, "abc", 600000, 0, 0, 0},
      {"full-width digits are read", false, false, "２", 600000, 0, 120000, 1},
      {"too many minutes for a 32-bit period: the longest one", false, false, "99999", 600000, 0,
       2147483647, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupFixture f;
    f.MakeLiveSave();
    FakeMainView view;
    view.checks[ids::kTimedBackupCheckbox] = c.ticked;
    view.texts[ids::kTimedBackupMinutesBox] = c.minutes;
    // Written straight into the map, so it is not counted as a start and the count below shows
    // just what the tick did.
    view.timers[ids::kBackupTimer] = c.periodBefore;
    PeriodicBackupTick(view, c.running, f.store);
    const auto points = f.store.ListBackupPoints();
    EXPECT_EQ(points.size(), static_cast<size_t>(c.expectedPoints));
    // Periodic points are marked as such: retention removes only those.
    for (const BackupPoint& p : points) EXPECT_EQ(p.kind, PointKind::kAuto);
    EXPECT_EQ(view.TimerPeriod(ids::kBackupTimer), c.expectedPeriod);
    EXPECT_EQ(view.timerStarts[ids::kBackupTimer], c.expectedRestarts);
    EXPECT_TRUE(view.messages.empty());
  }
}

TEST(PeriodicBackup, AFailedPeriodicPointIsSilentAndLeavesNoPoint) {
  BackupFixture f;
  std::vector<std::string> log;
  f.store.SetLog([&](const std::string& line) { log.push_back(line); });
  FakeMainView view;
  view.checks[ids::kTimedBackupCheckbox] = true;
  view.timers[ids::kBackupTimer] = 60000;
  PeriodicBackupTick(view, true, f.store);  // no save directory yet
  f.MakeLiveSave();
  // The save exists now, so this tick fails in the copy and not for want of a save directory.
  ASSERT_EQ(mkfifo((f.Live() / "zz.pipe").c_str(), 0600), 0);
  PeriodicBackupTick(view, true, f.store);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(Entries(f.Root()).empty());
  // A failed point leaves the period alone, so the next tick can try again.
  EXPECT_EQ(view.TimerPeriod(ids::kBackupTimer), 60000);
  // Silent on screen, but each failure is in the log.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(backup_text::kNoLiveSave), std::string::npos);
  EXPECT_NE(log[1].find(backup_text::kCreateFailed), std::string::npos);
}

}  // namespace
}  // namespace korvane::testing
