// The watchdog's rules: one panel per folder, the server left running in
// this folder, the exit code's name and the guard against crashes in a row.
#include <gtest/gtest.h>

#include <map>

#include "watchdog/autostart.h"
#include "watchdog/crash_guard.h"
#include "watchdog/hang_watch.h"
#include "watchdog/keep_awake.h"
#include "watchdog/left_server.h"
#include "watchdog/save_watch.h"
#include "watchdog/single_instance.h"

namespace korvane {
namespace {

TEST(WatchdogSingleInstance, OneFolderOneNameWhateverItsSpelling) {
  const std::string name = InstanceMutexName("C:\\PANEL\\SERVER");
  EXPECT_EQ(name.rfind("Local\\Korvane.Panel.", 0), 0u);
  // No backslash after the namespace, short for any path.
  EXPECT_EQ(name.find('\\', 6), std::string::npos);
  EXPECT_LT(InstanceMutexName(std::string(3000, 'A')).size(), 64u);
  for (const char* same : {"c:\\panel\\server", "C:/Panel/Server/", "C:\\PANEL\\SERVER\\\\"}) {
    EXPECT_EQ(InstanceMutexName(same), name) << same;
  }
  for (const char* other : {"C:\\PANEL\\SERVER2", "C:\\PANEL", "D:\\PANEL\\SERVER"}) {
    EXPECT_NE(InstanceMutexName(other), name) << other;
  }
  EXPECT_EQ(FoldedFolderKey("E:\\"), "e:");
}

// The system's named mutexes as a table of what each try finds.
class FakeMutexes : public InstanceMutexes {
 public:
  std::map<std::string, MutexAttempt> creates, opens;  // by namespace: "Global", "Local"
  std::vector<std::string> tried;
  MutexAttempt Create(const std::string& name) override { return Find(creates, "create ", name); }
  MutexAttempt Open(const std::string& name) override { return Find(opens, "open ", name); }

