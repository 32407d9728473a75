// Starting, watching and ending the game server's processes, finding the
// server's console window, reading an executable's version, and waiting
// while the window stays responsive. The Windows implementation is
// WinProcessControl (process_win.h); tests bring a fake process table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/helpers.h"

namespace korvane {

// One row of the system's process table.
struct ProcessEntry {
  uint32_t pid = 0;
  uint32_t parentPid = 0;
  std::string imageName;  // file name without directory, UTF-8
  uint64_t createdAt = 0;  // creation time in 100 ns units; 0 when unknown
};

// The image names of the dedicated server process: today's and older builds'.
extern const char* const kServerImageNames[2];

// Whether an image name is one of the server's, ignoring the case of the
// ASCII letters A-Z only; every other character must be equal.
bool IsServerImageName(const std::string& imageName);

// The first process in the table with a server image name whose parent is
// `parentPid`; 0 when there is none or `parentPid` is 0. A process created
// before the parent (`parentCreatedAt`, 0 when unknown) names an earlier
// owner of that id and is passed over.
uint32_t FindServerProcessIn(const std::vector<ProcessEntry>& table, uint32_t parentPid,
                             uint64_t parentCreatedAt = 0);

// The processes of the table that descend from `rootPid` (the root itself
// included when it is listed), parents before their children. A process only
// counts as a child when it was created no earlier than its parent, so a
// process that inherited the id of an ended parent is not taken for its
// child. `rootCreatedAt` is the root's creation time (0 when unknown), used
// when the root itself has ended and is missing from the table.
std::vector<uint32_t> ProcessTreeOf(const std::vector<ProcessEntry>& table, uint32_t rootPid,
                                    uint64_t rootCreatedAt);

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;

  // Starts the executable minimised in `workDir` with the command line and
  // waits at most one second for it to become input-idle. Returns its
  // process id, or 0 when it could not be started. The process handle is
  // kept until the program ends, so the id keeps naming this process.
  virtual uint32_t RunProcess(const std::string& exePath, const std::string& commandLine,
                              const std::string& workDir) = 0;
  // True while a process started by RunProcess with this id has not ended.
  virtual bool IsProcessAlive(uint32_t pid) = 0;
  // True while the process or anything it started still runs (the server
  // outlives a launcher that was ended alone). Once the whole tree has
  // ended, what was kept of it (handles) is released and the id is
  // forgotten: later calls with it answer false and do nothing.
  virtual bool IsTreeAlive(uint32_t pid) = 0;
  // Ends a process started by RunProcess and everything it started, and
  // waits (bounded, window messages handled) until they are gone, then
  // releases what was kept of them. Ids this program did not start are
  // left alone.
  virtual void EndProcessTree(uint32_t pid) = 0;
  // Sends Ctrl+C to the console of the server process the launcher `pid`
  // started (the launcher's own console when there is no such child), as
  // a person pressing it would: the server saves and exits. False when no
  // console could be reached; nothing is waited for.
  virtual bool SendCtrlC(uint32_t pid) = 0;
  // Milliseconds of a clock that only moves forward (not the wall clock,
  // which the user or the time service may set back).
  virtual int64_t MonotonicMs() = 0;
  // The id of the server process whose parent is `parentPid`, or 0.
  virtual uint32_t FindServerProcess(uint32_t parentPid) = 0;
  // The root owner of the first top-level window (hidden ones included) of
  // the process; 0 when it has none.
  virtual uintptr_t FindConsoleWindow(uint32_t pid) = 0;
  // Hides or shows (normal size) a window without waiting for it.
  virtual void ShowWindowAsync(uintptr_t window, bool hide) = 0;
  // "major.minor.build.revision" of an executable's fixed file version;
  // empty when it has none.
  virtual std::string ReadFileVersion(const std::string& path) = 0;
  // Waits the given number of seconds while window messages are handled.
  // Returns false when the program is closing (its message loop was told
  // to quit during the wait): the caller must then stop what it is doing.
  virtual bool ResponsiveWait(int seconds) = 0;

  // A server left running by an earlier run of the panel, and the cause of
  // a server's end. (Defaults for process tables that know none of it.)
  // The system's process table, with creation times.
  virtual std::vector<ProcessEntry> ListProcesses() { return {}; }
  // The full path of a process's executable (UTF-8); empty when unknown.
  virtual std::string ImagePath(uint32_t /*pid*/) { return {}; }
  // The path of an existing file or folder as the file system finally names
  // it (short names, subst drives and junctions resolved), so two spellings
  // of one folder compare equal; the path as given when it cannot be opened.
  virtual std::string FinalPath(const std::string& path) { return path; }
  // Keeps a running process this program did not start, so that it is
  // watched, asked to stop and ended like one RunProcess started (its id
  // then answers IsProcessAlive, SendCtrlC, EndProcessTree). When it is a
  // server process itself, FindServerProcess(pid) names it. False when it
  // cannot be opened.
  virtual bool AdoptProcess(uint32_t /*pid*/) { return false; }
  // How the game server under the kept process `pid` ended: the server
  // process's exit code when it was seen and has ended, else the kept
  // process's own; none while both run or when unknown.
  virtual std::optional<uint32_t> ExitCodeOf(uint32_t /*pid*/) { return std::nullopt; }
  // When the process was created, in local time; nothing when it cannot
  // be opened.
  virtual std::optional<LocalTime> StartTime(uint32_t /*pid*/) { return std::nullopt; }
};

}  // namespace korvane
