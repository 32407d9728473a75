// Points made on a thread of their own, and the sizes worked out beside the
// list, against a real temporary store.
#include "backups/point_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "backup_fake_files.h"
#include "backups/backup_manager.h"
#include "common/control_ids.h"
#include "fake_main_view.h"

namespace korvane::testing {
namespace {

// Holds the worker's thread after its first file until released.
struct HeldPoint : PointsFixture {
  // The hook runs on the thread that copies. Its first call tells the test through reached and
  // then blocks on released; later calls return at once, since a second set_value on the same
  // promise would throw. The test can therefore look at a point that is certain to be half made.
  HeldPoint() {
    files.afterCopy = [this](const std::string&) {
      if (held) return;
      held = true;
      reached.set_value();
      released.wait();
    };
  }
  // May be called again, as event callbacks can run more than once while a promise takes its value
  // just once. A test that holds a copy has to get here, or the copying thread stays blocked.
  void Release() {
    if (!releasedOnce) release.set_value();
    releasedOnce = true;
  }
  bool held = false, releasedOnce = false;
  std::promise<void> reached, release;
  // Built from release, so it must stay declared after it.
  std::shared_future<void> released = release.get_future().share();
};

TEST(PointWorker, MakesOnePointOffTheCallersThreadAndReportsItOnce) {
  HeldPoint f;
  f.MakeLiveSave();
  PointWorker worker(f.store);
  ASSERT_TRUE(worker.Start(PointKind::kByHand));
  f.reached.get_future().wait();
  // Mid-copy: one point at a time, progress so far, no outcome yet.
  EXPECT_TRUE(worker.Copying());
  EXPECT_FALSE(worker.Start(PointKind::kAuto));
  // The store refuses as well, so a point asked for without the worker cannot mix with the running
  // one.
  EXPECT_EQ(f.store.CreateBackupPoint(), CreateResult::kBusy);
  const PointProgress mid = worker.Progress();
  // The live save has four files and the hook stopped the copy after the first, so the count done
  // must be below the total.
  EXPECT_EQ(mid.filesTotal, 4u);
  EXPECT_LT(mid.filesDone, mid.filesTotal);
  EXPECT_FALSE(worker.TakeOutcome());
  EXPECT_TRUE(f.store.ListBackupPoints().empty());

  // Settle runs the callback while it waits for the thread. The release sits inside it, so a
  // Settle that merely blocked would hang here.
  worker.Settle(PointEnd::kFinish, [&] { f.Release(); });
  EXPECT_TRUE(worker.Pending());  // done, outcome not taken yet
  EXPECT_FALSE(worker.Copying());
  EXPECT_EQ(worker.Progress().filesDone, 4u);
  EXPECT_EQ(worker.Progress().Percent(), 100);
  const std::optional<PointOutcome> outcome = worker.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->result, CreateResult::kCreated);
  EXPECT_EQ(outcome->kind, PointKind::kByHand);
  EXPECT_EQ(outcome->report.name, "1706162415");
  EXPECT_EQ(Snapshot(f.Point("1706162415") / "Saved"), Snapshot(f.Live()));
  EXPECT_FALSE(worker.TakeOutcome());  // once
  EXPECT_FALSE(worker.Pending());

  // The next one may start; a periodic point is marked as such.
  f.Later(1);
  // The clock has moved on, so this point gets a name of its own; names are times in seconds.
  ASSERT_TRUE(worker.Start(PointKind::kAuto));
  worker.Settle(PointEnd::kFinish);
  const std::optional<PointOutcome> second = worker.TakeOutcome();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, PointKind::kAuto);
  ASSERT_EQ(f.store.ListBackupPoints().size(), 2u);
  // The store lists the newer point last, the reverse of the manager's rows.
  EXPECT_EQ(f.store.ListBackupPoints().back().kind, PointKind::kAuto);
}

