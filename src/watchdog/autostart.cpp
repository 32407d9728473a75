/*
 * Builds the name and command of the autostart entry, recognises its switch on a command line, and
 * decides whether the server starts at launch.
 */
#include "watchdog/autostart.h"

#include "watchdog/single_instance.h"

namespace korvane {

std::string AutostartValueName(const std::string& runDir) {
  // The mutex name's hash names the folder briefly and without backslashes.
  const std::string name = InstanceMutexName(runDir);
  // Keeps what follows the last dot; with no dot, npos + 1 wraps to 0 and the whole name is used.
  return "Korvane " + name.substr(name.rfind('.') + 1);
}

std::string AutostartCommand(const std::string& exePath) {
  return "\"" + exePath + "\" " + kAutostartSwitch;
}

bool HasAutostartSwitch(const std::string& commandLine) {
  const std::string word = kAutostartSwitch;
  // The search goes on after a match inside a longer word, so "--autostartx --autostart" is still
  // recognised.
  for (size_t at = commandLine.find(word); at != std::string::npos;
       at = commandLine.find(word, at + 1)) {
    const bool startsWord = at == 0 || commandLine[at - 1] == ' ' || commandLine[at - 1] == '\t';
    const size_t end = at + word.size();
    const bool endsWord = end == commandLine.size() || commandLine[end] == ' ' ||
                          commandLine[end] == '\t';
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool StartServerAtLaunch(bool alreadyRunning, bool autoStartSetting, bool endedUnexpectedly) {
  return !alreadyRunning && (autoStartSetting || endedUnexpectedly);
}

}  // namespace korvane
