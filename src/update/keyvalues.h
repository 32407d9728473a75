// Valve's KeyValues text format (the ".vdf" files of Steam): keys with
// either a string value or a block of further keys.
//
//   "win32"
//   {
//       "version"  "1700000000"
//       "steamcmd_win32" { "file" "steamcmd_win32.zip.abc" "size" "123" }
//   }
//
// Tokens are quoted strings (with \" \\ \n \t escapes) or bare words;
// "//" starts a comment to the end of the line; a bracketed condition such
// as [$WIN32] after a value is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct KeyValues {
  std::string key;
  std::string value;               // for a string entry
  std::vector<KeyValues> children; // for a block
  bool isBlock = false;

  // The first child with this key, compared without regard to letter case
  // as Steam does; nullptr when there is none.
  const KeyValues* Find(std::string_view childKey) const;
  // The string value of a child, or the empty text.
  std::string Value(std::string_view childKey) const;
};

// Parses a whole text into the top-level entries (the returned root is a
// block with key ""). False with a reason on malformed input: an
// unterminated string or block, a key without a value, a stray "}", or
// nesting deeper than 64 levels.
bool ParseKeyValues(std::string_view text, KeyValues* root, std::string* error);

}  // namespace korvane
