// The Windows side of ProcessControl.
#pragma once

#include <windows.h>

#include <map>

#include "platform/process.h"
#include "platform/win_util.h"

namespace korvane {

class WinProcessControl : public ProcessControl {
 public:
  WinProcessControl() = default;
  WinProcessControl(const WinProcessControl&) = delete;
  WinProcessControl& operator=(const WinProcessControl&) = delete;

  uint32_t RunProcess(const std::string& exePath, const std::string& commandLine,
                      const std::string& workDir) override;
  bool IsProcessAlive(uint32_t pid) override;
  void EndProcessTree(uint32_t pid) override;
  uint32_t FindServerProcess(uint32_t parentPid) override;
  uintptr_t FindConsoleWindow(uint32_t pid) override;
  void ShowWindowAsync(uintptr_t window, bool hide) override;
  std::string ReadFileVersion(const std::string& path) override;
  bool ResponsiveWait(int seconds) override;

 private:
  // What is kept of each started process until the program ends: its
  // handles (so its id is never given to another process) and the job
  // object that holds it and everything it starts.
  struct Started {
    UniqueHandle process;
    UniqueHandle thread;
    UniqueHandle job;
    uint64_t createdAt = 0;
  };
  std::map<uint32_t, Started> started_;
  bool quitting_ = false;
};

// The system's process table: ids, parent ids and image names, with creation
// times when `withTimes` (each process is opened for that).
std::vector<ProcessEntry> SnapshotProcesses(bool withTimes);

}  // namespace korvane
