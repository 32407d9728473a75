#include "app/server_feature_win.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "common/control_ids.h"
#include "app/ui_events_win.h"
#include "common/file_util.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "platform/message_pump_win.h"

namespace korvane {

ServerFeature::ServerFeature(const AppContext& context, ServerHooks hooks)
    : context_(context),
      control_(context.view, processes_, context.clock, context.paths.serverDir,
               std::move(hooks)),
      windowThread_(GetCurrentThreadId()),
      keepAwake_([](bool awake) {
        // A request of this (the window's) thread: it lasts until let go or
        // until the panel ends. The display may still turn off.
        SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
        RecordUiEvent(std::string("keep-awake|") + (awake ? "on" : "off"));
      }),
      keepAwakeSetting_(ReadFlag(IniDocument::Load(ToolSettingsPath(context.paths)),
                                 settings::kKeepAwake, true)) {
  // The waits of a stop (the server's own exit, the end of the tree) go
  // through the window's one pump, with its dialog keys, so the panel and
  // its other windows answer all the while.
  processes_.SetMessagePump([] { return PumpPending(); });
}

bool ServerFeature::Running() const { return control_.Running(); }

namespace {

// The newest write time of any Level.sav under the save directory (each
// world folder holds one); 0 when there is none.
int64_t NewestLevelSavWriteTime(const std::string& saveGamesDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int64_t newest = 0;
  bool found = false;
  for (fs::recursive_directory_iterator it(PathFromUtf8(saveGamesDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() != L"Level.sav") continue;
    std::error_code timeError;
    const auto written = fs::last_write_time(it->path(), timeError);
    if (timeError) continue;
    // libstdc++ counts file times from 2174, so today's are below 0: the
    // first one found counts whatever its sign.
    const int64_t ticks = written.time_since_epoch().count();
    if (!found || ticks > newest) newest = ticks;
    found = true;
  }
  return newest;
}

}  // namespace

void ServerFeature::NoteStateForCopies() {
  const bool running = Running();
  keepAwake_.Update(running, keepAwakeSetting_);
  ServerApiTarget api = running ? control_.ApiTarget() : ServerApiTarget();
  std::lock_guard<std::mutex> lock(forCopiesMutex_);
  runningForCopies_ = running;
  apiForCopies_ = std::move(api);
}

SaveBeforeCopy ServerFeature::SaveWorldBeforeBackup(const std::atomic<bool>* cancel) {
  const std::string saveGames = context_.paths.serverDir + "Pal\\Saved\\SaveGames";
  auto written = [saveGames] { return NewestLevelSavWriteTime(saveGames); };
  if (GetCurrentThreadId() == windowThread_) {
    if (!Running()) return SaveBeforeCopy::kApiOff;
    return control_.SaveWorldBeforeBackup(written);
  }
  ServerApiTarget api;
  {
    std::lock_guard<std::mutex> lock(forCopiesMutex_);
    if (!runningForCopies_) return SaveBeforeCopy::kApiOff;
    api = apiForCopies_;
  }
  // A copy made on a worker thread: that thread has no window to keep
  // answering, so it sleeps between its looks at Level.sav, and gives up
  // as soon as the point is cancelled (the program's exit waits for it).
  return control_.SaveWorldBeforeBackup(
      written, 30,
      [cancel] {
        for (int slice = 0; slice < 10; ++slice) {
          if (cancel && cancel->load()) return false;
          Sleep(100);
        }
        return !(cancel && cancel->load());
      },
      std::move(api));
}

void ServerFeature::ShowDirectory() {
  context_.shell.RunCommandLine(ExplorerSelectCommand(context_.paths.serverDir + "PalServer.exe"),
                                "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
