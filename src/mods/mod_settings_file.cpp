#include "mods/mod_settings_file.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "common/app_paths.h"
#include "common/text.h"
#include "mods/mods_enabled.h"

namespace korvane {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// One line of the file: its text without the line end, and the line end
// itself ("\r\n", "\n" or none for a last line without one).
struct Line {
  std::string text;
  std::string end;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      lines.push_back({text.substr(at), ""});
      break;
    }
    const bool cr = nl > at && text[nl - 1] == '\r';
    lines.push_back({text.substr(at, nl - at - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
    at = nl + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.text + line.end;
  return text;
}

// The line end a new line gets: the file's own, CRLF for a new file.
std::string LineEndOf(const std::string& text) {
  const size_t nl = text.find('\n');
  if (nl == std::string::npos) return "\r\n";
  return nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

std::string WithoutBom(const std::string& text) {
  return text.compare(0, 3, kBom) == 0 ? text.substr(3) : text;
}

// What a line is, for the section walk.
struct LineMeaning {
  bool header = false;
  std::string section;  // of a header
  bool keyValue = false;
  std::string key, value;
};

LineMeaning Understand(const std::string& raw) {
  LineMeaning m;
  const std::string line = TrimWhiteSpace(WithoutBom(raw));
  if (line.empty() || line[0] == ';' || line[0] == '#') return m;
  if (line.front() == '[' && line.back() == ']') {
    m.header = true;
    m.section = TrimWhiteSpace(line.substr(1, line.size() - 2));
    return m;
  }
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return m;
  m.keyValue = true;
  m.key = TrimWhiteSpace(line.substr(0, eq));
  m.value = TrimWhiteSpace(line.substr(eq + 1));
  return m;
}

bool IsOurSection(const LineMeaning& m) {
  return m.header && EqualsIgnoringAsciiCase(m.section, kModSettingsSection);
}

// Calls `visit` with each line's index and meaning, and whether it lies in
// the [PalModSettings] section.
void WalkLines(const std::vector<Line>& lines,
               const std::function<void(size_t, const LineMeaning&, bool)>& visit) {
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineMeaning m = Understand(lines[i].text);
    if (m.header) inSection = IsOurSection(m);
    visit(i, m, inSection);
  }
}

// Index of the section header, or npos.
size_t SectionHeader(const std::vector<Line>& lines) {
  size_t found = std::string::npos;
  WalkLines(lines, [&](size_t i, const LineMeaning& m, bool) {
    if (found == std::string::npos && IsOurSection(m)) found = i;
  });
  return found;
}

// The engine reads "True", "true", "yes", "on" and a non-zero number as true.
bool EngineBool(const std::string& value) {
  const std::string v = LowerAscii(value);
  if (v == "true" || v == "yes" || v == "on") return true;
  return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos &&
         v.find_first_not_of('0') != std::string::npos;
}

// Inserts `line` after index `after` (npos: at the start), giving the line
// before it a line end when it had none (the file's last line).
void InsertAfter(std::vector<Line>& lines, size_t after, const std::string& text,
                 const std::string& eol) {
  if (after != std::string::npos && lines[after].end.empty()) lines[after].end = eol;
  const size_t at = after == std::string::npos ? 0 : after + 1;
  lines.insert(lines.begin() + static_cast<long>(at), Line{text, eol});
}

// The key without the engine's array prefix; `op` gets '+', '-', '!', '.'
// or 0.
std::string ArrayKey(const std::string& key, char* op) {
  *op = !key.empty() && std::string_view("+-!.").find(key[0]) != std::string_view::npos ? key[0]
                                                                                         : 0;
  return *op ? TrimWhiteSpace(key.substr(1)) : key;
}

// A value as the engine takes it: one written in double quotes is what
// stands between them.
std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool SamePackage(const std::string& a, const std::string& b) {
  return EqualsIgnoringAsciiCase(a, b);
}

bool Lists(const std::vector<std::string>& list, const std::string& package) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& p) { return SamePackage(p, package); });
}

bool IsActiveModKey(const std::string& key, char* op) {
  return EqualsIgnoringAsciiCase(ArrayKey(key, op), kActiveModListKey);
}

// A new section at the end of the file holding `keyLine`.
std::string AppendSection(const std::string& text, const std::string& keyLine) {
  const std::string eol = LineEndOf(text);
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += eol;
  return out + "[" + kModSettingsSection + "]" + eol + keyLine + eol;
}

}  // namespace

std::string ModSettingsPath(const std::string& serverDir) {
  return JoinPath(serverDir, kModSettingsRel);
}

std::string WorkshopDir(const std::string& serverDir) {
  return JoinPath(serverDir, "Mods\\Workshop\\");
}

std::string ModSettingsText(const std::string& bytes, bool* utf16, bool* bigEndian) {
  std::string text;
  const bool big = bytes.compare(0, 2, "\xFE\xFF") == 0;
  const bool wide =
      (big || bytes.compare(0, 2, "\xFF\xFE") == 0) && MarkedUtf16ToUtf8(bytes, &text);
  if (utf16) *utf16 = wide;
  if (bigEndian) *bigEndian = wide && big;
  return wide ? text : bytes;
}

