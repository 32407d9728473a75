// A start of the game server without its mods, for a host whose server no
// longer starts with them (a game update broke one). The start passes
// -NoMods, which turns the official mods off for that run, and moves the
// Pak mods folder (Pal\Content\Paks\~mods, which -NoMods does not cover) out
// of the engine's reach until the run ends. The folder set aside is the
// state on disk: a panel that ends during the run finds it at its next
// start and puts it back, or, when the server is still running, knows that
// run for one without mods.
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
  // ~mods aside; any other start first puts back what an earlier run left
  // aside.
  Launch BeforeLaunch(bool byPerson);
  // The run ended (stopped, crashed, or its launch failed): ~mods is put
  // back. Lines for the activity log.
  std::vector<std::string> RunEnded();

  // The panel's start-up, before it takes back a server left running: a
  // folder set aside means that server (if any) runs without mods.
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
  bool RenameWithRetry(const std::string& from, const std::string& to);
  // Puts the folder set aside back; where ~mods exists meanwhile, what it
  // does not hold yet is moved into it and the rest stays aside.
  std::vector<std::string> PutBack();

  std::string serverDir_;
  Disk disk_;
  bool requested_ = false;
  bool noModsRun_ = false;
};

}  // namespace korvane
