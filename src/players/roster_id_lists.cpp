#include "players/roster_id_lists.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/text.h"

namespace korvane {
namespace {

// The id a line holds: the text before any "#", without blanks.
std::string IdOfLine(const std::string& line) {
  const size_t hash = line.find('#');
  return TrimWhiteSpace(hash == std::string::npos ? line : line.substr(0, hash));
}

// Some builds of the game write their ban list as ids run together on one
// line ("steam_1steam_2"): a line is cut before every platform prefix.
std::vector<std::string> IdsOfLine(const std::string& line) {
  static const char* const kPrefixes[] = {"steam_", "ps5_", "ps4_", "gdk_", "xbox_", "mac_",
                                          "epic_"};
  const std::string text = IdOfLine(line);
  std::vector<std::string> ids;
  size_t start = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    for (const char* prefix : kPrefixes) {
      if (text.compare(i, std::char_traits<char>::length(prefix), prefix) == 0) {
        ids.push_back(text.substr(start, i - start));
        start = i;
        break;
      }
    }
  }
  if (start < text.size()) ids.push_back(text.substr(start));
  return ids;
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

std::string ListTextOfBytes(const std::string& bytes, ListEncoding* encoding) {
  ListEncoding found = ListEncoding::kPlain;
  std::string text;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    found = ListEncoding::kUtf8Bom;
    text = bytes.substr(3);
  } else if (MarkedUtf16ToUtf8(bytes, &text)) {
    found = bytes[0] == '\xFF' ? ListEncoding::kUtf16Le : ListEncoding::kUtf16Be;
  } else {
    text = bytes;
  }
  if (encoding) *encoding = found;
  return text;
}

std::string ListBytesOfText(const std::string& text, ListEncoding encoding) {
  switch (encoding) {
    case ListEncoding::kPlain: return text;
    case ListEncoding::kUtf8Bom: return "\xEF\xBB\xBF" + text;
    case ListEncoding::kUtf16Le: return Utf8ToMarkedUtf16Le(text);
    case ListEncoding::kUtf16Be: {
      std::string bytes = Utf8ToMarkedUtf16Le(text);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
      return bytes;
    }
  }
  return text;
}

std::set<std::string> IdsOfList(const std::string& text) {
  std::set<std::string> ids;
  ForEachLine(text, [&](const std::string& line, const std::string&) {
    for (std::string& id : IdsOfLine(line)) ids.insert(std::move(id));
  });
  return ids;
}

std::string WithoutId(const std::string& text, const std::string& id, bool* removed) {
  std::string out;
  out.reserve(text.size());
  *removed = false;
  ForEachLine(text, [&](const std::string& line, const std::string& end) {
    std::vector<std::string> ids = IdsOfLine(line);
    if (id.empty() || std::find(ids.begin(), ids.end(), id) == ids.end()) {
      out += line + end;
      return;
    }
    *removed = true;
    if (ids.size() == 1) return;
    // The others of a run-together line stay on it, as the game wrote them.
    std::string rest;
    for (const std::string& other : ids) {
      if (other != id) rest += other;
    }
    if (!line.empty() && line.back() == '\r') rest += '\r';
    out += rest + end;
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
  // A list run together on one line (the game's own form) is continued so.
  if (!out.empty() && out.find('\n') == std::string::npos && comment.empty() &&
      IdsOfLine(out).size() > 1) {
    return out + id;
  }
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
