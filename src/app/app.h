// The panel's composition root: the global records (paths, title), the main
// window's view, the platform services, and one wiring object per feature.
// Each feature wires itself in its own file app/wire_<feature>_win.cpp,
// defining its Init function and its event methods below.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/app_paths.h"
#include "common/main_view.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/shell.h"

namespace korvane {

struct ServerWiring;
struct UpdateWiring;
struct WorldSettingsWiring;
struct BackupsWiring;
struct AddressWiring;

struct App {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  AppPaths paths;
  std::string windowTitle;

  // Services, owned by the main window's lifetime.
  MainView* view = nullptr;
  Shell* shell = nullptr;
  Clock* clock = nullptr;
  HttpClient* http = nullptr;

  // Features (shared_ptr: the types are complete only in their wiring file).
  std::shared_ptr<ServerWiring> server;
  std::shared_ptr<UpdateWiring> update;
  std::shared_ptr<WorldSettingsWiring> worldSettings;
  std::shared_ptr<BackupsWiring> backups;
  std::shared_ptr<AddressWiring> address;

  // Start-up and shut-down (app/app_win.cpp).
  void OnCreated();       // CheckRunLocation, BuildAppPaths, LoadToolSettings, features' Init
  void OnDestroying();    // SaveToolSettings
  void SaveSettings();    // SaveToolSettings with the current windowTitle
  void ShowServerDirectory();  // 标签8
  void OpenShopPage();         // 标签10

  // Server (app/wire_server_win.cpp).
  void InitServer();
  void OnStartStop();          // 按钮_启动服务端 clicked
  void OnConsoleCheckbox();    // 选择_隐藏原版控制台 clicked
  void OnStatusTick();         // 时钟_检查游戏服务端状态
  void StopServer();           // for the manual update and the restore
  bool ServerRunning() const;  // the start button's caption is not "启动服务端"

  // Update (app/wire_update_win.cpp).
  void InitUpdate();
  void AutoUpdateBeforeStart();  // called by the start
  void OnManualUpdate();         // 标签6

  // World settings (app/wire_worldsettings_win.cpp).
  void InitWorldSettings();
  void OnOpenWorldSettings();    // 标签7, left button
  void OnShowWorldSettingsFile();  // 标签7, right button

  // Backups (app/wire_backups_win.cpp).
  void InitBackups();
  void OnOpenBackupManager();  // 标签12
  void OnBackupTick();         // 时钟_定时保存玩家存档

  // Address (app/wire_address_win.cpp).
  void InitAddress();
  void OnCopyJoinAddress();  // 标签9
};

}  // namespace korvane
