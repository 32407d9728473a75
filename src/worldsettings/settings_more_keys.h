// The second table beside the catalog: Chinese names, one-line descriptions
// and kinds for the keys the game reads today that the catalog does not
// describe (most came with 0.5, 0.6 and 1.0), and the keys the game no
// longer reads. Keys are matched without regard to letter case, as the game
// matches them.
#pragma once

#include <string>
#include <vector>

namespace korvane {

// A list value in the game's tuple form, (Steam,Xbox,PS5,Mac), edited with
// one checkbox per member.
constexpr char kKindList[] = "列表";

// The description of a key the game no longer reads.
constexpr char kRetiredDescription[] = "旧版设置，游戏已不再使用";

struct MoreKeyInfo {
  const char* key;
  const char* name;
  const char* description;
  const char* kind;  // kKindText, kKindNumber, kKindChoice or kKindList
};

// Every row of the second table, in a fixed order.
const std::vector<MoreKeyInfo>& MoreKeyInfos();

// The row for `key` (any letter case), or nullptr.
const MoreKeyInfo* FindMoreKeyInfo(const std::string& key);

// Whether the game no longer reads `key` (AllowConnectPlatform, replaced by
// CrossplayPlatforms). Such a key is kept as written in a file that has it
// and never added to one that lacks it.
bool IsRetiredKey(const std::string& key);

}  // namespace korvane
