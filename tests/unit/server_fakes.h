// Fakes for the server control: a process table that behaves like the
// real launcher and server (Ctrl+C makes the server exit a moment later,
// a hung one ignores it), the game's REST API answering from a script, a
// clock, and a log folder in memory.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "server/activity_log.h"
#include "server/server_api.h"

namespace korvane::testing {

inline const LocalTime kStartTime{2024, 1, 25, 21, 5, 9};

class FakeClock : public Clock {
 public:
  LocalTime Now() const override { return now; }
  LocalTime now = kStartTime;
};

// Every call that matters is written to `events`. Time is `nowMs`, moved
// on by ResponsiveWait (and by the tests for timer ticks).
class FakeProcesses : public ProcessControl {
 public:
  explicit FakeProcesses(std::vector<std::string>& events) : events_(events) {}

  uint32_t RunProcess(const std::string& exePath, const std::string& commandLine,
                      const std::string& workDir) override {
    events_.push_back("run");
    runs.push_back({exePath, commandLine, workDir});
    if (startFails) return 0;
    const uint32_t pid = nextPid;
    nextPid += 10;
    alive.insert(pid);
    table.push_back({pid + 1, pid, "PalServer-Win64-Shipping-Cmd.exe"});
    if (consoleAfterMs == 0) windows[pid + 1] = 0x7000 + pid;
    else consoleAt[pid + 1] = nowMs + consoleAfterMs;
    return pid;
  }
  bool IsProcessAlive(uint32_t pid) override {
    Settle();
    return alive.count(pid) > 0;
  }
  bool IsTreeAlive(uint32_t pid) override { return IsProcessAlive(pid); }
  void EndProcessTree(uint32_t pid) override {
    events_.push_back("end " + std::to_string(pid));
    alive.erase(pid);
  }
  bool SendCtrlC(uint32_t pid) override {
    if (!hasConsole || alive.count(pid) == 0) return false;
    events_.push_back("ctrlc " + std::to_string(pid));
    if (!hung) exitAt[pid] = nowMs + exitDelayMs;
    return true;
  }
  int64_t MonotonicMs() override { return nowMs; }
  uint32_t FindServerProcess(uint32_t parentPid) override {
    return FindServerProcessIn(table, parentPid);
  }
  uintptr_t FindConsoleWindow(uint32_t pid) override {
    ++consoleLooks;
    Settle();
    auto it = windows.find(pid);
    return it == windows.end() ? 0 : it->second;
  }
  void ShowWindowAsync(uintptr_t window, bool hide) override { shown.push_back({window, hide}); }
  std::string ReadFileVersion(const std::string& path) override {
    versionPaths.push_back(path);
    return version;
  }
  bool ResponsiveWait(int seconds) override {
    events_.push_back("wait " + std::to_string(seconds));
    nowMs += seconds * 1000LL;
    if (duringWait) {
      auto f = std::move(duringWait);
      duringWait = nullptr;
      f();
    }
    return !closing;
  }

  // A server left running, and how a server ended.
  std::vector<ProcessEntry> ListProcesses() override { return table; }
  std::string ImagePath(uint32_t pid) override {
    auto it = imagePaths.find(pid);
    return it == imagePaths.end() ? std::string() : it->second;
  }
  // Spellings the file system resolves (a subst drive, a short name, a
  // junction): the path's start replaced by what it stands for.
  std::string FinalPath(const std::string& path) override {
    for (const auto& [spelling, real] : finalPaths) {
      if (path.compare(0, spelling.size(), spelling) == 0) return real + path.substr(spelling.size());
    }
    return path;
  }
  std::map<std::string, std::string> finalPaths;
  bool AdoptProcess(uint32_t pid) override {
    events_.push_back("adopt " + std::to_string(pid));
    if (!running.count(pid)) return false;
    alive.insert(pid);
    return true;
  }
  std::optional<uint32_t> ExitCodeOf(uint32_t pid) override {
    auto it = exitCodes.find(pid);
    if (it == exitCodes.end()) return std::nullopt;
    return it->second;
  }
  std::map<uint32_t, std::string> imagePaths;
  std::optional<LocalTime> StartTime(uint32_t pid) override {
    auto it = startTimes.find(pid);
    if (it == startTimes.end()) return std::nullopt;
    return it->second;
  }
  std::map<uint32_t, LocalTime> startTimes;  // when each process was created
  std::set<uint32_t> running;  // processes not started here that AdoptProcess can open
  std::map<uint32_t, uint32_t> exitCodes;

  // The server exits `exitDelayMs` after it was asked to (by Ctrl+C, or by
  // the API through ExitLater).
  void ExitLater(uint32_t pid) {
    if (!hung) exitAt[pid] = nowMs + exitDelayMs;
  }

