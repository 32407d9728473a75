// The two lists of account ids kept as text files, one id a line:
//   - the game's own ban list, Pal\Saved\SaveGames\banlist.txt, which the
//     server reads at start and rewrites on a ban or unban through the API;
//   - the panel's whitelist, PaLWorld_Data\Players\whitelist.txt, which the
//     host may edit by hand: "#" starts a comment (a line of its own or the
//     rest of a line), and every line the panel does not change is kept.
// Ids are compared exactly; blanks around them and "\r" are not part of them.
// Notepad may save either file with a UTF-8 byte-order mark or as "Unicode"
// (UTF-16 with its mark, either byte order): the bytes are decoded first,
// and a change is written back in the form the file had.
#pragma once

#include <set>
#include <string>

namespace korvane {

constexpr char kBanListFile[] = "banlist.txt";
constexpr char kWhitelistFile[] = "whitelist.txt";

// How a list file's bytes are stored.
enum class ListEncoding { kPlain, kUtf8Bom, kUtf16Le, kUtf16Be };

// A list file's bytes as UTF-8 text without any byte-order mark, and the
// form they were stored in (`encoding` may be null).
std::string ListTextOfBytes(const std::string& bytes, ListEncoding* encoding);
// The text stored back in that form.
std::string ListBytesOfText(const std::string& text, ListEncoding encoding);

// The ids of a list's text.
std::set<std::string> IdsOfList(const std::string& text);

// The text with every line naming `id` removed (other lines as they were).
// `removed` says whether there was one.
std::string WithoutId(const std::string& text, const std::string& id, bool* removed);

// The text with `id` on a line of its own at the end, "  # <comment>" after
// it when a comment is given; the text as it was when the id is there.
std::string WithId(const std::string& text, const std::string& id,
                   const std::string& comment = std::string());

// The whitelist rule: whether a player online must go. Players with no id
// cannot be matched and stay (the game reports one for everyone who loaded).
bool MustLeaveByWhitelist(const std::set<std::string>& whitelist, const std::string& userId);

}  // namespace korvane
