// The comparison of the file's values with those the running server reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "worldsettings/running_settings.h"

namespace korvane {
namespace {

// Numbers match by value, not spelling: 0.500000 and 0.5000001 differ by 0.0000001 and count as
// the same. "1.5x" is no number, so it differs from 1.5. A list in parentheses is matched against
// a JSON array by its members, and plain text is compared with its letter case.
TEST(RunningSettings, ValuesMeaningTheSameAreSame) {
  struct Case {
    const char* file;
    const char* running;
    bool same;
  } cases[] = {
      {"1.000000", "1", true},
      {"1.000000", "1.0", true},
      {"2.000000", "1", false},
      {"0.500000", "0.5000001", true},
      {"32", "32", true},
      {"True", "true", true},
      {"False", "True", false},
      {"\"Default Palworld Server\"", "Default Palworld Server", true},
      {"\"帕鲁乐园 (PvE), 欢迎\"", "帕鲁乐园 (PvE), 欢迎", true},
      {"\"a\\\"b\"", "a\"b", true},
      {"Server", "server", false},
      {"None", "None", true},
      {"None", "Hard", false},
      {"(Steam,Xbox,PS5,Mac)", "[\"Steam\",\"Xbox\",\"PS5\",\"Mac\"]", true},
      {"(Steam,Xbox)", "[\"Steam\",\"Xbox\",\"PS5\"]", false},
      {"", "", true},
      {"\"\"", "", true},
      {"", "x", false},
      {"1.5x", "1.5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameRunningValue(c.file, c.running), c.same) << c.file << " / " << c.running;
  }
}

TEST(RunningSettings, OnlyReportedKeysWithAnotherValueAreMarked) {
  WorldSettings settings;
  // Rows are looked up by key, so the test does not depend on the catalog's order.
  const int exp = FindRowByKey(settings.rows, "ExpRate");
  const int pvp = FindRowByKey(settings.rows, "bIsPvP");
  const int name = FindRowByKey(settings.rows, "ServerName");
  ASSERT_GE(exp, 0);
  ASSERT_GE(pvp, 0);
  ASSERT_GE(name, 0);
  // The checks above come first because a negative index cast to size_t would become a huge one.
  settings.rows[static_cast<size_t>(exp)].value = "1.000000";
  settings.rows[static_cast<size_t>(pvp)].value = "False";
  // CrossplayPlatforms is appended as an extra row, so its index is the last one.
  SettingRow extra;
  extra.key = "CrossplayPlatforms";
  extra.value = "(Steam,Xbox,PS5,Mac)";
  extra.extra = true;
  settings.rows.push_back(extra);
  const int crossplay = static_cast<int>(settings.rows.size()) - 1;

  const std::vector<RunningSetting> running = {
      {"exprate", "3"},          // another case of key, another value
      {"bIsPvP", "false"},       // the same
      {"CrossplayPlatforms", "[\"Steam\"]"},
      {"NotInTheFile", "1"},     // no row: nothing to mark
  };
  const std::vector<int> rows = RowsDifferingFromRunning(settings, running);
  // ExpRate differs as 1.000000 against 3, and the platform list is longer than the reported one.
  // ServerName is not reported at all, so it is left unmarked.
  EXPECT_EQ(rows, (std::vector<int>{exp, crossplay}));
  EXPECT_TRUE(RowsDifferingFromRunning(settings, {}).empty());
}

}  // namespace
}  // namespace korvane
