// Restoring a point: what comes back, what never does, and how a restore
// that was interrupted is finished or undone at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "backup_fake_files.h"
#include "backups/backup_store.h"
#include "backups/backup_time.h"

namespace korvane::testing {
namespace {

// The live save with the server's logs and crash reports beside the worlds.
void MakeRecords(BackupFixture& f) {
  WriteBytes(f.Live() / "Logs/PalServer.log", "the log of the incident");
  WriteBytes(f.Live() / "Crashes/UECC-1/CrashContext.runtime-xml", "the crash");
}

std::string Marker(const std::string& point, bool complete) {
  return "[RESTORE]\r\nPoint=" + point + "\r\nComplete=" + (complete ? "1" : "0") + "\r\n";
}

TEST(BackupRestore, BringsBackTheWorldsOnlyAndTheWorldSettingsWhenAsked) {
  for (bool withSettings : {false, true}) {
    SCOPED_TRACE(withSettings ? "with the world settings" : "worlds only");
    PointsFixture f;
    f.MakeLiveSave("point");
    std::string name;
    ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
    const auto pointWorlds = Snapshot(f.Point(name) / "Saved/SaveGames");
    f.MakeLiveSave("today");
    WriteBytes(f.Live() / kWorld / "Players/0009.sav", "joined today");
    MakeRecords(f);
    const auto logs = Snapshot(f.Live() / "Logs");
    const auto crashes = Snapshot(f.Live() / "Crashes");

    RestoreRequest request;
    request.withWorldSettings = withSettings;
    std::vector<PointProgress> seen;
    request.progress = [&](const PointProgress& p) { seen.push_back(p); };
    RestoreReport report;
    ASSERT_EQ(f.store.RestoreBackupPoint(name, request, &report), RestoreResult::kRestored);
    EXPECT_EQ(Snapshot(f.Live() / "SaveGames"), pointWorlds);
    EXPECT_EQ(ReadBytes(f.Live() / kWorldSettingsRel),
              withSettings ? "[/Script] point" : "[/Script] today");
    EXPECT_EQ(report.settingsRestored, withSettings);
    EXPECT_EQ(Snapshot(f.Live() / "Logs"), logs);
    EXPECT_EQ(Snapshot(f.Live() / "Crashes"), crashes);
    EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
    f.ExpectNoSharedFiles(f.Live());
    // Progress like a point's, marked as a restore, ending at every file.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().restoring);
    EXPECT_EQ(seen.back().filesDone, seen.back().filesTotal);
    EXPECT_EQ(seen.back().filesTotal, withSettings ? 4u : 3u);
  }
}

// Before the swap the world about to be replaced becomes a point of its
// own, marked as such on disk; without it nothing is restored.
TEST(BackupRestore, TheReplacedWorldIsKeptAsAPointMadeBeforeTheRestore) {
  PointsFixture f;
  f.MakeLiveSave("point");
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name), CreateResult::kCreated);
  f.MakeLiveSave("today");
  const auto today = Snapshot(f.Live() / "SaveGames");
  f.Later(10);
  std::vector<PointProgress> seen;
  RestoreRequest request;
  request.progress = [&](const PointProgress& p) { seen.push_back(p); };
  RestoreReport report;
  ASSERT_EQ(f.store.RestoreBackupPoint(name, request, &report), RestoreResult::kRestored);
  ASSERT_FALSE(report.safetyPoint.empty());
  EXPECT_NE(report.safetyPoint, name);
  EXPECT_EQ(report.safetyPointTime, FormatBackupTime(f.now));
  EXPECT_EQ(Snapshot(f.Point(report.safetyPoint) / "Saved/SaveGames"), today);
  EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world point");
  // The mark is in the info file: a store opened afresh (the panel
  // restarted) reads it back.
  BackupStore reopened(f.paths, BackupClock{[&f] { return f.now; }, [] { return 0; }});
  const std::optional<BackupPoint> kept = reopened.ReadPoint(report.safetyPoint);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->kind, PointKind::kBeforeRestore);
  // The restore tells the point's copy as its own first step.
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front().restoring);
  EXPECT_TRUE(seen.front().beforeRestore);
  EXPECT_FALSE(seen.back().beforeRestore);
  EXPECT_TRUE(std::any_of(f.log.begin(), f.log.end(), [&](const std::string& line) {
    return line.find(report.safetyPoint) != std::string::npos;
  }));

  // A point that cannot be made (no room on the store's disk): the live
  // save stays as it is, and the report says why.
  f.MakeLiveSave("later");
  f.Later(10);
  const auto live = Snapshot(f.Live());
  const size_t points = f.store.ListBackupPoints().size();
  f.files.freeBytes = 0;
  report = RestoreReport{};
  EXPECT_EQ(f.store.RestoreBackupPoint(name, RestoreRequest{}, &report),
            RestoreResult::kNoSafetyPoint);
  EXPECT_EQ(report.safetyResult, CreateResult::kNoRoom);
  EXPECT_EQ(Snapshot(f.Live()), live);
  EXPECT_EQ(f.store.ListBackupPoints().size(), points);
  EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
  f.files.freeBytes.reset();

  // No save directory at all (a fresh install): there is no world to keep,
  // and the restore goes ahead.
  fs::remove_all(f.Live());
  report = RestoreReport{};
  EXPECT_EQ(f.store.RestoreBackupPoint(name, RestoreRequest{}, &report), RestoreResult::kRestored);
  EXPECT_TRUE(report.safetyPoint.empty());
  EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world point");
}

