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
  HeldPoint() {
    files.afterCopy = [this](const std::string&) {
      if (held) return;
      held = true;
      reached.set_value();
      released.wait();
    };
  }
  void Release() {
    if (!releasedOnce) release.set_value();
    releasedOnce = true;
  }
  bool held = false, releasedOnce = false;
  std::promise<void> reached, release;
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
  EXPECT_EQ(f.store.CreateBackupPoint(), CreateResult::kBusy);
  const PointProgress mid = worker.Progress();
  EXPECT_EQ(mid.filesTotal, 4u);
  EXPECT_LT(mid.filesDone, mid.filesTotal);
  EXPECT_FALSE(worker.TakeOutcome());
  EXPECT_TRUE(f.store.ListBackupPoints().empty());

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
  ASSERT_TRUE(worker.Start(PointKind::kAuto));
  worker.Settle(PointEnd::kFinish);
  const std::optional<PointOutcome> second = worker.TakeOutcome();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, PointKind::kAuto);
  ASSERT_EQ(f.store.ListBackupPoints().size(), 2u);
  EXPECT_EQ(f.store.ListBackupPoints().back().kind, PointKind::kAuto);
}

TEST(PointWorker, CancelLeavesNothingAndTheStoreFree) {
  HeldPoint f;
  f.MakeLiveSave();
  PointWorker worker(f.store);
  ASSERT_TRUE(worker.Start(PointKind::kAuto));
  f.reached.get_future().wait();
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
  std::thread releaser;
  {
    PointWorker worker(f.store);
    ASSERT_TRUE(worker.Start(PointKind::kByHand));
    f.reached.get_future().wait();
    releaser = std::thread([&] {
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
  manager.PointDone(*worker.TakeOutcome());
  for (int i = 0; i < 5000 && manager.TakeListedTimes(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
  WriteBytes(f.Live() / "SaveGames/0/ABC/Level.sav", std::string(5000, 'x'));
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &second), CreateResult::kCreated);
  SizeScan scan(f.store);
  scan.Start({second, first});
  SizeScan::Found all;
  for (int i = 0; i < 500 && !all.finished; ++i) {
    SizeScan::Found found = scan.Take();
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
  EXPECT_EQ(*all.storeBytes, all.rows[0].second + all.rows[1].second);
}

TEST(BackupText, SizesAndProgressReadAsTheWindowShowsThem) {
  EXPECT_EQ(SizeText(0), "0.0 MB");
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
