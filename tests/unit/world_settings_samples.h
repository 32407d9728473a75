// What a save of an untouched default PalWorldSettings.ini writes inside
// "OptionSettings=(...)": the catalog keys in catalog order with the default
// file's values, then the four keys that have no row, as read. Shared by the
// unit and end-to-end tests.
#pragma once

namespace korvane::testing {

// Holds the expected element list as one string, joined by the compiler from adjacent literals, so
// the line breaks in the source are not part of the text. Each piece but the last must end in a
// comma: without the one after ExpRate, the text would run on as
// "ExpRate=1.000000PalCaptureRate=1.000000". There is no comma at the very end and no surrounding
// parenthesis, so whoever compares a whole file has to add these. The escaped quotes belong to the
// values, which makes an empty text two quote characters. Being inline, the constant can be
// included by several test sources without clashing definitions.
inline constexpr char kSavedDefaultElements[] =
    "Difficulty=None,DayTimeSpeedRate=1.000000,NightTimeSpeedRate=1.000000,"
    "ExpRate=1.000000,PalCaptureRate=1.000000,PalSpawnNumRate=1.000000,"
    "PalDamageRateAttack=1.000000,PalDamageRateDefense=1.000000,"
    "PlayerDamageRateAttack=1.000000,PlayerDamageRateDefense=1.000000,"
    "PlayerStomachDecreaceRate=1.000000,PlayerStaminaDecreaceRate=1.000000,"
    "PlayerAutoHPRegeneRate=1.000000,PlayerAutoHpRegeneRateInSleep=1.000000,"
    "PalStomachDecreaceRate=1.000000,PalStaminaDecreaceRate=1.000000,"
    "PalAutoHPRegeneRate=1.000000,PalAutoHpRegeneRateInSleep=1.000000,"
    "BuildObjectDamageRate=1.000000,BuildObjectDeteriorationDamageRate=1.000000,"
    "CollectionDropRate=1.000000,CollectionObjectHpRate=1.000000,"
    "CollectionObjectRespawnSpeedRate=1.000000,EnemyDropItemRate=1.000000,"
    "DeathPenalty=All,bEnablePlayerToPlayerDamage=False,bEnableFriendlyFire=False,"
    "bEnableInvaderEnemy=True,bActiveUNKO=False,bEnableAimAssistPad=True,"
    "bEnableAimAssistKeyboard=False,DropItemMaxNum=3000,DropItemMaxNum_UNKO=100,"
    "BaseCampMaxNum=128,BaseCampWorkerMaxNum=15,DropItemAliveMaxHours=1.000000,"
    "bAutoResetGuildNoOnlinePlayers=False,AutoResetGuildTimeNoOnlinePlayers=72.000000,"
    "GuildPlayerMaxNum=20,PalEggDefaultHatchingTime=72.000000,WorkSpeedRate=1.000000,"
    "bIsMultiplay=False,bIsPvP=False,bCanPickupOtherGuildDeathPenaltyDrop=False,"
    "bEnableNonLoginPenalty=True,bEnableFastTravel=True,bIsStartLocationSelectByMap=True,"
    "bExistPlayerAfterLogout=False,bEnableDefenseOtherGuildPlayer=False,"
    "CoopPlayerMaxNum=4,ServerDescription=\"\",RCONEnabled=False,RCONPort=25575,Region=\"\","
    "bUseAuth=True,BanListURL=\"https://b.palworldgame.com/api/banlist.txt\","
    "bShowPlayerList=False,RandomizerType=None,RandomizerSeed=\"\","
    "BuildObjectHpRate=1.000000,BaseCampMaxNumInGuild=4,AutoSaveSpan=30.000000,"
    "bHardcore=False,bPalLost=False,bInvisibleOtherGuildBaseCampAreaFX=False,"
    "bBuildAreaLimit=False,ItemWeightRate=1.000000,ServerPlayerMaxNum=32,"
    "ServerName=\"Default Palworld Server\",RESTAPIEnabled=False,RESTAPIPort=8212,"
    "ChatPostLimitPerMinute=10,AllowConnectPlatform=Steam,bIsUseBackupSaveData=True,"
    "LogFormatType=Text,SupplyDropSpan=180,EnablePredatorBossPal=True,"
    "MaxBuildingLimitNum=0,ServerReplicatePawnCullDistance=15000.000000,AdminPassword=\"\","
    "ServerPassword=\"\",PublicPort=8211,PublicIP=\"\"";

}  // namespace korvane::testing
