/*
 * Turns edit-box text into numbers and timer periods, cuts text between markers, and computes
 * dates and pseudo-random values. The minute-based periods pass through TextToNumber and then
 * MinutesToMs, so both steps saturate rather than overflow. The random functions share one
 * replaceable counter source, read afresh for each number.
 */
#include "common/helpers.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include "common/text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace korvane {

int64_t TextToNumber(const std::string& utf8) {
  // Fold in GBK, where the full-width forms are the double-byte A3xx
  // (ASCII xx - 0x80) and the ideographic space is A1A1.
  const std::string gbk = Utf8ToGbk(utf8);
  std::string ascii;
  for (size_t i = 0; i < gbk.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    // A lead byte at the very end has no partner; it is copied as it stands and, being no digit,
    // ends the number.
    if (c >= 0x81 && i + 1 < gbk.size()) {
      unsigned char t = static_cast<unsigned char>(gbk[i + 1]);
      if (c == 0xA3 && t >= 0xA1 && t <= 0xFE) {
        // For example, full-width 5 is A3 B5, and B5 - 80 gives 35, ASCII '5'.
        ascii.push_back(static_cast<char>(t - 0x80));
      } else if (c == 0xA1 && t == 0xA1) {
        ascii.push_back(' ');
      } else {
        ascii.push_back('\x01');  // any other double-byte character ends a number
      }
      ++i;
    } else {
      ascii.push_back(static_cast<char>(c));
    }
  }
  size_t i = 0;
  while (i < ascii.size() && ascii[i] == ' ') ++i;
  bool negative = false;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
    negative = ascii[i] == '-';
    ++i;
  }
  int64_t value = 0;
  const int64_t limit = std::numeric_limits<int64_t>::max();
  for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) {
    int digit = ascii[i] - '0';
    // Testing before multiplying avoids signed overflow: at 922337203685477580 a next digit 7
    // still gives the exact maximum, while 8 saturates. Once at the limit, further digits keep it
    // there.
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  // Negative input saturates at -limit, one above the int64 minimum, so the negation cannot
  // overflow.
  return negative ? -value : value;
}

std::string TextBetween(const std::string& text, std::string startMarker, std::string endMarker,
                        size_t startPosition, bool ignoreCase) {
  startMarker = ReplaceAll(startMarker, "#引号", "\"");
  endMarker = ReplaceAll(endMarker, "#引号", "\"");
  // Offsets found in this copy are used to cut the original text, so lowering must keep every byte
  // position.
  const std::string hay = ignoreCase ? LowerAscii(text) : text;
  if (ignoreCase) {
    startMarker = LowerAscii(startMarker);
    endMarker = LowerAscii(endMarker);
  }
  if (startPosition > hay.size()) return std::string();
  size_t s = hay.find(startMarker, startPosition);
  if (s == std::string::npos) return std::string();
  s += startMarker.size();
  size_t e = hay.find(endMarker, s);
  if (e == std::string::npos) return std::string();
  return text.substr(s, e - s);
}

int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and the result is 0.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1 and
  // yoe 399, never a negative yoe.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string FormatDisplayTime(const LocalTime& t) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d年%d月%d日 - %02d时:%02d分:%02d秒", t.year, t.month,
                t.day, t.hour, t.minute, t.second);
  return buffer;
}

size_t CountIdeographs(const std::string& utf8) {
  size_t count = 0;
  // Characters beyond U+FFFF arrive as surrogate pairs, which lie outside the range and are not
  // counted.
  for (char16_t c : Utf8ToUtf16(utf8)) {
    if (c >= 0x4E00 && c <= 0x9FA5) ++count;
  }
  return count;
}

namespace {
uint32_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<uint32_t>(__rdtsc());
#else
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}
std::function<uint32_t()>& CounterSource() {
  static std::function<uint32_t()> source = ReadTimeStampCounter;
  return source;
}
}  // namespace

void SetRandomCounterSource(std::function<uint32_t()> source) {
  // An empty function restores the default, since calling an empty std::function would throw.
  CounterSource() = source ? std::move(source) : std::function<uint32_t()>(ReadTimeStampCounter);
}

uint32_t RandomInRangeFrom(uint32_t counter, uint32_t lo, uint32_t hi) {
  // Unsigned arithmetic wraps by design. Counter 1 gives r = 41; for 97 to 122 the span is 26, so
  // the result is 97 + 15 = 112, 'p'.
  uint32_t r = ((counter * 214013u + 2531011u) >> 16) & 0x7FFFu;
  if (hi == 0) hi = 2147483647u;
  uint32_t span = hi - lo + 1u;
  // hi = 0xFFFFFFFF with lo = 0 wraps to 0: every r is in range then.
  return span == 0 ? lo + r : lo + (r % span);
}

uint32_t RandomInRange(uint32_t lo, uint32_t hi) {
  return RandomInRangeFrom(CounterSource()(), lo, hi);
}

std::string RandomLetters(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(RandomInRange(97, 122)));
  return s;
}

namespace {

constexpr int64_t kMinuteMs = 60000;

int64_t MinutesToMs(int64_t minutes) {
  // Both bounds round toward zero, so a minute count within them multiplies without overflow.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / kMinuteMs;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min() / kMinuteMs;
  if (minutes > kMax) return std::numeric_limits<int64_t>::max();
  if (minutes < kMin) return std::numeric_limits<int64_t>::min();
  return minutes * kMinuteMs;
}

}  // namespace

int BackupTimerPeriod(const std::string& minutesText) {
  const int64_t ms = MinutesToMs(TextToNumber(minutesText));
  // Text without a leading number ends here too, as it reads as 0.
  if (ms <= 0) return 0;
  // Above 35791 minutes the product does not fit a timer's period; such a
  // box gets the longest period there is (about 24.8 days).
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                              : static_cast<int>(ms);
}

int64_t RestartInterval(const std::string& minutesText) {
  return MinutesToMs(TextToNumber(minutesText));
}

}  // namespace korvane
