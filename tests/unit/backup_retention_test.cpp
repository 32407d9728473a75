// Retention of periodic points, one operation at a time across threads,
// the settings keys, the store's folder renames that Windows refuses for a
// moment (or for good), and the clean-up of what a crash left behind.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <future>
#include <thread>

#include "backup_fake_files.h"
#include "backups/backup_manager.h"
#include "backups/backup_time.h"
#include "common/ini.h"
#include "common/text.h"

namespace korvane::testing {
namespace {

std::vector<std::string> Names(const std::vector<BackupPoint>& points) {
  std::vector<std::string> names;
  for (const BackupPoint& p : points) names.push_back(p.name);
  return names;
}

// A point as a store would hold it: "a" for an Auto point made `daysAgo`
// days before the fixture's clock, "h" for one by hand (no Kind key), "r"
// for one a restore made of the world it replaced.
void AddPoint(PointsFixture& f, const std::string& name, char kind, int daysAgo) {
  LocalTime t = f.now;
  t.day -= daysAgo;  // the fixture's clock is on the 25th; cases stay in January
  std::string info = "[INFO]\r\nTime=" + FormatBackupTime(t) + "\r\n";
  if (kind == 'a') info += "Kind=Auto\r\n";
  if (kind == 'r') info += "Kind=Before_Restore\r\n";
  f.MakePointByHand(name, info);
}

TEST(BackupRetention, RemovesOnlyPeriodicPointsBeyondTheCountOrAgeAndNeverTheNewest) {
  struct Case {
    const char* what;
    int keepAutoPoints, keepDays;
    std::vector<std::tuple<std::string, char, int>> points;  // name, kind, days ago
    std::vector<std::string> removed;
  } cases[] = {
      {"count: the oldest periodic points beyond it go, points by hand stay", 2, 0,
       {{"1700000001", 'a', 5}, {"1700000002", 'h', 5}, {"1700000003", 'a', 4},
        {"1700000004", 'a', 3}, {"1700000005", 'h', 2}, {"1700000006", 'a', 1}},
       {"1700000001", "1700000003"}},
      {"within the count nothing goes", 4, 0,
       {{"1700000001", 'a', 3}, {"1700000002", 'a', 2}, {"1700000003", 'a', 1}},
       {}},
      {"count 0 sets no limit", 0, 0,
       {{"1700000001", 'a', 3}, {"1700000002", 'a', 2}, {"1700000003", 'a', 1}},
       {}},
      {"age: periodic points older than the days go, old points by hand stay", 144, 2,
       {{"1700000001", 'h', 9}, {"1700000002", 'a', 9}, {"1700000003", 'a', 3},
        {"1700000004", 'a', 2}, {"1700000005", 'a', 1}},
       {"1700000002", "1700000003"}},
      {"the newest point stays however old and however many", 1, 1,
       {{"1700000001", 'a', 9}, {"1700000002", 'a', 8}},
       {"1700000001"}},
      {"points made before a restore are kept like points by hand, by count and by age", 1, 3,
       {{"1700000001", 'r', 9}, {"1700000002", 'a', 8}, {"1700000003", 'r', 2},
        {"1700000004", 'a', 2}, {"1700000005", 'a', 1}},
       {"1700000002", "1700000004"}},
      {"points of an older store (no Kind) are all kept", 1, 1,
       {{"1700000001", 'h', 9}, {"1700000002", 'h', 8}, {"1700000003", 'h', 7}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    BackupSettings settings;
    settings.keepAutoPoints = c.keepAutoPoints;
    settings.keepDays = c.keepDays;
    f.store.SetSettings(settings);
    std::vector<std::string> expectedLeft;
    for (const auto& [name, kind, days] : c.points) {
      AddPoint(f, name, kind, days);
      if (std::find(c.removed.begin(), c.removed.end(), name) == c.removed.end()) {
        expectedLeft.push_back(name);
      }
    }
    EXPECT_EQ(f.store.PruneAutoPoints(), c.removed);
    EXPECT_EQ(Names(f.store.ListBackupPoints()), expectedLeft);
    EXPECT_EQ(Entries(f.Root()), expectedLeft);  // removed completely
    ASSERT_EQ(f.log.size(), c.removed.size());
    for (size_t i = 0; i < c.removed.size(); ++i) {
      EXPECT_NE(f.log[i].find(c.removed[i]), std::string::npos) << f.log[i];
    }
  }
}

TEST(BackupRetention, RunsAfterEachCompletePeriodicPointOnly) {
  PointsFixture f;
  BackupSettings settings;
  settings.keepAutoPoints = 2;
  f.store.SetSettings(settings);
  f.MakeLiveSave();
  AddPoint(f, "1700000001", 'a', 3);
  AddPoint(f, "1700000002", 'a', 2);
  // A point by hand does not prune.
  ASSERT_EQ(f.MakePoint(PointKind::kByHand), CreateResult::kCreated);
  EXPECT_EQ(f.store.ListBackupPoints().size(), 3u);
  // A periodic point that fails does not prune.
  f.Later(10);
  f.files.freeBytes = 0;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kNoRoom);
  EXPECT_EQ(f.store.ListBackupPoints().size(), 3u);
  // A complete periodic point does, once it is in place.
  f.files.freeBytes.reset();
  std::string name;
  PointReport report;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name, &report), CreateResult::kCreated);
  EXPECT_EQ(report.removed, std::vector<std::string>{"1700000001"});
  const auto points = f.store.ListBackupPoints();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points.back().name, name);
  EXPECT_EQ(points.back().kind, PointKind::kAuto);
  EXPECT_EQ(points[1].kind, PointKind::kByHand);
  EXPECT_EQ(ReadBytes(f.Point(name) / "BackUP_Info.Dat"),
            Utf8ToGbk("[INFO]\r\nTime=" + FormatBackupTime(f.now) + "\r\nKind=Auto\r\n" +
                      "Created_UTC=" + std::to_string(f.Utc()) + "\r\n"));
}

