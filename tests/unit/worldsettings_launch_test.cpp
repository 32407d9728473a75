// The main window's server name, passwords and player limit in
// PalWorldSettings.ini: the text written before a start, and the rows the
// editor shows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/file_util.h"
#include "temp_dir.h"
#include "worldsettings/launch_settings.h"
#include "worldsettings/setting_value.h"

namespace korvane {
namespace {

// The admin password holds a quote and a backslash, the two characters that need escaping, and the
// join password is empty, which must still be written as a pair of quotes so that an old password
// does not stay in force.
const LaunchValues kValues{"帕鲁 乐园", "ad\"min\\", "", "16"};
const std::string kWritten =
    "ServerName=\"帕鲁 乐园\",AdminPassword=\"ad\\\"min\\\\\",ServerPassword=\"\",ServerPlayerMaxNum=16";

TEST(LaunchSettingsText, OnlyTheFourValuesChange) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // In the first case the key keeps its spelling (servername) and the space before an equals sign
  // stays, while everything after the sign is replaced, so AdminPassword = "x" loses the space
  // behind it. The old name contains a comma and parentheses inside quotes, which must not be
  // taken for the end of the element.
  const Case cases[] = {
      {"each key once, in any case and spacing; comments and other sections kept",
       "; note\r\n[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2.000000,"
       "servername=\"Old, (1)\",ServerPlayerMaxNum=32, AdminPassword = \"x\","
       "ServerPassword=\"p\",Region=\"\")\r\n[Other]\r\nA=1\r\n",
       "; note\r\n[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2.000000,"
       "servername=\"帕鲁 乐园\",ServerPlayerMaxNum=16, AdminPassword =\"ad\\\"min\\\\\","
       "ServerPassword=\"\",Region=\"\")\r\n[Other]\r\nA=1\r\n"},
      {"missing keys are added at the end of the list",
       "OptionSettings=(ExpRate=1.0)", "OptionSettings=(ExpRate=1.0," + kWritten + ")"},
      {"an empty list takes them without a leading comma", "OptionSettings=()",
       "OptionSettings=(" + kWritten + ")"},
      {"a list ending in a comma takes them without a second one",
       "OptionSettings=(ExpRate=1.0,)", "OptionSettings=(ExpRate=1.0," + kWritten + ")"},
      {"a file without a list gets the section at its end",
       "[/Script] notes", "[/Script] notes\r\n[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" +
                              kWritten + ")\r\n"},
      {"a key written twice keeps no stale copy",
       "OptionSettings=(ServerPlayerMaxNum=4,ServerName=\"a\",AdminPassword=\"a\","
       "ServerPassword=\"a\",ServerPlayerMaxNum=8)",
       "OptionSettings=(ServerPlayerMaxNum=16,ServerName=\"帕鲁 乐园\",AdminPassword=\"ad\\\"min\\\\\","
       "ServerPassword=\"\",ServerPlayerMaxNum=16)"},
  };
  for (const Case& c : cases) {
    const LaunchFileText out = WithLaunchValues(c.before, kValues);
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.detail;
    EXPECT_EQ(out.text, c.after) << c.name;
    // What is written reads back as the main window's values.
    std::vector<OptionElement> elements;
    ASSERT_TRUE(ReadOptionSettings(out.text, &elements)) << c.name;
    for (const OptionElement& e : elements) {
      if (const LaunchKey* k = FindLaunchKey(e.key)) {
        // Each copy of a repeated key is checked, not just the first. The expected value is looked
        // up under k->key, since the file may spell the key differently.
        EXPECT_EQ(e.value, LaunchFileValue(kValues, k->key)) << c.name << " " << e.key;
      }
    }
  }
}

TEST(LaunchSettingsText, RefusesWhatItCannotWriteWithoutTouchingTheText) {
  struct Case {
    const char* name;
    std::string text;
    LaunchValues values;
    ErrorCode code;
    const char* detailHolds;
  };
  // The first two fail while reading the list, the last two while encoding a value, and the detail
  // names the part at fault. The password with a zero byte needs its length given, because a
  // string made from the literal alone would stop after "x".
  const Case cases[] = {
      {"a list that never closes", "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(A=1",
       kValues, ErrorCode::kCannotRead, "OptionSettings"},
      {"quotes that never pair up", "OptionSettings=(ServerName=\"a)", kValues,
       ErrorCode::kCannotRead, "OptionSettings"},
      {"a line break in the name", "OptionSettings=()", {"a\nb", "", "", "4"},
       ErrorCode::kCannotEncode, "服务器名字"},
      {"a zero in the join password", "OptionSettings=()",
       {"a", "", std::string("x\0y", 3), "4"}, ErrorCode::kCannotEncode, "服务器进服密码"},
  };
  for (const Case& c : cases) {
    const LaunchFileText out = WithLaunchValues(c.text, c.values);
    EXPECT_FALSE(out.ok()) << c.name;
    EXPECT_EQ(out.code, c.code) << c.name;
    EXPECT_NE(out.detail.find(c.detailHolds), std::string::npos) << c.name << ": " << out.detail;
    // The text stays empty on a refusal, so a half-changed list can't be mistaken for something to
    // write.
    EXPECT_TRUE(out.text.empty()) << c.name;
  }
}

TEST(LaunchSettingsFile, AFirstStartWritesTheFileAndASecondLeavesItAlone) {
  testing::TempDir dir;
  const std::string serverDir = dir.str(true);
  // No file exists yet, so this call has to create the folders and the first-use content as well
  // as put in the four values.
  ASSERT_TRUE(WriteLaunchValues(serverDir, kValues).ok());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(WorldSettingsPath(serverDir), &bytes));
  WorldSettings settings;
  ASSERT_TRUE(LoadWorldSettingsText(bytes, &settings).complete);
  const int name = FindRowByKey(settings.rows, "ServerName");
  ASSERT_GE(name, 0);
  EXPECT_EQ(DecodedValue(settings.rows[static_cast<size_t>(name)].value), "帕鲁 乐园");
  // The first-use file's other settings are there as written.
  EXPECT_NE(bytes.find("DeathPenalty=All"), std::string::npos);

