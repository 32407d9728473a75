// UTF-8 <-> UTF-16 at the Win32 call: the program's one pair of helpers for
// wchar_t text (wchar_t is UTF-16 on Windows).
#pragma once

#include <string>

#include "common/text.h"

namespace korvane {

inline std::wstring Wide(const std::string& utf8) {
  std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string Narrow(const std::wstring& wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace korvane