TEST(PointWorker, CancelLeavesNothingAndTheStoreFree) {
  HeldPoint f;
  f.MakeLiveSave();
  PointWorker worker(f.store);
  ASSERT_TRUE(worker.Start(PointKind::kAuto));
  f.reached.get_future().wait();
  // The cancel has to be in place before the callback lets the copy go on; otherwise the copy
  // could run to its end and give kCreated.
  worker.Settle(PointEnd::kCancel, [&] { f.Release(); });
  const std::optional<PointOutcome> outcome = worker.TakeOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->result, CreateResult::kCancelled);
  EXPECT_TRUE(Entries(f.Root()).empty());  // no point, no partial folder
  ASSERT_EQ(f.log.size(), 1u);             // a periodic point's failure is logged
  EXPECT_NE(f.log[0].find(backup_text::kCancelled), std::string::npos) << f.log[0];
  EXPECT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
}

TEST(PointWorker, DestroyedWhileCopyingCancelsAndWaits) {
  HeldPoint f;
  f.MakeLiveSave();
  // Declared outside the block because it has to outlive the worker, whose destructor waits for
  // the release that this thread brings.
  std::thread releaser;
  {
    PointWorker worker(f.store);
    ASSERT_TRUE(worker.Start(PointKind::kByHand));
    f.reached.get_future().wait();
    releaser = std::thread([&] {
      // The pause gives the destructor time to ask for the cancel before the copy goes on.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      f.Release();
    });
  }
  releaser.join();
  EXPECT_FALSE(f.store.Busy());
  EXPECT_TRUE(Entries(f.Root()).empty());
}

// The manager with a worker: make-now returns at once with the window
// showing the work, and the outcome is reported when the point is done.
TEST(PointWorker, ManagerMakeNowShowsTheWorkAndReportsWhenDone) {
  HeldPoint f;
  f.MakeLiveSave();
  // ShowRows clears the names and RowsSettled sets them, so rows holds nothing until the manager
  // knows which folders are points.
  struct List : BackupListView {
    void ShowRows(size_t) override { rows.clear(); }
    void SelectRow(int) override {}
    void RowsSettled(const std::vector<std::string>& names) override { rows = names; }
    int Selection() const override { return rows.empty() ? -1 : 0; }
    bool ProcessPendingEvents() override { return true; }
    void ShowWork(const PointProgress* progress) override { working.push_back(progress != nullptr); }
    std::vector<std::string> rows;
    std::vector<bool> working;
  } list;
  FakeMainView view;
  struct NoShell : Shell {
    bool RunCommandLine(const std::string&, const std::string&, ShowMode, WaitMode) override {
      return false;
    }
    bool Open(const std::string&, const std::string&, const std::string&, ShowMode) override {
      return false;
    }
  } shell;
  PointWorker worker(f.store);
  BackupManager manager(f.store, view, shell, list, BackupServerControl{}, &worker);
  manager.MakeBackupNow();
  f.reached.get_future().wait();
  EXPECT_EQ(list.working, std::vector<bool>{true});
  EXPECT_TRUE(view.messages.empty());
  manager.MakeBackupNow();  // a second press while it runs
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, backup_text::kBusy);

  worker.Settle(PointEnd::kFinish, [&] { f.Release(); });
  // The worker keeps the outcome until it is taken; handing it to PointDone is what brings the
  // report and the refill.
  manager.PointDone(*worker.TakeOutcome());
  for (int i = 0; i < 5000 && manager.TakeListedTimes(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The refused second press added no entry of its own.
  EXPECT_EQ(list.working, (std::vector<bool>{true, false}));
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_EQ(view.messages[1].text, backup_text::kCreated);
  EXPECT_EQ(list.rows, std::vector<std::string>{"1706162415"});
}

TEST(SizeScan, StoreSizeFirstThenEachPointsOwnBytesNewestFirst) {
  PointsFixture f;
  f.MakeLiveSave();
  std::string first, second;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &first), CreateResult::kCreated);
  f.Later(1);
  // One file gets new content, so the second point shares the rest of the save with the first.
  WriteBytes(f.Live() / "SaveGames/0/ABC/Level.sav", std::string(5000, 'x'));
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &second), CreateResult::kCreated);
  SizeScan scan(f.store);
  // The numbers in the results are positions in this list: 0 is second, 1 is first.
  scan.Start({second, first});
  SizeScan::Found all;
  for (int i = 0; i < 500 && !all.finished; ++i) {
    SizeScan::Found found = scan.Take();
    // Results come in parts, so a part without the store size must not overwrite the size taken
    // earlier.
    if (found.storeBytes) all.storeBytes = found.storeBytes;
    all.rows.insert(all.rows.end(), found.rows.begin(), found.rows.end());
    all.finished = found.finished;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(all.finished);
  ASSERT_TRUE(all.storeBytes);
  EXPECT_EQ(*all.storeBytes, f.store.StoreBytesOnDisk());
  ASSERT_EQ(all.rows.size(), 2u);
  EXPECT_EQ(all.rows[0], (std::pair<size_t, uint64_t>{0, f.store.PointOwnBytes(second)}));
  EXPECT_EQ(all.rows[1], (std::pair<size_t, uint64_t>{1, f.store.PointOwnBytes(first)}));
  // The second point shares all but the new Level.sav (and its info file).
  EXPECT_LT(all.rows[0].second, all.rows[1].second + 5000);
  // This adds up because a file shared by both points is counted for one of them, not for both.
  EXPECT_EQ(*all.storeBytes, all.rows[0].second + all.rows[1].second);
}