TEST(BackupRestore, APointNeedsItsInfoFileAndItsWorlds) {
  PointsFixture f;
  f.MakeLiveSave("live");
  f.MakePointByHand("noinfo", "");  // a copy, but no info file
  f.MakePointByHand("empty", "[INFO]\r\nTime=\r\n");
  f.MakePointByHand("noworlds", "[INFO]\r\nTime=2023年1月1日\r\n", false);
  WriteBytes(f.Point("noworlds") / "Saved/Logs/x.log", "no worlds");
  const auto live = Snapshot(f.Live());
  for (const char* name : {"noinfo", "empty", "noworlds"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(f.store.CanRestore(name));
    EXPECT_EQ(f.store.RestoreBackupPoint(name), RestoreResult::kInvalidPoint);
    EXPECT_EQ(Snapshot(f.Live()), live);
  }
}

// A swap that fails keeps every file of the live save where it was, the
// game's own backups included, even when no rename can go back.
TEST(BackupRestore, AFailedSwapNeverEndsInTheDeletionOfTheGamesBackups) {
  PointsFixture f;
  f.MakeLiveSave("point");
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name), CreateResult::kCreated);  // without backups
  f.MakeLiveSave("live");
  WriteBytes(f.Live() / kWorld / "backup/world/g.sav", "the game's own backup");
  const auto live = Snapshot(f.Live());
  const std::string liveDir = f.Live().string();
  f.files.refuseRename = [&](const std::string& from, const std::string& to) {
    // The live save (or its worlds) cannot be moved aside, and nothing can
    // be put back into it.
    if (from == liveDir || from == (f.Live() / "SaveGames").string()) return true;
    return to.compare(0, liveDir.size() + 1, liveDir + "/") == 0 &&
           to.find("backup") != std::string::npos;
  };
  EXPECT_EQ(f.store.RestoreBackupPoint(name), RestoreResult::kSwapFailed);
  EXPECT_EQ(Snapshot(f.Live()), live);
  EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
}

