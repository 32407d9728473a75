#include "app/server_feature_win.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "platform/message_pump_win.h"

namespace korvane {

ServerFeature::ServerFeature(const AppContext& context, ServerHooks hooks)
    : context_(context),
      control_(context.view, processes_, context.clock, context.paths.serverDir,
               std::move(hooks)),
      windowThread_(GetCurrentThreadId()) {
  // The waits of a stop (the server's own exit, the end of the tree) go
  // through the window's one pump, with its dialog keys, so the panel and
  // its other windows answer all the while.
  processes_.SetMessagePump([] { return PumpPending(); });
}

bool ServerFeature::Running() const {
  return context_.view.Text(ids::kStartStopButton) != kCaptionStart;
}

namespace {

// The newest write time of any Level.sav under the save directory (each
// world folder holds one); 0 when there is none.
int64_t NewestLevelSavWriteTime(const std::string& saveGamesDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int64_t newest = 0;
  for (fs::recursive_directory_iterator it(PathFromUtf8(saveGamesDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() != L"Level.sav") continue;
    std::error_code timeError;
    const auto written = fs::last_write_time(it->path(), timeError);
    if (timeError) continue;
    const int64_t ticks = written.time_since_epoch().count();
    if (ticks > newest) newest = ticks;
  }
  return newest;
}

}  // namespace

SaveBeforeCopy ServerFeature::SaveWorldBeforeBackup() {
  if (!Running()) return SaveBeforeCopy::kApiOff;
  const std::string saveGames = context_.paths.serverDir + "Pal\\Saved\\SaveGames";
  auto written = [saveGames] { return NewestLevelSavWriteTime(saveGames); };
  if (GetCurrentThreadId() == windowThread_) return control_.SaveWorldBeforeBackup(written);
  // A copy made on a worker thread: that thread has no window to keep
  // answering, so it simply sleeps between its looks at Level.sav.
  return control_.SaveWorldBeforeBackup(written, 30, [] {
    Sleep(1000);
    return true;
  });
}

void ServerFeature::ShowDirectory() {
  context_.shell.RunCommandLine(ExplorerSelectCommand(context_.paths.serverDir + "PalServer.exe"),
                                "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
