// Starting programs of the system: command lines (Explorer, scripts) and
// ShellExecute "open".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

enum class ShowMode { kNormal, kMinimized, kHidden, kShow };
enum class WaitMode {
  kNone,       // start and forget
  kInputIdle,  // wait until input-idle, at most one second
  kExit,       // wait until the process has ended
};

// How a program waited for with a bound ended.
struct WaitedRun {
  bool started = false;
  bool timedOut = false;  // still running at the bound: it and all it started were ended
  bool closing = false;   // the program is closing: the wait was given up, the run left alone
  int exitCode = -1;      // when it ended by itself
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Starts `commandLine` (as RunCommandLine) and waits for it while this
  // thread's windows keep answering, at most `timeoutMs`; at the bound the
  // process and everything it started (SteamCMD and its own restarts) are
  // ended. The default waits without bound, for stand-ins that run nothing.
  virtual WaitedRun RunAndWait(const std::string& commandLine, const std::string& workDir,
                               ShowMode show, int64_t timeoutMs) {
    (void)timeoutMs;
    WaitedRun run;
    run.started = RunCommandLine(commandLine, workDir, show, WaitMode::kExit);
    if (run.started) run.exitCode = 0;
    return run;
  }
  // As RunAndWait, with the console hidden, no input (a closing "pause"
  // goes on at once) and standard output and error written to
  // `outputPath` (created anew), so the caller can read what was printed;
  // `everySecond` is called about once a second while it runs. The default
  // runs it as RunAndWait, for stand-ins that print nothing.
  virtual WaitedRun RunAndWaitCaptured(const std::string& commandLine, const std::string& workDir,
                                       int64_t timeoutMs, const std::string& outputPath,
                                       const std::function<void()>& everySecond) {
    (void)outputPath;
    (void)everySecond;
    return RunAndWait(commandLine, workDir, ShowMode::kHidden, timeoutMs);
  }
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
