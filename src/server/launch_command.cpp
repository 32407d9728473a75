#include "server/launch_command.h"

#include "common/control_ids.h"

namespace korvane {

std::string QuoteLaunchValue(const std::string& value, bool always) {
  const bool needsQuotes = always || value.find_first_of(" \t") != std::string::npos;
  if (!needsQuotes) return value;
  // Inside quotes, backslashes are literal except in a run that ends at a
  // double quote: there each pair stands for one. Doubling the run at the end
  // keeps the closing quote a closing quote.
  size_t trailing = 0;
  while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + value + std::string(trailing, '\\') + "\"";
}

LaunchCommand BuildLaunchCommandLine(const MainView& view) {
  const std::string port = view.Text(ids::kGamePortBox);
  const std::string publicPort = view.Text(ids::kQueryPortBox);
  const std::string players = view.Text(ids::kMaxPlayersBox);
  const std::string name = view.Text(ids::kServerNameBox);
  const std::string joinPassword = view.Text(ids::kJoinPasswordBox);
  const std::string adminPassword = view.Text(ids::kAdminPasswordBox);
  for (const std::string* value : {&port, &publicPort, &players, &name, &joinPassword,
                                   &adminPassword}) {
    if (value->find('"') != std::string::npos) return {};
  }

  std::string line = "\"PalServer.exe\"";
  auto add = [&line](const std::string& item) { line += " " + item; };
  add("-port=" + QuoteLaunchValue(port, false));
  add("-publicip=0.0.0.0");
  add("-publicport=" + QuoteLaunchValue(publicPort, false));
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
  return {true, line};
}

}  // namespace korvane
