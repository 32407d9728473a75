/*
 * Settles which API settings and admin password a session uses, from the running server's target
 * or else from the world settings file and the window's password box.
 */
#include "app/server_api_access_win.h"

#include "common/control_ids.h"
#include "common/file_util.h"
#include "server/server_api_client.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

ServerApiAccess::ServerApiAccess(std::string serverDir, MainView& view, ActivityLog& log)
    : serverDir_(std::move(serverDir)), view_(view), log_(log) {}

ServerApiSettings ServerApiAccess::FileSettings() const {
  std::string text;
  ServerApiSettings settings;
  // An unreadable file gives default settings, not an error.
  if (!ReadWholeFile(WorldSettingsPath(serverDir_), &text)) return settings;
  const ApiEndpoint endpoint = ApiEndpointFromWorldSettings(text);
  settings.enabled = endpoint.enabled;
  settings.port = endpoint.port;
  settings.adminPassword = endpoint.adminPassword;
  return settings;
}

ServerApiTarget ServerApiAccess::Target() const {
  // Once set, this source wins; the fallback rereads file and box on each call.
  if (target_) return target_();
  return {FileSettings(), view_.Text(ids::kAdminPasswordBox)};
}

std::unique_ptr<ApiSession> ServerApiAccess::OpenSession() {
  return std::make_unique<ApiSession>(Factory(), Target(), &log_);
}

}  // namespace korvane
