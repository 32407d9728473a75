// Starting programs of the system: command lines (Explorer, scripts) and
// ShellExecute "open".
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

enum class ShowMode { kNormal, kMinimized, kHidden, kShow };
enum class WaitMode {
  kNone,       // start and forget
  kInputIdle,  // wait until input-idle, at most one second
  kExit,       // wait until the process has ended
};

class Shell {
 public:
  virtual ~Shell() = default;
  // CreateProcess with no application name: `commandLine` as given, the
  // working directory `workDir` (empty: inherit ours). Returns whether the
  // process started.
  virtual bool RunCommandLine(const std::string& commandLine, const std::string& workDir,
                              ShowMode show, WaitMode wait) = 0;
  // ShellExecute "open" of a file or address.
  virtual bool Open(const std::string& file, const std::string& parameters,
                    const std::string& directory, ShowMode show) = 0;
};

// "explorer.exe /select,"<path>"": shows the file selected in its folder.
std::string ExplorerSelectCommand(const std::string& path);

}  // namespace korvane
