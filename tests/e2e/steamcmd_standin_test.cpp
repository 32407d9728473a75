// The SteamCMD stand-in against the program's own runner and readers of
// SteamCMD's answers, on the Windows side: the printed app info (captured
// from a hidden console), its cache and the app manifest an update writes.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <filesystem>
#include <string>

#include "driver.h"
#include "platform/program_run.h"
#include "update/build_id.h"

namespace korvane::e2e {
namespace {

TEST(SteamCmdStandIn, AnswersAppInfoFromItsCacheOrSteamAndInstallsTheBuild) {
  RunDir run;
  std::filesystem::create_directories(run.dataDir());
  std::filesystem::copy_file(FixturePath("Steamcmd.exe"), run.dataDir() / "Steamcmd.exe");
  const std::string dataDir = Utf8(run.dataDir().wstring()) + "\\";
  run.Write("PaLWorld_Data\\steamcmd-control.txt", "public_buildid=17000001\r\n");
  // A cache left from an earlier question holds the old build.
  run.Write("PaLWorld_Data\\appcache\\appinfo.vdf", "16000000");

  // Asked without removing the cache, it answers the stale build ...
  const std::string exe = dataDir + "Steamcmd.exe";
  const ProgramRun stale = RunProgramCaptured(exe, kAppInfoArguments, dataDir, 30000);
  ASSERT_TRUE(stale.started);
  EXPECT_EQ(SteamBuildIdFromAppInfo(stale.output), std::optional<std::string>("16000000"))
      << stale.output;

  // ... the program's question removes it first and gets Steam's build.
  const SteamBuildQuery query = QuerySteamBuildId(dataDir, RunProgramCaptured);
  EXPECT_EQ(query.buildId, std::optional<std::string>("17000001"));
  EXPECT_EQ(query.failure, SteamBuildQuery::Failure::kNone);
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-appinfo.txt"),
            "appinfo.vdf present\r\nappinfo.vdf absent\r\n");

  // Nothing installed yet; an update writes the manifest with the new build.
  EXPECT_EQ(InstalledBuildId(dataDir), std::nullopt);
  const ProgramRun update = RunProgramCaptured(
      exe, "+login anonymous +app_update 2394010 validate +quit", dataDir, 30000);
  EXPECT_EQ(update.exitCode, 0);
  EXPECT_EQ(InstalledBuildId(dataDir), std::optional<std::string>("17000001"));
  EXPECT_TRUE(run.Exists("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.exe"));
  EXPECT_FALSE(DecideUpdate(InstalledBuildId(dataDir), query.buildId, false).runUpdate);

  // Without a build at Steam's side it prints no block, as SteamCMD at times
  // prints nothing: unknown, so the update would run.
  run.Write("PaLWorld_Data\\steamcmd-control.txt", "");
  const SteamBuildQuery silent = QuerySteamBuildId(dataDir, RunProgramCaptured);
  EXPECT_EQ(silent.buildId, std::nullopt);
  EXPECT_EQ(silent.failure, SteamBuildQuery::Failure::kNoBuildId);
  EXPECT_TRUE(DecideUpdate(InstalledBuildId(dataDir), silent.buildId, false).runUpdate);
}

// Counts running processes of an image name.
int ProcessesNamed(const wchar_t* imageName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, imageName) == 0) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

TEST(SteamCmdStandIn, AHangingSteamCmdIsEndedAtTheDeadline) {
  RunDir run;
  std::filesystem::create_directories(run.dataDir());
  std::filesystem::copy_file(FixturePath("Steamcmd.exe"), run.dataDir() / "Steamcmd.exe");
  const std::string dataDir = Utf8(run.dataDir().wstring()) + "\\";
  run.Write("PaLWorld_Data\\steamcmd-control.txt",
            "public_buildid=17000001\r\napp_info_hang=1\r\n");
  ASSERT_EQ(ProcessesNamed(L"Steamcmd.exe"), 0);

  const ProgramRun hung =
      RunProgramCaptured(dataDir + "Steamcmd.exe", kAppInfoArguments, dataDir, 2000);
  EXPECT_TRUE(hung.started);
  EXPECT_TRUE(hung.timedOut);
  // What it printed before it stopped is kept, and it is gone.
  EXPECT_NE(hung.output.find("Connecting anonymously to Steam Public...OK"), std::string::npos)
      << hung.output;
  EXPECT_EQ(SteamBuildIdFromAppInfo(hung.output), std::nullopt);
  EXPECT_TRUE(WaitUntil([] { return ProcessesNamed(L"Steamcmd.exe") == 0; }, 5000));
  KillProcessesNamed(L"Steamcmd.exe");
}

}  // namespace
}  // namespace korvane::e2e
