// The causes a crash is told by, each from log lines hosts have posted, and
// the tail of PalServer.log that the activity log keeps of a crash.
//
// Where the fixture lines come from (public trackers, quoted as posted):
// - negative DeltaTime, 1.0.x on Windows-built engines:
//   thijsvanloef/palworld-server-docker #834 (1.0 launch thread) and #888:
//   "LowLevelFatalError [File:C:/works/Pal-UE-App/Source/PalEngine/PalGameEngine.cpp] [Line: 42]"
//   "Detected negative delta time - DeltaTime:-0.110101 FApp::GetDeltaTime : 0.016772";
//   the console variable that avoids it: the same tracker's pull request #892.
//   Older wording: thijsvanloef/palworld-server-docker #661
//   "Detected negative delta time - on AMD systems please install ... - DeltaTime:-1.416058".
// - UE4SS after a game update: UE4SS-RE/RE-UE4SS #385 and #658 (crash at start after an
//   update, "Unhandled Exception: EXCEPTION_ACCESS_VIOLATION reading address ...", frames "UE4SS").
// - a missing runtime: tetosama/Palworld-Server-Modding #4 ("MSVCP140.dll missing"); the
//   process ends with STATUS_DLL_NOT_FOUND 0xC0000135 or STATUS_INVALID_IMAGE_FORMAT 0xC000007B.
// - out of memory: jammsen/docker-palworld-dedicated-server #53 ("Ran out of memory");
//   the engine's line as in arkmanager/ark-server-tools #1220
//   "Ran out of memory allocating 18446744073709494272 bytes with alignment 0".
// - a save that failed: cheahjs/palworld-save-tools #129
//   "LowLevelFatalError [File:G:/works/repos/Pal_SVN/Pal-UE-App/Source/Pal/PalSaveGameManager.cpp]
//   [Line: 359]" "Failed save to backup."; palserver-gui/palserver-gui #57
//   "Failed to save. Failed copy from backup."
// - the API's access line: thijsvanloef/palworld-server-docker #888
//   "REST accessed endpoint /v1/api/players OK".
#include <gtest/gtest.h>

#include <string>

#include "watchdog/crash_guard.h"

