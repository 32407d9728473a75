// Figures of the backup store on this machine's disk:
//   - making a point of a realistic save (one 200 MB world file and 200
//     small player files) next to `cp -a` of the same tree, in the same run
//     and on the same disk (aim: ratio within 1.2);
//   - listing a store of 10,000 points (aim: under 1 s).
// Build without sanitizers for meaningful numbers:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_SANITIZE=OFF
//   cmake --build build/bench --target backup_bench && build/bench/backup_bench [dir]
// The optional argument is the folder to work in (default: the system's
// temporary folder).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "backups/backup_store.h"
#include "backups/folder_tree.h"
#include "common/app_paths.h"
#include "common/text.h"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WriteFile(const fs::path& path, size_t bytes, std::mt19937_64& random) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  std::vector<uint64_t> block(1 << 16);
  for (size_t written = 0; written < bytes;) {
    for (auto& v : block) v = random();
    const size_t n = std::min(bytes - written, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                        ("korvane-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(base);
  const AppPaths app = MakeAppPaths(base.string());
  const BackupPaths paths = MakeBackupPaths(app);
  std::mt19937_64 random(42);

  // The save: one 200 MB world and 200 player files of 40 KB.
  const fs::path live = paths.liveSaveDir;
  WriteFile(live / "SaveGames/0/WORLD/Level.sav", 200u << 20, random);
  for (int i = 0; i < 200; ++i) {
    WriteFile(live / "SaveGames/0/WORLD/Players" / (std::to_string(100000 + i) + ".sav"), 40 << 10,
              random);
  }
  WriteFile(live / "Config/WindowsServer/PalWorldSettings.ini", 4 << 10, random);

  int second = 0;
  BackupStore store(paths, BackupClock{[&] { return LocalTime{2024, 1, 25, 14, 0, second}; },
                                       [] { return 0; }});
  std::vector<double> point, cp;
  for (int round = 0; round < 3; ++round) {
    second = round;  // a new point name each round
    point.push_back(Seconds([&] {
      if (store.CreateBackupPoint() != CreateResult::kCreated) std::puts("point failed");
    }));
    const fs::path target = base / ("cp-" + std::to_string(round));
    const std::string command = "cp -a '" + live.string() + "' '" + target.string() + "'";
    cp.push_back(Seconds([&] {
      if (std::system(command.c_str()) != 0) std::puts("cp failed");
    }));
  }
  std::printf("make a point of 200 MB + 201 files: %.3f s (median of 3)\n", Median(point));
  std::printf("cp -a of the same tree:             %.3f s (median of 3)\n", Median(cp));
  std::printf("ratio point / cp -a:                %.2f (aim: within 1.2)\n",
              Median(point) / Median(cp));

  // A store of 10,000 points.
  const fs::path root = base / "listing" / kBackupStoreFolder;
  for (int i = 0; i < 10000; ++i) {
    const fs::path dir = root / std::to_string(1700000000 + i * 600);
    fs::create_directories(dir / "Saved");
    std::ofstream(dir / kBackupInfoFile, std::ios::binary)
        << Utf8ToGbk("[INFO]\r\nTime=2023年11月15日6时13分20秒\r\n");
  }
  BackupStore big(BackupPaths{root.string() + "/", paths.liveSaveDir}, BackupClock{});
  size_t listed = 0;
  int pumps = 0;
  const double listing = Seconds([&] { listed = big.ListBackupPoints([&] { ++pumps; }).size(); });
  std::printf("list a store of %zu points:        %.3f s (aim: under 1 s)\n", listed, listing);

  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
