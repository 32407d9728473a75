// Entry functions of the fuzz targets, one per parser of outside input.
// Each takes any bytes, must neither crash nor hang, and aborts with a
// message when an invariant it checks does not hold. libFuzzer drives them
// through fuzz_main.cpp; the replay test feeds them the stored corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

// PalWorldSettings.ini: load, save, load, save; the second load means what
// the first did and the second save is byte for byte the first.
int WorldSettingsInput(const uint8_t* data, size_t size);
// PaLWorld_Tools.ini through the profile-file reader.
int ToolSettingsIniInput(const uint8_t* data, size_t size);
// Steam's KeyValues text (the SteamCMD package manifest).
int KeyValuesInput(const uint8_t* data, size_t size);
// A ZIP archive (the SteamCMD package).
int ZipInput(const uint8_t* data, size_t size);
// A backup point's BackUP_Info.Dat.
int BackupInfoInput(const uint8_t* data, size_t size);
// The two address-echo answers (split at the first zero byte).
int EchoAnswerInput(const uint8_t* data, size_t size);
// A mod's Mods\PalModSettings.ini (switched on, off, the global switch)
// and the same bytes as its Info.json.
int ModSettingsInput(const uint8_t* data, size_t size);
// The elevated firewall copy's arguments (split at zero bytes).
int FirewallArgsInput(const uint8_t* data, size_t size);
// A mod's ZIP (or the entry names of one, a line each) planned for install.
int ModInstallInput(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // also the corpus folder's name
  Entry entry;
};
inline constexpr Target kTargets[] = {
    {"world_settings", WorldSettingsInput}, {"tool_settings_ini", ToolSettingsIniInput},
    {"keyvalues", KeyValuesInput},         {"zip", ZipInput},
    {"backup_info", BackupInfoInput},       {"echo_answer", EchoAnswerInput},
    {"mod_settings", ModSettingsInput},
    {"firewall_args", FirewallArgsInput},
    {"mod_install", ModInstallInput},
};

// Prints what broke and aborts, so libFuzzer keeps the input and the
// replay test fails.
[[noreturn]] void Violation(const char* target, const char* what);

}  // namespace korvane::fuzz
