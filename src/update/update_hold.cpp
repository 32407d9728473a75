/*
 * Decides whether the update before a start is held back for the sake of mods, and words the
 * messages that tell of a held build.
 */
#include "update/update_hold.h"

#include "common/text.h"

namespace korvane {

// Blank text also keeps the hold on, and so does "00": the comparison is with the exact text, not
// a number.
bool ParseHoldUpdateWithMods(const std::string& text) { return TrimBlanks(text) != "0"; }

bool HoldsUpdateBeforeStart(const UpdateDecision& decision, bool holdApplies,
                            bool serverInstalled) {
  return holdApplies && decision.runUpdate && serverInstalled;
}

std::string UpdateHeldBeforeStartText(const std::optional<std::string>& installed,
                                      const std::optional<std::string>& steam) {
  return "已启用模组, 启动前不更新服务端 (Hold_Update_With_Mods=1): 已安装 build " +
         installed.value_or("(未知)") + ", Steam 上为 build " + steam.value_or("(未知)") +
         ". 模组适配新版本后请手动更新";
}

std::string UpdateHeldWhileRunningText(const std::string& installed, const std::string& steam) {
  return "Steam 上有新的服务端版本 build " + steam + " (已安装 build " + installed +
         "), 但已启用模组, 不自动更新 (Hold_Update_With_Mods=1). 模组适配新版本后请手动更新";
}

}  // namespace korvane