ModSettings ParseModSettings(const std::string& text) {
  ModSettings settings;
  WalkLines(SplitLines(text), [&](size_t, const LineMeaning& m, bool inSection) {
    if (!inSection || !m.keyValue) return;
    char op = 0;
    if (EqualsIgnoringAsciiCase(m.key, kGlobalEnableModKey)) {
      settings.globalEnabled = EngineBool(Unquoted(m.value));
    } else if (IsActiveModKey(m.key, &op)) {
      std::vector<std::string>& list = settings.activeMods;
      if (op == '!') {
        list.clear();
        return;
      }
      const std::string value = Unquoted(m.value);
      // An empty entry (the engine writes ActiveModList="" for none) names no mod.
      if (value.empty()) return;
      if (op == '-') {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::string& p) { return SamePackage(p, value); }),
                   list.end());
      } else if (op != '+' || !Lists(list, value)) {
        list.push_back(value);
      }
    } else if (EqualsIgnoringAsciiCase(m.key, kWorkshopRootDirKey)) {
      settings.workshopRootDir = Unquoted(m.value);
    }
  });
  return settings;
}

bool ListsPackage(const ModSettings& settings, const std::string& package) {
  return Lists(settings.activeMods, package);
}

std::string WithModActive(const std::string& text, const std::string& package, bool active) {
  // What the engine would make of the file decides, not whether a line
  // names the package: a "-ActiveModList" after it takes it off again.
  if (Lists(ParseModSettings(text).activeMods, package) == active) return text;
  std::vector<Line> lines = SplitLines(text);
  std::vector<size_t> ownLines, takingOff;
  size_t lastActive = std::string::npos, lastKey = std::string::npos;
  WalkLines(lines, [&](size_t i, const LineMeaning& m, bool inSection) {
    if (!inSection || !m.keyValue) return;
    lastKey = i;
    char op = 0;
    if (!IsActiveModKey(m.key, &op)) return;
    lastActive = i;
    if (op == '!' || !SamePackage(Unquoted(m.value), package)) return;
    (op == '-' ? takingOff : ownLines).push_back(i);
  });
  // Switched off: the lines that list it go ("-ActiveModList" lines stay);
  // switched on: the lines that take it off go.
  const std::vector<size_t>& drop = active ? takingOff : ownLines;
  for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
    // A last line without a line end leaves the line before it as the
    // file's last line; it keeps its own end, which is one byte kept
    // more, never a line joined to another.
    lines.erase(lines.begin() + static_cast<long>(*it));
    if (lastActive != std::string::npos && lastActive >= *it) --lastActive;
    if (lastKey != std::string::npos && lastKey >= *it) --lastKey;
  }
  if (!active || Lists(ParseModSettings(JoinLines(lines)).activeMods, package)) {
    return JoinLines(lines);
  }
  const std::string keyLine = std::string(kActiveModListKey) + "=" + package;
  const size_t header = SectionHeader(lines);
  if (header == std::string::npos) return AppendSection(text, keyLine);
  // Lines removed above lay after the header, which stays where it was.
  const size_t after = lastActive != std::string::npos ? lastActive
                       : lastKey != std::string::npos  ? lastKey
                                                       : header;
  InsertAfter(lines, after, keyLine, LineEndOf(text));
  return JoinLines(lines);
}

std::string WithGlobalEnable(const std::string& text, bool enabled) {
  const std::string value = enabled ? "true" : "false";
  std::vector<Line> lines = SplitLines(text);
  bool found = false;
  WalkLines(lines, [&](size_t i, const LineMeaning& m, bool inSection) {
    if (!inSection || !m.keyValue || !EqualsIgnoringAsciiCase(m.key, kGlobalEnableModKey)) return;
    found = true;
    if (EngineBool(Unquoted(m.value)) == enabled) return;  // already so: the line stays as written
    // Keep what stands before the '=' (the key's spelling, blanks).
    std::string& line = lines[i].text;
    line = line.substr(0, line.find('=') + 1) + value;
  });
  if (found) return JoinLines(lines);
  const std::string keyLine = std::string(kGlobalEnableModKey) + "=" + value;
  const size_t header = SectionHeader(lines);
  if (header == std::string::npos) return AppendSection(text, keyLine);
  InsertAfter(lines, header, keyLine, LineEndOf(text));
  return JoinLines(lines);
}

ModSettingsRead ReadModSettingsFile(const std::string& serverDir) {
  ModSettingsRead read;
  switch (ReadFileIfThere(ModSettingsPath(serverDir), &read.text)) {
    case FileRead::kRead:
      read.exists = true;
      read.text = ModSettingsText(read.text, &read.utf16, &read.bigEndian);
      break;
    case FileRead::kMissing: read.text.clear(); break;
    case FileRead::kUnreadable:
      read.code = ErrorCode::kCannotRead;
      read.detail = ModSettingsPath(serverDir);
      break;
  }
  return read;
}

namespace {

FileWriteResult Rewrite(const std::string& serverDir,
                        const std::function<std::string(const std::string&)>& change,
                        const ReplacePolicy& policy) {
  const ModSettingsRead read = ReadModSettingsFile(serverDir);
  if (!read.ok()) return Failed<FileWriteResult>(read.code, read.detail);
  const std::string next = change(read.text);
  if (read.exists && next == read.text) return FileWriteResult{};
  CreateDirectoryChain(JoinPath(serverDir, "Mods\\"));
  std::string bytes = read.utf16 ? Utf8ToMarkedUtf16Le(next) : next;
  if (read.bigEndian) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  }
  return WriteFileReplacing(ModSettingsPath(serverDir), bytes, policy);
}

}  // namespace

FileWriteResult SetModActiveInFile(const std::string& serverDir, const std::string& package,
                                   bool active, const ReplacePolicy& policy) {
  return Rewrite(
      serverDir, [&](const std::string& text) { return WithModActive(text, package, active); },
      policy);
}

FileWriteResult SetGlobalEnableInFile(const std::string& serverDir, bool enabled,
                                      const ReplacePolicy& policy) {
  return Rewrite(
      serverDir, [&](const std::string& text) { return WithGlobalEnable(text, enabled); }, policy);
}

}  // namespace korvane
