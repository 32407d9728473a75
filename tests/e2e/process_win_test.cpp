// The Windows process layer itself, against the launcher and server
// stand-ins: what it keeps of each started tree is let go once that tree
// has ended, so weeks of restarts do not pile up handles.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "driver.h"
#include "platform/process_win.h"

namespace korvane {
namespace {

DWORD OwnHandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

TEST(WinProcessControl, LetsGoOfATreeEndedByForceOrByItself) {
  e2e::RunDir run("process");
  const std::filesystem::path dir = run.serverDir();
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(e2e::FixturePath("PalServer.exe"), dir / "PalServer.exe");
  std::filesystem::copy_file(e2e::FixturePath("PalServer-Win64-Shipping-Cmd.exe"),
                             dir / "PalServer-Win64-Shipping-Cmd.exe");
  const std::string dirText = e2e::Utf8(dir.wstring()) + "\\";
  WinProcessControl processes;

  // Warm-up: the first start loads what the calls need for good.
  auto startAndEnd = [&] {
    const uint32_t pid =
        processes.RunProcess(dirText + "PalServer.exe", "\"PalServer.exe\" -port=1", dirText);
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(e2e::WaitUntil([&] { return processes.FindServerProcess(pid) != 0; }));
    EXPECT_TRUE(processes.IsTreeAlive(pid));
    processes.EndProcessTree(pid);
    EXPECT_FALSE(processes.IsTreeAlive(pid));
    EXPECT_FALSE(processes.IsProcessAlive(pid));
    EXPECT_EQ(processes.KeptCount(), 0u);
  };
  startAndEnd();
  const DWORD before = OwnHandleCount();
  for (int i = 0; i < 5; ++i) startAndEnd();
  // Kept until the panel ends, each start would leave three (process,
  // thread, job) behind.
  EXPECT_LE(OwnHandleCount(), before + 2);

  // A tree that ends by itself is let go at the first look after its end.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string cmd = e2e::Utf8(system) + "\\cmd.exe";
  const uint32_t pid = processes.RunProcess(cmd, "cmd.exe /c exit 3", dirText);
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !processes.IsTreeAlive(pid); }));
  EXPECT_EQ(processes.KeptCount(), 0u);
  // Forgotten: asking again is harmless and finds nothing.
  processes.EndProcessTree(pid);
  EXPECT_EQ(processes.FindServerProcess(pid), 0u);
}

}  // namespace
}  // namespace korvane
