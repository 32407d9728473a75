/*
 * Judges a finished SteamCMD run from its end state and captured text, and compares build ids once
 * the update is over. The text is cut into lines, which are matched by fixed substrings. Nothing
 * is remembered between calls, so the caller counts the retries and passes the number in.
 */
#include "update/steamcmd_outcome.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "update/build_id.h"

namespace korvane {
namespace {

// CR and LF each end a line, so "a\r\nb" gives "a", "" and "b", and empty output gives one empty
// line. Callers must cope with empty lines.
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsFailureLine(const std::string& line) {
  const std::string lower = Lower(line);
  return lower.find("error!") != std::string::npos ||
         lower.find("state is 0x") != std::string::npos;
}

bool IsSuccessLine(const std::string& line) {
  return line.find("Success! App '") != std::string::npos &&
         (line.find("fully installed") != std::string::npos ||
          line.find("already up to date") != std::string::npos);
}

bool PrintableAscii(const std::string& line) {
  for (const char c : line) {
    if (c < 0x20 && c != '\t') return false;
    if (static_cast<unsigned char>(c) > 0x7e) return false;
  }
  return true;
}

// Decimal build ids compared as numbers of any length.
bool LowerBuild(const std::string& a, const std::string& b) {
  // For "000" or an empty id the search gives npos; min clamps it to the size, so substr returns
  // "" instead of throwing.
  const std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  // Without leading zeros the longer number is the larger, so "999" is below "1000"; text order
  // settles equal lengths. This holds for digits only.
  return x.size() != y.size() ? x.size() < y.size() : x < y;
}

}  // namespace

SteamCmdVerdict JudgeSteamCmdRun(const WaitedRun& run, const std::string& output) {
  using Kind = SteamCmdVerdict::Kind;
  // How the run ended is judged before its output, so a success line printed before a timeout does
  // not count.
  if (!run.started) return {Kind::kNotStarted, "更新脚本未能启动"};
  if (run.closing) return {Kind::kClosing, "程序正在关闭"};
  if (run.timedOut) return {Kind::kTimedOut, "超时"};
  bool succeeded = false;
  for (const std::string& line : Lines(output)) {
    // The first failure line decides, even after a success line; hence success is only noted here
    // and the loop goes on.
    if (IsFailureLine(line)) return {Kind::kFailed, TrimBlanks(line)};
    if (IsSuccessLine(line)) succeeded = true;
  }
  // Exit code 0 without a success line still passes.
  if (!succeeded && run.exitCode != 0) {
    return {Kind::kFailed, "SteamCMD 退出代码 " + std::to_string(run.exitCode)};
  }
  return {Kind::kSucceeded, ""};
}

bool ShouldRetrySteamCmd(const SteamCmdVerdict& verdict, int retriesDone) {
  // With a limit of 3, retriesDone of 0, 1 and 2 allow another run: four runs at most.
  return verdict.kind == SteamCmdVerdict::Kind::kFailed && retriesDone < kSteamCmdRetries;
}

std::string LastSteamCmdLine(const std::string& output) {
  const std::vector<std::string> lines = Lines(output);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string line = TrimBlanks(*it);
    if (!line.empty() && PrintableAscii(line)) return line;
  }
  return std::string();
}

BuildAfterUpdate CompareBuildAfterUpdate(const std::optional<std::string>& installed,
                                         const std::optional<std::string>& steam) {
  using Kind = BuildAfterUpdate::Kind;
  // Both ids must pass IsBuildId before LowerBuild may compare them.
  if (!steam || !IsBuildId(*steam)) return {Kind::kSteamUnknown, ""};
  if (!installed || !IsBuildId(*installed)) {
    return {Kind::kInstalledUnknown, "更新后无法读取已安装的服务端版本 (appmanifest_2394010.acf), Steam 上为 build " + *steam};
  }
  // An equal or higher installed build falls through to kCurrent.
  if (LowerBuild(*installed, *steam)) {
    return {Kind::kBehind, "更新后已安装的服务端仍为 build " + *installed + ", Steam 上为 build " +
                               *steam + ": 服务端未更新到最新版本"};
  }
  return {Kind::kCurrent, ""};
}

}  // namespace korvane
