/*
 * Supplies display names, descriptions and value kinds for setting keys that the catalog table
 * does not list, and decides which key counts as retired. The entries carry no value, so one has
 * to come from elsewhere, such as the file. Both lookups compare whole keys without regard to
 * ASCII case, and callers get references or pointers into one constant table instead of copies.
 * The kind picks the editing control: CrossplayPlatforms alone is a kKindList entry, for which the
 * editor shows platform checkboxes, while DenyTechnologyList is edited as plain text, parentheses
 * included.
 */
#include "worldsettings/settings_more_keys.h"

#include "common/text.h"
#include "worldsettings/settings_catalog.h"

namespace korvane {
namespace {

// Meanings as other hosting tools of the game document them; where no two
// sources agree on what a key does, the description says it is unconfirmed.
const std::vector<MoreKeyInfo> kMoreKeys = {
    // Server and access.
    {"AdminPassword", "管理员密码", "管理员密码：用于游戏内管理命令、RCON 和 REST API", kKindText},
    {"ServerPassword", "进服密码", "玩家加入服务器时需要输入的密码，留空表示不设密码", kKindText},
    {"PublicPort", "公开端口", "社区服务器列表向玩家公布的端口，一般与游戏端口相同", kKindNumber},
    {"PublicIP", "公开IP地址", "社区服务器列表向玩家公布的地址，留空由游戏自动获取", kKindText},
    {"CrossplayPlatforms", "允许连接的平台",
     "允许哪些平台的玩家加入（Steam、Xbox、PS5、Mac），取代旧的 AllowConnectPlatform", kKindList},
    {"bAllowClientMod", "允许使用模组的客户端加入", "是否允许安装了模组的玩家客户端连接服务器",
     kKindChoice},
    {"bIsShowJoinLeftMessage", "显示玩家加入/离开消息", "是否在游戏聊天中提示玩家加入和离开",
     kKindChoice},
    // Randomizer, hardcore, travel.
    {"bIsRandomizerPalLevelRandom", "随机帕鲁等级", "随机模式下帕鲁等级是否也随机，而不按地区等级",
     kKindChoice},
    {"bCharacterRecreateInHardcore", "硬核模式死亡后可重建角色",
     "硬核模式下角色死亡后是否允许重新创建角色", kKindChoice},
    {"bEnableFastTravelOnlyBaseCamp", "仅允许在据点之间快速旅行",
     "开启后快速旅行只能在据点之间进行", kKindChoice},
    // Palbox, items, drops.
    {"bAllowGlobalPalboxExport", "允许上传帕鲁到全球帕鲁箱", "是否允许把帕鲁存入全球帕鲁箱（跨世界）",
     kKindChoice},
    {"bAllowGlobalPalboxImport", "允许从全球帕鲁箱取出帕鲁", "是否允许从全球帕鲁箱取出帕鲁带入本世界",
     kKindChoice},
    {"EquipmentDurabilityDamageRate", "装备耐久损耗倍率", "武器、工具和防具耐久度损耗的倍率",
     kKindNumber},
    {"ItemCorruptionMultiplier", "物品腐坏速度倍率", "食物等会腐坏物品的腐坏速度倍率", kKindNumber},
    {"PhysicsActiveDropItemMaxNum", "物理掉落物最大数量",
     "同时进行物理运算的掉落物数量上限，-1 表示不限", kKindNumber},
    {"ItemContainerForceMarkDirtyInterval", "容器强制同步间隔",
     "物品容器强制重新同步的间隔（秒）；具体作用未经官方确认，建议保持默认", kKindNumber},
    {"PlayerDataPalStorageUpdateCheckTickInterval", "帕鲁存储更新检查间隔",
     "检查玩家帕鲁存储数据变化的间隔（秒）；具体作用未经官方确认，建议保持默认", kKindNumber},
    {"DenyTechnologyList", "禁用的科技", "禁止解锁的科技 ID 列表，保持括号形式，留空表示不禁用",
     kKindText},
    {"MonsterFarmActionSpeedRate", "牧场帕鲁工作速度倍率", "牧场中帕鲁产出的速度倍率", kKindNumber},
    {"FishingDifficultyRate", "钓鱼难度倍率", "钓鱼小游戏的难度倍率", kKindNumber},
    // Guilds.
    {"GuildRejoinCooldownMinutes", "重新加入公会冷却（分钟）",
     "退出公会后再次加入同一公会需要等待的分钟数，0 表示不限制", kKindNumber},
    {"AutoTransferMasterCheckIntervalSeconds", "会长自动转让检查间隔",
     "检查公会会长是否长期不在线的间隔（秒）", kKindNumber},
    {"AutoTransferMasterThresholdDays", "会长自动转让天数",
     "公会会长连续多少天不在线后，会长职位自动转给其他成员", kKindNumber},
    {"MaxGuildsPerFrame", "每帧处理公会数",
     "服务端每帧处理的公会数量上限（性能相关）；具体作用未经官方确认，建议保持默认", kKindNumber},
    // Respawn and PvP.
    {"BlockRespawnTime", "复活等待时间", "玩家被击倒后需要等待多少秒才能复活", kKindNumber},
    {"RespawnPenaltyDurationThreshold", "复活惩罚时间阈值",
     "与复活惩罚相关的时间阈值；具体含义未经确认，建议保持默认", kKindNumber},
    {"RespawnPenaltyTimeScale", "复活惩罚时间倍率",
     "复活惩罚时间的倍率；具体含义未经确认，建议保持默认", kKindNumber},
    {"bDisplayPvPItemNumOnWorldMap_BaseCamp", "PvP 地图显示据点物品数",
     "PvP 模式下是否在世界地图上显示据点的物品数量；具体含义未经确认", kKindChoice},
    {"bDisplayPvPItemNumOnWorldMap_Player", "PvP 地图显示玩家物品数",
     "PvP 模式下是否在世界地图上显示玩家的物品数量；具体含义未经确认", kKindChoice},
    {"AdditionalDropItemWhenPlayerKillingInPvPMode", "PvP 击杀额外掉落物品",
     "PvP 模式下击杀玩家时额外掉落的物品 ID", kKindText},
    {"AdditionalDropItemNumWhenPlayerKillingInPvPMode", "PvP 击杀额外掉落数量",
     "PvP 模式下击杀玩家时额外掉落物品的数量", kKindNumber},
    {"bAdditionalDropItemWhenPlayerKillingInPvPMode", "PvP 击杀额外掉落开关",
     "PvP 模式下击杀玩家时是否额外掉落物品", kKindChoice},
    // Voice chat.
    {"bEnableVoiceChat", "开启语音聊天", "是否开启游戏内的距离语音聊天", kKindChoice},
    {"VoiceChatMaxVolumeDistance", "语音最大音量距离", "在此距离内语音为最大音量", kKindNumber},
    {"VoiceChatZeroVolumeDistance", "语音静音距离", "超过此距离听不到语音", kKindNumber},
    // Stat enhancement.
    {"bAllowEnhanceStat_Health", "允许强化生命值", "是否允许玩家用属性点强化生命值", kKindChoice},
    {"bAllowEnhanceStat_Attack", "允许强化攻击力", "是否允许玩家用属性点强化攻击力", kKindChoice},
    {"bAllowEnhanceStat_Stamina", "允许强化耐力", "是否允许玩家用属性点强化耐力", kKindChoice},
    {"bAllowEnhanceStat_Weight", "允许强化负重", "是否允许玩家用属性点强化负重", kKindChoice},
    {"bAllowEnhanceStat_WorkSpeed", "允许强化工作速度", "是否允许玩家用属性点强化工作速度",
     kKindChoice},
    // Buildings and bases.
    {"bEnableBuildingPlayerUIdDisplay", "显示建筑建造者ID", "是否在建筑上显示建造它的玩家的 ID",
     kKindChoice},
    {"BuildingNameDisplayCacheTTLSeconds", "建筑名称显示缓存时间",
     "建筑名称显示的缓存时间（秒）；具体作用未经官方确认，建议保持默认", kKindNumber},
    {"bAllowEnemyCampSpawnNearBaseCamp", "允许敌营生成在据点附近", "是否允许敌人营地在据点附近生成",
     kKindChoice},
    {"MaxBuildingLimitNumPerPlayer", "每名玩家最大建筑数", "每名玩家可建造的建筑数量上限，0 表示不限",
     kKindNumber},
};

}  // namespace

// The vector is filled during static initialisation, so another source file's static initialiser
// must not rely on it being ready. After that it does not change, and the reference holds until
// the program ends.
const std::vector<MoreKeyInfo>& MoreKeyInfos() { return kMoreKeys; }

// Returns a pointer into the constant table, which the caller must not delete, or null for a key
// the table lacks. Catalog keys such as ExpRate are not found here, so null does not mean the
// setting is unknown to the editor.
const MoreKeyInfo* FindMoreKeyInfo(const std::string& key) {
  // Iterates by reference because the address of the element is returned; a copy would be gone
  // when the function ends.
  for (const MoreKeyInfo& info : kMoreKeys) {
    // The whole key has to match, since some differ by a single letter:
    // AdditionalDropItemWhenPlayerKillingInPvPMode is a text, and the same name with a leading "b"
    // is a True/False choice.
    if (EqualsIgnoringAsciiCase(info.key, key)) return &info;
  }
  return nullptr;
}

// CatalogRows asks this for each table entry and blanks the value of a match. A further key named
// here is treated the same way if the catalog holds it, without a change there.
bool IsRetiredKey(const std::string& key) {
  // Ignores case as the row lookup does, so "allowconnectplatform" from a file counts as retired
  // too.
  return EqualsIgnoringAsciiCase(key, "AllowConnectPlatform");
}

}  // namespace korvane
