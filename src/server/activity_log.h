// The panel's activity log: one UTF-8 file a day named Korvane-YYYYMMDD.log
// in the Logs folder of PaLWorld_Data, one line per event:
//     2026-12-16 05:30:00 [crash] 服务端进程已结束
// The kind is a short ASCII word in brackets so a viewer (and a person with
// grep) can pick lines apart; the text is free. Files older than the kept
// days are removed when a new day's file is first written.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/helpers.h"

namespace korvane {

// Kinds of events. Features add their own (any word of [a-z0-9-]).
namespace log_kind {
constexpr char kStart[] = "start";
constexpr char kStopRequested[] = "stop-requested";
constexpr char kAnnounce[] = "announce";
constexpr char kSaved[] = "saved";
constexpr char kShutdownSent[] = "shutdown-sent";
constexpr char kCtrlC[] = "ctrl-c";
constexpr char kExited[] = "exited";  // the server ended by itself after being asked
constexpr char kForcedEnd[] = "forced-end";
constexpr char kCrash[] = "crash";
constexpr char kRestart[] = "restart";
constexpr char kBackupMade[] = "backup-made";
constexpr char kBackupFailed[] = "backup-failed";
constexpr char kBackupRemoved[] = "backup-removed";  // retention, or a leftover of a crash
constexpr char kUpdateRun[] = "update-run";
// An update that did not take: the script ran past its bound, or the build
// stayed behind Steam's after an update restart (a balloon and the webhook).
constexpr char kUpdateFailed[] = "update-failed";
constexpr char kApiError[] = "api-error";
constexpr char kStartFailed[] = "start-failed";
// A value of the main window out of range at an automatic start, which goes on.
constexpr char kBadValue[] = "bad-value";
constexpr char kSettingsSaveFailed[] = "settings-save-failed";
constexpr char kSettingsReloaded[] = "settings-reloaded";  // readable again after a refusal
constexpr char kPlayerJoined[] = "player-join";
constexpr char kPlayerLeft[] = "player-leave";
constexpr char kKick[] = "kick";
constexpr char kBan[] = "ban";
constexpr char kUnban[] = "unban";
constexpr char kBroadcast[] = "broadcast";
// The players roster: a damaged or unwritable roster file; a kick by the whitelist.
constexpr char kRoster[] = "roster";
constexpr char kWhitelistKick[] = "whitelist-kick";
// A server found running at start-up and taken back; a start refused for it.
constexpr char kAdopted[] = "adopted";
// The end of the server's own log after a crash, one line each.
constexpr char kCrashLog[] = "crash-log";
// Automatic restarts stopped after crashes in a row.
constexpr char kCrashLoop[] = "crash-loop";
// The one-click remedy of a crash's cause, taken by the host.
constexpr char kCrashRemedy[] = "crash-remedy";
// A server whose process lived while its API stayed silent, ended by force.
constexpr char kHang[] = "hang";
// Starting with Windows, and the server started after the panel's start-up.
constexpr char kAutoStart[] = "auto-start";
// Level.sav stayed unwritten after a save request while players were online.
constexpr char kSaveStale[] = "save-stale";
// The start without mods (its ~mods folder set aside and put back), and a
// new server build left uninstalled while mods are enabled.
constexpr char kSafeStart[] = "safe-start";
constexpr char kUpdateHeld[] = "update-held";
// An update, a restore or a mod install refused while another of them ran.
constexpr char kWorkRefused[] = "work-refused";
}  // namespace log_kind

constexpr int kActivityLogKeptDays = 14;

// Where the lines go: appends to and lists the files of one folder. The
// real one writes files; tests keep them in memory.
class LogFolder {
 public:
  virtual ~LogFolder() = default;
  // Appends bytes to the named file, creating folder and file as needed.
  virtual bool Append(const std::string& fileName, const std::string& bytes) = 0;
  virtual std::vector<std::string> FileNames() = 0;
  virtual void Remove(const std::string& fileName) = 0;
};

// The folder on disk (a UTF-8 path).
std::unique_ptr<LogFolder> MakeDiskLogFolder(const std::string& folder);

// "Korvane-20261216.log".
std::string ActivityLogFileName(const LocalTime& day);

// One line taken apart; false when the line is not of the log's form.
struct ActivityLine {
  LocalTime time;
  std::string kind;
  std::string text;
};
bool ParseActivityLine(const std::string& line, ActivityLine* out);

// The day of a log file's name as a day count (false for other names), and
// the same count of a date, to compare the two.
bool ActivityLogFileDay(const std::string& fileName, int64_t* day);
int64_t ActivityLogDayNumber(const LocalTime& date);

// What a line looks like with its secrets written as "***":
//  - values where they stand, registered or not: of a key ending in
//    "password" (-adminpassword=x, -serverpassword="x y", AdminPassword: x,
//    "password":"x", ?password=x), of an Authorization header (its
//    credentials after the scheme), and of a URL's user information
//    (scheme://user:x@host);
//  - and each of `secrets` where it stands as a word of its own (no ASCII
//    letter, digit or "_" right before or after it). In the program's own
//    lines (`everyLength` false) only a secret of at least
//    kMinSecretWordLength characters that is not all digits, or one of
//    kMinNumericSecretLength digits, is looked for: a short or numeric
//    password ("1", "2027") would mask pids, times, ports and counts, a
//    short word ("admin") the program's own words, and the mask would then
//    tell the password ("the *** password was refused"); those lines carry
//    passwords only in the forms above.
std::string MaskSecrets(const std::string& text, const std::vector<std::string>& secrets,
                        bool everyLength);
constexpr size_t kMinSecretWordLength = 6;
constexpr size_t kMinNumericSecretLength = 8;

class ActivityLog {
 public:
  ActivityLog(LogFolder& folder, std::function<LocalTime()> now);

  // Texts that must never reach the file (passwords, the webhook's
  // address). Empty texts are ignored. See MaskSecrets for where they are
  // looked for.
  void AddSecret(const std::string& secret);

  // Writes one line; line breaks inside the text become blanks, so every
  // event stays one line. False when the file could not be written.
  bool Write(const std::string& kind, const std::string& text);
  // The same for a line copied from another program's file (the server's
  // own log): every registered secret is masked wherever it stands as a
  // word of its own, however short.
  bool WriteForeign(const std::string& kind, const std::string& text);

  // Called after every line written, with its kind and text as written
  // (secrets masked), on the writing thread; the notification area's
  // balloons follow the log this way.
  using Observer = std::function<void(const std::string& kind, const std::string& text)>;
  void AddObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back(std::move(observer));
  }

 private:
  void RemoveOldFiles(const LocalTime& today);
  bool WriteLine(const std::string& kind, const std::string& text, bool foreign);

  LogFolder& folder_;
  std::function<LocalTime()> now_;
  std::vector<std::string> secrets_;
  std::string lastFile_;
  std::vector<Observer> observers_;
  // A backup point's save-before-copy writes from its worker thread.
  std::mutex mutex_;
};

}  // namespace korvane
