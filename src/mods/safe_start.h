// A start of the game server without its mods, for a host whose server no
// longer starts with them (a game update broke one). The start passes
// -NoMods, which turns the official mods off for that run, and moves what
// -NoMods does not cover out of the engine's reach until the run ends: the
// Pak mods folder (Pal\Content\Paks\~mods), the Blueprint mods of
// Paks\LogicMods and a UE4SS install (Pal\Binaries\Win64\dwmapi.dll and its
// ue4ss folder). What is set aside is the state on disk: a panel that ends
// during the run finds it at its next start and puts it back, or, when the
// server is still running, knows that run for one without mods.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvane {

constexpr char kNoModsOption[] = "-NoMods";
// Appended to the running status line of a run without mods.
constexpr char kNoModsStatusNote[] = "不加载模组 (-NoMods)";

class SafeStart {
 public:
  // The disk operations, replaceable in tests (a rename refused while
  // another program holds a file below the folder, as Windows does).
  struct Disk {
    std::function<bool(const std::string& from, const std::string& to)> rename;
    std::function<void(int milliseconds)> sleep;
  };
  // Renames are retried this often, this far apart: a virus scanner or
  // Explorer holding a file for a moment makes Windows refuse them.
  static constexpr int kRenameTries = 10;
  static constexpr int kRenamePauseMs = 100;

  // `serverDir` ends with a separator. An empty member of `disk` is the
  // real disk's.
  explicit SafeStart(std::string serverDir, Disk disk = {});

  // The next start by a person is one without mods (and the automatic
  // restarts of its run: a crash or a periodic restart keeps it so, while
  // the next start a person makes is a normal one again).
  void Request() { requested_ = true; }
  void CancelRequest() { requested_ = false; }

  struct Launch {
    bool ok = true;           // false: the start must not go on (`refusal` says why)
    bool noMods = false;      // -NoMods goes on the launch line
    std::string refusal;
    std::vector<std::string> log;  // what was done, for the activity log
  };
  // Just before the launch, after the update. A start without mods sets
  // the mods aside (all or none of them); any other start first puts back
  // what an earlier run left aside.
  Launch BeforeLaunch(bool byPerson);
  // The run ended (stopped, crashed, or its launch failed): what was set
  // aside is put back. Lines for the activity log.
  std::vector<std::string> RunEnded();

  // The panel's start-up, before it takes back a server left running:
  // anything set aside means that server (if any) runs without mods.
  void NoteLeftState() { noModsRun_ = AsideExists(); }
  // After that: with no server running, a folder left aside is put back
  // (an automatic start that follows still runs without mods).
  std::vector<std::string> RecoverIfStopped(bool serverRunning);

  // The current (or last) run is one without mods.
  bool NoModsRun() const { return noModsRun_; }
  bool AsideExists() const;
  std::string PakModsDir() const;
  std::string AsideDir() const;

 private:
  // One thing set aside for a run: its place and where it waits meanwhile
  // (relative to the server folder), and its name in the log.
  struct Item {
    const char* live;
    const char* aside;
    const char* label;
  };
  static const Item kItems[];

  bool RenameWithRetry(const std::string& from, const std::string& to);
  // Puts everything set aside back; where a folder exists meanwhile at its
  // place, what it does not hold yet is moved into it and the rest stays
  // aside (a file in the way keeps the one set aside where it is).
  std::vector<std::string> PutBack();
  std::vector<std::string> PutBack(const Item& item);

  std::string serverDir_;
  Disk disk_;
  bool requested_ = false;
  bool noModsRun_ = false;
};

}  // namespace korvane
