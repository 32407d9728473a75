// What happens when the server ends on its own: the cause as far as it can
// be told (the exit code's name, the end of the server's log), and the guard
// that stops the automatic restarts of a server that crashes again and again.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// "0xC0000005 (内存访问冲突)" for the codes a crashed server is known to
// leave, "0x00000001" for others, "未知" when there is none.
std::string ExitCodeText(std::optional<uint32_t> code);

// The last `count` lines of a text (CR LF or LF), without empty trailing
// lines; a line broken off at the start of a partial read is dropped when
// `partial` is true.
std::string LastLines(const std::string& text, int count, bool partial = false);

// The game server's own log below the server folder.
constexpr char kServerLogRelPath[] = "Pal\\Saved\\Logs\\PalServer.log";
constexpr int kCrashLogLines = 30;

// Three crashes within ten minutes stop the automatic restarts until a
// person starts the server again.
class CrashLoopGuard {
 public:
  static constexpr int kCrashes = 3;
  static constexpr int64_t kWindowMs = 10 * 60 * 1000;

  // Notes a crash at `nowMs` (a clock that only moves forward). True when
  // this crash stops the automatic restarts.
  bool RecordCrash(int64_t nowMs);
  // Automatic restarts are stopped (and a start by a person is needed).
  bool Stopped() const { return stopped_; }
  // A person started the server: the count begins again.
  void Clear();

 private:
  std::deque<int64_t> crashes_;
  bool stopped_ = false;
};

constexpr char kCrashLoopStatus[] = "已停止自动重启: 服务端 10 分钟内崩溃 3 次, 请查看运行日志后手动启动";

// The console variable that lets a 1.0 server go on past a step of its clock
// backwards (it takes about 10 ms instead of ending with a fatal error).
constexpr char kAllowNegativeDeltaTimeOption[] =
    "-ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1";
// Microsoft's own download of the Visual C++ runtime the server needs.
constexpr char kVcRuntimeDownloadAddress[] = "https://aka.ms/vs/17/release/vc_redist.x64.exe";

// The causes a crash can be told by, each with what the host can do.
enum class CrashKind {
  kNone,
  kNegativeDeltaTime,  // the engine's fatal error on a clock that went back
  kModsAfterUpdate,    // UE4SS or Pak mods, a new build, dead within a minute
  kMissingRuntime,     // a DLL missing or of the wrong kind at start
  kOutOfMemory,
  kDiskFull,           // a save that could not be written
};
enum class CrashRemedy {
  kNone,
  kAllowNegativeDeltaTime,  // tick the console variable's box and start again
  kStartWithoutMods,        // 不加载模组启动
  kOpenRuntimeDownload,     // kVcRuntimeDownloadAddress in the browser
  kMemorySettings,          // the memory restart of 计划任务
  kOpenBackupManager,       // the backup window, to remove old points
};

// What is known of a crash when it is noticed.
struct CrashFacts {
  std::optional<uint32_t> exitCode;
  // The end of PalServer.log as read (more than the lines kept).
  std::string serverLog;
  int64_t runMs = -1;  // how long the server ran; -1 unknown
  bool scriptOrPakMods = false;  // UE4SS mods or .pak files in ~mods
  bool buildChanged = false;     // the build differs from the last run's
  // The memory watch's last readings of the server's private bytes, and
  // the machine's physical memory (0: unknown).
  std::vector<uint64_t> memoryReadings;
  uint64_t machineMemoryBytes = 0;
  std::optional<uint64_t> freeDiskBytes;  // on the server's drive
};

struct CrashCause {
  CrashKind kind = CrashKind::kNone;
  std::string what;        // what happened, in words
  std::string remedyText;  // what the one click does ("" when there is none)
  CrashRemedy remedy = CrashRemedy::kNone;
  // The same, short enough for the status line.
  std::string shortWhat;
  std::string shortRemedy;
  explicit operator bool() const { return kind != CrashKind::kNone; }
};

// A run that ends within this time after a new build, with mods, is taken
// for mods the update broke.
constexpr int64_t kModsCrashWithinMs = 60 * 1000;
// Memory readings at or above this share of the machine's memory count as
// the memory running out.
constexpr double kMemoryNearLimitShare = 0.9;
// Less free space than this on the drive makes a failed save a full disk.
constexpr uint64_t kLowDiskBytes = 1024ull * 1024 * 1024;

// The first cause the facts show (the table's order: what the log says
// before what the circumstances suggest); an empty cause when none fits.
CrashCause DiagnoseCrash(const CrashFacts& facts);
// The status line for a known cause: "上次崩溃: <short> · 点此<short remedy>",
// after `lead` (the running or crash-loop text) when that is not empty.
std::string CrashCauseStatusText(const std::string& lead, const CrashCause& cause);

// The crash's own lines of a log end: the lines the panel itself makes the
// server write (each REST call's access line) are left out; when a fatal
// error or assertion lies further up than the last `count` lines, the
// lines around it are kept first, then "…", then the last lines.
std::string CrashTail(const std::string& text, int count, bool partial = false);
// The server writes this line for a request of the panel's.
bool IsPanelCausedLogLine(const std::string& line);

}  // namespace korvane
