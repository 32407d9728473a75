// A backup of a running server copies a whole world only when the server
// has just written it: ask for a save, then wait (bounded) until Level.sav
// has been rewritten.
#pragma once

#include <cstdint>
#include <functional>

#include "server/server_api_access.h"

namespace korvane {

enum class SaveBeforeCopy {
  kSaved,         // the save was answered and Level.sav was rewritten
  kApiOff,        // RESTAPIEnabled is off: copy as before
  kApiFailed,     // the server did not take the request (logged)
  kNotRewritten,  // answered, but Level.sav did not change within the bound
  kClosing,       // the program is closing: do not copy
};

// `levelSavWriteTime` gives the world's Level.sav last-write time (any
// unit; 0 when missing); `waitASecond` waits one second while the window
// handles messages and answers false when the program is closing.
SaveBeforeCopy SaveWorldBeforeCopy(ApiSession& api,
                                   const std::function<int64_t()>& levelSavWriteTime,
                                   const std::function<bool()>& waitASecond,
                                   int maxSeconds = 30);

}  // namespace korvane
