// Points of a live world: shared files between points, the game's own
// backups left out, files changing during the copy, room on the disk,
// retention, progress and cancelling from another thread, the settings,
// and the store's folder renames when Windows refuses them for a moment.
#include <gtest/gtest.h>

#include "backup_fake_files.h"

namespace korvane::testing {
namespace {

TEST(BackupPoints, UnchangedFilesAreSharedWithTheNewestPointAndNothingWritesIntoIt) {
  PointsFixture f;
  f.MakeLiveSave("v1");
  std::string first, second;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &first), CreateResult::kCreated);
  const auto firstTree = Snapshot(f.Point(first));
  f.Later(10);
  WriteBytes(f.Live() / kWorld / "Level.sav", "world v2, a little longer");
  PointReport report;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &second, &report), CreateResult::kCreated);

  EXPECT_EQ(Snapshot(f.Point(second) / "Saved"), Snapshot(f.Live()));
  EXPECT_EQ(Snapshot(f.Point(first)), firstTree);  // the earlier point is untouched
  const fs::path player = fs::path(kWorld) / "Players/0001.sav";
  EXPECT_EQ(f.Inode(f.Point(first) / "Saved" / player), f.Inode(f.Point(second) / "Saved" / player));
  EXPECT_EQ(f.Links(f.Point(second) / "Saved" / player), 2u);
  EXPECT_EQ(f.Links(f.Point(second) / "Saved" / kWorld / "Level.sav"), 1u);
  EXPECT_EQ(report.filesLinked, 3u);
  EXPECT_EQ(report.filesCopied, 1u);
  EXPECT_EQ(report.bytesToWrite, std::string("world v2, a little longer").size());

  // Sizes: the second point's own bytes are its changed file and its info
  // file; the store counts each shared file once.
  const uint64_t info = fs::file_size(f.Point(second) / "BackUP_Info.Dat");
  EXPECT_EQ(f.store.PointOwnBytes(second), report.bytesToWrite + info);
  uint64_t firstBytes = 0;
  for (auto& e : fs::recursive_directory_iterator(f.Point(first))) {
    if (e.is_regular_file()) firstBytes += e.file_size();
  }
  EXPECT_EQ(f.store.PointOwnBytes(first), firstBytes);  // nothing before it
  EXPECT_EQ(f.store.StoreBytesOnDisk(), firstBytes + report.bytesToWrite + info);
}

TEST(BackupPoints, WhereTheDiskCannotLinkFilesAreCopied) {
  PointsFixture f;
  f.files.linksWork = false;  // FAT, exFAT, a share, or the link limit reached
  f.MakeLiveSave();
  std::string first, second;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &first), CreateResult::kCreated);
  f.Later(10);
  PointReport report;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &second, &report), CreateResult::kCreated);
  EXPECT_EQ(f.files.linkTries, 4);
  EXPECT_EQ(report.filesCopied, 4u);
  EXPECT_EQ(Snapshot(f.Point(second) / "Saved"), Snapshot(f.Live()));
  f.ExpectNoSharedFiles(f.Point(second));
}

TEST(BackupPoints, AFileChangedAfterTheNewestPointIsCopiedNotLinked) {
  PointsFixture f;
  f.MakeLiveSave();
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  f.Later(10);
  // Same size, new time: not the same file any more.
  const fs::path level = f.Live() / kWorld / "Level.sav";
  WriteBytes(level, "world V1");
  fs::last_write_time(level, fs::last_write_time(level) + std::chrono::seconds(5));
  std::string second;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &second), CreateResult::kCreated);
  EXPECT_EQ(ReadBytes(f.Point(second) / "Saved" / kWorld / "Level.sav"), "world V1");
  EXPECT_EQ(f.Links(f.Point(second) / "Saved" / kWorld / "Level.sav"), 1u);
}

TEST(BackupPoints, TheGamesOwnBackupFoldersAreLeftOutWhenAsked) {
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skipped" : "kept");
    PointsFixture f;
    BackupSettings settings;
    settings.skipGameBackups = skip;
    f.store.SetSettings(settings);
    f.MakeLiveSave();
    WriteBytes(f.Live() / kWorld / "backup/world/2024.01.25-13.00.00/Level.sav", "old world");
    WriteBytes(f.Live() / kWorld / "backup/local/x.sav", "old local");
    WriteBytes(f.Live() / "SaveGames/0/DEF/BACKUP/world/y.sav", "other world, other case");
    // Folders called backup anywhere else are the user's own and stay.
    WriteBytes(f.Live() / kWorld / "Players/backup/keep.sav", "kept");
    WriteBytes(f.Live() / "backup/keep.txt", "kept");
    std::string name;
    ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
    auto expected = Snapshot(f.Live());
    if (skip) {
      for (auto it = expected.begin(); it != expected.end();) {
        const bool game = it->first.rfind(std::string(kWorld) + "/backup", 0) == 0 ||
                          it->first.rfind("SaveGames/0/DEF/BACKUP", 0) == 0;
        it = game ? expected.erase(it) : std::next(it);
      }
    }
    EXPECT_EQ(Snapshot(f.Point(name) / "Saved"), expected);
  }
}

