// Obtaining SteamCMD with a progress window: the download runs on a worker
// thread while this thread keeps pumping messages, so the panel repaints
// and the user can cancel. The main window is disabled meanwhile, so no
// other action of the panel can start in between.
#pragma once

#include <string>

#include "platform/http.h"
#include "platform/win_util.h"
#include "update/steamcmd_fetch.h"

namespace korvane {

SteamCmdFetchResult DownloadSteamCmdWithProgress(HINSTANCE instance, HWND owner,
                                                 const std::string& dataDir,
                                                 const std::string& manifestUrl,
                                                 HttpClient& http);

}  // namespace korvane
