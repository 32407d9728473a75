#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace korvane {
namespace {

TEST(GbkConversion, ABrokenUtf8SequenceCostsOnlyItsOwnBytes) {
  // One '?' for each broken or unrepresentable unit; whatever follows it,
  // ASCII or a character of its own, comes through.
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"three-byte lead then ASCII", "\xE4" "ab", "?ab"},
      {"four-byte lead then ASCII", "\xF0" "abc", "?abc"},
      {"two-byte lead then ASCII", "x\xC3" "y", "x?y"},
      {"cut-off character then a whole one", "\xE4\xB8" "中", "?\xD6\xD0"},
      {"stray continuation byte", "a\x80" "b", "a?b"},
      {"lead byte at the very end", "a\xE4", "a?"},
      {"a whole character GBK lacks", "a😀b", "a?b"},
      {"invalid lead bytes", "\xC0" "a\xFF" "b", "?a?b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.name;
  }
}

}  // namespace
}  // namespace korvane
