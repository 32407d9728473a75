#include "server/activity_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/file_util.h"

namespace korvane {
namespace {

constexpr char kPrefix[] = "Korvane-";
constexpr char kSuffix[] = ".log";

bool AllDigits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The caller checks the characters with AllDigits first, because std::stoi throws when it finds no
// number.
int Number(const std::string& s, size_t from, size_t count) {
  return std::stoi(s.substr(from, count));
}

// The day a file of ours is for, or false for any other name.
bool DayOfFileName(const std::string& name, int64_t* day) {
  // sizeof counts the closing zero byte, hence the -1. A matching name is 8 + 8 + 4 = 20
  // characters long, and the length is compared first so the later offsets stay inside the string.
  const size_t p = sizeof kPrefix - 1, s = sizeof kSuffix - 1;
  if (name.size() != p + 8 + s || name.compare(0, p, kPrefix) != 0 ||
      name.compare(p + 8, s, kSuffix) != 0 || !AllDigits(name, p, 8)) {
    return false;
  }
  *day = DaysFromCivil(Number(name, p, 4), Number(name, p + 4, 2), Number(name, p + 6, 2));
  return true;
}

// File system errors go into error codes here instead of exceptions: Append reports failure
// through its result, while listing and removing stay silent.
class DiskLogFolder : public LogFolder {
 public:
  explicit DiskLogFolder(std::string folder) : folder_(PathFromUtf8(folder)) {}

  bool Append(const std::string& fileName, const std::string& bytes) override {
    std::error_code ec;
    // The error is not looked at, since a folder that could not be made shows up as a failed open
    // below.
    std::filesystem::create_directories(folder_, ec);
    // Opened, written and closed per line: a viewer (or Notepad) may read
    // the file at any time, and nothing is held open across events.
    std::ofstream out(folder_ / PathFromUtf8(fileName), std::ios::binary | std::ios::app);
    out << bytes;
    // Flushed before the state is tested, because a buffered write may fail only when it reaches
    // the file.
    out.flush();
    return static_cast<bool>(out);
  }
  std::vector<std::string> FileNames() override {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened yields no names, and an error midway ends the loop with the
    // names read so far.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
      names.push_back(PathToUtf8(it->path().filename()));
    }
    return names;
  }
  void Remove(const std::string& fileName) override {
    std::error_code ec;
    std::filesystem::remove(folder_ / PathFromUtf8(fileName), ec);
  }

