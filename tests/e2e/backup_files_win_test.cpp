// The backup store's removals on the Windows file system itself: what
// Windows refuses (a read-only file or folder), what it shares between
// the names of a hard-linked file (its attributes), and paths longer than
// MAX_PATH.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "backups/backup_store.h"
#include "backups/folder_tree.h"
#include "backups/long_path_win.h"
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

TEST(BackupFilesWin, PathsAreGivenTheFormThatPassesMaxPath) {
  std::wstring here(GetCurrentDirectoryW(0, nullptr), L'\0');
  here.resize(GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data()));
  if (here.back() != L'\\') here += L'\\';
  const std::string deep = "C:\\Pal\\" + std::string(300, 'x') + "\\Level.sav";
  const struct {
    std::string path;
    std::wstring form;
  } cases[] = {
      {"C:\\Pal\\Saved", L"\\\\?\\C:\\Pal\\Saved"},
      {"C:\\", L"\\\\?\\C:\\"},
      // Verbatim paths are not tidied by Windows: that happens first.
      {"C:/Pal/./Saved/../Saved/Level.sav", L"\\\\?\\C:\\Pal\\Saved\\Level.sav"},
      {"Saved\\Level.sav", L"\\\\?\\" + here + L"Saved\\Level.sav"},
      {"\\\\nas\\games\\Saved", L"\\\\?\\UNC\\nas\\games\\Saved"},
      {"//nas/games/Saved", L"\\\\?\\UNC\\nas\\games\\Saved"},
      {"\\\\?\\C:\\Pal\\Saved", L"\\\\?\\C:\\Pal\\Saved"},
      {"\\\\?\\UNC\\nas\\games\\Saved", L"\\\\?\\UNC\\nas\\games\\Saved"},
      {deep, L"\\\\?\\" + std::wstring(deep.begin(), deep.end())},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_platform::LongPath(c.path), c.form) << c.path;
  }
}

// The "\\?\" form of a test path: the set-up and the checks must not be
// held to MAX_PATH themselves.
std::wstring Verbatim(const fs::path& path) {
  return L"\\\\?\\" + path.lexically_normal().wstring();
}

void PutDeep(const fs::path& path, const std::string& bytes) {
  std::vector<fs::path> chain;
  for (fs::path p = path.parent_path(); p != p.root_path(); p = p.parent_path()) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) CreateDirectoryW(Verbatim(*it).c_str(), nullptr);
  HANDLE file = CreateFileW(Verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(file);
}

std::string ReadDeep(const fs::path& path) {
  HANDLE file = CreateFileW(Verbatim(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[256];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return std::string(buffer, got);
}

bool PresentDeep(const fs::path& path) {
  return GetFileAttributesW(Verbatim(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Wine does not hold paths to MAX_PATH, so under Wine this shows the walks
// work end to end with such paths; the form table above is what Windows
// itself needs.
TEST(BackupFilesWin, ASaveDeeperThanMaxPathIsBackedUpRestoredAndRemoved) {
  e2e::RunDir run("long-paths");
  ASSERT_EQ(run.path().wstring()[1], L':');
  fs::path rel = fs::path("SaveGames") / "0";
  for (char c : std::string("ABCDEF")) rel /= std::string(60, c);
  rel /= "Level.sav";
  const fs::path live = run.path() / "Saved";
  ASSERT_GT((live / rel).wstring().size(), 400u);
  PutDeep(live / rel, "first");

  BackupStore store({e2e::Utf8((run.path() / "store").wstring()) + "\\",
                     e2e::Utf8(live.wstring()), ""},
                    {[] { return LocalTime{2024, 1, 25, 9, 5, 30}; }, [] { return 0; },
                     [] { return int64_t{1706144730}; }});
  store.SetFreeSpaceMargin(0);
  std::string name;
  ASSERT_EQ(store.CreateBackupPoint(&name), CreateResult::kCreated);
  const fs::path pointCopy = run.path() / "store" / name / "Saved";
  EXPECT_EQ(ReadDeep(pointCopy / rel), "first");

  // A copy of the tree and its removal, as a restore moves the game's own
  // backups.
  const fs::path copy = run.path() / "copy";
  EXPECT_TRUE(CopyFolderTree(e2e::Utf8(live.wstring()), e2e::Utf8(copy.wstring())));
  EXPECT_EQ(ReadDeep(copy / rel), "first");
  EXPECT_TRUE(RemoveDirectoryTree(e2e::Utf8(copy.wstring())));
  EXPECT_FALSE(PresentDeep(copy));

  PutDeep(live / rel, "second");
  ASSERT_EQ(store.RestoreBackupPoint(name, nullptr), RestoreResult::kRestored);
  EXPECT_EQ(ReadDeep(live / rel), "first");
  // The save it replaced was removed, deep file and all.
  EXPECT_FALSE(PresentDeep(run.path() / "Saved.replaced"));
  EXPECT_FALSE(PresentDeep(run.path() / "Saved.restoring"));

  EXPECT_TRUE(store.DeleteBackupPoint(name));
  EXPECT_FALSE(PresentDeep(run.path() / "store" / name));
  // The live save too (the run folder's own clean-up is held to MAX_PATH).
  EXPECT_TRUE(RemoveDirectoryTree(e2e::Utf8(live.wstring())));
  EXPECT_FALSE(PresentDeep(live));
}

}  // namespace
}  // namespace korvane
