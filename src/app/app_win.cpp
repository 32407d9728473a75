#include "app/app_win.h"

#include "common/control_ids.h"
#include "common/settings.h"
#include "common/startup.h"
#include "common/tool_settings.h"

namespace korvane {
namespace {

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
      windowTitle_(LoadToolSettings(context_.paths, context_.view)),
      server_(context_, MakeServerHooks()),
      update_(context_, [this] { server_.Stop(); }),
      worldSettings_(context_),
      backups_(context_, services_, BackupServerControl{[this] { server_.Stop(); },
                                             [this] { return server_.Running(); }}),
      address_(context_),
      help_(context_) {}

ServerHooks App::MakeServerHooks() {
  ServerHooks hooks;
  hooks.saveSettings = [this] { SaveSettings(); };
  hooks.autoUpdate = [this] { update_.AutoUpdateBeforeStart(); };
  hooks.apiSettings = [this] { return api_.Settings(); };
  hooks.makeApi = api_.Factory();
  hooks.restartWarnMinutes = [this] {
    return ParseRestartWarnMinutes(ReadToolSetting(context_.paths, settings::kRestartWarnMinutes,
                                                   std::to_string(kDefaultRestartWarnMinutes)));
  };
  hooks.log = &log_;
  return hooks;
}

void App::SaveSettings() { SaveToolSettings(context_.paths, context_.view, windowTitle_); }

void App::Run(Command command) {
  switch (command) {
    case Command::kStartStop: server_.StartStop(); break;
    case Command::kConsoleCheckbox: server_.OnConsoleCheckbox(); break;
    case Command::kShowServerDirectory: server_.ShowDirectory(); break;
    case Command::kUpdateServer: update_.ManualUpdate(); break;
    case Command::kOpenWorldSettings: worldSettings_.OpenEditor(); break;
    case Command::kShowWorldSettingsFile: worldSettings_.ShowFile(); break;
    case Command::kOpenBackupManager: backups_.OpenManager(); break;
    case Command::kCopyJoinAddress: address_.CopyJoinAddress(); break;
    case Command::kShowGuide: help_.ShowGuide(); break;
    case Command::kShowAbout: help_.ShowAbout(); break;
    case Command::kOpenShopPage: help_.OpenShopPage(); break;
  }
}

void App::OnTimer(int timerId) {
  switch (timerId) {
    case ids::kStatusTimer: server_.OnStatusTick(); break;
    case ids::kBackupTimer: backups_.OnTick(); break;
    case ids::kBackupWorkTimer: backups_.OnWorkTick(); break;
  }
}

}  // namespace korvane
