// The two batch scripts that run SteamCMD: the automatic one, run and
// waited for before a start, and the manual one, opened in its own console.
#pragma once

#include <string>

namespace korvane {

constexpr char kSteamCmdFile[] = "Steamcmd.exe";
constexpr char kAutoScriptFile[] = "Updata_Server_Auto.bat";
constexpr char kManualScriptFile[] = "Updata_Server.bat";
// Installs or updates the dedicated server (Steam app 2394010), checking
// the installed files, as the anonymous user.
constexpr char kSteamCmdCommand[] =
    "Steamcmd.exe +login anonymous +app_update 2394010 validate +quit";

// The scripts' bytes: GBK text with CR LF line ends. The automatic script
// has no line end after its last line; the manual one ends with "pause"
// and a line end.
std::string AutoUpdateScript();
std::string ManualUpdateScript();

}  // namespace korvane
