// GBK conversions for the Windows build: the system's code page 936 tables,
// whatever the user's ANSI code page is.
#include <windows.h>

#include "common/text.h"
#include "common/wide_win.h"

namespace korvane {
namespace {
constexpr UINT kGbk = 936;

std::wstring ToWideFrom(UINT codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

std::string FromWideTo(UINT codePage, const std::wstring& w, BOOL* usedDefault) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, "?",
                              usedDefault);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), s.data(), n, "?",
                      usedDefault);
  return s;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
  return Narrow(ToWideFrom(kGbk, gbk));
}

std::string Utf8ToGbk(const std::string& utf8) {
  return FromWideTo(kGbk, Wide(utf8), nullptr);
}

bool FitsGbk(const std::string& utf8) {
  BOOL usedDefault = FALSE;
  const std::wstring wide = Wide(utf8);
  const std::string gbk = FromWideTo(kGbk, wide, &usedDefault);
  // The code page's best-fit mapping stores some characters as a look-alike
  // without using the default character: only a text that reads back the
  // same fits.
  return !usedDefault && ToWideFrom(kGbk, gbk) == wide;
}

}  // namespace korvane
