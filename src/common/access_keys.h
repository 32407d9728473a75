// Access keys of menus: the letter after '&' in an item's text ("计划任务(&K)").
// Within one menu (and among the menus of the bar) each letter may stand for
// one entry only: a letter two items share only moves the highlight between
// them. Checked at compile time over the menu tables.
#pragma once

#include <cstddef>

namespace korvane {

// The key of `text` upper-cased (ASCII letters), or 0 when it has none; "&&"
// is a literal ampersand, not a key.
constexpr wchar_t AccessKeyOf(const wchar_t* text) {
  for (const wchar_t* c = text; c && *c; ++c) {
    if (*c != L'&') continue;
    if (c[1] == L'&') {
      ++c;
      continue;
    }
    const wchar_t key = c[1];
    return key >= L'a' && key <= L'z' ? static_cast<wchar_t>(key - L'a' + L'A') : key;
  }
  return 0;
}

enum class AccessKeyRole { kMenu, kItem, kNone };

// The index of the first row of a menu table that has no key or repeats a
// key of its menu (an item) or of the bar (a menu); `count` when every key is
// its own. `roleOf(row)` and `textOf(row)` read a row. A menu's items are the
// item rows after it up to the next menu row.
template <class Row, class RoleOf, class TextOf>
constexpr size_t FirstAccessKeyFault(const Row* rows, size_t count, RoleOf roleOf, TextOf textOf) {
  for (size_t i = 0; i < count; ++i) {
    const AccessKeyRole role = roleOf(rows[i]);
    if (role == AccessKeyRole::kNone) continue;
    const wchar_t key = AccessKeyOf(textOf(rows[i]));
    if (key == 0) return i;
    // Walk back over the rows that share this row's scope.
    for (size_t j = i; j-- > 0;) {
      const AccessKeyRole other = roleOf(rows[j]);
      if (role == AccessKeyRole::kItem && other == AccessKeyRole::kMenu) break;
      if (other == role && AccessKeyOf(textOf(rows[j])) == key) return i;
    }
  }
  return count;
}

}  // namespace korvane
