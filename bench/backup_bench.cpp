// Figures of the backup store on this machine's disk:
//   - the first point of a 200 MB save next to `cp -a` of the same tree, in
//     the same run and on the same disk (aim: ratio within 1.2);
//   - 20 periodic points where only the 20 MB Level.sav changes between
//     points: the store's real disk use, hard links counted once (aim:
//     within 1.2 x (one full tree + 19 x 20 MB)), and the time of each later
//     point next to copying the changed bytes alone (aim: within 1.5);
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

constexpr uint64_t kMiB = 1u << 20;

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WriteFile(const fs::path& path, size_t bytes, std::mt19937_64& random) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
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

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::printf("failed: %s\n", command.c_str());
}

// What `du` says the folder really takes on the disk (hard links once).
uint64_t DiskUse(const fs::path& folder) {
  const std::string command = "du -s --block-size=1 '" + folder.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  unsigned long long bytes = 0;
  if (std::fscanf(pipe, "%llu", &bytes) != 1) bytes = 0;
  pclose(pipe);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                        ("korvane-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(base);
  const AppPaths app = MakeAppPaths(base.string());
  const BackupPaths paths = MakeBackupPaths(app);
  std::mt19937_64 random(42);

  // The save: a 20 MB world file and 60 player and world files of 3 MB
  // (200 MB in all), and the settings file.
  const fs::path live = paths.liveSaveDir;
  const fs::path level = live / "SaveGames/0/WORLD/Level.sav";
  WriteFile(level, 20 * kMiB, random);
  for (int i = 0; i < 60; ++i) {
    WriteFile(live / "SaveGames/0/WORLD/Players" / (std::to_string(100000 + i) + ".sav"),
              3 * kMiB, random);
  }
  WriteFile(live / "Config/WindowsServer/PalWorldSettings.ini", 4 << 10, random);
  const uint64_t full = 200 * kMiB + (4 << 10);

  // First points: three separate stores, each next to `cp -a`.
  std::vector<double> first, cp;
  for (int round = 0; round < 3; ++round) {
    const fs::path root = base / ("first-" + std::to_string(round));
    BackupStore store(BackupPaths{root.string() + "/", paths.liveSaveDir, {}},
                      BackupClock{[] { return LocalTime{2024, 1, 25, 14, 0, 0}; }, [] { return 0; }});
    first.push_back(Seconds([&] {
      if (store.CreateBackupPoint() != CreateResult::kCreated) std::puts("point failed");
    }));
    const fs::path target = base / ("cp-" + std::to_string(round));
    cp.push_back(Seconds([&] { Run("cp -a '" + live.string() + "' '" + target.string() + "'"); }));
  }
  std::printf("first point of 200 MB (61 files + 1):  %.3f s (median of 3)\n", Median(first));
  std::printf("cp -a of the same tree:                %.3f s (median of 3)\n", Median(cp));
  std::printf("ratio first point / cp -a:             %.2f (aim: within 1.2)\n",
              Median(first) / Median(cp));

  // 20 periodic points, Level.sav rewritten before each but the first.
  int minute = 0;
  BackupStore store(paths, BackupClock{[&] { return LocalTime{2024, 1, 25, 15, minute, 0}; },
                                       [] { return 0; }});
  std::vector<double> later, changedOnly;
  for (int round = 0; round < 20; ++round) {
    minute = round;
    if (round > 0) WriteFile(level, 20 * kMiB, random);
    PointRequest request;
    request.kind = PointKind::kAuto;
    PointReport report;
    const double t = Seconds([&] {
      if (store.CreateBackupPoint(request, &report) != CreateResult::kCreated) {
        std::puts("periodic point failed");
      }
    });
    if (round == 0) continue;
    later.push_back(t);
    // The changed bytes alone, copied by the same copy loop to a new file.
    const fs::path alone = base / ("alone-" + std::to_string(round) + ".sav");
    changedOnly.push_back(Seconds([&] {
      if (folder_platform::CopyFileShared(level.string(), alone.string()) !=
          folder_platform::CopyOutcome::kCopied) {
        std::puts("copy failed");
      }
    }));
    fs::remove(alone);
  }
  const double bound = 1.2 * static_cast<double>(full + 19 * 20 * kMiB);
  const uint64_t counted = store.StoreBytesOnDisk();
  const uint64_t du = DiskUse(paths.backupRoot);
  std::printf("20 periodic points, store size (links once): %.1f MB; du: %.1f MB\n",
              static_cast<double>(counted) / kMiB, static_cast<double>(du) / kMiB);
  std::printf("  bound 1.2 x (full + 19 x 20 MB):           %.1f MB -> %s\n",
              bound / kMiB, static_cast<double>(du) <= bound ? "within" : "OVER");
  std::printf("  later point: %.3f s (median of 19, max %.3f s)\n", Median(later),
              *std::max_element(later.begin(), later.end()));
  std::printf("  copying the changed 20 MB alone: %.3f s (median of 19)\n", Median(changedOnly));
  std::printf("  ratio later point / changed bytes: %.2f (aim: within 1.5)\n",
              Median(later) / Median(changedOnly));
  const auto points = store.ListBackupPoints();
  std::printf("  own size of the last point: %.1f MB\n",
              static_cast<double>(store.PointOwnBytes(points.back().name)) / kMiB);

  // A store of 10,000 points.
  const fs::path root = base / "listing" / kBackupStoreFolder;
  for (int i = 0; i < 10000; ++i) {
    const fs::path dir = root / std::to_string(1700000000 + i * 600);
    fs::create_directories(dir / "Saved");
    std::ofstream(dir / kBackupInfoFile, std::ios::binary)
        << Utf8ToGbk("[INFO]\r\nTime=2023年11月15日6时13分20秒\r\n");
  }
  BackupStore big(BackupPaths{root.string() + "/", paths.liveSaveDir, {}}, BackupClock{});
  size_t listed = 0;
  int pumps = 0;
  const double listing = Seconds([&] { listed = big.ListBackupPoints([&] { ++pumps; }).size(); });
  std::printf("list a store of %zu points:        %.3f s (aim: under 1 s)\n", listed, listing);

  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
