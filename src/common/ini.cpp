#include "common/ini.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/file_util.h"
#include "common/text.h"

namespace korvane {
namespace {

// "[name]" with optional blanks around; returns false for other lines.
bool ParseSection(const std::string& line, std::string* name) {
  std::string t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = TrimBlanks(t.substr(1, close - 1));
  return true;
}

// "key=value"; comment lines (';') and lines without '=' are no keys.
bool ParseKey(const std::string& line, std::string* key, std::string* value) {
  std::string t = TrimBlanks(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = TrimBlanks(t.substr(0, eq));
  if (value) *value = TrimBlanks(t.substr(eq + 1));
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// GetPrivateProfileString drops one pair of quotes around the whole value
// (after the blanks are trimmed): `Server_Name="My Server"` reads as My Server,
// `'x'` as x. A lone quote, or quotes that do not match, stay.
std::string WithoutQuotePair(const std::string& value) {
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Cuts a value to the profile functions' buffer, measured in stored bytes,
// without splitting a character.
std::string CutToStoredLength(const std::string& utf8) {
  std::string gbk = Utf8ToGbk(utf8);
  if (gbk.size() <= IniDocument::kMaxValueBytes) return utf8;
  size_t cut = IniDocument::kMaxValueBytes;
  // Step back to the start of a GBK character: walk from the front.
  size_t i = 0;
  while (i < gbk.size()) {
    size_t len = static_cast<unsigned char>(gbk[i]) >= 0x81 ? 2 : 1;
    if (i + len > cut) break;
    i += len;
  }
  return GbkToUtf8(gbk.substr(0, i));
}

}  // namespace

IniDocument IniDocument::FromBytes(const std::string& bytes) {
  std::string text;
  // Our own saves are GBK without a mark; a file that starts with the UTF-8
  // mark but does not go on as UTF-8 is GBK text that happens to begin with
  // those bytes ("锘縖" is EF BB BF 5B), and is read as such. UTF-16 with its
  // byte-order mark is read as the profile functions read it too.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 &&
      IsValidUtf8(bytes.substr(3))) {
    text = bytes.substr(3);
  } else if (!MarkedUtf16ToUtf8(bytes, &text)) {
    text = GbkToUtf8(bytes);
  }
  IniDocument doc;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    line.text = raw;
    line.isSection = ParseSection(raw, &line.section);
    doc.lines_.push_back(line);
    start = end + 1;
  }
  return doc;
}

IniDocument IniDocument::Load(const std::string& path) {
  std::string bytes;
  switch (ReadFileIfThere(path, &bytes)) {
    case FileRead::kRead: return FromBytes(bytes);
    case FileRead::kMissing: return IniDocument();
    case FileRead::kUnreadable: break;
  }
  IniDocument doc;
  doc.unreadable_ = true;
  return doc;
}

size_t IniDocument::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].isSection && EqualsIgnoringAsciiCase(lines_[i].section, section)) return i;
  }
  return std::string::npos;
}

size_t IniDocument::SectionEnd(size_t sectionLine) const {
  size_t i = sectionLine + 1;
  while (i < lines_.size() && !lines_[i].isSection) ++i;
  return i;
}

size_t IniDocument::FindKey(size_t sectionLine, const std::string& key) const {
  size_t end = SectionEnd(sectionLine);
  for (size_t i = sectionLine + 1; i < end; ++i) {
    std::string k;
    if (ParseKey(lines_[i].text, &k, nullptr) && EqualsIgnoringAsciiCase(k, key)) return i;
  }
  return std::string::npos;
}

bool IniDocument::Has(const std::string& section, const std::string& key) const {
  size_t s = FindSection(section);
  return s != std::string::npos && FindKey(s, key) != std::string::npos;
}

std::string IniDocument::Get(const std::string& section, const std::string& key,
                             const std::string& fallback) const {
  size_t s = FindSection(section);
  if (s == std::string::npos) return fallback;
  size_t k = FindKey(s, key);
  if (k == std::string::npos) return fallback;
  std::string name, value;
  ParseKey(lines_[k].text, &name, &value);
  return CutToStoredLength(WithoutQuotePair(value));
}

void IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
  Line keyLine;
  // A read trims blanks around a value and drops one pair of quotes around
  // it; a value it would change (a password that begins or ends with a
  // blank, one in quotes of its own) is stored inside one more pair.
  const bool readWouldChange = WithoutQuotePair(value) != value || TrimBlanks(value) != value;
  keyLine.text = key + "=" + (readWouldChange ? "\"" + value + "\"" : value);
  size_t s = FindSection(section);
  if (s == std::string::npos) {
    Line head;
    head.text = "[" + section + "]";
    head.section = section;
    head.isSection = true;
    lines_.push_back(head);
    lines_.push_back(keyLine);
    return;
  }
  size_t k = FindKey(s, key);
  if (k != std::string::npos) {
    lines_[k] = keyLine;
    return;
  }
  // After the section's last non-blank line, so blank separators stay below.
  size_t end = SectionEnd(s);
  size_t at = end;
  while (at > s + 1 && TrimBlanks(lines_[at - 1].text).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), keyLine);
}

std::string IniDocument::ToBytes() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += "\r\n";
  }
  return Utf8ToGbk(text);
}

std::string IniDocument::FirstLineNotFittingGbk() const {
  for (const Line& line : lines_) {
    if (FitsGbk(line.text)) continue;
    std::string key;
    return ParseKey(line.text, &key, nullptr) ? key : line.text;
  }
  return std::string();
}

FileWriteResult IniDocument::Save(const std::string& path, const ReplacePolicy& policy) const {
  if (unreadable_) return Failed<FileWriteResult>(ErrorCode::kCannotRead, path);
  const std::string notFitting = FirstLineNotFittingGbk();
  if (!notFitting.empty()) return Failed<FileWriteResult>(ErrorCode::kCannotEncode, notFitting);
  return WriteFileReplacing(path, ToBytes(), policy);
}

}  // namespace korvane
