// The running server's API as the features reach it: the settings read
// afresh from PalWorldSettings.ini each time, clients for 127.0.0.1 over
// WinHTTP, and sessions that carry the main window's admin password as the
// fallback password.
#pragma once

#include <memory>
#include <string>

#include "common/main_view.h"
#include "platform/winhttp_win.h"
#include "server/activity_log.h"
#include "server/server_api_access.h"

namespace korvane {

class ServerApiAccess {
 public:
  ServerApiAccess(std::string serverDir, MainView& view, ActivityLog& log);

  // RESTAPIEnabled, RESTAPIPort and AdminPassword of the file as it is now.
  ServerApiSettings Settings() const;
  // A client of 127.0.0.1:<port> with one password.
  std::unique_ptr<ServerApi> Make(int port, const std::string& password);
  ServerApiFactory Factory();
  // One conversation: the file's password first, the window's on a 401.
  std::unique_ptr<ApiSession> OpenSession();

 private:
  std::string serverDir_;
  MainView& view_;
  ActivityLog& log_;
  WinHttpLoopback http_;
};

}  // namespace korvane
