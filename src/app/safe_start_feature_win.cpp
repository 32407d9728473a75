/*
 * Ties SafeStart to the server's life: its hooks run before each launch, where a start can be
 * refused or given the no-mods option, and after each run. The lines SafeStart returns go to the
 * activity log. The remaining methods make notes, warnings and the hold on updates depend on
 * whether a mod is enabled.
 */
#include "app/safe_start_feature_win.h"

#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "mods/mods_enabled.h"
#include "update/update_hold.h"

namespace korvane {

SafeStartFeature::SafeStartFeature(const AppContext& context, ActivityLog& log)
    : context_(context), log_(log), safe_(context.paths.serverDir) {}

void SafeStartFeature::Log(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) log_.Write(log_kind::kSafeStart, line);
}

// The hooks hold a bare `this`, so the feature must live as long as they can be called.
void SafeStartFeature::AddHooks(ServerHooks& hooks) {
  hooks.beforeLaunch = [this](StartOrigin origin, std::string* line) {
    return BeforeLaunch(origin, line);
  };
  hooks.runEnded = [this] { Log(safe_.RunEnded()); };
}

std::string SafeStartFeature::StatusNote() const {
  return safe_.NoModsRun() ? kNoModsStatusNote : "";
}

// Returns false to refuse the start. `line` is only ever appended to, and only when SafeStart asks
// for a run without mods.
bool SafeStartFeature::BeforeLaunch(StartOrigin origin, std::string* line) {
  const SafeStart::Launch launch = safe_.BeforeLaunch(origin == StartOrigin::kUser);
  // Logged before the result is tested, so a refused start leaves its lines too.
  Log(launch.log);
  if (!launch.ok) {
    // Nobody waits at an automatic start: the log has said it.
    if (origin == StartOrigin::kUser) {
      context_.view.ShowMessage(launch.refusal, " Error", kMbIconError);
    }
    return false;
  }
  if (launch.noMods) {
    *line += std::string(" ") + kNoModsOption;
    log_.Write(log_kind::kSafeStart, std::string("不加载模组启动: 启动参数加上 ") + kNoModsOption);
  }
  return true;
}

void SafeStartFeature::AfterTakeBack(bool serverRunning) {
  Log(safe_.RecoverIfStopped(serverRunning));
}

bool SafeStartFeature::AnyModEnabled() const {
  // The qualified name picks the free function; without it the member would call itself.
  return korvane::AnyModEnabled(context_.paths.serverDir);
}

// Holds updates only when the setting, "1" if missing, says so and a mod is enabled. With the
// setting off the mods are not looked at.
bool SafeStartFeature::HoldUpdates() const {
  return ParseHoldUpdateWithMods(
             ReadToolSetting(context_.paths, settings::kHoldUpdateWithMods, "1")) &&
         AnyModEnabled();
}

std::string SafeStartFeature::ManualUpdateWarning() const {
  return AnyModEnabled() ? kManualUpdateModsWarning : "";
}

// Without an enabled mod the status label and the log stay untouched, as mods cannot be the cause
// then.
void SafeStartFeature::OnCrashLoop() {
  if (!AnyModEnabled()) return;
  context_.view.SetText(ids::kServerStatusLabel, kCrashLoopModsStatus);
  log_.Write(log_kind::kSafeStart,
             "服务端反复崩溃且已启用模组, 可能是模组与当前版本不兼容: 可用 服务端 → 不加载模组启动 排查");
}

}  // namespace korvane