TEST(BackupPoints, RestoreCopiesAndCarriesTheLiveGameBackupsIntoAPointWithout) {
  PointsFixture f;
  f.MakeLiveSave("old");
  WriteBytes(f.Live() / kWorld / "backup/world/a.sav", "game backup at point time");
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name), CreateResult::kCreated);
  ASSERT_FALSE(fs::exists(f.Point(name) / "Saved" / kWorld / "backup"));
  f.Later(10);
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);  // shares files with `name`
  f.MakeLiveSave("new");
  WriteBytes(f.Live() / kWorld / "backup/world/b.sav", "game backup made later");
  const auto gameBackups = Snapshot(f.Live() / kWorld / "backup");

  EXPECT_EQ(f.store.RestoreBackupPoint(name), RestoreResult::kRestored);
  EXPECT_EQ(ReadBytes(f.Live() / kWorld / "Level.sav"), "world old");
  EXPECT_EQ(Snapshot(f.Live() / kWorld / "backup"), gameBackups);
  // The live save shares no file with any point.
  f.ExpectNoSharedFiles(f.Live());
  EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});

  // A point that has its own backup folder restores that one.
  BackupSettings keep;
  keep.skipGameBackups = false;
  f.store.SetSettings(keep);
  f.Later(10);
  std::string withBackups;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &withBackups), CreateResult::kCreated);
  WriteBytes(f.Live() / kWorld / "backup/world/c.sav", "after that point");
  EXPECT_EQ(f.store.RestoreBackupPoint(withBackups), RestoreResult::kRestored);
  EXPECT_EQ(Snapshot(f.Live() / kWorld / "backup"), gameBackups);
}

// The server rewrites files while a point is copied; each file's size and
// write time before and after its copy tell whether the copy is whole.
TEST(BackupPoints, AFileChangedDuringItsCopyIsCopiedAgainAndOneThatNeverSettlesFailsThePoint) {
  struct Case {
    const char* what;
    int changes;  // copies of Level.sav during which it changes
    CreateResult expected;
  } cases[] = {
      {"changes once", 1, CreateResult::kCreated},
      {"changes during all but the last try", BackupStore::kCopyTries - 1, CreateResult::kCreated},
      {"never settles", 1000, CreateResult::kFilesChanging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    f.MakeLiveSave();
    int changed = 0;
    f.files.afterCopy = [&](const std::string& from) {
      if (fs::path(from).filename() != "Level.sav" || changed >= c.changes) return;
      ++changed;
      WriteBytes(from, "world rewritten " + std::to_string(changed));
    };
    PointReport report;
    EXPECT_EQ(f.MakePoint(PointKind::kByHand, nullptr, &report), c.expected);
    if (c.expected == CreateResult::kCreated) {
      EXPECT_EQ(Snapshot(f.Point(report.name) / "Saved"), Snapshot(f.Live()));
      EXPECT_EQ(f.files.pauses.size(), static_cast<size_t>(c.changes));
    } else {
      EXPECT_EQ(changed, BackupStore::kCopyTries);
      EXPECT_EQ(report.changingFile, "SaveGames/0/ABC/Level.sav");
      EXPECT_TRUE(f.store.ListBackupPoints().empty());
      EXPECT_TRUE(Entries(f.Root()).empty());
      EXPECT_NE(backup_text::CreateFailed(c.expected, report).find("Level.sav"), std::string::npos);
    }
  }
}

TEST(BackupPoints, AFileTheServerRemovesBeforeItsCopyIsLeftOut) {
  PointsFixture f;
  f.MakeLiveSave();
  WriteBytes(f.Live() / kWorld / "Level.sav.tmp", "the save being written");
  f.files.afterCopy = [&](const std::string&) {
    std::error_code ec;
    fs::remove(f.Live() / kWorld / "Level.sav.tmp", ec);
  };
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
  EXPECT_EQ(Snapshot(f.Point(name) / "Saved"), Snapshot(f.Live()));
}

TEST(BackupPoints, TooLittleRoomForWhatThePointWritesRefusesAndLeavesNothing) {
  PointsFixture f;
  f.store.SetFreeSpaceMargin(1000);
  f.MakeLiveSave();
  const uint64_t level = fs::file_size(f.Live() / kWorld / "Level.sav");
  uint64_t all = 0;
  for (auto& e : fs::recursive_directory_iterator(f.Live())) {
    if (e.is_regular_file()) all += e.file_size();
  }
  // Room for the whole save but not for the margin beyond it.
  f.files.freeBytes = all + 999;
  PointReport report;
  EXPECT_EQ(f.MakePoint(PointKind::kByHand, nullptr, &report), CreateResult::kNoRoom);
  EXPECT_EQ(f.files.copies, 0);
  EXPECT_TRUE(Entries(f.Root()).empty());
  EXPECT_EQ(report.bytesToWrite, all);
  EXPECT_NE(backup_text::CreateFailed(CreateResult::kNoRoom, report).find("空间不足"),
            std::string::npos);

  f.files.freeBytes = all + 1000;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  // The next point writes only the changed file: it fits where a full copy
  // would not.
  f.Later(10);
  WriteBytes(f.Live() / kWorld / "Level.sav", "world v2");
  f.files.freeBytes = level + 1000;
  EXPECT_EQ(f.MakePoint(PointKind::kAuto, nullptr, &report), CreateResult::kCreated);
  EXPECT_EQ(report.bytesToWrite, fs::file_size(f.Live() / kWorld / "Level.sav"));
  // A periodic point refused for room is told to the log.
  f.Later(10);
  WriteBytes(f.Live() / kWorld / "Level.sav", "world v3 grows");
  f.files.freeBytes = 0;
  f.log.clear();
  EXPECT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kNoRoom);
  ASSERT_EQ(f.log.size(), 1u);
  EXPECT_NE(f.log[0].find("空间不足"), std::string::npos);
  EXPECT_EQ(f.store.ListBackupPoints().size(), 2u);
}

}  // namespace
}  // namespace korvane::testing
