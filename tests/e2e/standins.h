// The game's launcher and server stand-ins (tests/fixtures/palserver) as the
// tests install them, and the probes of files, ports, processes and list
// views that the tests around a running server share.
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "driver.h"

namespace korvane::e2e {

constexpr wchar_t kLauncherExe[] = L"PalServer.exe";
constexpr wchar_t kServerExe[] = L"PalServer-Win64-Shipping-Cmd.exe";
// The server directory relative to the run directory.
constexpr char kServerRel[] = "PaLWorld_Data\\steamapps\\common\\PalServer\\";

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();
// The whole file; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Every file of the activity log, oldest first.
std::string ActivityLogText(const RunDir& run);
int CountProcessesNamed(const std::wstring& name);

// Copies the stand-ins (both, unless told otherwise) into the run's server
// directory and writes their options (PalServer.standin.json).
void InstallStandIns(const RunDir& run, const nlohmann::json& options,
                     const std::vector<const wchar_t*>& exes = {kLauncherExe, kServerExe});
// Puts the default settings file of a 1.0 server (tests/fixtures/palserver)
// into the run's server directory, where the game ships it.
void InstallDefaultSettingsFile(const RunDir& run);
// The game's settings file with the REST API settings the panel reads.
void WriteApiSettings(const RunDir& run, bool enabled, int port, const std::string& adminPassword);
// Waits until the API on `port` answers at all (any status).
bool WaitUntilServing(int port, int timeoutMs = 15000);
// Every request the server stand-in recorded (PalServer.api.log), oldest first.
std::vector<nlohmann::json> RecordedRequests(const RunDir& run);
// Those to one route ("info", "players", ...).
std::vector<nlohmann::json> RequestsTo(const RunDir& run, const std::string& route);
// The launchers started so far (their pids in PalServer.starts.log), oldest first.
std::vector<DWORD> Starts(const RunDir& run);
// Whether the activity log comes to hold `text` within `timeoutMs`.
bool LogHas(const RunDir& run, const std::string& text, int timeoutMs = 10000);
// How often `part` stands in `text`.
size_t CountOf(const std::string& text, const std::string& part);

// Ends every stand-in process when the test ends, whatever it left running.
struct StandInsGuard {
  StandInsGuard() = default;
  ~StandInsGuard();
  StandInsGuard(const StandInsGuard&) = delete;
  StandInsGuard& operator=(const StandInsGuard&) = delete;
};

// Ends, when the test ends, the stand-ins, SteamCMD and the update script's
// console, and takes back the update-check interval a test set. Declared
// after the run directory, so they are gone before it is removed.
struct UpdateRunGuard {
  UpdateRunGuard() = default;
  ~UpdateRunGuard();
  UpdateRunGuard(const UpdateRunGuard&) = delete;
  UpdateRunGuard& operator=(const UpdateRunGuard&) = delete;
};

// Starts the server from the panel (with the update before it unticked, so
// no SteamCMD runs) and waits until the server process runs.
bool StartServer(Panel& panel);

// Memory inside the program, for list-view messages that carry pointers.
class RemoteBuffer {
 public:
  RemoteBuffer(DWORD pid, size_t size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  char* at(size_t offset) const { return remote_ + offset; }
  void Write(size_t offset, const void* data, size_t n) const;
  void Read(size_t offset, void* data, size_t n) const;

 private:
  HANDLE process_ = nullptr;
  char* remote_ = nullptr;
};

// A list view of the program's process `pid`.
int ListCount(HWND list);
std::string ListCell(DWORD pid, HWND list, int row, int column);
// Makes the row the selected and focused one, as a click would.
void SelectListRow(DWORD pid, HWND list, int row);

}  // namespace korvane::e2e
