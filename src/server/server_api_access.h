// How the panel reaches the running server's REST API: the settings it
// takes from PalWorldSettings.ini, the one way clients are made, and a
// session that picks the password and falls back to the other one once
// when the server refuses it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "server/server_api.h"

namespace korvane {

class ActivityLog;
class LoopbackHttp;

// RESTAPIEnabled, RESTAPIPort and AdminPassword of the game's settings
// file, filled by the composition root (the world-settings reader).
struct ServerApiSettings {
  bool enabled = false;
  int port = 8212;
  std::string adminPassword;
};

// What every request to a running server goes with: the settings of the
// file and the main window's admin password (which the launch line passed)
// as they were when that server started or was taken back. The server
// reads the file only when it starts, so a port or password saved while it
// runs is the next start's, never this run's.
struct ServerApiTarget {
  ServerApiSettings settings;
  std::string windowPassword;
};
// RESTAPIEnabled is on but no password is there to send: the file's
// AdminPassword and the one the server was started with are both empty.
// The game then refuses every call (and says so in its log each time), so
// none is made.
bool ApiLacksPassword(const ServerApiSettings& settings, const std::string& windowPassword);
inline bool ApiLacksPassword(const ServerApiTarget& target) {
  return ApiLacksPassword(target.settings, target.windowPassword);
}
constexpr char kApiNeedsPasswordText[] =
    "REST API 已开启，但管理员密码为空：设置密码前服务端拒绝所有 API 请求，"
    "因此不会查询玩家、保存或通知。请在主界面填写「管理员密码」(或在「配置开服设置」中设置 "
    "AdminPassword)，重启服务端后生效。";

// Builds a client for http://127.0.0.1:<port>/v1/api/ with the password.
using ServerApiFactory =
    std::function<std::unique_ptr<ServerApi>(int port, const std::string& password)>;

// The one factory of the program: each client sends exactly the password
// it is given (never an empty one after a 401); which password to try, and
// the one fallback, are the session's. `http` outlives the factory and may
// be used from several threads (each exchange stands alone).
ServerApiFactory MakeServerApiFactory(LoopbackHttp& http);

// One conversation with the server (a stop, a save before a backup). The
// file's AdminPassword is tried first when it is set, otherwise the main
// window's admin password (which the launch line passes); on a 401 the
// other one is tried once. Failed requests are logged with their status;
// the passwords are registered with the log as secrets.
class ApiSession {
 public:
  ApiSession(ServerApiFactory factory, ServerApiSettings settings, std::string windowPassword,
             ActivityLog* log);
  ApiSession(ServerApiFactory factory, const ServerApiTarget& target, ActivityLog* log)
      : ApiSession(std::move(factory), target.settings, target.windowPassword, log) {}

  // RESTAPIEnabled is on, a password is set and a client could be made.
  bool usable() const { return api_ != nullptr; }
  // RESTAPIEnabled is on but no password is set (ApiLacksPassword).
  bool lacksPassword() const { return lacksPassword_; }
  // Runs a request (what = its name for the log, e.g. "save").
  ApiResult Call(const char* what, const std::function<ApiResult(ServerApi&)>& request);

 private:
  ServerApiFactory factory_;
  int port_ = 0;
  std::string other_;  // the password not yet tried; empty when none is left
  std::unique_ptr<ServerApi> api_;
  ActivityLog* log_;
  bool lacksPassword_ = false;
};

// "401 Unauthorized"-style text of a failed result, for the log.
std::string DescribeApiFailure(const ApiResult& result);

}  // namespace korvane
