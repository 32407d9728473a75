// What happens when the server ends on its own: the cause as far as it can
// be told (the exit code's name, the end of the server's log), and the guard
// that stops the automatic restarts of a server that crashes again and again.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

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

}  // namespace korvane
