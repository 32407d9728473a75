#include "watchdog/crash_guard.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace korvane {
namespace {

struct KnownCode {
  uint32_t code;
  const char* name;
};
// NTSTATUS values a process ends with when it dies of an exception, and
// the codes a server stopped from outside leaves.
const KnownCode kKnownCodes[] = {
    {0xC0000005u, "内存访问冲突"},
    {0xC0000017u, "内存不足"},
    {0xC000012Du, "内存不足 (提交限制)"},
    {0xC00000FDu, "栈溢出"},
    {0xC0000409u, "栈缓冲区溢出 / 快速失败"},
    {0xC0000374u, "堆损坏"},
    {0xC000001Du, "非法指令"},
    {0xC0000094u, "整数除以零"},
    {0xC0000096u, "特权指令"},
    {0xC0000135u, "缺少 DLL"},
    {0xC0000142u, "DLL 初始化失败"},
    {0xC000013Au, "Ctrl+C 结束"},
    {0x80000003u, "断点"},
    {0xE06D7363u, "未处理的 C++ 异常"},
    {0x40010004u, "被调试器或系统结束"},
    {1u, "被强制结束"},

    {0xC000007Bu, "程序文件无效或位数不符"},
};

// Whether `needle` occurs in `text`, ASCII letters compared without case.
bool ContainsNoCase(const std::string& text, const char* needle) {
  const size_t n = std::strlen(needle);
  if (n == 0 || text.size() < n) return n == 0;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && lower(text[i + k]) == lower(needle[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

// When a row counts besides its log text or exit code.
enum class When { kAlways, kLowDisk, kModsEarlyAfterNewBuild, kMemoryNearLimit };

// Every cause a crash is told by, first match wins: what the log says, then
// the exit code, then the circumstances alone. The log texts are the
// engine's and the game's own words, as hosts have posted them.
struct CausePattern {
  CrashKind kind;
  const char* logText;  // nullptr: no log text needed
  uint32_t exitCode;    // 0: any
  When when;
};
const CausePattern kCausePatterns[] = {
    {CrashKind::kNegativeDeltaTime, "Detected negative delta time", 0, When::kAlways},
    {CrashKind::kOutOfMemory, "Ran out of memory allocating", 0, When::kAlways},
    {CrashKind::kDiskFull, "not enough space on the disk", 0, When::kAlways},
    {CrashKind::kDiskFull, "Failed save to backup", 0, When::kLowDisk},
    {CrashKind::kDiskFull, "Failed to save", 0, When::kLowDisk},
    {CrashKind::kMissingRuntime, nullptr, 0xC0000135u, When::kAlways},
    {CrashKind::kMissingRuntime, nullptr, 0xC000007Bu, When::kAlways},
    {CrashKind::kOutOfMemory, nullptr, 0xC0000017u, When::kAlways},
    {CrashKind::kOutOfMemory, nullptr, 0xC000012Du, When::kAlways},
    {CrashKind::kModsAfterUpdate, nullptr, 0, When::kModsEarlyAfterNewBuild},
    {CrashKind::kOutOfMemory, nullptr, 0, When::kMemoryNearLimit},
};

// Lines of a fatal end: what is kept of the log even when it lies further
// up than the last lines.
const char* const kFatalLineTexts[] = {
    "LowLevelFatalError", "Fatal error", "Assertion failed", "Detected negative delta time",
    "Unhandled Exception", "Ran out of memory", "Failed save to backup",
};

// Lines the server writes because the panel asked it something: one per
// REST call, every few seconds, which would push the crash out of the tail.
const char* const kPanelCausedLineTexts[] = {
    "REST accessed endpoint",
};

std::string Gigabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  return text;
}

bool MemoryNearLimit(const CrashFacts& facts) {
  if (facts.machineMemoryBytes == 0 || facts.memoryReadings.empty()) return false;
  return static_cast<double>(facts.memoryReadings.back()) >=
         kMemoryNearLimitShare * static_cast<double>(facts.machineMemoryBytes);
}

bool Holds(When when, const CrashFacts& facts) {
  switch (when) {
    case When::kAlways: return true;
    case When::kLowDisk: return facts.freeDiskBytes && *facts.freeDiskBytes < kLowDiskBytes;
    case When::kModsEarlyAfterNewBuild:
      return facts.scriptOrPakMods && facts.buildChanged && facts.runMs >= 0 &&
             facts.runMs < kModsCrashWithinMs;
    case When::kMemoryNearLimit: return MemoryNearLimit(facts);
  }
  return false;
}

// What each cause says and offers, at length and for the status line.
struct CauseText {
  CrashKind kind;
  const char* what;
  const char* remedyText;
  CrashRemedy remedy;
  const char* shortWhat;
  const char* shortRemedy;
};
const CauseText kCauseTexts[] = {
    {CrashKind::kNegativeDeltaTime,
     "服务端因「负 DeltaTime」错误崩溃 (系统时钟向回跳动, 1.0 版服务端的已知问题)",
     "在启动参数中加入 Pal.AllowNegativeDeltaTime=1 并重新启动",
     CrashRemedy::kAllowNegativeDeltaTime, "负 DeltaTime 错误", "加入 AllowNegativeDeltaTime 并重启"},
    {CrashKind::kModsAfterUpdate,
     "服务端更新后启动不到一分钟就崩溃, 且装有 UE4SS 或 Pak 模组: 模组可能与新版本不兼容",
     "不加载模组启动, 确认是否为模组所致", CrashRemedy::kStartWithoutMods, "模组与新版本不兼容",
     "不加载模组启动"},
    {CrashKind::kMissingRuntime,
     "服务端启动即退出 (缺少 DLL): 本机可能没有安装服务端所需的 Visual C++ 运行库 (x64)",
     "打开微软官方的 Visual C++ 运行库下载 (aka.ms/vs/17/release/vc_redist.x64.exe), "
     "安装后再启动",
     CrashRemedy::kOpenRuntimeDownload, "缺少 VC++ 运行库", "打开 VC++ 运行库下载"},
    {CrashKind::kOutOfMemory, "服务端内存耗尽",
     "在 计划任务 中设置内存重启 (内存超过上限时先保存再重启)", CrashRemedy::kMemorySettings,
     "内存耗尽", "设置内存重启"},
    {CrashKind::kDiskFull, "服务端无法写入存档: 磁盘空间不足",
     "打开存档备份管理, 删除旧的备份点以腾出空间", CrashRemedy::kOpenBackupManager,
     "磁盘空间不足", "打开存档备份管理腾出空间"},
};

CrashCause Described(CrashKind kind, const CrashFacts& facts) {
  CrashCause cause;
  cause.kind = kind;
  for (const CauseText& row : kCauseTexts) {
    if (row.kind != kind) continue;
    cause.what = row.what;
    cause.remedyText = row.remedyText;
    cause.remedy = row.remedy;
    cause.shortWhat = row.shortWhat;
    cause.shortRemedy = row.shortRemedy;
  }
  // The figures that show the host it is this cause.
  if (kind == CrashKind::kOutOfMemory && !facts.memoryReadings.empty() &&
      facts.machineMemoryBytes > 0) {
    cause.what += " (最后一次读数 " + Gigabytes(facts.memoryReadings.back()) + ", 本机内存 " +
                  Gigabytes(facts.machineMemoryBytes) + ")";
  }
  if (kind == CrashKind::kDiskFull && facts.freeDiskBytes) {
    cause.what += " (剩余 " + Gigabytes(*facts.freeDiskBytes) + ")";
  }
  return cause;
}

std::vector<std::string> SplitLines(const std::string& text, bool partial) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  if (partial && !lines.empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// `lines` from `first` on, one a line, without a newline after the last.
std::string JoinLines(const std::vector<std::string>& lines, size_t first) {
  std::string out;
  for (size_t i = first; i < lines.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
}

template <size_t N>
bool ContainsAnyNoCase(const std::string& line, const char* const (&texts)[N]) {
  for (const char* text : texts) {
    if (ContainsNoCase(line, text)) return true;
  }
  return false;
}

bool IsFatalLine(const std::string& line) { return ContainsAnyNoCase(line, kFatalLineTexts); }

}  // namespace

CrashCause DiagnoseCrash(const CrashFacts& facts) {
  for (const CausePattern& row : kCausePatterns) {
    if (row.logText && !ContainsNoCase(facts.serverLog, row.logText)) continue;
    if (row.exitCode != 0 && (!facts.exitCode || *facts.exitCode != row.exitCode)) continue;
    if (!Holds(row.when, facts)) continue;
    return Described(row.kind, facts);
  }
  return {};
}

std::string CrashCauseStatusText(const std::string& lead, const CrashCause& cause) {
  std::string text = lead.empty() ? "" : lead + "  ···  ";
  text += "上次崩溃: " + cause.shortWhat;
  if (cause.remedy != CrashRemedy::kNone) text += "  ···  点此" + cause.shortRemedy;
  return text;
}

bool IsPanelCausedLogLine(const std::string& line) {
  return ContainsAnyNoCase(line, kPanelCausedLineTexts);
}

std::string CrashTail(const std::string& text, int count, bool partial) {
  std::vector<std::string> lines;
  for (std::string& line : SplitLines(text, partial)) {
    if (!IsPanelCausedLogLine(line)) lines.push_back(std::move(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const size_t n = lines.size();
  const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
  std::vector<std::string> kept;
  size_t fatal = n;
  for (size_t i = n; i-- > 0;) {
    if (IsFatalLine(lines[i])) {
      fatal = i;
      break;
    }
  }
  // The error's first line where it takes several ("LowLevelFatalError",
  // then its message).
  while (fatal < n && fatal > 0 && IsFatalLine(lines[fatal - 1])) --fatal;
  // Lines before the fatal one say what the server was doing; the ones
  // after it hold the engine's account of the error.
  constexpr size_t kBefore = 5, kAfter = 10;
  if (fatal < n && n > want && fatal < n - want && want > kBefore + kAfter + 1) {
    const size_t from = fatal >= kBefore ? fatal - kBefore : 0;
    const size_t to = fatal + kAfter < n ? fatal + kAfter : n;
    const size_t rest = want - (to - from) - 1;
    const size_t tailFrom = n - rest > to ? n - rest : to;
    for (size_t i = from; i < to; ++i) kept.push_back(lines[i]);
    if (tailFrom > to) kept.push_back("…");
    for (size_t i = tailFrom; i < n; ++i) kept.push_back(lines[i]);
  } else {
    for (size_t i = n > want ? n - want : 0; i < n; ++i) kept.push_back(lines[i]);
  }
  return JoinLines(kept, 0);
}

std::string ExitCodeText(std::optional<uint32_t> code) {
  if (!code) return "未知";
  // "0x", eight digits and the terminator take 11 bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(*code));
  for (const KnownCode& known : kKnownCodes) {
    if (known.code == *code) return std::string(hex) + " (" + known.name + ")";
  }
  return hex;
}

std::string LastLines(const std::string& text, int count, bool partial) {
  const std::vector<std::string> lines = SplitLines(text, partial);
  const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
  return JoinLines(lines, lines.size() > want ? lines.size() - want : 0);
}

// Crashes at 0, 200000 and 599999 ms trip the guard; had the third come at 600000, the first would
// have aged out, leaving two. Times must not decrease, since only the front is checked.
bool CrashLoopGuard::RecordCrash(int64_t nowMs) {
  crashes_.push_back(nowMs);
  while (!crashes_.empty() && nowMs - crashes_.front() >= kWindowMs) crashes_.pop_front();
  // Once stopped, further crashes return false, so the caller hears of the stop once until Clear.
  if (stopped_ || static_cast<int>(crashes_.size()) < kCrashes) return false;
  stopped_ = true;
  return true;
}

void CrashLoopGuard::Clear() {
  crashes_.clear();
  stopped_ = false;
}

}  // namespace korvane