TEST(BackupText, SizesAndProgressReadAsTheWindowShowsThem) {
  EXPECT_EQ(SizeText(0), "0.0 MB");
  // A MB is 1024 * 1024 bytes here: 1536 * 1024 / 1048576 = 1.5.
  EXPECT_EQ(SizeText(1536ull << 10), "1.5 MB");
  EXPECT_EQ(SizeText(200ull << 20), "200.0 MB");
  PointProgress p;
  EXPECT_EQ(WorkText(p), "正在创建备份: 正在清点存档文件...");  // not "0/0, 100%"
  p.filesDone = 3;
  p.filesTotal = 12;
  p.bytesDone = 50ull << 20;
  p.bytesTotal = 200ull << 20;
  EXPECT_EQ(WorkText(p), "正在创建备份: 3/12 个文件, 50/200 MB, 25%");
}

}  // namespace
}  // namespace korvane::testing

namespace korvane::testing {
namespace {

// The manager with a worker and a server whose stop runs `duringStop`
// (what a periodic tick does while the stop waits).
struct RestoreRig {
  // ShowRows leaves the selection alone, and pump stays set after it has run. Questions with tick
  // boxes are answered Yes with the ticks set beforehand, and their texts go to asked, which
  // leaves the view's messages to the reports.
  struct List : BackupListView {
    void ShowRows(size_t n) override { count = n; }
    void SelectRow(int row) override { selected = row; }
    int Selection() const override { return selected; }
    bool ProcessPendingEvents() override {
      if (pump) pump();
      return true;
    }
    void ShowWork(const PointProgress* progress) override {
      work.push_back(progress ? (progress->restoring ? "restore" : "point") : "none");
    }
    int AskWithOption(const std::string& text, const std::string& caption, unsigned flags,
                      const std::string& option, bool* ticked) override {
      asked.push_back(caption + "|" + option + "|" + std::to_string(flags) + "|" + text);
      *ticked = tick;
      return kIdYes;
    }
    int AskWithTwoOptions(const std::string& text, const std::string& caption, unsigned flags,
                          const std::string& option, bool* ticked, const std::string& option2,
                          bool* ticked2) override {
      // The second option stands before the flags, so cutting the entry at the flags leaves the
      // caption and both options.
      asked.push_back(caption + "|" + option + "|" + option2 + "|" + std::to_string(flags) + "|" +
                      text);
      *ticked = tick;
      *ticked2 = tick2;
      return kIdYes;
    }
    size_t count = 0;
    int selected = -1;
    bool tick = false, tick2 = false;
    std::function<void()> pump;
    std::vector<std::string> work, asked;
  };
  struct NoShell : Shell {
    bool RunCommandLine(const std::string&, const std::string&, ShowMode, WaitMode) override {
      return false;
    }
    bool Open(const std::string&, const std::string&, const std::string&, ShowMode) override {
      return false;
    }
  };
  // The third callback hands a finished point to the manager, so that its outcome is taken before
  // a restore needs the worker. The callbacks use manager while it is still being built, which
  // holds as long as they are not run during construction.
  explicit RestoreRig(BackupStore& store)
      : worker(store),
        manager(store, view, shell, list,
                BackupServerControl{[this] {
                                      ++stops;
                                      if (duringStop) duringStop();
                                      return true;
                                    },
                                    [] { return false; },
                                    [this] {
                                      if (std::optional<PointOutcome> o = worker.TakeOutcome()) {
                                        manager.PointDone(*o);
                                      }
                                    }},
                &worker) {}
  // Lets the restore on the worker end and reports it.
  void FinishWork() {
    // Settle waits but reports nothing, so the outcome is taken and passed on by hand. With no
    // outcome to take, PointDone is skipped.
    worker.Settle(PointEnd::kFinish);
    if (std::optional<PointOutcome> o = worker.TakeOutcome()) manager.PointDone(*o);
  }
  void SelectPoint(const std::string& name) {
    manager.FillBackupList();
    // Rows may leave as the times come in, which shifts the row numbers, so the search by name
    // waits for the end.
    for (int i = 0; i < 5000 && manager.TakeListedTimes(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int row = 0; row < static_cast<int>(manager.RowCount()); ++row) {
      if (manager.Cell(row, 0) == name) list.selected = row;
    }
  }
  FakeMainView view;
  NoShell shell;
  List list;
  PointWorker worker;
  int stops = 0;
  std::function<void()> duringStop;
  // Declared after the worker, list and view it is given, so it is built after them and destroyed
  // before them.
  BackupManager manager;
};

// The chosen periodic point would be removed by the retention of a point
// that was running when the restore was asked for; a new point started
// while the server stops must not take the store from the restore.
TEST(RestoreOnTheWorker, TheChosenPointSurvivesRetentionAndAPointStartedDuringTheStop) {
  HeldPoint f;
  f.MakeLiveSave("chosen");
  BackupSettings keepOne;
  // With room for one periodic point, finishing the later one would remove the chosen one unless
  // the restore protects it.
  keepOne.keepAutoPoints = 1;
  f.store.SetSettings(keepOne);
  // The first point must not be held, as it has to be complete before it can be chosen; a hook is
  // set again below.
  f.files.afterCopy = nullptr;
  std::string chosen;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &chosen), CreateResult::kCreated);
  RestoreRig rig(f.store);
  rig.SelectPoint(chosen);
  ASSERT_EQ(rig.manager.Cell(rig.list.selected, 0), chosen);

