// A backup point also holds which mods were on (Mods\PalModSettings.ini of
// the server folder), and a restore brings it back only when asked.
#include <gtest/gtest.h>

#include "backup_fake_files.h"
#include "backups/backup_store.h"

namespace korvane::testing {
namespace {

constexpr char kOn[] = "[PalModSettings]\r\nbGlobalEnableMod=true\r\nActiveModList=MyMod\r\n";
constexpr char kOff[] = "[PalModSettings]\r\nbGlobalEnableMod=false\r\n";

TEST(BackupModSettings, APointHoldsTheFileWhenThereIsOne) {
  PointsFixture f;
  f.MakeLiveSave();
  std::string without;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &without), CreateResult::kCreated);
  EXPECT_EQ(Entries(f.Point(without)), (std::vector<std::string>{"BackUP_Info.Dat", "Saved"}));
  EXPECT_FALSE(f.store.ModSettingsDiffer(without)) << "nothing to bring back";

  WriteBytes(f.paths.modSettingsFile, kOn);
  f.Later(1);
  std::string with;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &with), CreateResult::kCreated);
  EXPECT_EQ(ReadBytes(f.Point(with) / kPointModSettingsRel), kOn);
  EXPECT_FALSE(f.store.ModSettingsDiffer(with));
  WriteBytes(f.paths.modSettingsFile, kOff);
  EXPECT_TRUE(f.store.ModSettingsDiffer(with));
  fs::remove(f.paths.modSettingsFile);
  EXPECT_TRUE(f.store.ModSettingsDiffer(with)) << "the live file is gone";
}

TEST(BackupModSettings, ARestoreBringsItBackOnlyWhenAsked) {
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    PointsFixture f;
    f.MakeLiveSave("point");
    WriteBytes(f.paths.modSettingsFile, kOn);
    std::string name;
    ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
    WriteBytes(f.paths.modSettingsFile, kOff);
    RestoreRequest request;
    request.withModSettings = asked;
    RestoreReport report;
    ASSERT_EQ(f.store.RestoreBackupPoint(name, request, &report), RestoreResult::kRestored);
    EXPECT_EQ(report.modSettingsRestored, asked);
    EXPECT_EQ(ReadBytes(f.paths.modSettingsFile), asked ? kOn : kOff);
    if (asked) {
      EXPECT_EQ(ReadBytes(f.paths.modSettingsFile + ".before-restore"), kOff);
    }
  }
}

// A point whose delete stopped after its info file went is still swept
// when it holds the mods' copy beside the save.
TEST(BackupModSettings, AHalfDeletedPointWithTheModsCopyIsSwept) {
  PointsFixture f;
  f.MakeLiveSave();
  WriteBytes(f.paths.modSettingsFile, kOn);
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
  fs::remove(f.Point(name) / kBackupInfoFile);
  f.store.RemoveLeftovers();
  EXPECT_FALSE(fs::exists(f.Point(name)));
}

}  // namespace
}  // namespace korvane::testing
