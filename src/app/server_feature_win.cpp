#include "app/server_feature_win.h"

#include "common/control_ids.h"

namespace korvane {

ServerFeature::ServerFeature(const AppContext& context, ServerHooks hooks)
    : context_(context),
      control_(context.view, processes_, context.clock, context.paths.serverDir,
               std::move(hooks)) {}

bool ServerFeature::Running() const {
  return context_.view.Text(ids::kStartStopButton) != kCaptionStart;
}

void ServerFeature::ShowDirectory() {
  context_.shell.RunCommandLine(ExplorerSelectCommand(context_.paths.serverDir + "PalServer.exe"),
                                "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
