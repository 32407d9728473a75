// The private-bytes reading used by the memory restart, on Windows itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/process_memory.h"

namespace korvane::e2e {
namespace {

TEST(ProcessMemory, ReadsPrivateBytesThatGrowWithWhatAProcessCommits) {
  const uint32_t self = GetCurrentProcessId();
  const std::optional<uint64_t> before = ProcessPrivateBytes(self);
  ASSERT_TRUE(before.has_value());
  EXPECT_GT(*before, 0u);
  // Committed and written to, so it counts on Windows (commit charge) and
  // under Wine (working set) alike.
  const size_t size = 64 * 1024 * 1024;
  auto* block = static_cast<char*>(
      VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < size; i += 4096) block[i] = 1;
  const std::optional<uint64_t> after = ProcessPrivateBytes(self);
  VirtualFree(block, 0, MEM_RELEASE);
  ASSERT_TRUE(after.has_value());
  EXPECT_GE(*after, *before + 60u * 1024 * 1024);

  // A process id nobody has.
  EXPECT_EQ(ProcessPrivateBytes(0xFFFFFFF0u), std::nullopt);
}

}  // namespace
}  // namespace korvane::e2e
