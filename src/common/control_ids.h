// Control ids of the panel's windows, named for their role. The end-to-end
// driver includes this header too, so tests find every control by the same
// id the program uses. Each window's control table keeps the designer's
// original name of the control beside its id (scripts/rename-control-ids.sed
// maps the old names to these).
#pragma once

namespace korvane::ids {

// Main window.
constexpr int kStartStopButton = 1001;
constexpr int kOptimiseCheckbox = 1002;
constexpr int kHideConsoleCheckbox = 1003;
constexpr int kAutoUpdateCheckbox = 1004;
constexpr int kRunControlLine = 1005;
constexpr int kServerStatusLabel = 1006;
constexpr int kServerFiguresLabel = 1007;  // players online, server FPS and uptime
constexpr int kCrashRestartCheckbox = 1010;
constexpr int kTimedRestartCheckbox = 1011;
constexpr int kTimedRestartMinutesBox = 1012;
constexpr int kTimedBackupCheckbox = 1013;
constexpr int kTimedBackupMinutesBox = 1014;
constexpr int kBackupManagerLabel = 1015;
constexpr int kGamePortCaption = 1020;
constexpr int kGamePortBox = 1021;
constexpr int kQueryPortCaption = 1022;
constexpr int kQueryPortBox = 1023;
constexpr int kMaxPlayersCaption = 1024;
constexpr int kMaxPlayersBox = 1025;
constexpr int kAdminPasswordCaption = 1026;
constexpr int kAdminPasswordBox = 1027;
constexpr int kServerNameCaption = 1028;
constexpr int kCommunityCheckbox = 1029;
constexpr int kJoinPasswordCaption = 1030;
constexpr int kServerNameBox = 1031;
constexpr int kJoinPasswordBox = 1032;
constexpr int kShowPasswordsCheckbox = 1033;  // reveal toggle of the two password boxes
constexpr int kWorldSettingsLabel = 1040;
constexpr int kServerDirectoryLabel = 1041;
constexpr int kJoinAddressLabel = 1042;
constexpr int kUpdateServerLabel = 1043;
constexpr int kJoinGuideLabel = 1050;
constexpr int kRunControlGroup = 1060;
constexpr int kLaunchGroup = 1061;
constexpr int kShortcutsGroup = 1062;
constexpr int kAutomationGroup = 1063;

// Timers of the main window.
constexpr int kStatusTimer = 1;
constexpr int kBackupTimer = 2;

// Items of the main window's menu bar: 4000..4999 (app/main_menu.h holds
// the menu's table).
constexpr int kMenuStartStop = 4001;
constexpr int kMenuUpdateServer = 4002;
constexpr int kMenuServerDirectory = 4003;
constexpr int kMenuJoinAddress = 4004;
constexpr int kMenuBackupManager = 4101;
constexpr int kMenuWorldSettings = 4201;
constexpr int kMenuSchedule = 4210;
constexpr int kMenuGuide = 4301;
constexpr int kMenuAbout = 4302;
constexpr int kMenuPlayers = 4010;         // 服务端 → 在线玩家
constexpr int kMenuMinimizeToTray = 4011;  // 设置 → 最小化到托盘 (ticked when on)
constexpr int kMenuActivityLog = 4303;     // 帮助 → 运行日志

// World-settings editor: 2000..2999.
constexpr int kSettingsGroup = 2000;
constexpr int kSettingsList = 2001;
constexpr int kSettingDescriptionBox = 2002;
constexpr int kSettingKeyLabel = 2003;
constexpr int kSettingValueBox = 2004;
constexpr int kSettingChoiceCheckbox = 2005;
constexpr int kSaveSettingsButton = 2006;

// Backup manager: 3000..3999.
constexpr int kBackupGroup = 3000;
constexpr int kBackupList = 3001;
constexpr int kBackupNowButton = 3002;
constexpr int kDeleteBackupButton = 3003;
constexpr int kRestoreBackupButton = 3004;
constexpr int kBackupListFillTimer = 3010;  // a timer of the manager window

// World-settings editor, added rows: 5200..5299.
constexpr int kSettingsLoadNoteLabel = 5200;     // the file was not read completely
constexpr int kRunningLegendLabel = 5201;        // what the running-value marker means
constexpr int kWorldOptionWarningLabel = 5202;   // the active world holds WorldOption.sav
constexpr int kWorldOptionAsideButton = 5203;    // 移出 WorldOption.sav
constexpr int kWorldOptionBackButton = 5204;     // 放回 WorldOption.sav

// Players window: 5300..5329.
constexpr int kPlayersProblemLine = 5300;  // why the API cannot be used, and how to turn it on
constexpr int kPlayersFiguresLine = 5301;
constexpr int kPlayersList = 5302;
constexpr int kPlayersMessageCaption = 5303;
constexpr int kPlayersMessageBox = 5304;  // the message a kick or ban sends
constexpr int kKickButton = 5305;
constexpr int kBanButton = 5306;
constexpr int kUnbanCaption = 5307;
constexpr int kUnbanBox = 5308;
constexpr int kUnbanButton = 5309;
constexpr int kBroadcastCaption = 5310;
constexpr int kBroadcastBox = 5311;
constexpr int kBroadcastButton = 5312;
constexpr int kPlayersActionLine = 5313;  // what became of the last kick, ban, unban or broadcast
constexpr int kPlayersRefreshTimer = 5320;
constexpr int kPlayersPollTimer = 5321;  // a timer of the players' hidden message window

// Activity log viewer: 5330..5349.
constexpr int kLogFilterBox = 5330;
constexpr int kLogList = 5331;
constexpr int kLogFolderButton = 5332;
constexpr int kLogCountLine = 5333;
constexpr int kLogReloadButton = 5334;

// Notification area icon and its menu: 5350..5369.
constexpr int kTrayShowMain = 5351;
constexpr int kTrayStartStop = 5352;
constexpr int kTrayPlayers = 5353;
constexpr int kTrayBackups = 5354;
constexpr int kTrayExit = 5355;

// Schedule window (计划任务): 5400..5499.
constexpr int kScheduleRestartTimesBox = 5401;
constexpr int kScheduleMemoryGbBox = 5402;
constexpr int kScheduleMemoryChecksBox = 5403;
constexpr int kScheduleUpdateMinutesBox = 5404;
constexpr int kScheduleAlwaysValidateCheckbox = 5405;
constexpr int kScheduleWebhookBox = 5406;
constexpr int kScheduleTestWebhookButton = 5407;
constexpr int kScheduleLabels = 5410;  // 5410..5419: the captions beside the boxes
constexpr int kScheduleGroup = 5420;
// A timer of the main window: set times, memory and update checks.
constexpr int kScheduleTimer = 5450;
// A timer of the main window: the figures line and the tray tip.
constexpr int kGlanceTimer = 5460;

// Backup manager, its progress and its settings: 5100..5199.
constexpr int kBackupProgressLabel = 5100;
constexpr int kBackupSettingsGroup = 5101;
constexpr int kKeepAutoPointsCaption = 5102;
constexpr int kKeepAutoPointsBox = 5103;
constexpr int kKeepAutoPointsUnit = 5104;
constexpr int kKeepDaysCaption = 5105;
constexpr int kKeepDaysBox = 5106;
constexpr int kKeepDaysUnit = 5107;
constexpr int kSkipGameBackupsCheckbox = 5108;
constexpr int kStoreSizeLabel = 5109;
constexpr int kSaveBackupSettingsButton = 5110;
constexpr int kBackupWorkTimer = 5150;  // a timer of the main window: a point being made
constexpr int kBackupSizeTimer = 5151;  // a timer of the manager window: sizes coming in
constexpr int kBackupTimesTimer = 5152;  // a timer of the manager window: the rows' times coming in
// The restore question's tick box (同时还原当时的世界设置), in the question's box.
constexpr int kRestoreWorldSettingsOption = 5160;
// Its second tick box (同时还原当时启用的模组), when the point's mods differ.
constexpr int kRestoreModSettingsOption = 5161;

// World-settings editor, one checkbox per platform of a list row
// (CrossplayPlatforms): 5240..5243, in kCrossplayPlatforms order.
constexpr int kSettingPlatformCheckbox = 5240;
constexpr int kSettingPlatformCount = 4;

// Main window, launch options of the current game (in the launch group's
// free strip below the second row): 5560..5569.
constexpr int kGameDataApiCheckbox = 5560;  // 开启游戏数据接口 (-enable-gamedata-api)
constexpr int kPublicIpCaption = 5561;
constexpr int kPublicIpBox = 5562;          // Public_IP: passed as -publicip= when filled
// In the shortcuts group's free strip below its labels.
constexpr int kWorkerThreadsCaption = 5563;
constexpr int kWorkerThreadsBox = 5564;     // Worker_Threads: -NumberOfWorkerThreadsServer=
constexpr int kDeltaTimeCheckbox = 5565;    // Allow_Negative_DeltaTime: the console variable
// Players window, the roster of every player seen ("全部玩家") and the
// whitelist: 5600..5649.
constexpr int kRosterCaption = 5600;
constexpr int kRosterFilterBox = 5601;
constexpr int kRosterBannedCheckbox = 5602;  // 已封禁: only ids on the game's ban list
constexpr int kRosterTotalsLine = 5603;
constexpr int kRosterList = 5604;
constexpr int kRosterNoteCaption = 5605;
constexpr int kRosterNoteBox = 5606;
constexpr int kRosterNoteButton = 5607;
constexpr int kRosterBanButton = 5608;
constexpr int kRosterUnbanButton = 5609;
constexpr int kRosterWhitelistButton = 5610;  // 加入白名单
constexpr int kRosterExportButton = 5611;     // 导出 CSV
constexpr int kWhitelistCheckbox = 5612;
constexpr int kWhitelistCountLine = 5613;
constexpr int kWhitelistAuthNote = 5614;  // ids can be spoofed while bUseAuth is off

// Mods window (模组管理): 5700..5719.
constexpr int kModsGlobalCheckbox = 5700;  // bGlobalEnableMod of PalModSettings.ini
constexpr int kModsNoteLine = 5701;
constexpr int kModsList = 5702;
constexpr int kModsToggleButton = 5703;         // 启用/停用
constexpr int kModsInstallButton = 5704;        // 安装模组… (.zip or .pak)
constexpr int kModsInstallFolderButton = 5705;  // 从文件夹安装…
constexpr int kModsRemoveButton = 5706;         // 移除
constexpr int kModsSafeStartButton = 5707;      // 不加载模组启动 (the main window's menu item)
constexpr int kModsOpenFolderButton = 5708;     // 打开模组目录
constexpr int kModsResultLine = 5709;

// Unattended running: 5500..5549.
// A timer of the main window: the start-up work that waits for the first paint.
constexpr int kStartupWorkTimer = 5500;
// 设置 → 开机时启动 Korvane and 打开程序后自动启动服务端 (ticked when on).
constexpr int kMenuStartWithWindows = 4012;
constexpr int kMenuAutoStartServer = 4013;
constexpr int kMenuCloseToTray = 4014;  // 设置 → 关闭按钮缩到托盘 (ticked when on)
// The close question's tick box (不再提示), in the question's box.
constexpr int kCloseNoticeOption = 5162;
constexpr int kMenuMods = 4020;              // 服务端 → 模组管理
constexpr int kMenuStartWithoutMods = 4021;  // 服务端 → 不加载模组启动
constexpr int kMenuConnectionChecks = 4304;  // 帮助 → 联机诊断

// Connection checks window (联机诊断): 5820..5859. One name, result and
// reason label per check row (netcheck/check_rows.h, kCheckCount rows).
constexpr int kConnNameLabels = 5820;     // 5820..5827
constexpr int kConnVerdictLabels = 5830;  // 5830..5837: 通过 / 注意 / 未通过
constexpr int kConnReasonLabels = 5840;   // 5840..5847
constexpr int kConnAddFirewallButton = 5850;
constexpr int kConnRemoveFirewallButton = 5851;
constexpr int kConnRecheckButton = 5852;
constexpr int kConnCopyReportButton = 5853;
constexpr int kConnStatusLine = 5854;
constexpr int kConnAnswerTimer = 5855;  // a timer of the window: answers coming in
// The fix's rules also for the public network type (unticked each time).
constexpr int kConnPublicProfileCheckbox = 5856;

// Join address window (游戏联机地址): 5880..5889.
constexpr int kJoinPublicNote = 5880;
constexpr int kJoinPublicBox = 5881;    // read-only: the public join address
constexpr int kJoinPublicCopyButton = 5882;
constexpr int kJoinLanNote = 5883;
constexpr int kJoinLanBox = 5884;       // read-only: LAN IPv4 and game port
constexpr int kJoinLanCopyButton = 5885;
constexpr int kJoinStatusLine = 5886;   // what went on the clipboard
constexpr int kJoinCloseButton = 5887;

// 开服向导 (帮助 → 开服向导): 5960..5999. Per step (setupguide/setup_steps.h,
// kStepCount steps) a title, a state, a text, a button and a skip checkbox.
constexpr int kMenuSetupGuide = 4320;
constexpr int kSetupIntroLabel = 5960;
constexpr int kSetupTitleLabels = 5961;    // 5961..5965
constexpr int kSetupStateLabels = 5966;    // 5966..5970: 已完成 / 未完成 / 已跳过
constexpr int kSetupTextLabels = 5971;     // 5971..5975
constexpr int kSetupActionButtons = 5976;  // 5976..5980
constexpr int kSetupSkipCheckboxes = 5981; // 5981..5985
constexpr int kSetupRecheckButton = 5990;
constexpr int kSetupCloseButton = 5991;

}  // namespace korvane::ids
