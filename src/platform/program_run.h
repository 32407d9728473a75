// Running a helper program to its end and reading what it printed: SteamCMD
// asked for the server's current build.
#pragma once

#include <string>

namespace korvane {

struct ProgramRun {
  bool started = false;
  bool timedOut = false;  // ended by us (with its children) at the deadline
  int exitCode = -1;
  std::string output;     // standard output and error, as printed (bytes)
};

// Starts `program` with `arguments` in `workingDir`, its console hidden,
// waits at most `timeoutMs` and returns its output. Blocks the calling
// thread for that long: call it off the window's thread.
ProgramRun RunProgramCaptured(const std::string& program, const std::string& arguments,
                              const std::string& workingDir, int timeoutMs);

}  // namespace korvane