  // Unchanged values: the file keeps its write time (no rewrite each start).
  const std::filesystem::path file = dir.path() / "Pal/Saved/Config/WindowsServer/PalWorldSettings.ini";
  // Set back by an hour, so that a rewrite shows up as a clear jump to the present. Two writes in
  // quick succession could otherwise carry the same time on a file system with coarse time stamps.
  const auto earlier = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, earlier);
  ASSERT_TRUE(WriteLaunchValues(serverDir, kValues).ok());
  EXPECT_EQ(std::filesystem::last_write_time(file), earlier);
  // Changed values are written.
  LaunchValues other = kValues;
  // One changed field is enough to make the file be written again.
  other.maxPlayers = "8";
  ASSERT_TRUE(WriteLaunchValues(serverDir, other).ok());
  ASSERT_TRUE(ReadWholeFile(WorldSettingsPath(serverDir), &bytes));
  EXPECT_NE(bytes.find("ServerPlayerMaxNum=8"), std::string::npos);
}

TEST(LaunchSettingsEditor, TheFourRowsShowTheMainWindowsValues) {
  WorldSettings settings;
  // A fresh WorldSettings already holds the catalog's rows, so the count is taken before the
  // launch values add to it.
  const size_t before = settings.rows.size();
  ShowLaunchValues(kValues, &settings);
  for (const LaunchKey& k : kLaunchKeys) {
    const int row = FindRowByKey(settings.rows, k.key);
    ASSERT_GE(row, 0) << k.key;
    const SettingRow& r = settings.rows[static_cast<size_t>(row)];
    // The mark tells these rows from the ones that can be edited here. The value is compared in
    // its file form, quotes and escapes included, so the row holds the real password and not a
    // display text.
    EXPECT_TRUE(r.fromMainWindow) << k.key;
    EXPECT_EQ(r.value, LaunchFileValue(kValues, k.key)) << k.key;
  }
  // The catalog lacks the two passwords: they get rows of their own.
  EXPECT_EQ(settings.rows.size(), before + 2);
  // A second showing finds the rows it made.
  ShowLaunchValues(kValues, &settings);
  EXPECT_EQ(settings.rows.size(), before + 2);
}

}  // namespace
}  // namespace korvane