 private:
  MutexAttempt Find(const std::map<std::string, MutexAttempt>& table, const char* what,
                    const std::string& name) {
    const std::string scope = name.substr(0, name.find('\\'));
    tried.push_back(what + scope);
    auto it = table.find(scope);
    return it == table.end() ? MutexAttempt::kFailed : it->second;
  }
};

TEST(WatchdogSingleInstance, ElevatedSessionAndRefusedGlobalPanelsAreToldApart) {
  using A = MutexAttempt;
  const struct {
    const char* situation;
    std::map<std::string, A> creates, opens;
    InstanceClaim claim;
  } cases[] = {
      {"the first panel anywhere", {{"Global", A::kCreated}}, {}, InstanceClaim::kFirst},
      {"a panel of this folder runs, any session", {{"Global", A::kExisted}}, {},
       InstanceClaim::kAnotherPanel},
      {"the first panel runs elevated: its mutex refuses us",
       {{"Global", A::kDenied}}, {{"Global", A::kDenied}}, InstanceClaim::kAnotherPanel},
      {"denied to make, yet it opens", {{"Global", A::kDenied}}, {{"Global", A::kExisted}},
       InstanceClaim::kAnotherPanel},
      {"Global objects refused: the session's own",
       {{"Global", A::kDenied}, {"Local", A::kCreated}}, {{"Global", A::kNotFound}},
       InstanceClaim::kFirst},
      {"Global refused, a panel in this session",
       {{"Global", A::kDenied}, {"Local", A::kExisted}}, {{"Global", A::kNotFound}},
       InstanceClaim::kAnotherPanel},
      {"Global refused, the session's one elevated",
       {{"Global", A::kDenied}, {"Local", A::kDenied}},
       {{"Global", A::kNotFound}, {"Local", A::kDenied}}, InstanceClaim::kAnotherPanel},
      {"no mutex can be made at all", {}, {}, InstanceClaim::kUnguarded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    FakeMutexes mutexes;
    mutexes.creates = c.creates;
    mutexes.opens = c.opens;
    EXPECT_EQ(ClaimFolder(mutexes, "C:\\PANEL"), c.claim);
    EXPECT_EQ(mutexes.tried.front(), "create Global") << "every session sees it";
  }
  EXPECT_EQ(InstanceMutexName("C:\\PANEL", MutexScope::kGlobal),
            "Global" + InstanceMutexName("C:\\PANEL").substr(5));
}

TEST(WatchdogLeftServer, PathBelowTheServerFolder) {
  const std::string dir = "D:\\Panel\\PaLWorld_Data\\steamapps\\common\\PalServer\\";
  struct Case {
    const char* path;
    bool below;
  } cases[] = {
      {"D:\\Panel\\PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.exe", true},
      {"d:/panel/palworld_data/steamapps/common/palserver/Pal/Binaries/Win64/"
       "PalServer-Win64-Shipping-Cmd.exe", true},
      {"D:\\Panel2\\PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.exe", false},
      {"D:\\Panel\\PaLWorld_Data\\steamapps\\common\\PalServerX\\PalServer.exe", false},
      {"D:\\Panel\\PaLWorld_Data\\steamapps\\common\\PalServer", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathIsBelow(c.path, dir), c.below) << c.path;
}

TEST(WatchdogLeftServer, FindsOursWithItsLauncherAndPassesOthersBy) {
  const std::string dir = "C:\\p\\PaLWorld_Data\\steamapps\\common\\PalServer\\";
  const std::string win64 = dir + "Pal\\Binaries\\Win64\\";
  std::map<uint32_t, std::string> paths = {
      {10, "C:\\other\\PalServer\\PalServer-Win64-Shipping-Cmd.exe"},  // another panel's
      {20, dir + "PalServer.exe"},
      {21, win64 + "PalServer-Win64-Shipping-Cmd.exe"},
      {30, "C:\\Windows\\explorer.exe"},
  };
  auto pathOf = [&](uint32_t pid) { return paths.count(pid) ? paths[pid] : std::string(); };
  std::vector<ProcessEntry> table = {
      {10, 4, "PalServer-Win64-Shipping-Cmd.exe", 100},
      {20, 30, "PalServer.exe", 200},
      {21, 20, "PalServer-Win64-Shipping-Cmd.exe", 210},
      {30, 1, "explorer.exe", 50},
  };
  LeftServer left = FindLeftServer(table, pathOf, dir);
  EXPECT_EQ(left.serverPid, 21u);
  EXPECT_EQ(left.launcherPid, 20u);
  EXPECT_EQ(left.root(), 20u);

  // The launcher has gone (its id now names a later process): the server
  // itself is what is watched.
  table[1] = {20, 30, "PalServer.exe", 300};
  left = FindLeftServer(table, pathOf, dir);
  EXPECT_EQ(left.serverPid, 21u);
  EXPECT_EQ(left.launcherPid, 0u);
  EXPECT_EQ(left.root(), 21u);

  // A server whose path cannot be read is not taken for ours.
  paths.erase(21);
  EXPECT_FALSE(FindLeftServer(table, pathOf, dir));
}

TEST(WatchdogCrash, ExitCodesAreNamed) {
  EXPECT_EQ(ExitCodeText(0xC0000005u), "0xC0000005 (内存访问冲突)");
  EXPECT_EQ(ExitCodeText(0xC0000017u), "0xC0000017 (内存不足)");
  EXPECT_EQ(ExitCodeText(0xC00000FDu), "0xC00000FD (栈溢出)");
  EXPECT_EQ(ExitCodeText(0x2Au), "0x0000002A");
  EXPECT_EQ(ExitCodeText(std::nullopt), "未知");
}

TEST(WatchdogCrash, LastLinesOfTheServerLog) {
  std::string log;
  for (int i = 1; i <= 40; ++i) log += "line " + std::to_string(i) + "\r\n";
  const std::string last = LastLines(log, 30);
  EXPECT_EQ(last.substr(0, 8), "line 11\n");
  EXPECT_EQ(last.substr(last.size() - 7), "line 40");
  EXPECT_EQ(LastLines("a\nb\n\n\n", 30), "a\nb");
  EXPECT_EQ(LastLines("", 30), "");
  // A read that began inside a line leaves that piece out.
  EXPECT_EQ(LastLines("ne 3\nline 4\n", 30, true), "line 4");
}

TEST(WatchdogCrash, ThreeCrashesWithinTenMinutesStopUntilAPersonStarts) {
  CrashLoopGuard guard;
  const int64_t minute = 60 * 1000;
  // Crashes spread wider than ten minutes never stop anything.
  EXPECT_FALSE(guard.RecordCrash(0));
  EXPECT_FALSE(guard.RecordCrash(6 * minute));
  EXPECT_FALSE(guard.RecordCrash(12 * minute));
  EXPECT_FALSE(guard.Stopped());
  // The third within ten minutes does, once.
  EXPECT_TRUE(guard.RecordCrash(15 * minute));
  EXPECT_TRUE(guard.Stopped());
  EXPECT_FALSE(guard.RecordCrash(16 * minute));
  EXPECT_TRUE(guard.Stopped());
  // A person's start: counting begins again.
  guard.Clear();
  EXPECT_FALSE(guard.Stopped());
  EXPECT_FALSE(guard.RecordCrash(17 * minute));
  EXPECT_FALSE(guard.RecordCrash(18 * minute));
  EXPECT_TRUE(guard.RecordCrash(19 * minute));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

const LocalTime kAt{2026, 12, 16, 5, 30, 0};

TEST(WatchdogHang, SilenceCountsOnlyAfterAnAnswerAndOnlyInARow) {
  HangWatch watch(3);
  // Loading its world: silent from the start, never a hang.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, true, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  // An answer in between starts the count again.
  EXPECT_FALSE(watch.OnLook(true, 100, true, LocalTime{2026, 12, 16, 5, 31, 0}));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  EXPECT_TRUE(watch.OnLook(true, 100, false, kAt));
  EXPECT_EQ(watch.HungText(),
            "服务端无响应: 进程仍在, 但 API 连续 3 次未答复 (最后一次答复于 2026年12月16日 - "
            "05时:31分:00秒), 强制结束");
  // Afterwards the (restarted) server must answer once again first.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
}

TEST(WatchdogHang, NeverDuringAStartAStopACountdownOrForANewServer) {
  HangWatch watch(2);
  EXPECT_FALSE(watch.OnLook(true, 100, true, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  // A stop or a restart's countdown: nothing counts, and the count is gone.
  EXPECT_FALSE(watch.OnLook(false, 100, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 100, false, kAt));
  // A new server (another id) starts afresh too.
  EXPECT_FALSE(watch.OnLook(true, 200, true, kAt));
  EXPECT_FALSE(watch.OnLook(true, 200, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 300, false, kAt));
  EXPECT_FALSE(watch.OnLook(true, 300, false, kAt));
}

TEST(WatchdogHang, SettingsAreBounded) {
  struct Case {
    const char* text;
    int checks, seconds;
  } cases[] = {{"", 6, 10}, {"abc", 6, 10}, {"3", 3, 3}, {"0", 2, 1}, {"100000", 100, 600}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHangChecks(c.text), c.checks) << c.text;
    EXPECT_EQ(ParseHangCheckSeconds(c.text), c.seconds) << c.text;
  }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(WatchdogKeepAwake, HeldWhileAServerRunsAndTheSettingIsOnAskedOnlyOnChange) {
  std::vector<bool> requests;
  {
    KeepAwake awake([&](bool on) { requests.push_back(on); });
    awake.Update(false, true);
    awake.Update(true, true);
    awake.Update(true, true);   // a tick: nothing new asked
    awake.Update(false, true);  // the server stopped
    awake.Update(true, false);  // Keep_Awake off
    awake.Update(true, true);
    EXPECT_TRUE(awake.held());
  }  // the panel closes: let go
  EXPECT_EQ(requests, (std::vector<bool>{true, false, true, false}));
}

TEST(WatchdogAutostart, TheRunEntryAndTheSwitch) {
  EXPECT_EQ(AutostartCommand("C:\\Game Server\\Korvane.exe"),
            "\"C:\\Game Server\\Korvane.exe\" --autostart");
  // One entry per folder, whatever the spelling of its path.
  EXPECT_EQ(AutostartValueName("C:\\PANEL"), AutostartValueName("c:/panel/"));
  EXPECT_NE(AutostartValueName("C:\\PANEL"), AutostartValueName("C:\\PANEL2"));
  EXPECT_EQ(AutostartValueName("C:\\PANEL").rfind("Korvane ", 0), 0u);
  struct Case {
    const char* line;
    bool has;
  } cases[] = {{"\"C:\\p\\Korvane.exe\" --autostart", true},
               {"--autostart", true},
               {"Korvane.exe --autostart --x", true},
               {"Korvane.exe --autostarted", false},
               {"\"C:\\--autostart\\Korvane.exe\"", false},
               {"Korvane.exe", false}};
  for (const Case& c : cases) EXPECT_EQ(HasAutostartSwitch(c.line), c.has) << c.line;
}

TEST(WatchdogAutostart, TheServerIsStartedAtLaunchWhenAskedOrAfterAnUnexpectedEnd) {
  EXPECT_FALSE(StartServerAtLaunch(false, false, false));
  EXPECT_TRUE(StartServerAtLaunch(false, true, false));
  EXPECT_TRUE(StartServerAtLaunch(false, false, true));
  // Never beside one running (taken back at start-up).
  EXPECT_FALSE(StartServerAtLaunch(true, true, true));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST(WatchdogSave, TheLimitComesFromAutoSaveSpanAndIsAtLeastTenMinutes) {
  EXPECT_EQ(AutoSaveSpanSeconds("[/Script/Pal.PalGameWorldSettings]\r\n"
                                "OptionSettings=(Difficulty=None,AutoSaveSpan=300.000000,bIsPvP=False)\r\n"),
            300.0);
  EXPECT_EQ(AutoSaveSpanSeconds(""), 30.0);
  EXPECT_EQ(AutoSaveSpanSeconds("OptionSettings=(AutoSaveSpan=abc)"), 30.0);
  EXPECT_EQ(StaleSaveLimitSeconds(30), 600);
  EXPECT_EQ(StaleSaveLimitSeconds(300), 900);
}

TEST(WatchdogSave, AStaleFileLeadsToASaveRequestThenOneWarning) {
  using Action = SaveWatch::Action;
  SaveWatch watch;
  const int64_t limit = 600, written = 1000;
  // Young enough, or nobody online, or no server: nothing.
  EXPECT_EQ(watch.OnLook(true, true, written + 600, written, limit), Action::kNone);
  EXPECT_EQ(watch.OnLook(true, false, written + 5000, written, limit), Action::kNone);
  EXPECT_EQ(watch.OnLook(false, true, written + 5000, written, limit), Action::kNone);
  // Too old: ask for a save, then wait a minute for the file.
  int64_t now = written + 601;
  EXPECT_EQ(watch.OnLook(true, true, now, written, limit), Action::kAskSave);
  EXPECT_EQ(watch.OnLook(true, true, now + 30, written, limit), Action::kNone);
  EXPECT_EQ(watch.OnLook(true, true, now + 60, written, limit), Action::kStale);
  // Told once for a file that stays as it is.
  EXPECT_EQ(watch.OnLook(true, true, now + 600, written, limit), Action::kNone);
  // Written again later, then stale again: asked again.
  const int64_t rewritten = now + 700;
  EXPECT_EQ(watch.OnLook(true, true, rewritten + 10, rewritten, limit), Action::kNone);
  EXPECT_EQ(watch.OnLook(true, true, rewritten + 700, rewritten, limit), Action::kAskSave);
  // The save works: no warning.
  EXPECT_EQ(watch.OnLook(true, true, rewritten + 720, rewritten + 715, limit), Action::kNone);
  EXPECT_EQ(watch.OnLook(true, true, rewritten + 800, rewritten + 715, limit), Action::kNone);
}

}  // namespace
}  // namespace korvane