// After the swap the old worlds' game backups go into the restored worlds;
// one that can neither be moved nor copied keeps the replaced save.
TEST(BackupRestore, ACarryThatFailsKeepsTheReplacedSave) {
  PointsFixture f;
  f.MakeLiveSave("point");
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name), CreateResult::kCreated);
  f.MakeLiveSave("live");
  WriteBytes(f.Live() / kWorld / "backup/world/g.sav", "the game's own backup");
  ASSERT_EQ(mkfifo((f.Live() / kWorld / "backup/world/pipe").c_str(), 0600), 0);
  f.files.refuseRename = [&](const std::string& from, const std::string&) {
    return fs::path(from).filename() == "backup";
  };
  RestoreReport report;
  EXPECT_EQ(f.store.RestoreBackupPoint(name, RestoreRequest{}, &report), RestoreResult::kRestored);
  EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world point");
  const fs::path replaced = f.Live().string() + ".replaced";
  EXPECT_EQ(report.keptAside, replaced.string());
  EXPECT_EQ(ReadBytes(replaced / kWorld / "backup/world/g.sav"), "the game's own backup");
  ASSERT_FALSE(f.log.empty());
  EXPECT_NE(f.log.back().find(replaced.string()), std::string::npos) << f.log.back();
}

// What an interruption leaves on disk, at the next start's sweep.
TEST(BackupRestore, AnInterruptedRestoreIsFinishedOrUndoneAndNothingIsLost) {
  struct Case {
    const char* what;
    std::function<void(PointsFixture&, const fs::path& in, const fs::path& out)> arrange;
    const char* level;       // the live world afterwards
    bool gameBackup;         // the live world has its game backup afterwards
  } cases[] = {
      {"an older version, between the two renames: the old save comes back",
       [](PointsFixture& f, const fs::path& in, const fs::path& out) {
         fs::rename(f.Live(), out);  // old save aside, without its game backups
         WriteBytes(in / kWorld / "Level.sav", "world point");
         fs::rename(out / kWorld / "backup", in / kWorld / "backup");
       },
       "world live", true},
      {"an older version, before the swap: the game backups come back",
       [](PointsFixture& f, const fs::path& in, const fs::path&) {
         WriteBytes(in / kWorld / "Level.sav", "world point");
         fs::create_directories(in / kWorld);
         fs::rename(f.Live() / kWorld / "backup", in / kWorld / "backup");
       },
       "world live", true},
      {"a copy under way: removed, the live save untouched",
       [](PointsFixture&, const fs::path& in, const fs::path&) {
         WriteBytes(in / kRestoreReadyFile, Marker("1706162415", false));
         WriteBytes(in / kWorld / "Level.sav", "half a");
       },
       "world live", true},
      {"a complete copy, before the swap: undone",
       [](PointsFixture&, const fs::path& in, const fs::path&) {
         WriteBytes(in / kWorld / "Level.sav", "world point");
         WriteBytes(in / kRestoreReadyFile, Marker("1706162415", true));
       },
       "world live", true},
      {"a complete copy, the live worlds moved aside: finished",
       [](PointsFixture& f, const fs::path& in, const fs::path& out) {
         WriteBytes(in / kWorld / "Level.sav", "world point");
         WriteBytes(in / kRestoreReadyFile, Marker("1706162415", true));
         fs::create_directories(out);
         fs::rename(f.Live() / "SaveGames", out / "SaveGames");
       },
       "world point", true},
      {"swapped, the game backups not yet carried: finished",
       [](PointsFixture& f, const fs::path& in, const fs::path& out) {
         WriteBytes(in / kRestoreReadyFile, Marker("1706162415", true));
         fs::create_directories(out);
         fs::rename(f.Live() / "SaveGames", out / "SaveGames");
         WriteBytes(f.Live() / kWorld / "Level.sav", "world point");
       },
       "world point", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    f.MakeLiveSave("live");
    WriteBytes(f.Live() / kWorld / "backup/world/g.sav", "the game's own backup");
    MakeRecords(f);
    const auto logs = Snapshot(f.Live() / "Logs");
    const fs::path in = f.Live().string() + ".restoring", out = f.Live().string() + ".replaced";
    c.arrange(f, in, out);

    f.store.RemoveLeftovers();
    EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), c.level);
    EXPECT_EQ(ReadBytes(f.Live() / kWorld / "backup/world/g.sav"),
              c.gameBackup ? "the game's own backup" : "");
    EXPECT_EQ(Snapshot(f.Live() / "Logs"), logs);
    EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
    EXPECT_FALSE(f.log.empty());  // what was done is told
  }
}

