// The backup store and its folder walks on real temporary folders.
#include "backups/backup_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backup_fixture.h"
#include "backups/folder_tree.h"
#include "common/ini.h"
#include "common/text.h"

namespace korvane::testing {
namespace {

// The store's root ends in a slash while the live save's path does not, so code that appends names
// to them has to treat the two differently.
TEST(BackupStore, Paths) {
  AppPaths app = MakeAppPaths("/srv/panel");
  BackupPaths b = MakeBackupPaths(app);
  EXPECT_EQ(b.backupRoot, "/srv/panel/PaLWorld_Saved_Backups/");
  EXPECT_EQ(b.liveSaveDir, "/srv/panel/PaLWorld_Data/steamapps/common/PalServer/Pal/Saved");
}

// The point is checked twice: as raw entries and bytes on disk, then through the listing, which
// reads the info file back.
TEST(BackupStore, PointIsACompleteCopyWithItsInfoFileInGbk) {
  BackupFixture f;
  f.MakeLiveSave();
  std::string name;
  ASSERT_EQ(f.store.CreateBackupPoint(&name), CreateResult::kCreated);
  // The name is the clock's moment in UTC seconds. Midnight of the same day gives 1706112000 in
  // the table below; 14:00:15 adds 50415 seconds, which makes 1706162415.
  EXPECT_EQ(name, "1706162415");
  EXPECT_EQ(Snapshot(f.Point(name) / "Saved"), Snapshot(f.Live()));
  EXPECT_EQ(Snapshot(f.Point(name) / "Saved").count("Logs"), 1u);  // empty folders too
  // Only the point folder: nothing left over from making it.
  EXPECT_EQ(Entries(f.Root()), std::vector<std::string>{name});
  EXPECT_EQ(Entries(f.Point(name)), (std::vector<std::string>{"BackUP_Info.Dat", "Saved"}));
  // The bytes are compared undecoded, so an info file written in UTF-8 fails here although its
  // text would look the same.
  const std::string info = ReadBytes(f.Point(name) / "BackUP_Info.Dat");
  // The time of day as the wall clock says, the moment in UTC, and that
  // the point shares no file with another.
  EXPECT_EQ(info, Utf8ToGbk("[INFO]\r\nTime=2024年1月25日14时0分15秒\r\n"
                            "Created_UTC=1706162415\r\nFull_Copy=1\r\n"));
  EXPECT_EQ(f.store.ListBackupPoints(),
            (std::vector<BackupPoint>{{name, "2024年1月25日14时0分15秒"}}));
}

// The edge cases of making and listing points, one table.
TEST(BackupStore, ListingEdgeCases) {
  struct Case {
    const char* what;
    // An ASSERT that fails in here returns from the lambda alone; the loop still goes on to
    // compare the listing.
    std::function<void(BackupFixture&)> arrange;
    std::vector<BackupPoint> expected;
  } cases[] = {
      {"two points in the same second: the later one takes a free name",
       [](BackupFixture& f) {
         f.MakeLiveSave("v1");
         // This file exists in the first save only. It would turn up in the second point if that
         // copy were merged into the first one's folder.
         WriteBytes(f.Live() / "only-in-first.sav", "x");
         ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
         const auto first = Snapshot(f.Point("1706162415"));
         f.MakeLiveSave("v2");
         fs::remove(f.Live() / "only-in-first.sav");
         // The name and the Time come from two readings of the clock: the
         // name stays, the Time moves on by a second.
         f.upcoming = {f.now, {2024, 1, 25, 14, 0, 16}};
         // A ten-digit name takes no digit from the milliseconds and is not rounded up: at 999 ms
         // the stamp is still 1706162415, so the clash is real and the suffix -2 is needed.
         f.ms = 999;
         std::string second;
         ASSERT_EQ(f.store.CreateBackupPoint(&second), CreateResult::kCreated);
         EXPECT_EQ(second, "1706162415-2");
         EXPECT_EQ(Snapshot(f.Point("1706162415")), first);  // untouched
         EXPECT_EQ(Snapshot(f.Point(second) / "Saved"), Snapshot(f.Live()));
         EXPECT_EQ(Entries(f.Root()), (std::vector<std::string>{"1706162415", "1706162415-2"}));
       },
       {{"1706162415", "2024年1月25日14时0分15秒"}, {"1706162415-2", "2024年1月25日14时0分16秒"}}},
      {"a folder that is no time stamp but has an info file is a point",
       [](BackupFixture& f) {
         f.MakePointByHand("my world", "[INFO]\r\nTime=2023年5月1日\r\n");
       },
       {{"my world", "2023年5月1日"}}},
      {"folders without an info file, or with an empty Time, are no points",
       [](BackupFixture& f) {
         f.MakePointByHand("1700000000", "");
         f.MakePointByHand("1700000001", "[INFO]\r\nTime=\r\n");
         // A Time key counts only under [INFO]; the same key in another section does not make the
         // folder a point.
         f.MakePointByHand("1700000002", "[OTHER]\r\nTime=2024年1月1日\r\n");
         WriteBytes(f.Root() / "1700000003", "a file, not a folder");
       },
       {}},
      {"a point made at midnight",
       [](BackupFixture& f) {
         f.MakeLiveSave();
         // At exactly midnight the Time text ends after the day. At 14:00:15 the zero minute is
         // written out, so a zero part alone does not shorten the text.
         f.now = {2024, 1, 25, 0, 0, 0};
         ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
       },
       {{"1706112000", "2024年1月25日"}}},
      {"a clock before 2001 gives nine digits and a millisecond digit",
       [](BackupFixture& f) {
         f.MakeLiveSave();
         f.now = {2000, 1, 1, 0, 0, 0};
         // The seconds are 946656000, one digit short of ten. The first digit of 789 is appended,
         // giving 9466560007, so the name has ten digits like later ones.
         f.ms = 789;
         ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
       },
       {{"9466560007", "2000年1月1日"}}},
      {"listing is in ascending name order ignoring case, hidden folders included",
       [](BackupFixture& f) {
         // The names are made out of order, and each Time repeats its folder's name, so a Time
         // paired with the wrong folder shows up too. Plain byte order would put "Z" before "aB".
         for (const char* n : {"b", "Z", "aB", "a_", "1706162415", ".hidden", "A"}) {
           f.MakePointByHand(n, std::string("[INFO]\r\nTime=") + n + "\r\n");
         }
       },
       {{".hidden", ".hidden"},
        {"1706162415", "1706162415"},
        {"A", "A"},
        {"aB", "aB"},
        {"a_", "a_"},
        {"b", "b"},
        {"Z", "Z"}}},
      {"a missing store lists nothing", [](BackupFixture&) {}, {}},
      {"a save with read-only files is copied whole",
       [](BackupFixture& f) {
         f.MakeLiveSave();
         // This replaces the whole mode, leaving even the owner without write access; copying must
         // not depend on being able to write to the source.
         fs::permissions(f.Live() / "SaveGames/0/ABC/Level.sav", fs::perms::owner_read);
         ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
         EXPECT_EQ(ReadBytes(f.Point("1706162415") / "Saved/SaveGames/0/ABC/Level.sav"),
                   "world v1");
       },
       {{"1706162415", "2024年1月25日14时0分15秒"}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new fixture, so the stamp 1706162415 is free again and no clock setting
    // carries over.
    BackupFixture f;
    c.arrange(f);
    EXPECT_EQ(f.store.ListBackupPoints(), c.expected);
  }
}

TEST(BackupStore, FailedCopiesLeaveNoListedPointAndNothingBehind) {
  struct Case {
    const char* what;
    std::function<void(BackupFixture&)> arrange;
    CreateResult expected;
  } cases[] = {
      {"no save directory", [](BackupFixture&) {}, CreateResult::kNoLiveSave},
      {"an entry that cannot be copied (a pipe)",
       [](BackupFixture& f) {
         f.MakeLiveSave();
         // Opening a pipe for reading normally blocks until a writer appears, so the copy has to
         // notice the kind of entry instead of just opening it, or this test would hang.
         ASSERT_EQ(mkfifo((f.Live() / "SaveGames/0/zz.pipe").c_str(), 0600), 0);
       },
       CreateResult::kCopyFailed},
      {"a dangling link",
       [](BackupFixture& f) {
         f.MakeLiveSave();
         // Nothing creates "gone", so the link has no content to copy. The whole point fails
         // rather than being kept with a file missing.
         fs::create_symlink(f.outside.path() / "gone", f.Live() / "SaveGames/dangling");
       },
       CreateResult::kCopyFailed},
      {"a link loop",
       [](BackupFixture& f) {
         f.MakeLiveSave();
         // The link leads back to its own ancestor: following it gives loop/0/loop/0 and so on
         // without end. The copy must give up with an error, not recurse on or keep a cut-off
         // tree.
         fs::create_directory_symlink(f.Live() / "SaveGames", f.Live() / "SaveGames/0/loop");
       },
       CreateResult::kCopyFailed},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupFixture f;
    c.arrange(f);
    EXPECT_EQ(f.store.CreateBackupPoint(), c.expected);
    EXPECT_TRUE(f.store.ListBackupPoints().empty());
    // The folder is read directly as well, because the listing passes over a folder without an
    // info file and so would hide a half-made copy.
    EXPECT_TRUE(Entries(f.Root()).empty());
  }
}

// The clock stands still between the two attempts, so both want the same name. Cleaning up after
// the second must remove its own partial copy and not the finished point with that stamp.
TEST(BackupStore, FailedCopyInTheSameSecondKeepsTheEarlierPointWhole) {
  BackupFixture f;
  f.MakeLiveSave("v1");
  ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
  const auto first = Snapshot(f.Point("1706162415"));
  // Changed contents make any write into the first point visible in its snapshot.
  f.MakeLiveSave("v2");
  ASSERT_EQ(mkfifo((f.Live() / "Config/zz.pipe").c_str(), 0600), 0);
  EXPECT_EQ(f.store.CreateBackupPoint(), CreateResult::kCopyFailed);
  EXPECT_EQ(Snapshot(f.Point("1706162415")), first);
  EXPECT_EQ(Entries(f.Root()), std::vector<std::string>{"1706162415"});
}

TEST(BackupStore, LinksInsideTheSaveAreCopiedAsRealFiles) {
  BackupFixture f;
  f.MakeLiveSave();
  WriteBytes(f.outside.path() / "shared/world.sav", "linked world");
  // The link's target lies outside the save, so the copy has to follow it to get the world's
  // bytes.
  fs::create_directory_symlink(f.outside.path() / "shared", f.Live() / "SaveGames/linked");
  ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
  const fs::path copied = f.Point("1706162415") / "Saved/SaveGames/linked";
  // Were the link itself kept, the point would change or break whenever the outside folder did.
  EXPECT_FALSE(fs::is_symlink(copied));
  EXPECT_EQ(ReadBytes(copied / "world.sav"), "linked world");
}

TEST(BackupStore, RestorePutsThePointInPlaceAndRemovesTheOldSaveLast) {
  BackupFixture f;
  f.MakeLiveSave("old");
  ASSERT_EQ(f.store.CreateBackupPoint(), CreateResult::kCreated);
  const auto pointTree = Snapshot(f.Point("1706162415") / "Saved");
  // A restore replaces SaveGames alone, so the worlds need a snapshot apart from the one of the
  // whole point.
  const auto pointWorlds = Snapshot(f.Point("1706162415") / "Saved/SaveGames");
  f.MakeLiveSave("new");
  // The point has no such file; a restore that merged into the live folder instead of swapping it
  // would leave it behind.
  WriteBytes(f.Live() / "SaveGames/0/ABC/Players/0003.sav", "joined later");
  // A read-only file in the old save must hinder neither the swap nor the removal afterwards.
  fs::permissions(f.Live() / "SaveGames/0/ABC/Level.sav", fs::perms::owner_read);

  EXPECT_EQ(f.store.RestoreBackupPoint("1706162415"), RestoreResult::kRestored);
  // Exactly the point's worlds: later files are gone; the settings stay.
  EXPECT_EQ(Snapshot(f.Live() / "SaveGames"), pointWorlds);
  // The settings lie beside SaveGames, so they keep the "new" text although the worlds go back to
  // "old".
  EXPECT_EQ(ReadBytes(f.Live() / "Config/WindowsServer/PalWorldSettings.ini"), "[/Script] new");
  EXPECT_EQ(Snapshot(f.Point("1706162415") / "Saved"), pointTree);  // the point stays
  // The swap uses sibling folders of the live save, such as "Saved.restoring" and
  // "Saved.replaced"; after a success none of them may remain.
  EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
}

// With no live save there is nothing to move aside, and the folder for the worlds has to be made
// first. The point's name need not be a time stamp either.
TEST(BackupStore, RestoreWithoutALiveSaveCreatesIt) {
  BackupFixture f;
  f.MakePointByHand("hand", "[INFO]\r\nTime=2023年5月1日\r\n");
  EXPECT_EQ(f.store.RestoreBackupPoint("hand"), RestoreResult::kRestored);
  EXPECT_EQ(ReadBytes(f.Live() / "SaveGames/0/ABC/Level.sav"), "world of hand");
}

// The bad names matter because they are joined to the store's path: an empty name would mean the
// store itself, and ".." the folder that holds it. The last case fails during the copy, which must
// happen before the live save is touched.
TEST(BackupStore, RestoreThatCannotCompleteLeavesTheLiveSaveExactlyAsItWas) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(BackupFixture&)> arrange;
    RestoreResult expected;
  } cases[] = {
      {"a point without its Saved copy", "1700000000",
       [](BackupFixture& f) { f.MakePointByHand("1700000000", "[INFO]\r\nTime=2023年1月1日\r\n", false); },
       RestoreResult::kInvalidPoint},
      {"a point that does not exist", "1700000001", [](BackupFixture&) {},
       RestoreResult::kInvalidPoint},
      {"a name that leaves the store", "..", [](BackupFixture&) {}, RestoreResult::kInvalidPoint},
      {"an empty name", "", [](BackupFixture&) {}, RestoreResult::kInvalidPoint},
      {"a copy that fails half way", "1700000002",
       [](BackupFixture& f) {
         f.MakePointByHand("1700000002", "[INFO]\r\nTime=2023年1月1日\r\n");
         // In name order AAA comes before ZZZ, so a walk in that order has already written a file
         // when it meets the pipe.
         WriteBytes(f.Point("1700000002") / "Saved/SaveGames/AAA/first.sav",
                    "copied before the failure");
         ASSERT_EQ(mkfifo((f.Point("1700000002") / "Saved/SaveGames/ZZZ.pipe").c_str(), 0600), 0);
       },
       RestoreResult::kCopyFailed},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupFixture f;
    f.MakeLiveSave("live");
    c.arrange(f);
    const auto before = Snapshot(f.Live());
    EXPECT_EQ(f.store.RestoreBackupPoint(c.name), c.expected);
    EXPECT_EQ(Snapshot(f.Live()), before);
    // The half-made copy would stand beside the live save, where a snapshot of the save alone
    // would not show it.
    EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
  }
}

TEST(BackupStore, RestoreRemovesLinksOfTheOldSaveWithoutFollowingThem) {
  BackupFixture f;
  f.MakePointByHand("p", "[INFO]\r\nTime=2023年1月1日\r\n");
  f.MakeLiveSave();
  WriteBytes(f.outside.path() / "mods/keep.txt", "outside the save");
  // One link to a folder and one to a file: following the first while removing would empty the
  // outside folder.
  fs::create_directory_symlink(f.outside.path() / "mods", f.Live() / "SaveGames/mods");
  fs::create_symlink(f.outside.path() / "mods/keep.txt", f.Live() / "SaveGames/keep-link.txt");
  const auto outsideBefore = Snapshot(f.outside.path());
  EXPECT_EQ(f.store.RestoreBackupPoint("p"), RestoreResult::kRestored);
  EXPECT_EQ(Snapshot(f.outside.path()), outsideBefore);
  // symlink_status looks at the link itself. A plain exists follows it, and would also answer
  // false for a link left behind whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.Live() / "SaveGames/mods")));
  EXPECT_EQ(Entries(f.Live().parent_path()), std::vector<std::string>{"Saved"});
}

TEST(BackupStore, DeleteRemovesThePointAndNothingOutsideIt) {
  BackupFixture f;
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日\r\n");
  f.MakePointByHand("1706162999", "[INFO]\r\nTime=2024年1月26日\r\n");
  WriteBytes(f.outside.path() / "dir/precious.sav", "must survive");
  WriteBytes(f.outside.path() / "file.sav", "must survive too");
  const fs::path saved = f.Point("1706162415") / "Saved";
  // These links sit in the point itself, so a delete that descended through them would destroy
  // files the store does not own.
  fs::create_directory_symlink(f.outside.path() / "dir", saved / "dir-link");
  fs::create_symlink(f.outside.path() / "file.sav", saved / "file-link.sav");
  fs::permissions(saved / "SaveGames/0/ABC/Level.sav", fs::perms::owner_read);
  const auto outsideBefore = Snapshot(f.outside.path());

  EXPECT_TRUE(f.store.DeleteBackupPoint("1706162415"));
  // The links are gone with the folder, and the check does not follow a link that might be left
  // under the point's name.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.Point("1706162415"))));
  EXPECT_EQ(Snapshot(f.outside.path()), outsideBefore);
  EXPECT_EQ(f.store.ListBackupPoints(),
            (std::vector<BackupPoint>{{"1706162999", "2024年1月26日"}}));
}

TEST(BackupStore, DeleteRefusesNamesThatAreNoFolderInsideTheStore) {
  BackupFixture f;
  f.MakePointByHand("1706162415", "[INFO]\r\nTime=2024年1月25日\r\n");
  // The snapshot covers the whole temporary tree, not just the store, because "../PaLWorld_Data"
  // and ".." aim outside it.
  const auto before = Snapshot(f.temp.path());
  // "1706162415/Saved" does exist below the store, but a point is a direct child, so a name with a
  // separator is refused even when its path is real.
  for (const char* name : {"", ".", "..", "../PaLWorld_Data", "1706162415/Saved", "a\\b", "C:"}) {
    EXPECT_FALSE(f.store.DeleteBackupPoint(name)) << name;
  }
  EXPECT_EQ(Snapshot(f.temp.path()), before);
}

TEST(FolderTree, ListSubfolderNamesSortsAndKeepsOnlyFolders) {
  TempDir dir;
  // "a" and "A" are two folders only on a file system that tells case apart.
  for (const char* n : {"b", "Z", "aB", "a_", "a", "A", "1", "中文", ".h"}) {
    fs::create_directory(dir.path() / n);
  }
  WriteBytes(dir.path() / "0-a-file", "x");
  TempDir other;
  fs::create_directory_symlink(other.path(), dir.path() / "linked");
  int pumped = 0;
  // A link to a folder is listed like a folder. The Chinese name comes last because its UTF-8
  // bytes, compared unsigned, lie above every ASCII letter.
  EXPECT_EQ(ListSubfolderNames(dir.str(), [&] { ++pumped; }),
            (std::vector<std::string>{".h", "1", "A", "a", "aB", "a_", "b", "linked", "Z",
                                      "中文"}));
  // Nine folders, one file and one link make eleven.
  EXPECT_EQ(pumped, 11);  // after every entry, files included
  EXPECT_TRUE(ListSubfolderNames((dir.path() / "missing").string()).empty());
  EXPECT_TRUE(ListSubfolderNames("").empty());
}

TEST(FolderTree, CopyFolderTreeMergesOverwritesAndCreates) {
  TempDir dir;
  const fs::path src = dir.path() / "src", dst = dir.path() / "dst";
  WriteBytes(src / "a.txt", "new a");
  WriteBytes(src / "sub/b.txt", "new b");
  WriteBytes(dst / "a.txt", "old a");
  WriteBytes(dst / "keep.txt", "kept");
  EXPECT_TRUE(CopyFolderTree(src.string(), dst.string()));
  EXPECT_EQ(Snapshot(dst), (std::map<std::string, std::string>{
                               {"a.txt", "new a"}, {"keep.txt", "kept"}, {"sub", "<dir>"},
                               {"sub/b.txt", "new b"}}));
  // A missing destination is created; its parent must exist.
  EXPECT_TRUE(CopyFolderTree(src.string(), (dir.path() / "fresh").string()));
  EXPECT_EQ(Snapshot(dir.path() / "fresh"), Snapshot(src));
  EXPECT_FALSE(CopyFolderTree(src.string(), (dir.path() / "no/parent").string()));
  // A missing source copies nothing and creates nothing.
  EXPECT_FALSE(CopyFolderTree((dir.path() / "missing").string(), (dir.path() / "x").string()));
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
  // The modification time travels with the file.
  const auto when = fs::last_write_time(src / "a.txt") - std::chrono::hours(48);
  // Two days back, the time cannot be mistaken for one that a fresh write would give.
  fs::last_write_time(src / "a.txt", when);
  // The text of a.txt is already the same in both folders, yet the file must take on the source's
  // new time.
  EXPECT_TRUE(CopyFolderTree(src.string(), dst.string()));
  EXPECT_EQ(fs::last_write_time(dst / "a.txt"), when);
}

TEST(FolderTree, RemoveDirectoryTreeRefusesEmptyPathsAndRoots) {
  TempDir dir;
  const fs::path cwd = fs::current_path();
  // The working directory belongs to the whole process. The checks up to its reset are EXPECTs,
  // which do not return early, so a failed one cannot leave later tests in a removed folder.
  fs::current_path(dir.path());
  // Relative names that look like drive roots exist here, so a refusal is
  // seen as their survival.
  WriteBytes(dir.path() / "C:/inside.txt", "x");
  // In "  C:" the drive root shows only once the blanks are dropped. As leading blanks are ignored
  // when removing, the refusal has to judge the trimmed path.
  for (const char* path : {"", "   ", "C:", "C:\\", "C:/", "  C:"}) {
    EXPECT_FALSE(RemoveDirectoryTree(path)) << "[" << path << "]";
  }
  fs::current_path(cwd);
  EXPECT_EQ(ReadBytes(dir.path() / "C:/inside.txt"), "x");
  // A file is no folder.
  WriteBytes(dir.path() / "file.txt", "x");
  EXPECT_FALSE(RemoveDirectoryTree((dir.path() / "file.txt").string()));
  EXPECT_TRUE(fs::exists(dir.path() / "file.txt"));
  EXPECT_FALSE(RemoveDirectoryTree((dir.path() / "missing").string()));
}

TEST(FolderTree, RemoveDirectoryTreeRemovesLinksAsLinks) {
  TempDir dir, outside;
  WriteBytes(outside.path() / "deep/keep.txt", "keep");
  WriteBytes(dir.path() / "tree/a/b/c.txt", "x");
  // The link sits two levels down, so the rule must hold at every depth of the removal and not
  // just for the folder's direct entries.
  fs::create_directory_symlink(outside.path(), dir.path() / "tree/a/to-outside");
  fs::create_symlink(outside.path() / "deep/keep.txt", dir.path() / "tree/file-link");
  fs::create_directory_symlink(outside.path() / "deep", dir.path() / "top-link");
  const auto before = Snapshot(outside.path());
  // Leading blanks and a trailing separator name the same folder.
  EXPECT_TRUE(RemoveDirectoryTree("  " + (dir.path() / "tree").string() + "/"));
  EXPECT_FALSE(fs::exists(dir.path() / "tree"));
  // A link given as the folder itself: only the link goes.
  EXPECT_TRUE(RemoveDirectoryTree((dir.path() / "top-link").string()));
  // The target still exists, so this holds only if the link itself is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "top-link")));
  EXPECT_EQ(Snapshot(outside.path()), before);
}

TEST(FolderTree, NameOrderFoldsToUpperCase) {
  EXPECT_TRUE(NameLessIgnoringCase("aB", "a_"));   // 'B' < '_' < 'b'
  // Without this tie-break the two names would count as equal, and their order in a listing would
  // depend on the order the file system gave.
  EXPECT_TRUE(NameLessIgnoringCase("A", "a"));     // case only: byte order
  EXPECT_FALSE(NameLessIgnoringCase("a", "A"));
  EXPECT_TRUE(NameLessIgnoringCase("1706162415", "1706162416"));
  // Folded, "ABC" is a prefix of "ABCD", and the shorter name comes first.
  EXPECT_TRUE(NameLessIgnoringCase("abc", "ABCD"));
  // A name must not be less than itself, as std::sort requires of its comparison.
  EXPECT_FALSE(NameLessIgnoringCase("x", "x"));
}

TEST(FolderTree, DirectoryChainsAndTreeVisitsStayInsideTheTree) {
  TempDir dir, outside;
  WriteBytes(outside.path() / "far.txt", "x");
  const fs::path chain = dir.path() / "a/b/c";
  EXPECT_TRUE(MakeDirectoryChain(chain.string()));
  EXPECT_TRUE(fs::is_directory(chain));
  // A chain that is already there counts as success, so callers need not check first.
  EXPECT_TRUE(MakeDirectoryChain(chain.string()));  // there already
  WriteBytes(dir.path() / "a/file", "x");
  // A file stands where a folder is needed; the chain fails instead of replacing it.
  EXPECT_FALSE(MakeDirectoryChain((dir.path() / "a/file/d").string()));
  fs::create_directory_symlink(outside.path(), dir.path() / "a/link");
  std::map<std::string, folder_platform::EntryKind> seen;
  EXPECT_TRUE(VisitTree(dir.str(), [&](const std::string& path, folder_platform::EntryKind kind) {
    // Keyed by relative path, the result does not depend on the order in which the file system
    // gives the entries.
    seen[fs::path(path).lexically_relative(dir.path()).generic_string()] = kind;
    return true;
  }));
  using K = folder_platform::EntryKind;
  // The link is told as a link and "far.txt" behind it is not visited. The starting folder itself
  // is not told either.
  EXPECT_EQ(seen, (std::map<std::string, K>{{"a", K::kDirectory}, {"a/b", K::kDirectory},
                                            {"a/b/c", K::kDirectory}, {"a/file", K::kFile},
                                            {"a/link", K::kLink}}));
  // A visit that answers false stops the walk, and so does a missing folder.
  int visits = 0;
  // The first call gives 1 < 2 and goes on; the second gives 2 < 2, false, and ends the walk with
  // three of the five entries unseen.
  EXPECT_FALSE(VisitTree(dir.str(), [&](const std::string&, K) { return ++visits < 2; }));
  EXPECT_EQ(visits, 2);
  // This visitor would always go on, so the false answer can come only from the missing folder.
  EXPECT_FALSE(VisitTree((dir.path() / "missing").string(), [](const std::string&, K) {
    return true;
  }));
}

}  // namespace
}  // namespace korvane::testing
