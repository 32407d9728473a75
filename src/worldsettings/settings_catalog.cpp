/*
 * Holds the fixed table of world settings and turns it into the editable rows the editor works on.
 * The table is constant and keeps raw pointers to literals; CatalogRows copies it into SettingRow
 * strings, blanking the value of a key that IsRetiredKey names, and Cell and FindRowByKey then
 * read such rows. Position ties the two together: the number after each entry is also its row
 * index in a fresh list. kCatalogSize has to match the entries, because a shortfall leaves null
 * pointers at the end, which CatalogRows would assign to a std::string.
 */
#include "worldsettings/settings_catalog.h"

#include <utility>

#include "common/text.h"
#include "worldsettings/settings_more_keys.h"

namespace korvane {
namespace {

// Catalog order is the order of the list and of a saved file.
const std::array<CatalogRow, kCatalogSize> kCatalog = {{
    {"Difficulty", "游戏难度设置",
     "难度选择（Casual=休闲，Normal=正常，Hard=困难）", kKindText, "None"},  // 0
    {"DayTimeSpeedRate", "更改白天的持续时间",
     "更改白天的持续时间，越小越长", kKindNumber, "1.000000"},  // 1
    {"NightTimeSpeedRate", "更改夜晚的持续时间",
     "更改夜晚的持续时间，越小越长", kKindNumber, "1.000000"},  // 2
    {"ExpRate", "玩家经验值获取倍率",
     "经验值倍率，玩家在各种能得到经验场景根据倍率获取", kKindNumber, "1.000000"},  // 3
    {"PalCaptureRate", "捕获帕鲁的成功倍率",
     "捕获帕鲁的成功倍率，越大可能性越高", kKindNumber, "1.000000"},  // 4
    {"PalSpawnNumRate", "帕鲁出现数量倍率",
     "帕鲁出现数量倍率，越高生成越多", kKindNumber, "1.000000"},  // 5
    {"PalDamageRateAttack", "帕鲁攻击伤害倍率",
     "帕鲁攻击伤害倍率", kKindNumber, "1.000000"},  // 6
    {"PalDamageRateDefense", "帕鲁承受伤害倍率",
     "帕鲁承受伤害倍率", kKindNumber, "1.000000"},  // 7
    {"PlayerDamageRateAttack", "玩家造成的伤害倍率",
     "玩家造成的伤害倍率", kKindNumber, "1.000000"},  // 8
    {"PlayerDamageRateDefense", "玩家防御伤害率",
     "玩家防御伤害率", kKindNumber, "1.000000"},  // 9
    {"PlayerStomachDecreaceRate", "玩家饥饿下降率",
     "玩家饥饿下降率", kKindNumber, "1.000000"},  // 10
    {"PlayerStaminaDecreaceRate", "玩家耐力下降率",
     "玩家耐力下降率", kKindNumber, "1.000000"},  // 11
    {"PlayerAutoHPRegeneRate", "玩家自动生命值恢复率",
     "玩家自动生命值恢复率", kKindNumber, "1.000000"},  // 12
    {"PlayerAutoHpRegeneRateInSleep", "玩家睡眠时生命值恢复率",
     "玩家睡眠时生命值恢复率", kKindNumber, "1.000000"},  // 13
    {"PalStomachDecreaceRate", "帕鲁饥饿下降率",
     "帕鲁饥饿下降率", kKindNumber, "1.000000"},  // 14
    {"PalStaminaDecreaceRate", "帕鲁耐力下降率",
     "帕鲁耐力下降率", kKindNumber, "1.000000"},  // 15
    {"PalAutoHPRegeneRate", "帕鲁自动生命值恢复率",
     "帕鲁自动生命值恢复率", kKindNumber, "1.000000"},  // 16
    {"PalAutoHpRegeneRateInSleep", "帕鲁睡眠时生命值恢复率",
     "帕鲁睡眠时生命值恢复率", kKindNumber, "1.000000"},  // 17
    {"BuildObjectDamageRate", "建筑物伤害率",
     "建筑物伤害率", kKindNumber, "1.000000"},  // 18
    {"BuildObjectDeteriorationDamageRate", "建筑物退化伤害率",
     "建筑物退化伤害率", kKindNumber, "1.000000"},  // 19
    {"CollectionDropRate", "收集物品掉落率",
     "收集物品掉落率", kKindNumber, "1.000000"},  // 20
    {"CollectionObjectHpRate", "收集物品生命值率",
     "收集物品生命值率", kKindNumber, "1.000000"},  // 21
    {"CollectionObjectRespawnSpeedRate", "收集物品重生速率",
     "收集物品重生速率", kKindNumber, "1.000000"},  // 22
    {"EnemyDropItemRate", "敌人掉落物品率",
     "敌人掉落物品率", kKindNumber, "1.000000"},  // 23
    {"DeathPenalty", "玩家的死亡惩罚",
     "死亡惩罚 (全部掉落=ALL/不掉落=None/仅失去物品(不包含装备)=Item/失去物品和装备=ItemAndEquipment)", kKindText, "ALL"},  // 24
    {"bEnablePlayerToPlayerDamage", "否允许玩家对玩家造成伤害",
     "否允许玩家对玩家造成伤害", kKindChoice, "False"},  // 25
    {"bEnableFriendlyFire", "是否允许友军火力",
     "是否允许友军火力", kKindChoice, "False"},  // 26
    {"bEnableInvaderEnemy", "是否启用入侵者敌人",
     "是否启用入侵者敌人", kKindChoice, "True"},  // 27
    {"bActiveUNKO", "帕鲁自动进行拉屎",
     "帕鲁自动进行拉屎", kKindChoice, "False"},  // 28
    {"bEnableAimAssistPad", "是否启用控制器瞄准辅助",
     "是否启用控制器瞄准辅助", kKindChoice, "True"},  // 29
    {"bEnableAimAssistKeyboard", "是否启用键盘瞄准辅助",
     "是否启用键盘瞄准辅助", kKindChoice, "False"},  // 30
    {"DropItemMaxNum", "掉落物品最大数量",
     "掉落物品最大数量", kKindNumber, "30000"},  // 31
    {"DropItemMaxNum_UNKO", "帕鲁屎的掉落最大数量",
     "帕鲁屎的掉落最大数量", kKindNumber, "100"},  // 32
    {"BaseCampMaxNum", "基地营地最大数量",
     "基地营地最大数量", kKindNumber, "128"},  // 33
    {"BaseCampWorkerMaxNum", "基地营地工人最大数量",
     "基地营地工人最大数量", kKindNumber, "15"},  // 34
    {"DropItemAliveMaxHours", "掉落物品存活最大小时数",
     "掉落物品存活最大小时数", kKindNumber, "1.000000"},  // 35
    {"bAutoResetGuildNoOnlinePlayers", "当无在线玩家时是否自动重置公会",
     "当无在线玩家时是否自动重置公会", kKindChoice, "False"},  // 36
    {"AutoResetGuildTimeNoOnlinePlayers", "无在线玩家时公会自动重置时间",
     "无在线玩家时公会自动重置时间", kKindNumber, "72.000000"},  // 37
    {"GuildPlayerMaxNum", "公会玩家最大数量",
     "公会玩家最大数量", kKindNumber, "20"},  // 38
    {"PalEggDefaultHatchingTime", "帕鲁的蛋默认孵化时间",
     "帕鲁的蛋默认孵化时间", kKindNumber, "72.000000"},  // 39
    {"WorkSpeedRate", "玩家工作建筑速度",
     "玩家工作建筑速度", kKindNumber, "1.000000"},  // 40
    {"bIsMultiplay", "是否为多人游戏",
     "是否为多人游戏，这个设置设置目前并没什么用处", kKindChoice, "False"},  // 41
    {"bIsPvP", "是否允许玩家之间的对战",
     "是否允许玩家之间的对战", kKindChoice, "False"},  // 42
    {"bCanPickupOtherGuildDeathPenaltyDrop", "是否可以拾取其他公会死亡惩罚掉落物",
     "是否可以拾取其他公会死亡惩罚掉落物", kKindChoice, "False"},  // 43
    {"bEnableNonLoginPenalty", "是否启用非登录惩罚",
     "是否启用非登录惩罚", kKindChoice, "True"},  // 44
    {"bEnableFastTravel", "是否启用快速旅行",
     "是否启用快速旅行", kKindChoice, "True"},  // 45
    {"bIsStartLocationSelectByMap", "是否由地图选择起始位置",
     "是否由地图选择起始位置", kKindChoice, "True"},  // 46
    {"bExistPlayerAfterLogout", "退出登录后是否存在玩家",
     "退出登录后是否存在玩家", kKindChoice, "True"},  // 47
    {"bEnableDefenseOtherGuildPlayer", "是否允许防御其他公会玩家",
     "是否允许防御其他公会玩家", kKindChoice, "True"},  // 48
    {"CoopPlayerMaxNum", "合作模式玩家最大数量",
     "合作模式玩家最大数量", kKindNumber, "4"},  // 49
    {"ServerDescription", "服务器描述",
     "服务器描述", kKindText, "未填写描述"},  // 50
    {"RCONEnabled", "Rcon远程控制台功能",
     "启用Rcon远程管理方便进行各类远程后台操作", kKindChoice, "False"},  // 51
    {"RCONPort", "Rcon远程管理端口",
     "Rcon远程管理端口", kKindNumber, "25575"},  // 52
    {"Region", "服务器所在区域",
     "服务器所在区域", kKindText, "China"},  // 53
    {"bUseAuth", "是否使用游戏认证",
     "是否使用游戏认证", kKindChoice, "True"},  // 54
    {"BanListURL", "封禁名单URL获取地址",
     "封禁名单URL获取地址", kKindText, kDefaultBanListUrl},  // 55
    {"bShowPlayerList", "显示在线玩家列表",
     "显示在线玩家列表", kKindChoice, "True"},  // 56
    {"RandomizerType", "设置随机的类型",
     "设置随机的类型", kKindText, "None"},  // 57
    {"RandomizerSeed", "设置随机使用的种子",
     "设置随机使用的种子", kKindNumber, "-21572538"},  // 58
    {"BuildObjectHpRate", "生成实体时HP血量效率",
     "生成实体时HP血量效率", kKindNumber, "1.000000"},  // 59
    {"BaseCampMaxNumInGuild", "各公会的最大据点数※增加上限将会影响处理性能",
     "每个公会最大据点数量", kKindNumber, "5"},  // 60
    {"AutoSaveSpan", "地图数据自动保存间隔",
     "地图数据自动保存间隔，单位：分钟", kKindNumber, "30"},  // 61
    {"bHardcore", "bHardcore",
     "不知道这个是什么设置项目", kKindChoice, "False"},  // 62
    {"bPalLost", "bPalLost",
     "不知道这个是什么设置项目", kKindChoice, "False"},  // 63
    {"bInvisibleOtherGuildBaseCampAreaFX", "隐藏其他帮会大本营区域",
     "隐藏其他帮会大本营区域", kKindChoice, "False"},  // 64
    {"bBuildAreaLimit", "启用建筑面积限制",
     "启用建筑面积限制", kKindChoice, "False"},  // 65
    {"ItemWeightRate", "设置携带的物品重量比例",
     "设置携带的物品重量比例", kKindNumber, "1.000000"},  // 66
    {"ServerPlayerMaxNum", "服务器玩家最大数量",
     "服务器玩家最大数量", kKindNumber, "32"},  // 67
    {"ServerName", "服务器在列表中显示的名字",
     "服务器在列表中显示的名字", kKindText, "Default Palworld Server"},  // 68
    {"RESTAPIEnabled", "区域访问接口开关",
     "区域访问接口开关", kKindChoice, "False"},  // 69
    {"RESTAPIPort", "区域访问接口监听端口",
     "区域访问接口监听端口", kKindNumber, "8212"},  // 70
    {"ChatPostLimitPerMinute", "世界公屏聊天每分钟限制条数",
     "世界公屏聊天每分钟限制条数", kKindNumber, "10"},  // 71
    {"AllowConnectPlatform", "AllowConnectPlatform",
     "不知道这个是什么设置项目", kKindNumber, "5"},  // 72
    {"bIsUseBackupSaveData", "备份包方式备份存档数据",
     "备份包方式备份存档数据", kKindChoice, "True"},  // 73
    {"LogFormatType", "日志格式类型",
     "日志格式类型，默认文本方式记录", kKindText, "Text"},  // 74
    {"SupplyDropSpan", "陨石/补给物资的空投间隔",
     "陨石/补给物资的空投间隔，单位：分钟", kKindNumber, "180"},  // 75
    {"EnablePredatorBossPal", "启用BOSS的小怪机制",
     "启用BOSS的小怪机制", kKindChoice, "True"},  // 76
    {"MaxBuildingLimitNum", "最大建筑限制数量",
     "最大建筑限制数量，如果设置 0 等于不限制", kKindNumber, "0"},  // 77
    {"ServerReplicatePawnCullDistance", "ServerReplicatePawnCullDistance",
     "不知道这个是什么设置项目", kKindNumber, "15000.000000"},  // 78
}};

}  // namespace

// Hands out the table itself, which lives for the whole run, so the reference can be kept. It
// still shows the raw entry of a retired key: AllowConnectPlatform reads "5" here but is empty in
// CatalogRows.
const std::array<CatalogRow, kCatalogSize>& SettingsCatalog() { return kCatalog; }

// Returns a reference into this row, not a copy. It shows later edits of the cell and dangles once
// the row is destroyed or its vector moves its storage.
const std::string& SettingRow::Cell(int column) const {
  switch (column) {
    case kColumnKey: return key;
    case kColumnName: return name;
    case kColumnDescription: return description;
    case kColumnKind: return kind;
    // Serves kColumnValue (4) and also takes in every index outside 0 to 4, so a wrong column
    // yields the value instead of an error. A new column needs its own case above, or it would
    // silently show the value.
    default: return value;
  }
}

// Builds new strings on each call, so editing one list touches neither the table nor another list.
// The rows hold catalog values alone; whatever the user's file or the installed defaults say has
// to be merged in afterwards.
std::vector<SettingRow> CatalogRows() {
  std::vector<SettingRow> rows;
  // Makes room for the 79 catalog rows in one allocation. Rows appended later, such as the file's
  // extra keys, may still move the storage, so hold indexes rather than references across an
  // append.
  rows.reserve(kCatalog.size());
  for (const CatalogRow& c : kCatalog) {
    // A new row per pass, so the retired mark of one entry cannot carry over to the next. The
    // member defaults already describe a row that the catalog alone gave: not extra, not in the
    // file, no installed default.
    SettingRow row;
    row.key = c.key;
    row.name = c.name;
    row.description = c.description;
    // Stored as a std::string, so the editor's comparisons with kKindText or kKindNumber compare
    // the text and not the addresses of the literals.
    row.kind = c.kind;
    // Assigns from right to left, loadedValue first and then value from it. The two must start out
    // equal: SettingsEditor::UnsafeRow treats a difference between them as an edit and checks just
    // those rows.
    row.value = row.loadedValue = c.value;
    // Tests the key and not the position, so the table can be reordered freely. In the present
    // table it holds for entry 72, AllowConnectPlatform, whose "5" is dropped below.
    if (IsRetiredKey(row.key)) {
      // No value unless the file has one: the catalog's would only suggest
      // it still matters (and it is not written for a file that lacks it).
      row.retired = true;
      // Replaces the catalog's description, while the name and kind stay. The kind is still a
      // number, so the retired mark is what lets SettingsEditor::StoreEditedValue keep an emptied
      // box empty instead of storing "0.00000".
      row.description = kRetiredDescription;
      // Clears both together; clearing value alone would make the untouched row look edited.
      row.value = row.loadedValue = "";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Scans from the front and returns the first match, so of two rows whose keys differ only in case
// the earlier one wins. On a fresh list "exprate" gives 3, the row of ExpRate. The index holds as
// long as no row is inserted before it or removed.
int FindRowByKey(const std::vector<SettingRow>& rows, const std::string& key) {
  // Keeps an empty key from being matched with a row whose own key is empty.
  if (key.empty()) return -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (EqualsIgnoringAsciiCase(rows[i].key, key)) return static_cast<int>(i);
  }
  // Test for this before indexing: cast to size_t, -1 becomes a huge index far beyond the list.
  return -1;
}

}  // namespace korvane
