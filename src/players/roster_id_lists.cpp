#include "players/roster_id_lists.h"

#include "common/text.h"

namespace korvane {
namespace {

// The id a line holds: the text before any "#", without blanks.
std::string IdOfLine(const std::string& line) {
  const size_t hash = line.find('#');
  return TrimWhiteSpace(hash == std::string::npos ? line : line.substr(0, hash));
}

// Calls `f(line, end)` for each line, `end` being the line's terminator.
template <typename F>
void ForEachLine(const std::string& text, F f) {
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    f(text.substr(start, nl - start), nl < text.size() ? std::string("\n") : std::string());
    start = nl + 1;
  }
}

}  // namespace

std::set<std::string> IdsOfList(const std::string& text) {
  std::set<std::string> ids;
  ForEachLine(text, [&](const std::string& line, const std::string&) {
    std::string id = IdOfLine(line);
    if (!id.empty()) ids.insert(std::move(id));
  });
  return ids;
}

std::string WithoutId(const std::string& text, const std::string& id, bool* removed) {
  std::string out;
  out.reserve(text.size());
  *removed = false;
  ForEachLine(text, [&](const std::string& line, const std::string& end) {
    if (!id.empty() && IdOfLine(line) == id) {
      *removed = true;
      return;
    }
    out += line + end;
  });
  return out;
}

std::string WithId(const std::string& text, const std::string& id, const std::string& comment) {
  if (IdsOfList(text).count(id)) return text;
  // The line ending the file already uses; CRLF, Windows' own, for a file
  // that has none yet.
  const bool lf = text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos;
  const std::string eol = lf ? "\n" : "\r\n";
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += eol;
  // A comment must not break the line: its own line breaks become blanks.
  std::string note = ReplaceAll(ReplaceAll(comment, "\r", " "), "\n", " ");
  out += id + (note.empty() ? "" : "  # " + note) + eol;
  return out;
}

bool MustLeaveByWhitelist(const std::set<std::string>& whitelist, const std::string& userId) {
  return !userId.empty() && whitelist.count(userId) == 0;
}

}  // namespace korvane