  struct Run {
    std::string exe, line, dir;
  };
  std::vector<Run> runs;
  bool startFails = false;
  uint32_t nextPid = 100;
  std::set<uint32_t> alive;
  std::vector<ProcessEntry> table;
  std::map<uint32_t, uintptr_t> windows;
  std::vector<std::pair<uintptr_t, bool>> shown;
  std::string version = "0.1.5.0";
  std::vector<std::string> versionPaths;
  std::function<void()> duringWait;  // runs once inside the next wait (a click, say)
  bool closing = false;              // the program quits during a wait
  int64_t nowMs = 1000000;
  bool hasConsole = true;      // Ctrl+C can reach the server's console
  bool hung = false;           // the server ignores Ctrl+C and shutdown
  int64_t exitDelayMs = 3000;  // from the request to the server's exit
  int64_t consoleAfterMs = 0;  // the console window appears this long after the start
  int consoleLooks = 0;

 private:
  void Settle() {
    for (auto it = exitAt.begin(); it != exitAt.end();) {
      if (nowMs >= it->second) {
        alive.erase(it->first);
        it = exitAt.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = consoleAt.begin(); it != consoleAt.end();) {
      if (nowMs >= it->second) {
        windows[it->first] = 0x7000 + it->first - 1;
        it = consoleAt.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::map<uint32_t, int64_t> exitAt;
  std::map<uint32_t, int64_t> consoleAt;
  std::vector<std::string>& events_;
};

// The game's API as a script: each request is recorded with the fake
// process clock's time; answers come from `results` by request name
// ("save", "shutdown", ...), kOk when none is set. A shutdown that is
// answered makes the server exit after its delay, as the game does.
class FakeApi : public ServerApi {
 public:
  struct Request {
    std::string what;
    std::string body;  // announce text, shutdown "<wait>|<message>"
    int64_t atMs;
    std::string password;
  };
  FakeApi(FakeProcesses& processes, std::vector<Request>& log, std::string password,
          std::map<std::string, ApiResult>& results, std::vector<PlayerInfo>& players)
      : processes_(processes), log_(log), password_(std::move(password)), results_(results),
        players_(players) {}

  ApiResult Info(ServerInfo&) override { return Answer("info", ""); }
  ApiResult Players(std::vector<PlayerInfo>& out) override {
    ApiResult r = Answer("players", "");
    if (r.ok()) out = players_;
    return r;
  }
  ApiResult Metrics(ServerMetrics&) override { return Answer("metrics", ""); }
  ApiResult Settings(std::vector<RunningSetting>&) override { return Answer("settings", ""); }
  ApiResult Announce(const std::string& message) override { return Answer("announce", message); }
  ApiResult Save() override { return Answer("save", ""); }
  ApiResult Shutdown(int waitSeconds, const std::string& message) override {
    ApiResult r = Answer("shutdown", std::to_string(waitSeconds) + "|" + message);
    if (r.ok()) {
      for (uint32_t pid : processes_.alive) processes_.ExitLater(pid);
    }
    return r;
  }
  ApiResult Stop() override { return Answer("stop", ""); }
  ApiResult Kick(const std::string& u, const std::string&) override { return Answer("kick", u); }
  ApiResult Ban(const std::string& u, const std::string&) override { return Answer("ban", u); }
  ApiResult Unban(const std::string& u) override { return Answer("unban", u); }

 private:
  ApiResult Answer(const std::string& what, const std::string& body) {
    log_.push_back({what, body, processes_.nowMs, password_});
    auto it = results_.find(what);
    if (it != results_.end()) return it->second;
    auto pw = results_.find("password:" + password_);
    if (pw != results_.end()) return pw->second;
    ApiResult ok;
    ok.code = ErrorCode::kOk;
    ok.status = 200;
    return ok;
  }
  FakeProcesses& processes_;
  std::vector<Request>& log_;
  std::string password_;
  std::map<std::string, ApiResult>& results_;
  std::vector<PlayerInfo>& players_;
};

// Makes FakeApi clients sharing one request list and one script.
struct FakeApiServer {
  explicit FakeApiServer(FakeProcesses& p) : processes(p) {}
  std::unique_ptr<ServerApi> Make(int port, const std::string& password) {
    ports.push_back(port);
    return std::make_unique<FakeApi>(processes, requests, password, results, players);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& r : requests) names.push_back(r.what);
    return names;
  }
  FakeProcesses& processes;
  std::vector<FakeApi::Request> requests;
  std::map<std::string, ApiResult> results;
  std::vector<PlayerInfo> players;
  std::vector<int> ports;
};

inline ApiResult Failure(ErrorCode code, int status = 0) {
  ApiResult r;
  r.code = code;
  r.status = status;
  return r;
}

class FakeLogFolder : public LogFolder {
 public:
  bool Append(const std::string& fileName, const std::string& bytes) override {
    files[fileName] += bytes;
    return !failWrites;
  }
  std::vector<std::string> FileNames() override {
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.first);
    return names;
  }
  void Remove(const std::string& fileName) override { files.erase(fileName); }

  // The kinds of all lines, in order.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const auto& f : files) {
      size_t at = 0;
      for (size_t nl; (nl = f.second.find('\n', at)) != std::string::npos; at = nl + 1) {
        ActivityLine line;
        if (ParseActivityLine(f.second.substr(at, nl - at), &line)) kinds.push_back(line.kind);
      }
    }
    return kinds;
  }
  std::string All() const {
    std::string all;
    for (const auto& f : files) all += f.second;
    return all;
  }
  std::map<std::string, std::string> files;
  bool failWrites = false;
};

}  // namespace korvane::testing