// A restore is refused, never made over, while an interrupted one cannot be
// sorted out; the folder in the way is named.
TEST(BackupRestore, ALeftoverThatCannotBeSortedOutStopsTheNextRestore) {
  PointsFixture f;
  f.MakeLiveSave("point");
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
  f.MakeLiveSave("live");
  const fs::path in = f.Live().string() + ".restoring", out = f.Live().string() + ".replaced";
  WriteBytes(in / kWorld / "Level.sav", "world point");
  WriteBytes(in / kRestoreReadyFile, Marker(name, true));
  WriteBytes(out / "SaveGames/0/OTHER/Level.sav", "already aside");  // in the way
  const auto live = Snapshot(f.Live());
  RestoreReport report;
  EXPECT_EQ(f.store.RestoreBackupPoint(name, RestoreRequest{}, &report), RestoreResult::kLeftover);
  EXPECT_EQ(Snapshot(f.Live()), live);
  EXPECT_TRUE(report.leftover == in.string() || report.leftover == out.string()) << report.leftover;
  EXPECT_EQ(ReadBytes(out / "SaveGames/0/OTHER/Level.sav"), "already aside");
  EXPECT_EQ(ReadBytes(in / kWorld / "Level.sav"), "world point");
}

TEST(BackupRestore, ACancelledRestoreChangesNothing) {
  PointsFixture f;
  f.MakeLiveSave("point");
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
  f.MakeLiveSave("live");
  const auto live = Snapshot(f.Live());
  std::atomic<bool> cancel{false};
  f.files.afterCopy = [&](const std::string&) { cancel.store(true); };
  RestoreRequest request;
  request.cancel = &cancel;
  EXPECT_EQ(f.store.RestoreBackupPoint(name, request, nullptr), RestoreResult::kCancelled);
  EXPECT_EQ(Snapshot(f.Live()), live);
  EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
}

// Retention never removes a point a restore is taking.
TEST(BackupRestore, APinnedPointOutlivesRetention) {
  PointsFixture f;
  f.MakeLiveSave();
  BackupSettings keepOne;
  keepOne.keepAutoPoints = 1;
  f.store.SetSettings(keepOne);
  std::string chosen;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &chosen), CreateResult::kCreated);
  f.store.Pin(chosen);
  f.Later(1);
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  EXPECT_TRUE(f.store.CanRestore(chosen));
  f.store.Unpin(chosen);
  f.Later(1);
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  EXPECT_FALSE(fs::exists(f.Point(chosen)));
}

// A cancelled point ends within the walk of a large save, before it has
// looked at every file.
TEST(BackupRestore, ACancelledPointStopsWithinTheWalkOfTheSave) {
  struct CountingFiles : FakeFiles {
    folder_platform::FileStamp Stamp(const std::string& path) override {
      ++stamps;
      return FakeFiles::Stamp(path);
    }
    int stamps = 0;
  };
  PointsFixture f;
  CountingFiles files;
  f.store.SetFiles(&files);
  for (int i = 0; i < 200; ++i) WriteBytes(f.Live() / ("SaveGames/f" + std::to_string(i)), "x");
  std::atomic<bool> cancel{false};
  f.store.SetBeforeCopy([&](const std::atomic<bool>*) { cancel.store(true); });
  PointRequest request;
  request.cancel = &cancel;
  EXPECT_EQ(f.store.CreateBackupPoint(request, nullptr), CreateResult::kCancelled);
  EXPECT_LT(files.stamps, 10);
  EXPECT_TRUE(Entries(f.Root()).empty());
}

}  // namespace
}  // namespace korvane::testing
