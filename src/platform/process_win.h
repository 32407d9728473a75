// The Windows side of ProcessControl.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <set>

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
  bool IsTreeAlive(uint32_t pid) override;
  void EndProcessTree(uint32_t pid) override;
  bool SendCtrlC(uint32_t pid) override;
  int64_t MonotonicMs() override;
  uint32_t FindServerProcess(uint32_t parentPid) override;
  uintptr_t FindConsoleWindow(uint32_t pid) override;
  void ShowWindowAsync(uintptr_t window, bool hide) override;
  std::string ReadFileVersion(const std::string& path) override;
  bool ResponsiveWait(int seconds) override;
  std::vector<ProcessEntry> ListProcesses() override;
  std::string ImagePath(uint32_t pid) override;
  std::string FinalPath(const std::string& path) override;
  bool AdoptProcess(uint32_t pid) override;
  std::optional<uint32_t> ExitCodeOf(uint32_t pid) override;
  std::optional<LocalTime> StartTime(uint32_t pid) override;

  // What handles the window's pending messages during ResponsiveWait and
  // the waits of EndProcessTree (the window's one pump, with its dialog and
  // accelerator handling). It answers false once the program is closing,
  // having handed a WM_QUIT on to the main loop (PostQuitMessage). Without
  // one, the messages are dispatched here.
  void SetMessagePump(std::function<bool()> pump) { pump_ = std::move(pump); }
  // How many started processes are still kept (their handles open).
  size_t KeptCount() const { return started_.size(); }

 private:
  // Dispatches pending messages; false once the program is closing.
  bool PumpPending();
  // Waits for `handle` up to `ms`, handling window messages meanwhile.
  void WaitHandle(HANDLE handle, DWORD ms);
  // Something of the tree still runs (the root, a job member, or a
  // descendant found through parent ids when there is no job).
  bool TreeRuns(uint32_t pid);
  // What is kept of each started process until the program ends: its
  // handles (so its id is never given to another process) and the job
  // object that holds it and everything it starts.
  struct Started {
    UniqueHandle process;
    UniqueHandle thread;
    UniqueHandle job;
    uint64_t createdAt = 0;
    // The game server process once seen (its exit code tells a crash's
    // cause); for a kept server process itself, `serverItself` is set.
    UniqueHandle game;
    uint32_t gamePid = 0;
    bool serverItself = false;
  };
  std::map<uint32_t, Started> started_;
  // Trees being ended: their entries stay while messages are handled.
  std::set<uint32_t> ending_;
  std::function<bool()> pump_;
  bool quitting_ = false;
};

// The system's process table: ids, parent ids and image names, with creation
// times when `withTimes` (each process is opened for that).
std::vector<ProcessEntry> SnapshotProcesses(bool withTimes);

// The full path of a process's executable (UTF-8); empty when it cannot be
// opened or asked.
std::string ProcessImagePath(uint32_t pid);

// The path of an existing file or folder as the file system finally names
// it (GetFinalPathNameByHandleW of the opened file): short 8.3 names
// expanded, a subst drive and junctions resolved to the real folder, without
// the "\\?\" prefix. The path as given when it cannot be opened.
std::string FinalPathOf(const std::string& path);

}  // namespace korvane
