// The settings catalog: its rows, kinds and columns.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "worldsettings/settings_catalog.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {
namespace {

// Pins the settings catalog by its counts, by the exact texts of chosen rows, by its list columns
// and by key lookup, and then compares its keys with those of the default file. SettingsCatalog()
// gives the fixed rows, and CatalogRows() gives the same rows as SettingRow objects, which lookup
// and the editor work on. A row's position is part of the contract, since the tests address rows
// by index. Adding, removing or moving a row therefore means changing the counts and the indexes
// here together.
TEST(WorldSettingsCatalog, HoldsSeventyNineUniqueRowsOfThreeKinds) {
  const auto& catalog = SettingsCatalog();
  ASSERT_EQ(catalog.size(), 79u);
  std::set<std::string> keys;
  std::map<std::string, int> kinds;
  for (const CatalogRow& row : catalog) {
    // insert() reports false in its second member when the key is already in the set, so a
    // duplicate is named and the loop still checks the remaining rows.
    EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key " << row.key;
    ++kinds[row.kind];
    // The catalog fields are wrapped in std::string so that == compares characters; between two
    // plain C strings it would compare addresses.
    if (std::string(row.kind) == kKindChoice) {
      EXPECT_TRUE(std::string(row.value) == "True" || std::string(row.value) == "False")
          << row.key;
    }
    EXPECT_NE(std::string(row.name), "") << row.key;
    EXPECT_NE(std::string(row.description), "") << row.key;
  }
  // Checked before the lookups below, because operator[] on a map adds a missing kind with count 0
  // and would change the size.
  EXPECT_EQ(kinds.size(), 3u);
  // The three counts add up to the whole catalog: 46 + 25 + 8 = 79.
  EXPECT_EQ(kinds[kKindNumber], 46);
  EXPECT_EQ(kinds[kKindChoice], 25);
  EXPECT_EQ(kinds[kKindText], 8);
}

TEST(WorldSettingsCatalog, RowsCarryTheirExactTexts) {
  struct Case {
    size_t index;
    const char* key;
    const char* name;
    const char* description;
    const char* kind;
    const char* value;
  } cases[] = {
      {0, "Difficulty", "游戏难度设置", "难度选择（Casual=休闲，Normal=正常，Hard=困难）", kKindText,
       "None"},
      {1, "DayTimeSpeedRate", "更改白天的持续时间", "更改白天的持续时间，越小越长", kKindNumber,
       "1.000000"},
      {24, "DeathPenalty", "玩家的死亡惩罚",
       "死亡惩罚 (全部掉落=ALL/不掉落=None/仅失去物品(不包含装备)=Item/失去物品和装备=ItemAndEquipment)",
       kKindText, "ALL"},
      {25, "bEnablePlayerToPlayerDamage", "否允许玩家对玩家造成伤害", "否允许玩家对玩家造成伤害",
       kKindChoice, "False"},
      {31, "DropItemMaxNum", "掉落物品最大数量", "掉落物品最大数量", kKindNumber, "30000"},
      {50, "ServerDescription", "服务器描述", "服务器描述", kKindText, "未填写描述"},
      {53, "Region", "服务器所在区域", "服务器所在区域", kKindText, "China"},
      {55, "BanListURL", "封禁名单URL获取地址", "封禁名单URL获取地址", kKindText,
       "https://b.palworldgame.com/api/banlist.txt"},
      {58, "RandomizerSeed", "设置随机使用的种子", "设置随机使用的种子", kKindNumber, "-21572538"},
      {60, "BaseCampMaxNumInGuild", "各公会的最大据点数※增加上限将会影响处理性能",
       "每个公会最大据点数量", kKindNumber, "5"},
      {62, "bHardcore", "bHardcore", "不知道这个是什么设置项目", kKindChoice, "False"},
      {68, "ServerName", "服务器在列表中显示的名字", "服务器在列表中显示的名字", kKindText,
       "Default Palworld Server"},
      // The game no longer reads it: its row says so.
      {72, "AllowConnectPlatform", "AllowConnectPlatform", "旧版设置，游戏已不再使用", kKindNumber,
       ""},
      {77, "MaxBuildingLimitNum", "最大建筑限制数量", "最大建筑限制数量，如果设置 0 等于不限制",
       kKindNumber, "0"},
      {78, "ServerReplicatePawnCullDistance", "ServerReplicatePawnCullDistance",
       "不知道这个是什么设置项目", kKindNumber, "15000.000000"},
  };
  // Every chosen row is read twice, once through its fields and once through Cell(), so a column
  // constant that points at the wrong field shows up even when the row itself is right.
  const std::vector<SettingRow> rows = CatalogRows();
  ASSERT_EQ(rows.size(), 79u);
  for (const Case& c : cases) {
    const SettingRow& r = rows[c.index];
    EXPECT_EQ(r.key, c.key) << c.index;
    EXPECT_EQ(r.name, c.name) << c.index;
    EXPECT_EQ(r.description, c.description) << c.index;
    EXPECT_EQ(r.kind, c.kind) << c.index;
    EXPECT_EQ(r.value, c.value) << c.index;
    EXPECT_EQ(r.Cell(kColumnKey), c.key);
    EXPECT_EQ(r.Cell(kColumnName), c.name);
    EXPECT_EQ(r.Cell(kColumnDescription), c.description);
    EXPECT_EQ(r.Cell(kColumnKind), c.kind);
    EXPECT_EQ(r.Cell(kColumnValue), c.value);
  }
}

TEST(WorldSettingsCatalog, ColumnsShowOnlyNameAndValue) {
  const char* titles[] = {"项目源名字", "项目名", "注释说明", "值类型", "设置值"};
  // A width of 0 hides a column, which leaves 380 + 280 = 660 for the two that are seen.
  const int widths[] = {0, 380, 0, 0, 280};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(kCatalogColumns[i].title, titles[i]);
    EXPECT_EQ(kCatalogColumns[i].width, widths[i]);
  }
}

