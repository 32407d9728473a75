#include "app/app_win.h"

#include <windows.h>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/settings.h"
#include "common/startup.h"
#include "common/text.h"
#include "common/tool_settings.h"
#include "mods/mods_enabled.h"
#include "netcheck/firewall_rules.h"
#include "platform/win_util.h"
#include "players/players.h"
#include "server/typed_values.h"
#include "update/build_id.h"
#include "worldsettings/world_settings_file.h"
#include "ui/controls_win.h"
#include "ui/option_box_win.h"

namespace korvane {
namespace {
constexpr char kSettingsNotSavedCaption[] = " Error";

constexpr char kCloseWhileRunningText[] =
    " 游戏服务端仍在运行. 关闭 Korvane 后服务端会继续运行 (好友仍可游戏), 下次打开 Korvane 时会自动接管它. "
    "是否关闭 Korvane? ";
constexpr char kCloseWhileRunningCaption[] = " Info";

std::string SettingsNotSavedText(const std::string& file) {
  return " 设置未能保存: " + file +
         " 被其他程序占用或无法写入, 文件保持原样. 请稍后再试, 或检查该文件是否只读 ";
}

// The run location is checked and the directories made before any feature
// looks at them.
AppContext Prepare(const AppContext& given) {
  AppContext context = given;
  CheckRunLocation(context.paths.runDir, context.view);
  context.paths = MakeAppPaths(context.paths.runDir);
  CreateDirectoryChain(context.paths.dataDir);
  CreateDirectoryChain(context.paths.serverDir);
  return context;
}

}  // namespace

App::App(const AppContext& context)
    : context_(Prepare(context)),
      logFolder_(MakeDiskLogFolder(context_.paths.dataDir + "Logs")),
      log_(*logFolder_, [this] { return context_.clock.Now(); }),
      api_(context_.paths.serverDir, context_.view, log_),
      services_{log_, api_},
      gate_(context_.view, log_,
            [this] {
              return RunningWork{backups_.Restoring(), update_.Updating(), mods_.Installing()};
            }),
      windowTitle_(LoadToolSettings(context_.paths, context_.view)),
      safeStart_(context_, log_),
      server_(context_, MakeServerHooks()),
      update_(context_, log_, [this] { return StopFor(StopReason::kUpdate); }),
      worldSettings_(context_, services_,
                     ServerSeam{[this] { return server_.Running(); },
                                             [this] {
                                               return server_.RestartGracefully(
                                                   StopReason::kPeriodicRestart,
                                                   "立即重启: 由主机请求");
                                             }}),
      backups_(context_, services_, BackupServerControl{[this] { return StopFor(StopReason::kRestore); },
                                             [this] { return server_.Running(); }, {},
                                             [this] {
                                               const uint32_t pid = server_.ServerPid();
                                               return pid ? std::to_string(pid) : std::string();
                                             }}),
      address_(context_),
      help_(context_),
      players_(context_, services_, [this] { return server_.Running(); },
               [this] { return server_.StoppedForFiles(); }),
      mods_(context_, services_,
            ServerSeam{[this] { return server_.Running(); },
                           [this] {
                             return server_.RestartGracefully(StopReason::kPeriodicRestart,
                                                              "立即重启: 模组改动");
                           }}),
      activityLog_(context_),
      tray_(context_, services_,
            TrayCommands{[this] { server_.StartStop(); }, [this] { players_.OpenWindow(); },
                         [this] { backups_.OpenManager(); }, [this] { return server_.Running(); }}),
      schedule_(context_, services_,
                ScheduleServer{[this] { return server_.Running(); },
                               // A restart waits while the server's files change:
                               // its start would be refused after the stop.
                               [this] { return server_.OperationInProgress() || !gate_.Free(); },
                               [this](const std::string& why) {
                                 return server_.RestartGracefully(StopReason::kSchedule, why);
                               },
                               [this] { return server_.GameProcessId(); },
                               [this] { update_.UpdateAtNextStart(); },
                               [this] { return safeStart_.HoldUpdates(); },
                               [this] { return update_.FailuresReported(); }}),
      hangWatch_(context_, services_,
                 HangWatchServer{[this] { return server_.Running(); },
                                 [this] { return server_.OperationInProgress() || !gate_.Free(); },
                                 [this] { return server_.ServerPid(); },
                                 [this](const std::string& why) { return server_.EndHung(why); },
                                 [this](const std::string& why) {
                                   return server_.RestartGracefully(StopReason::kSchedule, why);
                                 }}),
      autostart_(context_, services_, OwnExecutablePath()),
      connectionChecks_(context_, services_, [this] { return server_.Running(); },
                        [this] { return server_.ServerPid(); }),
      setupGuide_(context_, [this](Command command) { Run(command); },
                  [this] { return connectionChecks_.LastRows(); }) {
  // Every request goes with what the running server started with.
  api_.SetRunningTarget([this] { return server_.ApiTarget(); });
  mods_.SetInstallGate([this] { return gate_.Allows(ServerWork::kModInstall, true); });
  update_.SetBuildCheck([this] { return schedule_.CheckBuildBeforeStart(); });
  update_.SetSteamBuild([this] { return schedule_.KnownSteamBuild(); });
  // Settings that are there but cannot be read are not taken for "none":
  // the window shows defaults, which must neither overwrite the file nor
  // start a server (without its join password).
  if (!ToolSettingsReadable(context_.paths)) {
    settingsUnreadable_ = true;
    log_.Write(log_kind::kSettingsSaveFailed, ToolSettingsUnreadableText(context_.paths));
    context_.view.ShowMessage(ToolSettingsUnreadableText(context_.paths), kSettingsNotSavedCaption,
                              kMbOk | kMbIconError | kMbSetForeground, /*owned=*/false);
  }
  // A backup point of a running server holds the world as the server has
  // just written it; what retention and the leftover sweep remove is logged.
  BackupStore& store = backups_.store();
  store.SetBeforeCopy([this](const std::atomic<bool>* cancel) {
    (void)server_.SaveWorldBeforeBackup(cancel);
  });
  // The window shows first; what start-up still has to do waits for its
  // first paint (a timer's message comes after the paint).
  context_.view.SetTimerPeriod(ids::kStartupWorkTimer, 1);
  // Uptime moves on by itself: the figures line is redrawn every few seconds.
  context_.view.SetTimerPeriod(ids::kGlanceTimer, 5000);
}

void App::RefreshGlance() {
  const std::optional<LocalTime> started = server_.StartedAt();
  std::optional<int64_t> uptime;
  if (started && server_.Running()) uptime = SecondsBetween(*started, context_.clock.Now());
  const std::optional<ServerMetrics> metrics = uptime ? players_.LastMetrics() : std::nullopt;
  // Unchanged, the line is not drawn again (no flicker every few seconds).
  const std::string figures = GlanceText(metrics, uptime, players_.ApiEnabled());
  if (context_.view.Text(ids::kServerFiguresLabel) != figures) {
    context_.view.SetText(ids::kServerFiguresLabel, figures);
  }
  const ServerOperation operation = server_.Operation();
  const char* state = operation == ServerOperation::kStarting   ? "正在启动"
                      : operation == ServerOperation::kStopping ? "正在停止"
                      : server_.Running()                       ? "运行中"
                                                                : "未运行";
  tray_.SetTip(TrayTipText(state, metrics, uptime));
}

void App::AfterFirstPaint() {
  context_.view.SetTimerPeriod(ids::kStartupWorkTimer, 0);
  // The notification icon and the status line's tip: first, so that the
  // balloons of what follows have their icon.
  tray_.ShowIcon();
  players_.AddStatusTip();
  RefreshGlance();
  // A server this folder's panel left running (closed, or ended while it
  // ran) is watched again, before anything could start a second one.
  // A Pak mods folder set aside by a start without mods marks that run;
  // with no server left running it is put back.
  safeStart_.BeforeTakeBack();
  if (gate_.Allows(ServerWork::kStart, false)) server_.AdoptLeftServer();
  safeStart_.AfterTakeBack(server_.Running());
  // A folder with only the program: the status line says what to do first.
  if (!server_.Running()) update_.ShowIfNotInstalled();
  // What a crash in the middle of a copy or a restore left behind (each
  // removal reaches the activity log through the backups feature).
  (void)backups_.store().RemoveLeftovers();
  mods_.SweepLeftovers();
  // Auto_Start_Server, or a server that the last panel or the PC ended
  // under: started now, and never beside one just taken back.
  autostart_.StartServerIfDue(server_.Running(), [this] { server_.StartAutomatic(); });
  // A folder the host starts from: the first-run guide, once.
  setupGuide_.OpenAtFirstStart();
}

bool App::StopFor(StopReason reason) {
  // Nothing else may be changing the server's files meanwhile.
  if (reason == StopReason::kUpdate && !gate_.Allows(ServerWork::kUpdate, true)) return false;
  if (reason == StopReason::kRestore && !gate_.Allows(ServerWork::kRestore, true)) return false;
  // A start under way (the SteamCMD download, the update) counts as
  // running: a restore must not run in the middle of it.
  if (RefusedDuringOperation()) return false;
  // A backup point being made is let finish first: the server's files are
  // then copied whole, and the restore never overlaps a copy.
  backups_.SettleRunningPoint(PointEnd::kFinish);
  // Nothing to stop: no API call, no Ctrl+C, no log lines for a stop.
  if (!server_.Running()) return true;
  switch (server_.Stop(reason)) {
    case StopResult::kStopped: return true;
    case StopResult::kClosing: return false;  // nothing may run after the window is gone
    case StopResult::kBusy:
      context_.view.ShowMessage(kOperationInProgressMessage, kOperationInProgressCaption,
                                kMbIconInformation);
      return false;
  }
  return false;
}

void App::OnOperationChanged(ServerOperation operation) {
  // Every way to stop (the button, a restart) lets a point being made finish
  // before the server is asked to shut down.
  if (operation == ServerOperation::kStopping) backups_.SettleRunningPoint(PointEnd::kFinish);
  // The roster: who is there at the first look after a start joined then;
  // a stop (or a start that failed) ends every session.
  if (operation == ServerOperation::kStarting) players_.ServerStarting();
  if (operation == ServerOperation::kNone) players_.ServerStopped();
  const bool busy = operation != ServerOperation::kNone;
  EnableWindow(GetDlgItem(context_.mainWindow, ids::kStartStopButton), !busy);
  RefreshGlance();
  // The panel's own windows (the backup manager, the settings editor) are
  // owned by the main window; while a start or stop runs they could start a
  // restore or a save in the middle of it.
  if (busy) {
    disabledWindows_.clear();
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
          auto* self = reinterpret_cast<App*>(param);
          if (GetWindow(window, GW_OWNER) == self->context_.mainWindow &&
              IsWindowVisible(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            self->disabledWindows_.push_back(window);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  } else {
    for (HWND window : disabledWindows_) {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    disabledWindows_.clear();
  }
}

bool App::RefusedDuringOperation() {
  if (!server_.OperationInProgress()) return false;
  context_.view.ShowMessage(kOperationInProgressMessage, kOperationInProgressCaption,
                            kMbIconInformation);
  return true;
}

ServerHooks App::MakeServerHooks() {
  ServerHooks hooks;
  hooks.saveSettings = [this](StartOrigin origin) { SaveSettings(origin == StartOrigin::kUser); };
  hooks.updateBeforeStart = [this](StartOrigin origin) {
    if (origin == StartOrigin::kUser) schedule_.PersonActed();
    update_.AutoUpdateBeforeStart(origin);
  };
  hooks.operationChanged = [this](ServerOperation operation) { OnOperationChanged(operation); };
  hooks.apiSettings = [this] { return api_.FileSettings(); };
  hooks.makeApi = api_.Factory();
  hooks.restartWarnMinutes = [this] {
    return ParseRestartWarnMinutes(ReadToolSetting(context_.paths, settings::kRestartWarnMinutes,
                                                   std::to_string(kDefaultRestartWarnMinutes)));
  };
  hooks.exitGraceSeconds = [this] {
    return ParseStopExitWaitSeconds(ReadToolSetting(context_.paths, settings::kStopExitWaitSeconds,
                                                    std::to_string(kDefaultStopExitWaitSeconds)));
  };
  hooks.log = &log_;
  hooks.serverWanted = [this](bool wanted) { autostart_.NoteServerWanted(wanted); };
  // Crashes in a row: the status line turns red until a person starts.
  hooks.crashLoopChanged = [this](bool stopped) {
    ui::RecolourControl(GetDlgItem(context_.mainWindow, ids::kServerStatusLabel),
                        stopped ? ui::kRed : ui::kTeal, ui::kWhite);
    if (stopped) safeStart_.OnCrashLoop();
  };
  safeStart_.AddHooks(hooks);
  hooks.crashFacts = [this](CrashFacts& facts) { FillCrashFacts(facts); };
  hooks.launched = [this] { NoteLaunchBuild(); };
  // Every start, whoever asks: no server starts while a restore, an update
  // or a mod install changes its files (the window answers meanwhile).
  // SaveSettings, just before, has looked at the file again. Then the
  // game's ports: a start is refused while another program holds one.
  hooks.mayStart = [this](StartOrigin origin) {
    return gate_.Allows(ServerWork::kStart, origin == StartOrigin::kUser) &&
           !settingsUnreadable_ && connectionChecks_.PortsFreeForStart(origin);
  };
  hooks.otherPorts = [this] { return OtherServerPorts(); };
  hooks.installIfMissing = [this](StartOrigin origin) { return update_.InstallIfMissing(origin); };
  hooks.writeWorldSettings = [this](StartOrigin origin) {
    return worldSettings_.WriteLaunchValues(origin);
  };
  hooks.statusNote = [this] {
    const std::string update = update_.StatusNote();
    const std::string mods = safeStart_.StatusNote();
    return update.empty() || mods.empty() ? update + mods : update + "  ···  " + mods;
  };
  return hooks;
}

void App::SaveSettings(bool userWaits) {
  if (settingsUnreadable_) {
    if (!ToolSettingsReadable(context_.paths)) {
      const std::string text = ToolSettingsUnreadableText(context_.paths);
      log_.Write(log_kind::kSettingsSaveFailed, text);
      if (userWaits) context_.view.ShowMessage(text, kSettingsNotSavedCaption, kMbIconError);
      return;
    }
    // Readable again: the window takes the file's values (not the defaults
    // it showed meanwhile) before anything is saved or started.
    settingsUnreadable_ = false;
    windowTitle_ = LoadToolSettings(context_.paths, context_.view);
    log_.Write(log_kind::kSettingsReloaded,
               "设置文件已可以读取, 主界面已重新载入其中的设置: " + ToolSettingsPath(context_.paths));
  }
  const FileWriteResult result = SaveToolSettings(context_.paths, context_.view, windowTitle_);
  if (result) return;
  if (result.code == ErrorCode::kCannotEncode) {
    const std::string text = SettingNotFittingText(result.detail);
    log_.Write(log_kind::kSettingsSaveFailed, text);
    if (userWaits) context_.view.ShowMessage(text, kSettingsNotSavedCaption, kMbIconError);
    return;
  }
  // The file was held by another program past the retries (or could not be
  // written at all): the old one is kept, and the user must know the
  // settings on screen are not on the disk.
  const std::string text = SettingsNotSavedText(result.detail);
  log_.Write(log_kind::kSettingsSaveFailed, text);
  if (userWaits) context_.view.ShowMessage(text, kSettingsNotSavedCaption, kMbIconError);
}

void App::Run(Command command) {
  switch (command) {
    case Command::kStartStop: server_.StartStop(); break;
    case Command::kConsoleCheckbox: server_.OnConsoleCheckbox(); break;
    case Command::kShowServerDirectory: server_.ShowDirectory(); break;
    case Command::kUpdateServer:
      if (!RefusedDuringOperation() && gate_.Allows(ServerWork::kUpdate, true)) {
        schedule_.PersonActed();
        update_.ManualUpdate(safeStart_.ManualUpdateWarning());
      }
      break;
    case Command::kOpenWorldSettings:
      if (!RefusedDuringOperation()) worldSettings_.OpenEditor();
      break;
    case Command::kShowWorldSettingsFile: worldSettings_.ShowFile(); break;
    case Command::kOpenBackupManager:
      if (!RefusedDuringOperation()) backups_.OpenManager();
      break;
    case Command::kCopyJoinAddress: address_.CopyJoinAddress(); break;
    case Command::kShowGuide: help_.ShowGuide(); break;
    case Command::kShowAbout: help_.ShowAbout(); break;
    case Command::kShowJoinGuide: help_.ShowJoinGuide(); break;
    case Command::kOpenPlayers: players_.OpenWindow(); break;
    case Command::kOpenMods:
      if (!RefusedDuringOperation()) mods_.OpenWindow();
      break;
    case Command::kToggleMinimizeToTray: tray_.ToggleMinimizeToTray(); break;
    case Command::kOpenActivityLog: activityLog_.OpenViewer(); break;
    case Command::kOpenSchedule: schedule_.OpenWindow(); break;
    case Command::kToggleStartWithWindows: autostart_.ToggleStartWithWindows(); break;
    case Command::kToggleAutoStartServer: autostart_.ToggleAutoStartServer(); break;
    case Command::kOpenConnectionChecks: connectionChecks_.OpenWindow(); break;
    case Command::kStartWithoutMods: StartWithoutMods(); break;
    case Command::kCrashRemedy: TakeCrashRemedy(); break;
    case Command::kToggleCloseToTray: tray_.ToggleCloseToTray(); break;
    case Command::kOpenSetupGuide: setupGuide_.OpenWindow(); break;
  }
}

void App::NoteLaunchBuild() {
  const std::string before = ReadToolSetting(context_.paths, settings::kLastLaunchBuild, "");
  const std::string now = InstalledBuildId(context_.paths.dataDir).value_or("");
  buildChangedAtLaunch_ =
      (!before.empty() && !now.empty() && before != now) || (earlyCrashAfterChange_ && now == before);
  earlyCrashAfterChange_ = false;
  if (now.empty() || now == before) return;
  const std::string path = ToolSettingsPath(context_.paths);
  IniDocument ini = IniDocument::Load(path);
  if (ini.unreadable()) return;
  ini.Set(settings::kLastLaunchBuild.section, settings::kLastLaunchBuild.key, now);
  (void)ini.Save(path);
}

void App::FillCrashFacts(CrashFacts& facts) {
  const EnabledMods mods = FindEnabledMods(context_.paths.serverDir);
  facts.scriptOrPakMods = (mods.script || mods.pak) && safeStart_.StatusNote().empty();
  facts.buildChanged = buildChangedAtLaunch_;
  earlyCrashAfterChange_ =
      buildChangedAtLaunch_ && facts.runMs >= 0 && facts.runMs < kModsCrashWithinMs;
  facts.memoryReadings = schedule_.RecentMemoryReadings();
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  if (GlobalMemoryStatusEx(&memory)) facts.machineMemoryBytes = memory.ullTotalPhys;
  ULARGE_INTEGER free{};
  if (GetDiskFreeSpaceExW(PathFromUtf8(context_.paths.serverDir).c_str(), &free, nullptr,
                          nullptr)) {
    facts.freeDiskBytes = free.QuadPart;
  }
}

void App::TakeCrashRemedy() {
  const CrashRemedy remedy = server_.TakeCrashRemedy();
  switch (remedy) {
    case CrashRemedy::kNone: return;
    case CrashRemedy::kAllowNegativeDeltaTime:
      context_.view.SetChecked(ids::kDeltaTimeCheckbox, true);
      log_.Write(log_kind::kCrashRemedy,
                 std::string("启动参数已加入 ") + kAllowNegativeDeltaTimeOption + ", 重新启动服务端");
      // Saved with the start (or the restart's start) that follows.
      if (server_.Running()) {
        server_.RestartGracefully(StopReason::kPeriodicRestart,
                                  "重新启动: 启动参数已加入 AllowNegativeDeltaTime");
      } else {
        Run(Command::kStartStop);
      }
      return;
    case CrashRemedy::kStartWithoutMods:
      log_.Write(log_kind::kCrashRemedy, "崩溃处理: 不加载模组启动");
      StartWithoutMods();
      return;
    case CrashRemedy::kOpenRuntimeDownload:
      log_.Write(log_kind::kCrashRemedy,
                 std::string("崩溃处理: 打开 Visual C++ 运行库下载 ") + kVcRuntimeDownloadAddress);
      context_.shell.Open(kVcRuntimeDownloadAddress, "", "", ShowMode::kShow);
      return;
    case CrashRemedy::kMemorySettings:
      log_.Write(log_kind::kCrashRemedy, "崩溃处理: 打开 计划任务 设置内存重启");
      schedule_.OpenWindow();
      return;
    case CrashRemedy::kOpenBackupManager:
      log_.Write(log_kind::kCrashRemedy, "崩溃处理: 打开存档备份管理以腾出磁盘空间");
      Run(Command::kOpenBackupManager);
      return;
  }
}

std::vector<NamedPort> App::OtherServerPorts() const {
  std::vector<NamedPort> ports;
  // The next start's ports: the file as it is now, not the running server's.
  const ServerApiSettings api = api_.FileSettings();
  if (api.enabled) ports.push_back({"配置开服设置中的 RESTAPIPort", api.port});
  std::string text;
  std::vector<OptionElement> elements;
  if (ReadWholeFile(WorldSettingsPath(context_.paths.serverDir), &text) &&
      ReadOptionSettings(text, &elements)) {
    for (const OptionElement& e : elements) {
      if (EqualsIgnoringAsciiCase(TrimWhiteSpace(e.key), "RCONEnabled") &&
          EqualsIgnoringAsciiCase(TrimWhiteSpace(e.value), "True")) {
        ports.push_back({"配置开服设置中的 RCONPort", RconPortFromWorldSettings(text)});
      }
    }
  }
  return ports;
}

bool App::MayClose() {
  if (tray_.HideInsteadOfClosing()) return false;
  const std::string path = ToolSettingsPath(context_.paths);
  if (!server_.Running() || ReadFlag(IniDocument::Load(path), settings::kCloseNoticeOff, false)) {
    return true;
  }
  bool noMore = false;
  const int answer = ui::AskWithCheckbox(context_.mainWindow, kCloseWhileRunningText,
                                         kCloseWhileRunningCaption, MB_YESNO | MB_ICONINFORMATION,
                                         "不再提示", ids::kCloseNoticeOption, &noMore);
  if (answer != IDYES) return false;
  if (noMore) {
    IniDocument ini = IniDocument::Load(path);
    WriteFlag(ini, settings::kCloseNoticeOff, true);
    ini.Save(path);
  }
  return true;
}

void App::OnBoxLeft(int box) {
  if (!RuleOf(box)) return;
  // A box of ours is up already (the owner is disabled), or the focus went
  // to the start button, whose start checks every value: one message is enough.
  if (!IsWindowEnabled(context_.mainWindow) ||
      GetFocus() == GetDlgItem(context_.mainWindow, ids::kStartStopButton)) {
    return;
  }
  std::string refusal = CheckTypedValue(box, context_.view.Text(box));
  if (refusal.empty() && (box == ids::kGamePortBox || box == ids::kQueryPortBox)) {
    refusal = CheckPortsDistinct(context_.view, OtherServerPorts());
  }
  if (!refusal.empty()) {
    context_.view.ShowMessage(refusal, kTypedValueCaption, kMbOk | kMbIconExclamation);
  }
}

void App::StartWithoutMods() {
  if (RefusedDuringOperation()) return;
  if (server_.Running()) {
    context_.view.ShowMessage(kStopBeforeNoModsStart, kOperationInProgressCaption,
                              kMbIconInformation);
    return;
  }
  safeStart_.Request();
  server_.StartStop();
  safeStart_.CancelRequest();
}

void App::StartWaitingServer() {
  // An automatic start refused while the server's files changed (a crash
  // restart during a mod install), made once they no longer do.
  if (!gate_.TakeWaitingStart()) return;
  if (server_.Running() || server_.OperationInProgress() || server_.CrashLoopStopped()) return;
  server_.StartAutomatic();
}

void App::OnTimer(int timerId) {
  switch (timerId) {
    case ids::kStatusTimer:
      server_.OnStatusTick();
      RefreshGlance();
      break;
    case ids::kGlanceTimer: RefreshGlance(); break;
    case ids::kBackupTimer: backups_.OnTick(); break;
    case ids::kScheduleTimer:
      schedule_.OnTick();
      StartWaitingServer();
      break;
    case ids::kBackupWorkTimer: backups_.OnWorkTick(); break;
    case ids::kStartupWorkTimer: AfterFirstPaint(); break;
  }
}

}  // namespace korvane
