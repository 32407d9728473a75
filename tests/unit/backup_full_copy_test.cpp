// When a point copies instead of sharing: the free space when links fail,
// the full copy at least every Full_Copy_Hours, and a new full base before
// a file runs out of names.
#include <gtest/gtest.h>

#include "backup_fake_files.h"
#include "common/ini.h"

namespace korvane::testing {
namespace {

constexpr int64_t kHour = 3600;

bool FullCopyMarked(PointsFixture& f, const std::string& name) {
  return IniDocument::Load((f.Point(name) / "BackUP_Info.Dat").string())
             .Get(kBackupInfoSection, kBackupFullCopyKey, "") == "1";
}

TEST(BackupFullCopy, LinksThatFailAreCountedAndTheRoomLookedAtAgain) {
  PointsFixture f;
  f.MakeLiveSave();
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  // A disk that cannot link (FAT32, exFAT, a file at its limit): every
  // file planned as shared must be copied. The plan needs no room at all,
  // the copies need more than the disk has beyond the margin.
  f.utc = f.Utc() + kHour;
  f.Later(60);
  f.files.linksWork = false;
  f.files.freeBytes = BackupStore::kDefaultFreeSpaceMargin + 10;
  PointReport report;
  EXPECT_EQ(f.MakePoint(PointKind::kAuto, nullptr, &report), CreateResult::kNoRoom);
  EXPECT_EQ(f.store.ListBackupPoints().size(), 1u);
  EXPECT_EQ(Entries(f.Root()).size(), 1u);  // nothing of the refused point is left
  EXPECT_GT(report.bytesToWrite, 10u);
  // With room enough the same point is made of copies.
  f.files.freeBytes.reset();
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name, &report), CreateResult::kCreated);
  EXPECT_EQ(report.filesLinked, 0u);
  EXPECT_EQ(report.filesCopied, 4u);
}

TEST(BackupFullCopy, EveryFileIsCopiedOnceTheLastFullCopyIsOldEnough) {
  struct Case {
    const char* what;
    int fullCopyHours;
    int64_t hoursLater;  // the third point, after the full first one
    bool full;
  } cases[] = {
      {"within the hours: shared", 24, 23, false},
      {"the hours have passed: every file copied", 24, 25, true},
      {"a shorter setting", 6, 7, true},
      {"0 never forces a copy", 0, 24 * 30, false},
      {"a clock behind the last full copy: copied", 24, -48, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    BackupSettings settings;
    settings.fullCopyHours = c.fullCopyHours;
    settings.keepDays = 0;
    f.store.SetSettings(settings);
    f.MakeLiveSave();
    const int64_t start = f.Utc();
    std::string first, second, third;
    ASSERT_EQ(f.MakePoint(PointKind::kAuto, &first), CreateResult::kCreated);
    EXPECT_TRUE(FullCopyMarked(f, first));  // nothing to share with yet
    f.utc = start + kHour / 2;
    f.Later(30);
    PointReport report;
    ASSERT_EQ(f.MakePoint(PointKind::kAuto, &second, &report), CreateResult::kCreated);
    EXPECT_EQ(report.filesLinked, 4u);
    EXPECT_FALSE(FullCopyMarked(f, second));
    f.utc = start + c.hoursLater * kHour;
    f.Later(c.hoursLater > 0 ? 31 : 1);  // a free name either way
    ASSERT_EQ(f.MakePoint(PointKind::kAuto, &third, &report), CreateResult::kCreated);
    EXPECT_EQ(report.filesLinked, c.full ? 0u : 4u);
    EXPECT_EQ(FullCopyMarked(f, third), c.full);
    if (c.full) {
      EXPECT_NE(f.Inode(f.Point(third) / "Saved/SaveGames/0/ABC/Level.sav"),
                f.Inode(f.Point(second) / "Saved/SaveGames/0/ABC/Level.sav"));
    }
  }
}

TEST(BackupFullCopy, AFullCopyThatDoesNotFitFallsBackToSharingAndSaysSo) {
  PointsFixture f;
  f.MakeLiveSave();
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  f.utc = f.Utc() + 30 * kHour;
  f.Later(60);
  f.files.freeBytes = BackupStore::kDefaultFreeSpaceMargin + 10;  // too little for copies
  PointReport report;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, nullptr, &report), CreateResult::kCreated);
  EXPECT_EQ(report.filesLinked, 4u);
  ASSERT_FALSE(f.log.empty());
  EXPECT_NE(f.log.back().find("磁盘空间不足以完整复制"), std::string::npos) << f.log.back();
}

TEST(BackupFullCopy, AFileNearTheLimitOfNamesStartsANewFullBase) {
  PointsFixture f;
  f.MakeLiveSave();
  ASSERT_EQ(f.MakePoint(PointKind::kAuto), CreateResult::kCreated);
  f.utc = f.Utc() + kHour;
  f.Later(60);
  // One file of the newest point has as many names as the store lets it.
  f.files.linkCount = [](const std::string& path) -> uint32_t {
    return path.find("0002.sav") != std::string::npos ? BackupStore::kLinkLimit : 2;
  };
  std::string name;
  PointReport report;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name, &report), CreateResult::kCreated);
  EXPECT_EQ(report.filesLinked, 0u);
  EXPECT_TRUE(FullCopyMarked(f, name));
  // Below the limit, files are shared again (with the new base).
  f.files.linkCount = nullptr;
  f.utc = *f.utc + kHour;
  f.Later(60);
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, nullptr, &report), CreateResult::kCreated);
  EXPECT_EQ(report.filesLinked, 4u);
}

}  // namespace
}  // namespace korvane::testing