// A point is made on a worker thread; the window's thread meanwhile may
// only read. Everything that changes the store is refused while it runs.
TEST(BackupWorker, ProgressIsToldAndOtherOperationsAreRefusedWhileAPointIsMade) {
  PointsFixture f;
  f.MakeLiveSave();
  AddPoint(f, "1700000001", 'a', 1);
  std::promise<void> reached, release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<PointProgress> seen;
  PointRequest request;
  request.kind = PointKind::kAuto;
  request.progress = [&](const PointProgress& p) {
    if (seen.empty()) {
      // Even from inside the running point's own callback.
      EXPECT_EQ(f.store.CreateBackupPoint(), CreateResult::kBusy);
      reached.set_value();
      released.wait();
    }
    seen.push_back(p);
  };
  PointReport report;
  std::thread worker([&] { EXPECT_EQ(f.store.CreateBackupPoint(request, &report), CreateResult::kCreated); });
  reached.get_future().wait();
  EXPECT_TRUE(f.store.Busy());
  EXPECT_EQ(f.store.CreateBackupPoint(), CreateResult::kBusy);
  EXPECT_EQ(f.store.RestoreBackupPoint("1700000001"), RestoreResult::kBusy);
  EXPECT_FALSE(f.store.DeleteBackupPoint("1700000001"));
  EXPECT_TRUE(f.store.PruneAutoPoints().empty());
  EXPECT_TRUE(f.store.RemoveLeftovers().empty());
  EXPECT_EQ(f.store.ListBackupPoints().size(), 1u);  // reading is fine
  release.set_value();
  worker.join();
  EXPECT_FALSE(f.store.Busy());

  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front().filesDone, 0u);
  EXPECT_EQ(seen.back().filesDone, 4u);
  EXPECT_EQ(seen.back().filesTotal, 4u);
  EXPECT_EQ(seen.back().Percent(), 100);
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].bytesDone, seen[i - 1].bytesDone);
    EXPECT_LE(seen[i].bytesDone, seen[i].bytesTotal);
  }
  EXPECT_EQ(f.store.ListBackupPoints().size(), 2u);
}

