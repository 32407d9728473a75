#include "app/backups_feature_win.h"

#include <windows.h>

#include <algorithm>

namespace korvane {
namespace {

BackupClock LocalClock(const Clock& clock) {
  return BackupClock{[&clock] { return clock.Now(); },
                     [] {
                       SYSTEMTIME st;
                       GetLocalTime(&st);
                       return static_cast<int>(st.wMilliseconds);
                     }};
}

}  // namespace

BackupsFeature::BackupsFeature(const AppContext& context, BackupServerControl server)
    : context_(context),
      server_(std::move(server)),
      store_(MakeBackupPaths(context.paths), LocalClock(context.clock)) {}

void BackupsFeature::FreeIdleWindows() {
  if (window_ && !window_->IsOpen()) retired_.push_back(std::move(window_));
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const auto& w) { return !w->busy(); }),
                 retired_.end());
}

void BackupsFeature::OpenManager() {
  FreeIdleWindows();
  if (window_) {  // already open: a second press brings it forward
    window_->BringToFront();
    return;
  }
  auto window = std::make_unique<BackupManagerWindow>(store_, context_.view, context_.shell, server_);
  if (window->Create(context_.instance, context_.mainWindow)) window_ = std::move(window);
}

void BackupsFeature::OnTick() { PeriodicBackupTick(context_.view, server_.running(), store_); }

}  // namespace korvane
