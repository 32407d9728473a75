// What every feature of the panel is built with: the program's instance,
// the main window (owner of the features' windows and boxes), the paths and
// the platform services. Built once by App; features keep a reference.
#pragma once

#include "common/app_paths.h"
#include "common/main_view.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/shell.h"
#include "platform/win_util.h"
#include "server/activity_log.h"

namespace korvane {

struct AppContext {
  HINSTANCE instance;
  HWND mainWindow;
  AppPaths paths;
  MainView& view;
  Shell& shell;
  Clock& clock;
  HttpClient& http;
};

class ServerApiAccess;

// What App builds for the features once the directories exist: the
// activity log and the way to the running server's API.
struct AppServices {
  ActivityLog& log;
  ServerApiAccess& api;
};

}  // namespace korvane