TEST(BackupWorker, ACancelledPointLeavesNothing) {
  for (const int cancelAfter : {1, 3}) {  // before the first file, after a few
    SCOPED_TRACE(cancelAfter);
    PointsFixture f;
    f.MakeLiveSave();
    WriteBytes(f.Live() / kWorld / "big.sav", std::string(20u << 20, 'x'));  // several chunks
    std::atomic<bool> cancel{false};
    int calls = 0;
    PointRequest request;
    request.cancel = &cancel;
    request.progress = [&](const PointProgress&) {
      if (++calls == cancelAfter) cancel = true;
    };
    CreateResult result = CreateResult::kCreated;
    std::thread worker([&] { result = f.store.CreateBackupPoint(request, nullptr); });
    worker.join();
    EXPECT_EQ(result, CreateResult::kCancelled);
    EXPECT_TRUE(f.store.ListBackupPoints().empty());
    EXPECT_TRUE(Entries(f.Root()).empty());
    EXPECT_FALSE(f.store.Busy());
  }
}

TEST(BackupSettingsFile, KeysDefaultsAndRefusedValues) {
  struct Case {
    const char* ini;
    BackupSettings expected;
  } cases[] = {
      {"", {144, 0, true}},
      {"[存档备份设置]\r\nKeep_Auto_Points=20\r\nKeep_Days=7\r\nSkip_Game_Backups=0\r\n", {20, 7, false}},
      {"[存档备份设置]\r\nKeep_Auto_Points=-3\r\nKeep_Days=abc\r\nSkip_Game_Backups=\r\n",
       {144, 0, true}},
      {"[存档备份设置]\r\nkeep_auto_points = ３０ \r\nSKIP_GAME_BACKUPS=2\r\n", {30, 0, true}},
      {"[Other]\r\nKeep_Auto_Points=5\r\n", {144, 0, true}},
      {"[存档备份设置]\r\nFull_Copy_Hours=6\r\n", {144, 0, true, 6}},
      {"[存档备份设置]\r\nFull_Copy_Hours=0\r\n", {144, 0, true, 0}},
      {"[存档备份设置]\r\nFull_Copy_Hours=-1\r\n", {144, 0, true, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(LoadBackupSettings(IniDocument::FromBytes(Utf8ToGbk(c.ini))), c.expected);
  }
  IniDocument ini = IniDocument::FromBytes(Utf8ToGbk("[其他]\r\nA=1\r\n"));
  StoreBackupSettings({12, 3, false, 48}, &ini);
  EXPECT_EQ(GbkToUtf8(ini.ToBytes()),
            "[其他]\r\nA=1\r\n[存档备份设置]\r\nKeep_Auto_Points=12\r\nKeep_Days=3\r\n"
            "Skip_Game_Backups=0\r\nFull_Copy_Hours=48\r\n");
  EXPECT_EQ(LoadBackupSettings(ini), (BackupSettings{12, 3, false, 48}));
}

// Windows refuses a folder rename while any file below it is open (a virus
// scanner or the search indexer looking at a new file); the store tries
// again for a short while before it gives up.
TEST(BackupRenames, APointIsMovedIntoPlaceOnceTheRenameIsAllowed) {
  struct Case {
    const char* what;
    int refusals;
    CreateResult expected;
  } cases[] = {
      {"refused a few times", 3, CreateResult::kCreated},
      {"refused all the tries but the last", BackupStore::kRenameTries - 1, CreateResult::kCreated},
      {"refused for good", 1000, CreateResult::kStoreFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    f.MakeLiveSave();
    int refused = 0;
    f.files.refuseRename = [&](const std::string& from, const std::string&) {
      return from.find(".partial") != std::string::npos && refused++ < c.refusals;
    };
    EXPECT_EQ(f.MakePoint(PointKind::kByHand), c.expected);
    const int tries = std::min(c.refusals + 1, BackupStore::kRenameTries);
    EXPECT_EQ(f.files.renames.size(), static_cast<size_t>(tries));
    EXPECT_EQ(f.files.pauses, std::vector<int>(tries - 1, BackupStore::kRenamePauseMs));
    if (c.expected == CreateResult::kCreated) {
      EXPECT_EQ(Entries(f.Root()), std::vector<std::string>{"1706162415"});
    } else {
      EXPECT_TRUE(Entries(f.Root()).empty());  // no partial point left
    }
  }
}

TEST(BackupRenames, RestoreSwapRetriesAndOtherwiseKeepsOrTellsWhereTheLiveSaveIs) {
  struct Case {
    const char* what;
    int refuseAside;     // refusals of the live worlds -> "Saved.replaced"
    int refuseIncoming;  // refusals of the worlds in "Saved.restoring" -> the live save
    int refuseBack;      // refusals of "Saved.replaced" -> the live save
    RestoreResult expected;
  } cases[] = {
      {"both renames refused a few times", 4, 4, 0, RestoreResult::kRestored},
      {"the live save cannot be moved aside", 1000, 0, 0, RestoreResult::kSwapFailed},
      {"the copy cannot take its place; the live save goes back", 0, 1000, 0,
       RestoreResult::kSwapFailed},
      {"neither the copy nor the live save can take the name", 0, 1000, 1000,
       RestoreResult::kSaveMovedAside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    f.MakeLiveSave("point");
    std::string name;
    ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
    f.MakeLiveSave("live");
    WriteBytes(f.Live() / kWorld / "backup/world/g.sav", "the game's own backup");
    const auto live = Snapshot(f.Live());
    const auto liveWorlds = Snapshot(f.Live() / "SaveGames");
    int aside = 0, incoming = 0, back = 0;
    f.files.refuseRename = [&](const std::string& from, const std::string& to) {
      const std::string a = fs::path(from).parent_path().filename().string(),
                        b = fs::path(to).parent_path().filename().string();
      if (fs::path(from).filename() != "SaveGames") return false;
      if (a == "Saved" && b == "Saved.replaced") return aside++ < c.refuseAside;
      if (a == "Saved.restoring" && b == "Saved") return incoming++ < c.refuseIncoming;
      if (a == "Saved.replaced" && b == "Saved") return back++ < c.refuseBack;
      return false;
    };
    std::string liveSaveAt;
    EXPECT_EQ(f.store.RestoreBackupPoint(name, &liveSaveAt), c.expected);
    const fs::path parent = f.Live().parent_path();
    switch (c.expected) {
      case RestoreResult::kRestored:
        EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world point");
        EXPECT_EQ(ReadBytes(f.Live() / kWorld / "backup/world/g.sav"), "the game's own backup");
        EXPECT_EQ(Entries(parent), std::vector<std::string>{"Saved"});
        break;
      case RestoreResult::kSwapFailed:
        EXPECT_EQ(Snapshot(f.Live()), live);
        EXPECT_EQ(Entries(parent), std::vector<std::string>{"Saved"});
        break;
      default:
        // The worlds are whole (their game backups with them) and the
        // message names exactly where they are.
        EXPECT_EQ(liveSaveAt, (parent / "Saved.replaced/SaveGames").string());
        EXPECT_EQ(Snapshot(parent / "Saved.replaced/SaveGames"), liveWorlds);
        EXPECT_FALSE(fs::exists(f.Live() / "SaveGames"));
        EXPECT_EQ(Entries(parent),
                  (std::vector<std::string>{"Saved", "Saved.replaced", "Saved.restoring"}));
        const std::string text = backup_text::RestoreFailed(c.expected, "T", liveSaveAt);
        EXPECT_NE(text.find(liveSaveAt), std::string::npos) << text;
        // The next start puts the worlds back and never swaps the copy in.
        f.files.refuseRename = nullptr;
        f.store.RemoveLeftovers();
        EXPECT_EQ(Snapshot(f.Live()), live);
        EXPECT_EQ(Entries(parent), std::vector<std::string>{"Saved"});
        break;
    }
  }
}

TEST(BackupLeftovers, OnlyOurOwnInterruptedFoldersAreRemovedAndReported) {
  PointsFixture f;
  f.MakeLiveSave();
  AddPoint(f, "1706162415", 'a', 0);
  const fs::path parent = f.Live().parent_path();
  const std::vector<fs::path> ours = {
      f.Root() / "1706162415.partial", f.Root() / "1706162999.partial-2",
      parent / "Saved.restoring", parent / "Saved.restoring-3"};
  for (const fs::path& p : ours) WriteBytes(p / "Saved/x.sav", "half a copy");
  const std::vector<std::string> others = {
      "my.partial", "170616241.partial", "1706162415.partial-x", "1706162415.partial-0",
      "1706162415.partialx", "1706162415.replaced", "a1706162415.partial"};
  for (const std::string& n : others) WriteBytes(f.Root() / n / "keep.txt", "not ours");
  WriteBytes(f.Root() / "1706163000.partial", "a file, not a folder");
  for (const char* n : {"Saved.restoring.old", "Saved.replaced", "Saved.restoringx"}) {
    WriteBytes(parent / n / "keep.txt", "not ours");
  }
  const auto live = Snapshot(f.Live());

  std::vector<std::string> removed = f.store.RemoveLeftovers();
  // Each folder of ours is told once; an older version's "Saved.replaced"
  // is kept (it may be the only copy of a save), and told too.
  ASSERT_EQ(removed.size(), ours.size() + 1);
  for (const fs::path& p : ours) {
    EXPECT_EQ(std::count_if(removed.begin(), removed.end(),
                            [&](const std::string& line) {
                              return line.find(p.string()) != std::string::npos &&
                                     line.find(p.string() + "-") == std::string::npos;
                            }),
              1)
        << p;
  }
  EXPECT_EQ(f.log.size(), ours.size() + 1);
  for (const fs::path& p : ours) EXPECT_FALSE(fs::exists(p)) << p;
  for (const std::string& n : others) EXPECT_TRUE(fs::exists(f.Root() / n / "keep.txt")) << n;
  EXPECT_TRUE(fs::exists(f.Root() / "1706163000.partial"));
  EXPECT_EQ(Entries(parent),
            (std::vector<std::string>{"Saved", "Saved.replaced", "Saved.restoring.old",
                                      "Saved.restoringx"}));
  EXPECT_EQ(Snapshot(f.Live()), live);
  EXPECT_EQ(Names(f.store.ListBackupPoints()), std::vector<std::string>{"1706162415"});
  // Nothing more the second time but the kept folder, told again.
  EXPECT_EQ(f.store.RemoveLeftovers().size(), 1u);
}

// A delete removes the info file first; a file held open then keeps the
// rest of the folder. Such a folder is no longer listed, so only the sweep
// at start can finish the removal.
TEST(BackupLeftovers, APointLeftHalfDeletedIsRemovedAtStartAndNothingElse) {
  PointsFixture f;
  AddPoint(f, "1706162415", 'a', 0);
  WriteBytes(f.Root() / "1706160000" / "Saved/SaveGames/0/ABC/Level.sav", "held");
  WriteBytes(f.Root() / "1706160001-2" / "Saved/x.sav", "held");
  fs::create_directories(f.Root() / "1706160002");                       // empty
  WriteBytes(f.Root() / "1706160003" / "notes.txt", "the user's");       // not a point's content
  WriteBytes(f.Root() / "1706160004" / "Saved/a.sav", "x");
  WriteBytes(f.Root() / "1706160004" / "mine.txt", "the user's");
  WriteBytes(f.Root() / "old worlds" / "Saved/a.sav", "the user's");    // no stamp name
  std::vector<std::string> removed = f.store.RemoveLeftovers();
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{(f.Root() / "1706160000").string(),
                                               (f.Root() / "1706160001-2").string(),
                                               (f.Root() / "1706160002").string()}));
  EXPECT_EQ(Entries(f.Root()), (std::vector<std::string>{"1706160003", "1706160004",
                                                         "1706162415", "old worlds"}));
  EXPECT_EQ(f.log.size(), 3u);
}

// Nobody waits for a periodic point: its failure is told to the failure
// log (the activity log's errors, the balloon and the webhook), and only
// there; what retention removes stays in the ordinary log.
TEST(BackupLog, AFailedPeriodicPointIsToldAsAFailure) {
  PointsFixture f;
  std::vector<std::string> failures;
  f.store.SetFailureLog([&](const std::string& line) { failures.push_back(line); });
  EXPECT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kNoLiveSave);
  f.MakeLiveSave();
  f.files.freeBytes = 0;
  EXPECT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kNoRoom);
  EXPECT_EQ(f.MakePoint(PointKind::kByHand), CreateResult::kNoRoom);  // the box tells that one
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find(backup_text::kNoLiveSave), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("磁盘空间不足"), std::string::npos) << failures[1];
  EXPECT_TRUE(f.log.empty());
}

}  // namespace
}  // namespace korvane::testing
