// 帮助 → 开服向导, and its opening at the first start in a folder without a
// server: gathers the steps' facts and runs each step's own feature.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/context_win.h"
#include "app/main_window_win.h"
#include "netcheck/check_rows.h"
#include "setupguide/setup_guide_window_win.h"

namespace korvane {

class SetupGuideFeature {
 public:
  // `run` is the main window's command gate; `checks` the connection
  // checks' last rows (empty while they have not run).
  SetupGuideFeature(const AppContext& context, std::function<void(Command)> run,
                    std::function<std::vector<CheckRow>()> checks)
      : context_(context), run_(std::move(run)), checks_(std::move(checks)) {}

  void OpenWindow();
  // After the first paint: opens the guide once, in a folder whose server
  // is not installed yet (Setup_Guide_Shown in the tool settings).
  void OpenAtFirstStart();

 private:
  SetupFacts GatherFacts() const;
  void Refresh();
  void OnAction(int step);

  const AppContext& context_;
  std::function<void(Command)> run_;
  std::function<std::vector<CheckRow>()> checks_;
  SetupSkips skips_{};
  bool addressCopied_ = false;
  std::unique_ptr<SetupGuideWindow> window_;
};

}  // namespace korvane
