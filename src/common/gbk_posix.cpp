// GBK conversions for the native build (unit tests), through glibc's iconv.
#include <iconv.h>

#include <cerrno>

#include "common/text.h"

namespace korvane {
namespace {

// Converts with iconv; an unconvertible or invalid input unit is replaced by
// `replacement` and skipped (one byte of GBK input, one character of UTF-8).
std::string Convert(const char* to, const char* from, const std::string& in,
                    const std::string& replacement, bool* lossless) {
  if (lossless) *lossless = true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  const bool fromUtf8 = std::string(from) == "UTF-8";
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      if (lossless) *lossless = false;
      out += replacement;
      size_t skip = 1;
      if (fromUtf8) {
        unsigned char c = static_cast<unsigned char>(*src);
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (skip > left) skip = left;
      }
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
  return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", nullptr);
}

std::string Utf8ToGbk(const std::string& utf8) {
  return Convert("GBK", "UTF-8", utf8, "?", nullptr);
}

bool FitsGbk(const std::string& utf8) {
  bool lossless = true;
  Convert("GBK", "UTF-8", utf8, "?", &lossless);
  return lossless;
}

}  // namespace korvane