  // A periodic point is running (held after its first file).
  f.Later(1);
  f.MakeLiveSave("later");
  f.files.afterCopy = [&f](const std::string&) {
    if (f.held) return;
    f.held = true;
    f.reached.set_value();
    f.released.wait();
  };
  ASSERT_TRUE(rig.worker.Start(PointKind::kAuto));
  f.reached.get_future().wait();
  // The restore waits for the running point by handling events, and that is where the point is let
  // go. Released earlier, it could end before the restore was asked for.
  rig.list.pump = [&] { f.Release(); };
  // Starts as true, so a stop that was not called fails the check too.
  bool startedDuringStop = true;
  rig.duringStop = [&] {
    // The clock moves on so that a refusal cannot come from a name already taken.
    f.Later(1);
    startedDuringStop = rig.worker.Start(PointKind::kAuto);
  };
  rig.manager.RestoreSelectedPoint();
  // The stop is called even though this rig's running answers false.
  EXPECT_EQ(rig.stops, 1);
  EXPECT_FALSE(startedDuringStop);  // the tick is skipped, not run into the restore
  EXPECT_EQ(rig.list.work.back(), "restore");
  // The restore has merely been started so far; files and messages can be checked once the worker
  // is done.
  rig.FinishWork();
  ASSERT_FALSE(rig.view.messages.empty());
  EXPECT_EQ(rig.view.messages.back().caption, backup_text::kSuccessCaption)
      << rig.view.messages.back().text;
  EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world chosen");
  // Unpinned once restored: the next periodic point's retention removes it.
  EXPECT_FALSE(f.store.Pinned(chosen));
  EXPECT_EQ(rig.list.work.back(), "none");
}

// The question offers the point's world settings, off unless ticked.
TEST(RestoreOnTheWorker, TheQuestionOffersTheWorldSettings) {
  for (bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "ticked" : "not ticked");
    PointsFixture f;
    f.MakeLiveSave("point");
    std::string name;
    ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
    f.MakeLiveSave("today");
    RestoreRig rig(f.store);
    rig.SelectPoint(name);
    rig.list.tick = tick;
    rig.manager.RestoreSelectedPoint();
    rig.FinishWork();
    ASSERT_EQ(rig.list.asked.size(), 1u);
    EXPECT_EQ(rig.list.asked[0], std::string(" Revert|同时还原当时的世界设置|52|") +
                                     backup_text::RestoreQuestion("2024年1月25日 - 14时:00分:15秒"));
    ASSERT_EQ(rig.view.messages.size(), 1u);  // only the outcome
    // Made in the same second, the point of the replaced world shows the same time.
    EXPECT_EQ(rig.view.messages[0].text,
              backup_text::RestoreDone("2024年1月25日 - 14时:00分:15秒", "2024年1月25日 - 14时:00分:15秒"));
    EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world point");
    EXPECT_EQ(ReadBytes(f.Live() / kWorldSettingsRel), tick ? "[/Script] point" : "[/Script] today");
  }
}

