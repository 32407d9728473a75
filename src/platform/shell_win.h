#pragma once

#include <windows.h>

#include "platform/shell.h"

namespace korvane {

// Starts programs with CreateProcessW / ShellExecuteW. When the environment
// variable KORVANE_SHELL_LOG names a file, every request is also appended to
// it as one line, and Explorer windows and web pages are not opened (the
// end-to-end tests read what a user would have seen open).
class WinShell : public Shell {
 public:
  explicit WinShell(HWND owner) : owner_(owner) {}
  bool RunCommandLine(const std::string& commandLine, const std::string& workDir, ShowMode show,
                      WaitMode wait) override;
  bool Open(const std::string& file, const std::string& parameters, const std::string& directory,
            ShowMode show) override;
  WaitedRun RunAndWait(const std::string& commandLine, const std::string& workDir, ShowMode show,
                       int64_t timeoutMs) override;
  WaitedRun RunAndWaitCaptured(const std::string& commandLine, const std::string& workDir,
                               int64_t timeoutMs, const std::string& outputPath,
                               const std::function<void()>& everySecond) override;

 private:
  HWND owner_;
};

int ShowCommand(ShowMode show);

}  // namespace korvane
