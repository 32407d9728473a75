// Every section and key of PaLWorld_Tools.ini, the panel's settings file, as
// a named constant, with typed accessors. A feature that keeps a setting
// adds its key here, so the file's whole layout is read in one place.
#pragma once

#include <string>

#include "common/ini.h"

namespace korvane {

constexpr char kToolSettingsFile[] = "PaLWorld_Tools.ini";

constexpr char kSectionRunControl[] = "服务端运行控制";
constexpr char kSectionLaunch[] = "服务器启动参数";
constexpr char kSectionProgram[] = "主程序设置";
constexpr char kSectionPlayers[] = "玩家管理";

// The maker's prefix of the default server name (followed by " - " and
// random letters). No web address is built in: none is ours to advertise.
constexpr char kServerNamePrefix[] = "Vennport服务器";

// One key of the file.
struct Setting {
  const char* section;
  const char* key;
};

namespace settings {

// [服务端运行控制]: the main window's run-control and automation boxes.
constexpr Setting kHideServerConsole{kSectionRunControl, "Hide_ServerConsole"};
constexpr Setting kAutoUpdateServer{kSectionRunControl, "Auto_CheckServer"};
constexpr Setting kCrashRestart{kSectionRunControl, "Crash_Autorun"};
constexpr Setting kTimedRestart{kSectionRunControl, "Timeer_Autorestart"};
constexpr Setting kTimedRestartMinutes{kSectionRunControl, "Timeer_Autorestart_Min"};
constexpr Setting kOptimise{kSectionRunControl, "Use_4To_optimize"};
constexpr Setting kTimedBackup{kSectionRunControl, "Timeer_Autobackup_Saved"};
constexpr Setting kTimedBackupMinutes{kSectionRunControl, "Timeer_Autobackup_Saved_Min"};
// Minutes of warning announced to the players before an automatic restart.
constexpr Setting kRestartWarnMinutes{kSectionRunControl, "Restart_Warn_Minutes"};
// Seconds a server asked to shut down may take beyond its waittime.
constexpr Setting kStopExitWaitSeconds{kSectionRunControl, "Stop_Exit_Wait_Seconds"};

// [服务器启动参数]: the launch parameters.
constexpr Setting kGamePort{kSectionLaunch, "Port_Game"};
constexpr Setting kQueryPort{kSectionLaunch, "Port_SteamList"};
constexpr Setting kMaxPlayers{kSectionLaunch, "Max_Player"};
constexpr Setting kAdminPassword{kSectionLaunch, "Admin_Password"};
constexpr Setting kServerName{kSectionLaunch, "Server_Name"};
constexpr Setting kCommunity{kSectionLaunch, "Open_community"};
constexpr Setting kJoinPassword{kSectionLaunch, "Connect_Password"};
// "1": -enable-gamedata-api (the game-data endpoint of the REST API).
constexpr Setting kGameDataApi{kSectionLaunch, "Enable_GameData_Api"};
// The server's public address for the community list; empty: the game finds it.
constexpr Setting kPublicIp{kSectionLaunch, "Public_IP"};
// -NumberOfWorkerThreadsServer=<n> when not empty (1 to the core count).
constexpr Setting kWorkerThreads{kSectionLaunch, "Worker_Threads"};
// "1": -ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1.
constexpr Setting kAllowNegativeDeltaTime{kSectionLaunch, "Allow_Negative_DeltaTime"};
// The server build of the last launch, to tell a crash after an update.
constexpr Setting kLastLaunchBuild{kSectionRunControl, "Last_Launch_Build"};

// [主程序设置]: the title and the addresses of outside services, which only
// the file holds (written with their defaults on first use).
constexpr Setting kWindowTitle{kSectionProgram, "Window_Title"};
constexpr Setting kSteamCmdManifest{kSectionProgram, "SteamCMD_Manifest"};
constexpr Setting kMakerAddressService{kSectionProgram, "IP_Service_Maker"};
constexpr Setting kPublicAddressService{kSectionProgram, "IP_Service_Public"};
// Hide the main window in the notification area when it is minimised ("1"/"0").
constexpr Setting kMinimizeToTray{kSectionProgram, "Minimize_To_Tray"};
// The close button hides the panel in the notification area ("1"/"0", default off).
constexpr Setting kCloseToTray{kSectionProgram, "Close_To_Tray"};
// "1": closing while a server runs no longer says that it keeps running.
constexpr Setting kCloseNoticeOff{kSectionProgram, "Close_Running_Notice_Off"};
// Seconds between two looks at the players for joins and leaves (default 30).
constexpr Setting kPlayersPollSeconds{kSectionProgram, "Players_Poll_Seconds"};
// "1" once the first-run guide (开服向导) has opened by itself.
constexpr Setting kSetupGuideShown{kSectionProgram, "Setup_Guide_Shown"};

// [玩家管理]: the whitelist ("1"/"0", default off) and the message a
// player who is not on it is kicked with.
constexpr Setting kWhitelistEnabled{kSectionPlayers, "Whitelist_Enabled"};
constexpr Setting kWhitelistMessage{kSectionPlayers, "Whitelist_Message"};

// Unattended running (only the file holds these; read at start-up).
// Failed API looks in a row that make a server hung (default 6), and the
// seconds between two looks (default 10).
constexpr Setting kHangChecks{kSectionRunControl, "Hang_Checks"};
constexpr Setting kHangCheckSeconds{kSectionRunControl, "Hang_Check_Seconds"};
// Keep the PC awake while the server runs ("1"/"0", default on).
constexpr Setting kKeepAwake{kSectionRunControl, "Keep_Awake"};
// Start the server after the panel's start-up ("1"/"0", default off).
constexpr Setting kAutoStartServer{kSectionRunControl, "Auto_Start_Server"};
// "1" while a server runs that no person stopped: when the panel or the PC
// ended under it, the next panel starts it again.
constexpr Setting kServerWasRunning{kSectionRunControl, "Server_Was_Running"};
// Restart gracefully when the world stays unsaved after a save request ("1"/"0", default off).
constexpr Setting kRestartOnStaleSave{kSectionRunControl, "Restart_On_Stale_Save"};

// Minutes the automatic update script may run before it is ended and the
// server started as it is (default 30; fractions allowed).
constexpr Setting kUpdateTimeoutMinutes{"计划任务", "Update_Timeout_Minutes"};
// While a mod is enabled a new server build is only announced, not installed
// by the update check or before a start ("1"/"0", default on).
constexpr Setting kHoldUpdateWithMods{"计划任务", "Hold_Update_With_Mods"};

}  // namespace settings

// The names the features have used for the service keys.
constexpr const char* kSteamCmdManifestKey = settings::kSteamCmdManifest.key;
constexpr const char* kKeyWindowTitle = settings::kWindowTitle.key;
constexpr const char* kKeyMakerAddressService = settings::kMakerAddressService.key;
constexpr const char* kKeyPublicAddressService = settings::kPublicAddressService.key;

constexpr char kDefaultSteamCmdManifest[] = "https://cdn.steamstatic.com/client/steam_cmd_win32";
// ifconfig.me answers "/ip" with the bare address.
constexpr char kDefaultPublicAddressService[] = "ifconfig.me";
// The first address-echo service is asked only when a host names one.
constexpr char kDefaultMakerAddressService[] = "";
// The game takes at most 32 players.
constexpr char kDefaultMaxPlayers[] = "32";
constexpr char kDefaultWhitelistMessage[] = "本服务器仅限白名单玩家";

// Typed access to one key of a loaded file. A flag is stored as "1" or "0".
std::string ReadText(const IniDocument& ini, Setting setting, const std::string& fallback);
bool ReadFlag(const IniDocument& ini, Setting setting, bool fallback);
void WriteText(IniDocument& ini, Setting setting, const std::string& value);
void WriteFlag(IniDocument& ini, Setting setting, bool value);

}  // namespace korvane
