/*
 * Describes how a server ended, by naming its exit code and cutting the tail from a log text, and
 * counts crashes in a sliding window to stop automatic restarts. The text helpers keep no state;
 * the guard keeps its crash times until they age out or Clear is called.
 */
#include "watchdog/crash_guard.h"

#include <cstdio>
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
};

}  // namespace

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
  // The broken first line goes before counting, so it never takes one of the `count` places.
  if (partial && !lines.empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // A negative count is treated as 0, which makes `first` the end of the list and the result
  // empty.
  const size_t first = lines.size() > static_cast<size_t>(count > 0 ? count : 0)
                           ? lines.size() - static_cast<size_t>(count > 0 ? count : 0)
                           : 0;
  std::string out;
  for (size_t i = first; i < lines.size(); ++i) {
    // The separator depends on `out`, not on the index, so empty lines at the start of the
    // selection vanish.
    if (!out.empty()) out += '\n';
    out += lines[i];
  }
  return out;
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
