// Starting with Windows, and starting the server again after the panel or
// the PC ended unexpectedly.
#pragma once

#include <string>

namespace korvane {

// The command-line switch of a panel that Windows started at sign-in.
constexpr char kAutostartSwitch[] = "--autostart";

// The per-user Run entry of this folder's panel: its value name (one per
// folder, so panels in two folders can both start) and its command, the
// quoted program path and the switch.
std::string AutostartValueName(const std::string& runDir);
std::string AutostartCommand(const std::string& exePath);

// Whether the command line (without or with the program's own name) holds
// the switch as a word of its own.
bool HasAutostartSwitch(const std::string& commandLine);

// Whether the server is started right after the panel's start-up (after a
// server left running has been taken back): when Auto_Start_Server is on,
// or when the server ran and no person stopped it (the panel or the PC
// ended under it). Never when one runs already.
bool StartServerAtLaunch(bool alreadyRunning, bool autoStartSetting, bool endedUnexpectedly);

}  // namespace korvane