TEST(WorldSettingsCatalog, FindsRowsIgnoringCaseButNotBlanks) {
  const std::vector<SettingRow> rows = CatalogRows();
  // The result is a zero-based position, so 0 is a hit and only -1 means not found; callers have
  // to compare with 0 and not test for truth.
  EXPECT_EQ(FindRowByKey(rows, "Difficulty"), 0);
  EXPECT_EQ(FindRowByKey(rows, "difficulty"), 0);
  EXPECT_EQ(FindRowByKey(rows, "SERVERNAME"), 68);
  EXPECT_EQ(FindRowByKey(rows, " Difficulty"), -1);
  EXPECT_EQ(FindRowByKey(rows, "Difficulty "), -1);
  EXPECT_EQ(FindRowByKey(rows, ""), -1);
  EXPECT_EQ(FindRowByKey(rows, "AdminPassword"), -1);
}

// Every catalog key stands in the default file; the four default keys
// without a row are the passwords, the port and the address.
TEST(WorldSettingsCatalog, DefaultFileHoldsEveryCatalogKey) {
  std::vector<OptionElement> elements;
  // Both checks stop the test on failure, since the comparisons below mean nothing on a list that
  // was read only in part. The 83 elements are the 79 catalog keys plus 4 without a row.
  ASSERT_TRUE(ReadOptionSettings(DefaultWorldSettings(), &elements));
  ASSERT_EQ(elements.size(), 83u);
  std::set<std::string> fileKeys;
  for (const auto& e : elements) fileKeys.insert(e.key);
  std::set<std::string> catalogKeys;
  for (const CatalogRow& row : SettingsCatalog()) {
    catalogKeys.insert(row.key);
    EXPECT_TRUE(fileKeys.count(row.key)) << row.key;
  }
  // The loop above proves that the catalog is contained in the file; this one collects what the
  // file has beyond it. Together they fix both key sets exactly.
  std::set<std::string> withoutRow;
  for (const auto& k : fileKeys) {
    if (!catalogKeys.count(k)) withoutRow.insert(k);
  }
  EXPECT_EQ(withoutRow,
            (std::set<std::string>{"AdminPassword", "ServerPassword", "PublicPort", "PublicIP"}));
}

}  // namespace
}  // namespace korvane
