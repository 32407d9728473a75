// Figures of the players roster at 20,000 accounts (aim: the 全部玩家 list
// opens and filters in under a second):
//   - writing and reading roster.json;
//   - the rows of the whole list, sorted by last seen (what opening the
//     window builds; the list view itself asks only for the rows it shows);
//   - the rows for a filter text, and for the ban list only;
//   - one look at the players with 32 online (what every poll costs).
// Build without sanitizers for meaningful numbers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_SANITIZE=OFF
//   cmake --build build/bench --target roster_bench && build/bench/roster_bench [dir]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "players/roster.h"
#include "players/roster_view.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

double Ms(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

PlayerInfo Player(int i, int rename) {
  PlayerInfo p;
  p.name = "玩家" + std::to_string(i) + (rename ? "_" + std::to_string(rename) : "");
  p.userId = (i % 3 ? "steam_7656119" : "ps5_46116") + std::to_string(100000 + i);
  p.playerId = "5F3C0A11000000000000000000000001";
  p.level = 1 + i % 50;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kEntries = 20000;
  const fs::path dir = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                       ("korvane-roster-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const std::string path = (dir / "roster.json").u8string();

  // A roster of 20,000 accounts seen over a year, some under two names.
  Roster roster;
  const int64_t t0 = 1760000000;
  for (int i = 0; i < kEntries; ++i) {
    const int64_t at = t0 + static_cast<int64_t>(i) * 1500;
    roster.Observe({Player(i, 0)}, at);
    if (i % 7 == 0) roster.Observe({Player(i, 1)}, at + 600);
    roster.Observe({}, at + 1200);
  }
  std::set<std::string> bans;
  for (int i = 0; i < kEntries; i += 97) bans.insert(Player(i, 0).userId);
  const int64_t now = t0 + static_cast<int64_t>(kEntries) * 1500;

  double writeMs = Ms([&] { SaveRosterFile(path, roster); });
  Roster loaded;
  RosterLoad load;
  double readMs = Ms([&] { load = LoadRosterFile(path, "bench", &loaded); });
  std::vector<RosterRow> all, byName, byId, banned;
  double allMs = Ms([&] { all = RosterRows(loaded, bans, {}, {}, now, 8 * 3600); });
  double filterMs = Ms([&] { byName = RosterRows(loaded, bans, {}, {"玩家1999", false}, now, 0); });
  double idMs = Ms([&] { byId = RosterRows(loaded, bans, {}, {"PS5_46116", false}, now, 0); });
  double bannedMs = Ms([&] { banned = RosterRows(loaded, bans, {}, {"", true}, now, 0); });
  std::vector<PlayerInfo> online;
  for (int i = 0; i < 32; ++i) online.push_back(Player(i * 500, 0));
  double lookMs = Ms([&] { loaded.Observe(online, now); });
  double totalsMs = Ms([&] { RosterTotalsText(loaded, all, now); });

  std::printf("roster of %d accounts (%s, %.1f MB)\n", kEntries,
              load.outcome == RosterLoad::Outcome::kLoaded ? "read back" : "NOT READ",
              static_cast<double>(fs::file_size(dir / "roster.json")) / (1 << 20));
  std::printf("  write roster.json           %8.1f ms\n", writeMs);
  std::printf("  read roster.json            %8.1f ms\n", readMs);
  std::printf("  rows of the whole list      %8.1f ms (%zu rows)\n", allMs, all.size());
  std::printf("  open = read + rows          %8.1f ms (aim: under 1000)\n", readMs + allMs);
  std::printf("  filter by name              %8.1f ms (%zu rows)\n", filterMs, byName.size());
  std::printf("  filter by id prefix         %8.1f ms (%zu rows)\n", idMs, byId.size());
  std::printf("  已封禁 only                  %8.1f ms (%zu rows)\n", bannedMs, banned.size());
  std::printf("  totals line                 %8.1f ms\n", totalsMs);
  std::printf("  one look, 32 online         %8.1f ms\n", lookMs);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return load.outcome == RosterLoad::Outcome::kLoaded ? 0 : 1;
}
