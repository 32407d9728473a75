#include "app/server_api_access_win.h"

#include "common/control_ids.h"
#include "common/file_util.h"
#include "server/server_api_client.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

ServerApiAccess::ServerApiAccess(std::string serverDir, MainView& view, ActivityLog& log)
    : serverDir_(std::move(serverDir)), view_(view), log_(log) {}

ServerApiSettings ServerApiAccess::Settings() const {
  std::string text;
  ServerApiSettings settings;
  if (!ReadWholeFile(WorldSettingsPath(serverDir_), &text)) return settings;
  const ApiEndpoint endpoint = ApiEndpointFromWorldSettings(text);
  settings.enabled = endpoint.enabled;
  settings.port = endpoint.port;
  settings.adminPassword = endpoint.adminPassword;
  return settings;
}

std::unique_ptr<ServerApi> ServerApiAccess::Make(int port, const std::string& password) {
  // The session does the password fallback; each client holds one. Given
  // as both of the client's passwords, so that the client's own fallback
  // does not try an empty password after a 401.
  return std::make_unique<ServerApiClient>(http_, port, ApiCredentials{password, password});
}

ServerApiFactory ServerApiAccess::Factory() {
  return [this](int port, const std::string& password) { return Make(port, password); };
}

std::unique_ptr<ApiSession> ServerApiAccess::OpenSession() {
  return std::make_unique<ApiSession>(Factory(), Settings(), view_.Text(ids::kAdminPasswordBox),
                                      &log_);
}

}  // namespace korvane
