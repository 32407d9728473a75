// GBK conversions for the native build (unit tests), through glibc's iconv.
#include <iconv.h>

#include <cerrno>

#include "common/text.h"

namespace korvane {
namespace {

// Bytes to step over at a UTF-8 unit iconv refused: a whole character when it
// is well formed (GBK has no form for it), else the lead byte and only those
// following bytes that continue it, so a broken sequence never swallows the
// ASCII or the next character behind it.
size_t Utf8UnitLength(const char* at, size_t left) {
  const auto lead = static_cast<unsigned char>(at[0]);
  const size_t expected = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
  size_t length = 1;
  while (length < expected && length < left &&
         (static_cast<unsigned char>(at[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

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
      const size_t skip = fromUtf8 ? Utf8UnitLength(src, left) : 1;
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
