/*
 * Turns the launch settings of the main window into one command line, or into a refusal text when
 * a value cannot be passed. BuildLaunchCommandLine stops at the first check that fails, so the
 * line is put together only from values that passed. The helpers keep no state: they judge or
 * quote plain text, and the worker-thread check takes the core count from its caller.
 */
#include "server/launch_command.h"

#include "common/control_ids.h"
#include "common/helpers.h"
#include "common/text.h"
#include "watchdog/crash_guard.h"

#include <thread>

namespace korvane {

std::string QuoteLaunchValue(const std::string& value, bool always) {
  const bool needsQuotes = always || value.find_first_of(" \t") != std::string::npos;
  // Without quotes no backslash can stand before one, so nothing is doubled.
  if (!needsQuotes) return value;
  // Inside quotes, backslashes are literal except in a run that ends at a
  // double quote: there each pair stands for one. Doubling the run at the end
  // keeps the closing quote a closing quote.
  size_t trailing = 0;
  while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + value + std::string(trailing, '\\') + "\"";
}

bool IsPassablePublicAddress(const std::string& address) {
  if (address.empty()) return false;
  for (char c : address) {
    // This set has no blank and no double quote, so BuildLaunchCommandLine can append the address
    // without QuoteLaunchValue.
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '.' || c == ':' || c == '-' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

bool LaunchPortsClash(const std::string& port, const std::string& queryPort) {
  return TextToNumber(port) == TextToNumber(queryPort);
}

int MachineCoreCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when the count is unknown; 1 keeps the range 1 to cores from
  // being empty.
  return cores == 0 ? 1 : static_cast<int>(cores);
}

std::string WorkerThreadsRefusal(int cores) {
  return " 启动服务端错误 - 「工作线程数」只能填写 1 到 " + std::to_string(cores) +
         " 之间的整数 (本机的 CPU 核心数)，不需要时请留空 ";
}

std::string WorkerThreadsProblem(const std::string& text, int cores) {
  const std::string value = TrimWhiteSpace(text);
  if (value.empty()) return "";
  // A sign, a decimal point or an inner blank fails here, so -4 and 2.5 are refused before any
  // conversion.
  const bool digits = value.find_first_not_of("0123456789") == std::string::npos;
  // Past ten digits it is no count anyone means (and would not fit).
  if (!digits || value.size() > 10) return "限 1-" + std::to_string(cores);
  const int64_t n = TextToNumber(value);
  // Zero passes the digit test and is caught here; with 8 cores, 8 is accepted and 9 gives 限 1-8.
  if (n < 1 || n > cores) return "限 1-" + std::to_string(cores);
  return "";
}

LaunchCommand BuildLaunchCommandLine(const MainView& view, int cores) {
  const std::string port = view.Text(ids::kGamePortBox);
  const std::string queryPort = view.Text(ids::kQueryPortBox);
  const std::string publicIp = TrimWhiteSpace(view.Text(ids::kPublicIpBox));
  const std::string players = view.Text(ids::kMaxPlayersBox);
  const std::string name = view.Text(ids::kServerNameBox);
  const std::string joinPassword = view.Text(ids::kJoinPasswordBox);
  const std::string adminPassword = view.Text(ids::kAdminPasswordBox);
  LaunchCommand refused;
  // QuoteLaunchValue relies on this check, since it escapes no quote inside a value. The public
  // address and the thread count are left out because their own checks let no quote through.
  for (const std::string* value : {&port, &queryPort, &players, &name, &joinPassword,
                                   &adminPassword}) {
    if (value->find('"') != std::string::npos) {
      refused.refusal = kLaunchQuoteRefused;
      return refused;
    }
  }
  if (LaunchPortsClash(port, queryPort)) {
    refused.refusal = kLaunchPortsEqualRefused;
    return refused;
  }
  // Empty is tested first because IsPassablePublicAddress refuses it, while here it means the
  // option is left out.
  if (!publicIp.empty() && !IsPassablePublicAddress(publicIp)) {
    refused.refusal = kLaunchPublicIpRefused;
    return refused;
  }
  const std::string workerThreads = TrimWhiteSpace(view.Text(ids::kWorkerThreadsBox));
  if (!WorkerThreadsProblem(workerThreads, cores).empty()) {
    refused.refusal = WorkerThreadsRefusal(cores);
    return refused;
  }

  std::string line = "\"PalServer.exe\"";
  auto add = [&line](const std::string& item) { line += " " + item; };
  add("-port=" + QuoteLaunchValue(port, false));
  if (!publicIp.empty()) add("-publicip=" + publicIp);
  add("-queryport=" + QuoteLaunchValue(queryPort, false));
  // The community list gives players this port to join: the game port.
  add("-publicport=" + QuoteLaunchValue(port, false));
  if (view.Checked(ids::kCommunityCheckbox)) {
    // Older servers are listed by -EpicApp=PalServer, current ones by
    // -publiclobby; both are passed.
    add("-EpicApp=PalServer");
    add("-publiclobby");
  }
  add("-players=" + QuoteLaunchValue(players, false));
  add("-servername=" + QuoteLaunchValue(name, true));
  add("-serverpassword=" + QuoteLaunchValue(joinPassword, joinPassword.empty()));
  add("-adminpassword=" + QuoteLaunchValue(adminPassword, false));
  if (view.Checked(ids::kOptimiseCheckbox)) {
    add("-useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS");
  }
  if (!workerThreads.empty()) {
    // Written from the number, so a typed 08 goes out as 8.
    add("-NumberOfWorkerThreadsServer=" + std::to_string(TextToNumber(workerThreads)));
  }
  if (view.Checked(ids::kDeltaTimeCheckbox)) add(kAllowNegativeDeltaTimeOption);
  if (view.Checked(ids::kGameDataApiCheckbox)) add("-enable-gamedata-api");
  return {true, line, {}};
}

}  // namespace korvane
