// Hold_Update_With_Mods: while a mod is enabled, a new build of the game
// server is not installed on its own. Game updates break mods (servers that
// crash as soon as a player joins), so the automatic check and the update
// before a start only tell the host that a new build is out; the host
// updates by hand once the mods have caught up.
#pragma once

#include <optional>
#include <string>

#include "update/build_id.h"

namespace korvane {

// The setting's value: anything but "0" (after blanks) keeps the hold on.
bool ParseHoldUpdateWithMods(const std::string& text);

// Whether the update before a start is left out: the hold applies (setting
// on, a mod enabled) and the update would run. A server that is not
// installed yet is always installed: there is nothing a new build could
// break. The validation of Always_Validate is left out too, since SteamCMD's
// validate also installs a newer build when there is one.
bool HoldsUpdateBeforeStart(const UpdateDecision& decision, bool holdApplies,
                            bool serverInstalled);

// The log lines (and notifications) of a build held back.
std::string UpdateHeldBeforeStartText(const std::optional<std::string>& installed,
                                      const std::optional<std::string>& steam);
std::string UpdateHeldWhileRunningText(const std::string& installed, const std::string& steam);

// The running server's check tells each held build once, not at every look.
class UpdateHoldNotices {
 public:
  // True the first time `steamBuild` is seen held.
  bool Due(const std::string& steamBuild) {
    if (told_ == steamBuild) return false;
    told_ = steamBuild;
    return true;
  }

 private:
  std::optional<std::string> told_;
};

// Added to the manual update's question while a mod is enabled.
constexpr char kManualUpdateModsWarning[] =
    "\r\n\r\n 注意: 已启用模组. 游戏更新后模组常常失效, 服务端可能启动失败或在玩家加入时崩溃. "
    "如更新后无法启动, 可使用 服务端 → 不加载模组启动 ";

}  // namespace korvane