// Which mods were on comes back only when asked, and is offered only when
// the point's PalModSettings.ini differs from the live one.
TEST(RestoreOnTheWorker, TheQuestionOffersTheModsWhenTheyDiffer) {
  for (bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "ticked" : "not ticked");
    PointsFixture f;
    f.MakeLiveSave("point");
    const fs::path mods = fs::path(f.paths.modSettingsFile);
    WriteBytes(mods, "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=Old\n");
    std::string name;
    ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
    RestoreRig rig(f.store);
    rig.SelectPoint(name);

    // The same file: the question as before, one tick box.
    rig.manager.RestoreSelectedPoint();
    rig.FinishWork();
    ASSERT_EQ(rig.list.asked.size(), 1u);
    EXPECT_EQ(rig.list.asked[0].find("模组"), std::string::npos);

    // Now the live file differs from the point's copy, which is the condition for the second tick
    // box.
    WriteBytes(mods, "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=New\n");
    rig.list.tick2 = tick;
    rig.manager.RestoreSelectedPoint();
    rig.FinishWork();
    ASSERT_EQ(rig.list.asked.size(), 2u);
    EXPECT_EQ(rig.list.asked[1].substr(0, rig.list.asked[1].find("|52|")),
              std::string(" Revert|同时还原当时的世界设置|") + backup_text::kModSettingsOption);
    EXPECT_EQ(ReadBytes(mods), tick ? "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=Old\n"
                                    : "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=New\n");
    // What it replaced is kept beside it.
    EXPECT_EQ(fs::exists(mods.string() + ".before-restore"), tick);
  }
}

