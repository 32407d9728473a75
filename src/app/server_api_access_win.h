// The running server's API as the features reach it: the API settings and
// the admin password the running server started with (the file and the
// window as they are now while none runs), clients for 127.0.0.1 over
// WinHTTP from the one factory, and sessions with the password fallback.
#pragma once

#include <functional>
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

  // RESTAPIEnabled, RESTAPIPort and AdminPassword of the file as it is now:
  // what a start takes.
  ServerApiSettings FileSettings() const;
  // Where the target of the server that runs comes from (the server
  // control, which takes it at each start and adoption).
  void SetRunningTarget(std::function<ServerApiTarget()> target) { target_ = std::move(target); }
  // The settings and password every request goes with.
  ServerApiTarget Target() const;
  ServerApiSettings Settings() const { return Target().settings; }
  // The program's one client factory (callable from any thread).
  ServerApiFactory Factory() { return MakeServerApiFactory(http_); }
  // One conversation with the running server.
  std::unique_ptr<ApiSession> OpenSession();

 private:
  std::string serverDir_;
  MainView& view_;
  ActivityLog& log_;
  std::function<ServerApiTarget()> target_;
  WinHttpLoopback http_;
};

}  // namespace korvane
