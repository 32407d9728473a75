// The behaviour of the mods window (模组管理): what it lists, and each
// action with the server's state taken into account: a change the running
// server would not see is refused with a word, or made together with a
// graceful restart when the server's API is on. Every change is logged.
// The window is a humble view of this class.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mods/mod_actions.h"
#include "mods/mod_scan.h"

namespace korvane {

constexpr char kModsLogKind[] = "mods";
// A change that failed or was refused (the log viewer's 错误 lists it).
constexpr char kModsFailedLogKind[] = "mods-failed";
constexpr char kModsCaption[] = " Mods";

class ModsView {
 public:
  virtual ~ModsView() = default;
  // The list (rows in scan order), the global checkbox and the note line.
  virtual void ShowMods(const ModScan& scan, const std::string& note) = 0;
  virtual int SelectedRow() const = 0;  // -1 when none
  virtual void ShowResult(const std::string& text) = 0;
  // A message box owned by the window; returns the button pressed.
  virtual int Ask(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

struct ModsHooks {
  std::string serverDir;
  std::string dataDir;
  std::function<bool()> serverRunning;
  // Running with the API on, so a graceful restart can be offered.
  std::function<bool()> restartAvailable;
  std::function<void()> restartGracefully;
  std::function<void(const std::string& kind, const std::string& text)> log;
  // "2026-12-16_05-30-00": the folder of a removal.
  std::function<std::string()> stamp;
  ReplacePolicy policy;
  // Asked before an install: false refuses it (the hook told the host
  // why: a restore or an update runs). Empty: always allowed.
  std::function<bool()> mayInstall;
  // Runs `work` (an install, which may read a large archive) off the
  // window's thread while the windows keep answering, and returns once it
  // is done: false when the mods window was closed meanwhile. Empty: `work`
  // runs at once, on this thread.
  std::function<bool(const std::function<void()>& work)> runAside;
};

// The cells of a row: kind, name, version, author, state, note.
std::vector<std::string> ModCells(const ModRow& row);
// The line above the list: the settings file's state and what it means.
std::string ModsNote(const ModScan& scan);

class ModsPanel {
 public:
  ModsPanel(ModsView& view, ModsHooks hooks) : view_(view), hooks_(std::move(hooks)) {}

  // Lists the mods again; while an install runs the result line says so.
  void Refresh();
  void ToggleSelected();
  void SetGlobal(bool enabled);
  // `choose` asks for the ZIP, folder or .pak (empty: the host cancelled);
  // it runs only once the change may be made.
  void Install(const std::function<std::string()>& choose);
  void RemoveSelected();
  const ModScan& scan() const { return scan_; }
  // An install is under way (true, and the host is told so): every other
  // change waits for it.
  bool RefusedWhileInstalling();
  // An install is under way (on its thread, the window answering; it goes
  // on when the window is closed).
  bool Installing() const { return installing_; }

 private:
  // Whether the change may go ahead now; `*restart` tells that the host
  // chose to restart the running server with it.
  bool MayChange(ModChange change, ModKind kind, const std::string& what, bool* restart);
  const ModRow* Selected();
  // Logs and shows the outcome, lists the mods again, and restarts when
  // asked. A window closed meanwhile is not shown anything, and no restart
  // is made then.
  void Done(const Status& status, const std::string& okText, bool restart,
            bool windowOpen = true);

  ModsView& view_;
  ModsHooks hooks_;
  ModScan scan_;
  bool installing_ = false;
};

}  // namespace korvane