// The exit's wait for a cancelled point is bounded.
TEST(RestoreOnTheWorker, TheWaitForACancelledPointIsBounded) {
  HeldPoint f;
  f.MakeLiveSave();
  PointWorker worker(f.store);
  ASSERT_TRUE(worker.Start(PointKind::kByHand));
  f.reached.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  // The copy is still held, so the cancel cannot take effect and the limit of 100 ends the wait.
  // False means that the thread is still at work, and Settle may be called again later.
  EXPECT_FALSE(worker.Settle(PointEnd::kCancel, {}, 100));
  // A wide margin: it tells a bounded wait from an endless one without failing on a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  f.Release();
  EXPECT_TRUE(worker.Settle(PointEnd::kCancel, {}, 10000));
  EXPECT_EQ(worker.TakeOutcome()->result, CreateResult::kCancelled);
}

// The same through the plain question (a view without the tick box): the
// chosen point is not lost to the retention of the point that was running,
// and a periodic point tried during the stop is skipped.
TEST(RestoreOnTheWorker, ThroughThePlainQuestionTheChosenPointIsNotLost) {
  PointsFixture f;
  f.MakeLiveSave("chosen");
  BackupSettings keepOne;
  keepOne.keepAutoPoints = 1;
  f.store.SetSettings(keepOne);
  std::string chosen;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &chosen), CreateResult::kCreated);
  bool held = false, releasedOnce = false;
  std::promise<void> reached, release;
  std::shared_future<void> released = release.get_future().share();
  // AskWithOption is not overridden, so the question goes through the view, which takes its reply
  // from view.answers. Selection is fixed at row 0, so the chosen point must be the top row when
  // the restore is asked for.
  struct List : BackupListView {
    void ShowRows(size_t) override {}
    void SelectRow(int) override {}
    int Selection() const override { return 0; }
    bool ProcessPendingEvents() override {
      if (pump) pump();
      return true;
    }
    std::function<void()> pump;
  } list;
  struct NoShell : Shell {
    bool RunCommandLine(const std::string&, const std::string&, ShowMode, WaitMode) override {
      return false;
    }
    bool Open(const std::string&, const std::string&, const std::string&, ShowMode) override {
      return false;
    }
  } shell;
  FakeMainView view;
  // Declared after the promises, so it is destroyed, and its thread ended, before they are.
  PointWorker worker(f.store);
  bool startedDuringStop = true;
  BackupServerControl server;
  server.stop = [&] {
    startedDuringStop = worker.Start(PointKind::kAuto);
    return true;
  };
  server.running = [] { return false; };
  BackupManager manager(f.store, view, shell, list, server, &worker);
  manager.FillBackupList();
  for (int i = 0; i < 5000 && manager.TakeListedTimes(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(manager.Cell(0, 0), chosen);
  f.Later(1);
  f.MakeLiveSave("later");
  f.files.afterCopy = [&](const std::string&) {
    if (held) return;
    held = true;
    reached.set_value();
    released.wait();
  };
  ASSERT_TRUE(worker.Start(PointKind::kAuto));
  reached.get_future().wait();
  // Events may be handled more than once; the flag keeps a later call from setting the promise
  // again, which would throw.
  list.pump = [&] {
    if (!releasedOnce) release.set_value();
    releasedOnce = true;
  };
  view.answers = {kIdYes};
  manager.RestoreSelectedPoint();
  // Two rounds, as reporting one outcome may leave or start further work. Settle ends what runs,
  // TakeOutcome empties the worker, and a round without an outcome reports nothing.
  worker.Settle(PointEnd::kFinish);
  if (auto o = worker.TakeOutcome()) manager.PointDone(*o);
  worker.Settle(PointEnd::kFinish);
  if (auto o = worker.TakeOutcome()) manager.PointDone(*o);
  EXPECT_FALSE(startedDuringStop);
  ASSERT_FALSE(view.messages.empty());
  EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world chosen");
  bool success = false;
  // The success message may stand anywhere among the messages, so all of them are searched and not
  // just the last.
  for (auto& m : view.messages) success = success || m.caption == " Success";
  EXPECT_TRUE(success);
}

}  // namespace
}  // namespace korvane::testing
