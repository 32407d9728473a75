#include "server/save_before_copy.h"

namespace korvane {

SaveBeforeCopy SaveWorldBeforeCopy(ApiSession& api,
                                   const std::function<int64_t()>& levelSavWriteTime,
                                   const std::function<bool()>& waitASecond, int maxSeconds) {
  if (!api.usable()) return SaveBeforeCopy::kApiOff;
  // Taken before asking: the server may finish the save before the answer
  // arrives.
  const int64_t before = levelSavWriteTime();
  if (!api.Call("save", [](ServerApi& a) { return a.Save(); }).ok()) {
    return SaveBeforeCopy::kApiFailed;
  }
  for (int second = 0;; ++second) {
    // The engine writes a temporary file and then replaces Level.sav, so a
    // changed time means the whole new file is in place.
    if (levelSavWriteTime() != before) return SaveBeforeCopy::kSaved;
    if (second >= maxSeconds) return SaveBeforeCopy::kNotRewritten;
    if (!waitASecond()) return SaveBeforeCopy::kClosing;
  }
}

}  // namespace korvane
