// The default settings file of a 1.0 server (tests/fixtures/palserver), as
// the unit tests read it and put it beside a stand-in server folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/file_util.h"
#include "worldsettings/world_settings_file.h"

namespace korvane::testing {

// Binary mode keeps the line endings as stored, so the text can be compared byte for byte with
// what a load writes. No separator is put between the fixture folder and the file name, so one of
// the two must supply it. If the file cannot be opened the result is an empty string, which a
// caller has to check for.
inline std::string InstalledDefaultsText() {
  std::ifstream in(std::string(KORVANE_PALSERVER_FIXTURES) + kInstalledDefaultsFileName,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The server folder is made first because an output stream creates no folders. An existing file is
// overwritten, and the stream is flushed when it goes out of scope, so the file can be read as
// soon as the call returns.
inline void WriteInstalledDefaults(const std::string& serverDir, const std::string& text) {
  std::filesystem::create_directories(PathFromUtf8(serverDir));
  // Text mode on Windows would write "\r\n" as "\r\r\n", so the stream is binary here too.
  std::ofstream out(PathFromUtf8(InstalledDefaultsPath(serverDir)), std::ios::binary);
  out << text;
}

// The keys the game added since 2024, each of which the editor must name.
inline const char* const kKeysAddedSince2024[] = {
    "CrossplayPlatforms", "bAllowGlobalPalboxExport", "bAllowGlobalPalboxImport",
    "EquipmentDurabilityDamageRate", "ItemContainerForceMarkDirtyInterval",
    "bIsRandomizerPalLevelRandom", "ItemCorruptionMultiplier", "bCharacterRecreateInHardcore",
    "PhysicsActiveDropItemMaxNum", "bAllowClientMod", "PlayerDataPalStorageUpdateCheckTickInterval",
    "LogFormatType", "bIsShowJoinLeftMessage", "MonsterFarmActionSpeedRate", "DenyTechnologyList",
    "GuildRejoinCooldownMinutes", "AutoTransferMasterCheckIntervalSeconds",
    "AutoTransferMasterThresholdDays", "MaxGuildsPerFrame", "BlockRespawnTime",
    "RespawnPenaltyDurationThreshold", "RespawnPenaltyTimeScale",
    "bDisplayPvPItemNumOnWorldMap_BaseCamp", "bDisplayPvPItemNumOnWorldMap_Player",
    "AdditionalDropItemWhenPlayerKillingInPvPMode", "AdditionalDropItemNumWhenPlayerKillingInPvPMode",
    "bAdditionalDropItemWhenPlayerKillingInPvPMode", "bEnableVoiceChat",
    "VoiceChatMaxVolumeDistance", "VoiceChatZeroVolumeDistance", "bAllowEnhanceStat_Health",
    "bAllowEnhanceStat_Attack", "bAllowEnhanceStat_Stamina", "bAllowEnhanceStat_Weight",
    "bAllowEnhanceStat_WorkSpeed", "bEnableBuildingPlayerUIdDisplay",
    "BuildingNameDisplayCacheTTLSeconds", "bEnableFastTravelOnlyBaseCamp",
};

}  // namespace korvane::testing