namespace korvane {
namespace {

constexpr uint64_t kGb = 1024ull * 1024 * 1024;

struct CauseCase {
  const char* name;
  CrashFacts facts;
  CrashKind kind;
  CrashRemedy remedy;
};

CrashFacts Facts(std::string log, std::optional<uint32_t> code = 1u) {
  CrashFacts f;
  f.serverLog = std::move(log);
  f.exitCode = code;
  f.runMs = 3600 * 1000;
  f.freeDiskBytes = 200 * kGb;
  return f;
}

TEST(WatchdogCrashCause, EachCauseIsToldByItsLinesCodesOrCircumstances) {
  CrashFacts modsEarly = Facts("LogInit: Display: Starting Game.\r\n", 0xC0000005u);
  modsEarly.scriptOrPakMods = true;
  modsEarly.buildChanged = true;
  modsEarly.runMs = 12 * 1000;
  CrashFacts modsLate = modsEarly;
  modsLate.runMs = 5 * 60 * 1000;  // ran for minutes: not the update's breakage
  CrashFacts modsSameBuild = modsEarly;
  modsSameBuild.buildChanged = false;
  CrashFacts modsNone = modsEarly;
  modsNone.scriptOrPakMods = false;
  CrashFacts memoryHigh = Facts("", 0xC0000005u);
  memoryHigh.machineMemoryBytes = 16 * kGb;
  memoryHigh.memoryReadings = {12 * kGb, 14 * kGb, 15 * kGb};
  CrashFacts memoryLow = memoryHigh;
  memoryLow.memoryReadings = {15 * kGb, 9 * kGb};  // the last reading is what counts
  CrashFacts saveFailedDiskFull =
      Facts("LowLevelFatalError [File:G:/works/repos/Pal_SVN/Pal-UE-App/Source/Pal/"
            "PalSaveGameManager.cpp] [Line: 359] \nFailed save to backup.\nSignal 11 caught.\n");
  saveFailedDiskFull.freeDiskBytes = 300ull * 1024 * 1024;
  CrashFacts saveFailedRoomy = saveFailedDiskFull;
  saveFailedRoomy.freeDiskBytes = 80 * kGb;
  CrashFacts copyFailedDiskFull = Facts("16:45  Failed to save. Failed copy from backup.\n");
  copyFailedDiskFull.freeDiskBytes = 10ull * 1024 * 1024;

  const CauseCase cases[] = {
      {"1.0 negative DeltaTime",
       Facts("[2026.07.16-14.57.02:120][512]LogNet: Join succeeded: Player\r\n"
             "LowLevelFatalError [File:C:/works/Pal-UE-App/Source/PalEngine/PalGameEngine.cpp] "
             "[Line: 42] \r\n"
             "Detected negative delta time - DeltaTime:-0.110101 FApp::GetDeltaTime : 0.016772\r\n"),
       CrashKind::kNegativeDeltaTime, CrashRemedy::kAllowNegativeDeltaTime},
      {"older negative DeltaTime wording",
       Facts("Detected negative delta time - on AMD systems please install "
             "http://files.aoaforums.com/I3199-setup.zip.html - DeltaTime:-1.416058\n"
             "Signal 11 caught.\n"),
       CrashKind::kNegativeDeltaTime, CrashRemedy::kAllowNegativeDeltaTime},
      {"UE4SS or Pak mods, a new build, dead within seconds", modsEarly,
       CrashKind::kModsAfterUpdate, CrashRemedy::kStartWithoutMods},
      {"mods and a new build, but ran for minutes", modsLate, CrashKind::kNone, CrashRemedy::kNone},
      {"mods, the same build as before", modsSameBuild, CrashKind::kNone, CrashRemedy::kNone},
      {"a new build without mods", modsNone, CrashKind::kNone, CrashRemedy::kNone},
      {"DLL not found at start", Facts("", 0xC0000135u), CrashKind::kMissingRuntime,
       CrashRemedy::kOpenRuntimeDownload},
      {"DLL of the wrong kind at start", Facts("", 0xC000007Bu), CrashKind::kMissingRuntime,
       CrashRemedy::kOpenRuntimeDownload},
      {"the engine ran out of memory",
       Facts("LowLevelFatalError [File:Unknown] [Line: 51] \n"
             "Ran out of memory allocating 18446744073709494272 bytes with alignment 0\n"),
       CrashKind::kOutOfMemory, CrashRemedy::kMemorySettings},
      {"no memory: the exit code", Facts("", 0xC0000017u), CrashKind::kOutOfMemory,
       CrashRemedy::kMemorySettings},
      {"commit limit: the exit code", Facts("", 0xC000012Du), CrashKind::kOutOfMemory,
       CrashRemedy::kMemorySettings},
      {"memory near the machine's limit in the last readings", memoryHigh, CrashKind::kOutOfMemory,
       CrashRemedy::kMemorySettings},
      {"memory well below the limit at the end", memoryLow, CrashKind::kNone, CrashRemedy::kNone},
      {"a failed save with the disk nearly full", saveFailedDiskFull, CrashKind::kDiskFull,
       CrashRemedy::kOpenBackupManager},
      {"a failed copy with the disk nearly full", copyFailedDiskFull, CrashKind::kDiskFull,
       CrashRemedy::kOpenBackupManager},
      {"a failed save with room on the disk", saveFailedRoomy, CrashKind::kNone,
       CrashRemedy::kNone},
      {"Windows' own words for a full disk",
       Facts("LogPal: Error: Write failed: There is not enough space on the disk.\n"),
       CrashKind::kDiskFull, CrashRemedy::kOpenBackupManager},
      {"an access violation and nothing else known",
       Facts("Unhandled Exception: EXCEPTION_ACCESS_VIOLATION reading address 0x0000000000000010\n",
             0xC0000005u),
       CrashKind::kNone, CrashRemedy::kNone},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CrashCause cause = DiagnoseCrash(c.facts);
    EXPECT_EQ(cause.kind, c.kind);
    EXPECT_EQ(cause.remedy, c.remedy);
    EXPECT_EQ(static_cast<bool>(cause), c.kind != CrashKind::kNone);
    if (c.kind != CrashKind::kNone) {
      EXPECT_FALSE(cause.what.empty());
      EXPECT_FALSE(cause.shortWhat.empty());
      EXPECT_FALSE(cause.remedyText.empty());
    }
  }
}

TEST(WatchdogCrashCause, TheWordsNameTheCauseAndTheRemedy) {
  const CrashCause deltaTime = DiagnoseCrash(Facts("Detected negative delta time - DeltaTime:-0.1\n"));
  EXPECT_NE(deltaTime.what.find("负 DeltaTime"), std::string::npos);
  EXPECT_NE(deltaTime.remedyText.find("Pal.AllowNegativeDeltaTime=1"), std::string::npos);
  EXPECT_EQ(CrashCauseStatusText("已停止", deltaTime),
            "已停止  ···  上次崩溃: 负 DeltaTime 错误  ···  点此加入 AllowNegativeDeltaTime 并重启");
  const CrashCause runtime = DiagnoseCrash(Facts("", 0xC0000135u));
  EXPECT_NE(runtime.what.find("Visual C++ 运行库"), std::string::npos);
  EXPECT_NE(runtime.remedyText.find("aka.ms/vs/17/release/vc_redist.x64.exe"), std::string::npos);
  // The figures say how close the memory came.
  CrashFacts memory = Facts("", 0xC0000017u);
  memory.machineMemoryBytes = 16 * kGb;
  memory.memoryReadings = {15 * kGb};
  EXPECT_NE(DiagnoseCrash(memory).what.find("最后一次读数 15.0 GB, 本机内存 16.0 GB"),
            std::string::npos);
}

std::string Lines(const char* prefix, int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += std::string(prefix) + std::to_string(i) + "\r\n";
  return out;
}

int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(WatchdogCrashTail, TheApiAccessLinesAreLeftOutAndTheServersOwnLinesKept) {
  // Polling every few seconds: 200 access lines after the server's last own words.
  std::string log = Lines("LogPal: own line ", 1, 40);
  for (int i = 0; i < 200; ++i) {
    log += "[2026-07-16 14:56:36] [LOG] REST accessed endpoint /v1/api/players OK\r\n";
  }
  const std::string tail = CrashTail(log, kCrashLogLines);
  EXPECT_EQ(tail.find("REST accessed endpoint"), std::string::npos);
  EXPECT_EQ(CountOf(tail, "\n") + 1, kCrashLogLines);
  EXPECT_EQ(tail.substr(0, 19), "LogPal: own line 11");
  EXPECT_EQ(tail.substr(tail.size() - 19), "LogPal: own line 40");
  EXPECT_TRUE(IsPanelCausedLogLine("REST accessed endpoint /v1/api/metrics OK"));
  EXPECT_FALSE(IsPanelCausedLogLine("LogNet: Join succeeded: Player"));
}

TEST(WatchdogCrashTail, AFatalErrorFurtherUpIsKeptWithTheLinesAroundIt) {
  std::string log = Lines("before ", 1, 20);
  log += "LowLevelFatalError [File:C:/works/Pal-UE-App/Source/PalEngine/PalGameEngine.cpp] [Line: 42]\r\n";
  log += "Detected negative delta time - DeltaTime:-0.110101\r\n";
  log += Lines("after ", 1, 60);  // the crash reporter's many lines
  const std::string tail = CrashTail(log, kCrashLogLines);
  EXPECT_EQ(CountOf(tail, "\n") + 1, kCrashLogLines);
  EXPECT_NE(tail.find("before 16\n"), std::string::npos);  // five lines before it
  EXPECT_EQ(tail.find("before 15\n"), std::string::npos);
  EXPECT_NE(tail.find("LowLevelFatalError"), std::string::npos);
  EXPECT_NE(tail.find("Detected negative delta time"), std::string::npos);
  EXPECT_NE(tail.find("\n…\n"), std::string::npos);
  EXPECT_EQ(tail.substr(tail.size() - 8), "after 60");
  // Near the end already: the last lines as they are, without a gap.
  const std::string near = CrashTail(Lines("a ", 1, 40) + "Fatal error!\n" + Lines("b ", 1, 5),
                                     kCrashLogLines);
  EXPECT_EQ(near.find("…"), std::string::npos);
  EXPECT_EQ(near.substr(0, 5), "a 17\n");
  // Short logs and partial reads behave as the plain last lines do.
  EXPECT_EQ(CrashTail("ne 3\nline 4\n", 30, true), "line 4");
  EXPECT_EQ(CrashTail("", 30), "");
}

}  // namespace
}  // namespace korvane
