// The backup store's removals on the Windows file system itself: what
// Windows refuses (a read-only file or folder) and what it shares between
// the names of a hard-linked file (its attributes).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "backups/folder_tree.h"
#include "driver.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void MakeReadOnly(const fs::path& path) {
  SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_READONLY);
}

bool ReadOnly(const fs::path& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

TEST(BackupFilesWin, ReadOnlyFilesAndFoldersAreRemovedAndASharedFileOnlyLosesOneName) {
  e2e::RunDir run("readonly");
  const fs::path older = run.path() / "store" / "1706162415";
  const fs::path newer = run.path() / "store" / "1706163015";
  const fs::path ini = fs::path("Saved") / "Config" / "WindowsServer" / "PalWorldSettings.ini";
  Put(older / ini, "[/Script] admin");
  MakeReadOnly(older / ini);
  MakeReadOnly(older / "Saved" / "Config");
  fs::create_directories((newer / ini).parent_path());
  ASSERT_TRUE(CreateHardLinkW((newer / ini).c_str(), (older / ini).c_str(), nullptr));

  EXPECT_TRUE(RemoveDirectoryTree(e2e::Utf8(older.wstring())));
  EXPECT_FALSE(fs::exists(older));
  // The other point's name of the file is whole.
  std::ifstream in(newer / ini, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "[/Script] admin");
}

TEST(BackupFilesWin, AReadOnlyFileHeldOpenStaysReadOnly) {
  e2e::RunDir run("readonly-held");
  const fs::path point = run.path() / "store" / "1706162415";
  const fs::path file = point / "Saved" / "Level.sav";
  Put(file, "world");
  MakeReadOnly(file);
  // Held without delete sharing, as a viewer or a scanner may hold it.
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RemoveDirectoryTree(e2e::Utf8(point.wstring())));
  CloseHandle(held);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(ReadOnly(file));  // its attribute as it was, for the other names it may have
  EXPECT_TRUE(RemoveDirectoryTree(e2e::Utf8(point.wstring())));
  EXPECT_FALSE(fs::exists(point));
}

}  // namespace
}  // namespace korvane