 private:
  std::filesystem::path folder_;
};

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
  for (size_t i = 0; word[i]; ++i) {
    if (at + i >= text.size() || Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Where a key's value starts: after blanks, '=' or ':', and blanks again;
// npos when no such separator follows the key.
size_t ValueAfterKey(const std::string& t, size_t p) {
  while (p < t.size() && IsBlank(t[p])) ++p;
  if (p >= t.size() || (t[p] != '=' && t[p] != ':')) return std::string::npos;
  ++p;
  while (p < t.size() && IsBlank(t[p])) ++p;
  return p;
}

// Masks the value that starts at `at` (a quoted value inside its quotes,
// otherwise up to a blank or a separator); the end of the mask.
size_t MaskValueAt(std::string* text, size_t at, const char* stops) {
  std::string& t = *text;
  if (at >= t.size()) return at;
  if (t[at] == '"' || t[at] == '\'') {
    const size_t close = t.find(t[at], at + 1);
    const size_t end = close == std::string::npos ? t.size() : close;
    if (end == at + 1) return end;  // an empty value tells nothing
    t.replace(at + 1, end - at - 1, "***");
    return at + 4;
  }
  size_t end = at;
  while (end < t.size() && !IsBlank(t[end]) && !std::strchr(stops, t[end])) ++end;
  if (end == at) return at;
  t.replace(at, end - at, "***");
  return at + 3;
}

// Values of keys ending in "password", wherever the key stands.
void MaskPasswordValues(std::string* text) {
  std::string& t = *text;
  static const char kKey[] = "password";
  for (size_t at = 0; at + sizeof kKey - 1 <= t.size(); ++at) {
    if (!StartsWithNoCase(t, at, kKey)) continue;
    size_t p = at + sizeof kKey - 1;
    if (p < t.size() && IsWordChar(t[p])) continue;  // "passwords", "password_hint"
    if (p < t.size() && (t[p] == '"' || t[p] == '\'')) ++p;  // the end of a quoted key
    p = ValueAfterKey(t, p);
    if (p == std::string::npos) continue;
    at = MaskValueAt(text, p, "&,;)}]") - 1;
  }
}

// The credentials of an Authorization header, after its scheme.
void MaskAuthorization(std::string* text) {
  std::string& t = *text;
  static const char kKey[] = "authorization";
  for (size_t at = 0; at + sizeof kKey - 1 <= t.size(); ++at) {
    if (!StartsWithNoCase(t, at, kKey)) continue;
    size_t p = ValueAfterKey(t, at + sizeof kKey - 1);
    if (p == std::string::npos) continue;
    // "Basic <credentials>", "Bearer <token>"; a value alone is masked whole.
    size_t word = p;
    while (word < t.size() && IsWordChar(t[word])) ++word;
    if (word > p && word < t.size() && IsBlank(t[word])) {
      p = word;
      while (p < t.size() && IsBlank(t[p])) ++p;
    }
    at = MaskValueAt(text, p, "\",;") - 1;
  }
}

// scheme://user:password@host: the password.
void MaskUrlPasswords(std::string* text) {
  std::string& t = *text;
  for (size_t at = t.find("://"); at != std::string::npos; at = t.find("://", at + 3)) {
    const size_t from = at + 3;
    size_t end = from;
    while (end < t.size() && !IsBlank(t[end]) && !std::strchr("/?#\"'", t[end])) ++end;
    const size_t atSign = t.rfind('@', end == 0 ? 0 : end - 1);
    if (atSign == std::string::npos || atSign < from) continue;
    const size_t colon = t.find(':', from);
    if (colon == std::string::npos || colon >= atSign || colon + 1 == atSign) continue;
    t.replace(colon + 1, atSign - colon - 1, "***");
  }
}

}  // namespace

std::string MaskSecrets(const std::string& text, const std::vector<std::string>& secrets,
                        bool everyLength) {
  std::string t = text;
  // Registered secrets first: a URL registered whole (the webhook's) is
  // masked whole before its parts are looked at. Longer secrets first, so
  // one holding another is masked whole.
  std::vector<std::string> longestFirst = secrets;
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : longestFirst) {
    if (secret.empty()) continue;
    const bool digits = secret.find_first_not_of("0123456789") == std::string::npos;
    if (!everyLength && secret.size() < (digits ? kMinNumericSecretLength : kMinSecretWordLength)) {
      continue;
    }
    for (size_t at = t.find(secret); at != std::string::npos; at = t.find(secret, at)) {
      const bool alone = (at == 0 || !IsWordChar(t[at - 1]) || !IsWordChar(secret.front())) &&
                         (at + secret.size() == t.size() ||
                          !IsWordChar(t[at + secret.size()]) || !IsWordChar(secret.back()));
      if (!alone) {
        ++at;
        continue;
      }
      t.replace(at, secret.size(), "***");
      at += 3;
    }
  }
  MaskPasswordValues(&t);
  MaskAuthorization(&t);
  MaskUrlPasswords(&t);
  return t;
}

std::unique_ptr<LogFolder> MakeDiskLogFolder(const std::string& folder) {
  return std::make_unique<DiskLogFolder>(folder);
}

std::string ActivityLogFileName(const LocalTime& day) {
  char buf[32];
  // Zero padding keeps the date at eight digits, which DayOfFileName relies on.
  std::snprintf(buf, sizeof buf, "%s%04d%02d%02d%s", kPrefix, day.year, day.month, day.day,
                kSuffix);
  return buf;
}

bool ParseActivityLine(const std::string& rawLine, ActivityLine* out) {
  // "YYYY-MM-DD hh:mm:ss [kind] text", the file's CR LF ending allowed.
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // The stamp fills positions 0 to 18, the bracket sits at 20 and the kind starts at 21, so 22 is
  // the least length that makes these indexes valid.
  if (line.size() < 22 || !AllDigits(line, 0, 4) || line[4] != '-' || !AllDigits(line, 5, 2) ||
      line[7] != '-' || !AllDigits(line, 8, 2) || line[10] != ' ' || !AllDigits(line, 11, 2) ||
      line[13] != ':' || !AllDigits(line, 14, 2) || line[16] != ':' || !AllDigits(line, 17, 2) ||
      line[19] != ' ' || line[20] != '[') {
    return false;
  }
  // The first closing bracket ends the kind; later ones belong to the text. Finding it at 21 means
  // an empty kind, which is refused.
  const size_t close = line.find(']', 21);
  if (close == std::string::npos || close == 21) return false;
  ActivityLine l;
  l.time = {Number(line, 0, 4),  Number(line, 5, 2),  Number(line, 8, 2),
            Number(line, 11, 2), Number(line, 14, 2), Number(line, 17, 2)};
  l.kind = line.substr(21, close - 21);
  for (char c : l.kind) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  // A line may end right at the bracket, and then the text stays empty.
  if (close + 1 < line.size()) {
    if (line[close + 1] != ' ') return false;
    l.text = line.substr(close + 2);
  }
  *out = std::move(l);
  return true;
}

bool ActivityLogFileDay(const std::string& fileName, int64_t* day) {
  return DayOfFileName(fileName, day);
}

int64_t ActivityLogDayNumber(const LocalTime& date) {
  return DaysFromCivil(date.year, date.month, date.day);
}

// The folder is held by reference and must outlive the log. `now` runs while the mutex is held, so
// it must not call back into this object.
ActivityLog::ActivityLog(LogFolder& folder, std::function<LocalTime()> now)
    : folder_(folder), now_(std::move(now)) {}

void ActivityLog::AddSecret(const std::string& secret) {
  // An empty secret would match at every position, and the masking loop in Write would never end.
  if (secret.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& s : secrets_) {
    if (s == secret) return;
  }
  secrets_.push_back(secret);
  // Longer secrets first, so one holding another is masked whole.
  std::sort(secrets_.begin(), secrets_.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool ActivityLog::Write(const std::string& kind, const std::string& text) {
  return WriteLine(kind, text, false);
}

bool ActivityLog::WriteForeign(const std::string& kind, const std::string& text) {
  return WriteLine(kind, text, true);
}

bool ActivityLog::WriteLine(const std::string& kind, const std::string& text, bool foreign) {
  std::unique_lock<std::mutex> lock(mutex_);
  const LocalTime now = now_();
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) clean += (c == '\r' || c == '\n') ? ' ' : c;
  clean = MaskSecrets(clean, secrets_, foreign);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  const std::string file = ActivityLogFileName(now);
  if (file != lastFile_) {
    lastFile_ = file;
    RemoveOldFiles(now);
  }
  const bool written = folder_.Append(file, stamp + ("[" + kind + "] ") + clean + "\r\n");
  // Observers may write lines of their own: they are told outside the lock.
  const std::vector<Observer> observers = observers_;
  lock.unlock();
  for (const Observer& observer : observers) observer(kind, clean);
  return written;
}

void ActivityLog::RemoveOldFiles(const LocalTime& today) {
  // Today counts as one of the kept days: with 14 kept, on 16 December the oldest file that stays
  // is 3 December.
  const int64_t oldestKept = DaysFromCivil(today.year, today.month, today.day) -
                             (kActivityLogKeptDays - 1);
  for (const std::string& name : folder_.FileNames()) {
    int64_t day = 0;
    // Names that are not of the log's own form are left alone, whatever their age.
    if (DayOfFileName(name, &day) && day < oldestKept) folder_.Remove(name);
  }
}

}  // namespace korvane
