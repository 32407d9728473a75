// Installing a mod from an archive as hosts get them: names in GBK from a
// Chinese Windows, names Windows would take for one file or for a device,
// the staging outside the folders the game loads, a move refused half-way,
// and what an install cut short leaves for the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "common/text.h"
#include "common/zip_reader.h"
#include "mods/mod_install.h"
#include "mods/mod_scan.h"
#include "mods/mods_panel.h"
#include "file_tree.h"
#include "temp_dir.h"
#include "zip_builder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TreeBytes;
using korvane::testing::BuildZip;
using korvane::testing::ZipFileSpec;

// Info-ZIP's Unicode Path field for an entry stored as `raw`.
std::string UnicodePathField(const std::string& raw, const std::string& utf8) {
  // The field is a two-byte id, a two-byte length, one version byte, the CRC-32 of `raw`, then the
  // UTF-8 name. PutU16 and PutU32 append to `field`, so the order of the calls is the layout.
  std::string field;
  testing::PutU16(field, 0x7075);
  // The length counts what follows it: one version byte and four CRC bytes, then the name. For
  // 汉化界面_P.pak, 18 bytes in UTF-8, that is 23.
  testing::PutU16(field, static_cast<uint32_t>(5 + utf8.size()));
  field += '\x01';
  // The CRC ties the field to the name stored in the entry. With another `raw` it no longer
  // matches, which is how the last case below makes a leftover field.
  testing::PutU32(field, static_cast<uint32_t>(crc32(
                             0, reinterpret_cast<const Bytef*>(raw.data()),
                             static_cast<uInt>(raw.size()))));
  return field + utf8;
}

TEST(ModZipNames, DecodedByTheirFlagOrAsGbk) {
  const std::string chinese = "汉化界面_P.pak";
  const std::string gbk = Utf8ToGbk(chinese);
  struct Case {
    const char* what;
    ZipFileSpec entry;
    bool ok;
    std::string name;
  };
  // In the fourth case the flag decides alone: GBK bytes under it are an error, with no second
  // attempt as GBK. In the last case the CRC was made over old.pak, not over the stored name, so
  // the field is passed over and the name is read as GBK.
  const Case cases[] = {
      {"GBK without the flag (Explorer, 7-Zip on Chinese Windows)", {gbk, "x"}, true, chinese},
      {"UTF-8 with the flag", {chinese, "x", true, kZipUtf8Flag}, true, chinese},
      {"ASCII either way", {"Plain_P.pak", "x"}, true, "Plain_P.pak"},
      {"flagged as UTF-8 but is not", {gbk, "x", true, kZipUtf8Flag}, false, ""},
      {"a Unicode Path field made for this name",
       {"?_P.pak", "x", true, 0, UnicodePathField("?_P.pak", chinese)}, true, chinese},
      {"a Unicode Path field left from another name",
       {gbk, "x", true, 0, UnicodePathField("old.pak", "old.pak")}, true, chinese},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = BuildZip({c.entry});
    ZipReader zip(bytes);
    std::string why, name;
    ASSERT_TRUE(zip.Open(&why)) << why;
    ASSERT_EQ(zip.entries().size(), 1u);
    EXPECT_EQ(ZipEntryNameUtf8(zip.entries()[0], &name), c.ok);
    // After a refused name the content of `name` is left open, so it is compared just for names
    // that decode.
    if (c.ok) {
      EXPECT_EQ(name, c.name);
    }
  }
}

TEST(ModZipNames, WindowsDeviceNamesAreFound) {
  struct Case {
    const char* name;
    bool reserved;
  };
  // Each part of the path is looked at, in any letter case and without its extension: lpt9.pak and
  // Mod/Com3/x.txt are both found, x.con is not. A blank before the dot does not hide NUL.
  // \xC2\xB9 is a superscript one in UTF-8, which Windows takes as a port digit; COM0, COM10 and a
  // bare LPT are ordinary names.
  const Case cases[] = {
      {"CON", true},          {"con.txt", true},       {"Mod/NUL", true},
      {"Mod/aux.json", true}, {"PRN", true},           {"COM1", true},
      {"lpt9.pak", true},     {"Mod/Com3/x.txt", true}, {"NUL .txt", true},
      {"COM\xC2\xB9", true},  {"CONOUT$", true},       {"COM0", false},
      {"COM10", false},       {"CONSOLE.txt", false},  {"Mod/icon.png", false},
      {"LPT", false},         {"x.con", false},        {"Mod/Info.json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasReservedPart(c.name), c.reserved) << c.name;
}

class ModInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ~mods folder exists before each test, the Workshop folder does not: an official mod
    // installed here also needs its parent folders made.
    fs::create_directories(paks_);
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before a test reads them.
    std::ofstream(paks_ / "Old_P.pak") << "old";
  }
  std::string server() const { return server_.string() + "/"; }
  // The counter gives a1.zip, a2.zip and so on, so a second archive in one test does not replace
  // the first. They lie beside the server folder: a snapshot of server_ does not contain them, one
  // of temp_.path() does.
  std::string Archive(const std::vector<ZipFileSpec>& files) {
    const fs::path path = temp_.path() / ("a" + std::to_string(++archives_) + ".zip");
    std::ofstream(path, std::ios::binary) << BuildZip(files);
    return path.string();
  }

  // The order of these members matters: server_ is built from temp_, then paks_ and workshop_ from
  // server_, and members are initialised in the order they are declared.
  testing::TempDir temp_;
  fs::path server_ = temp_.path() / "PalServer";
  fs::path paks_ = server_ / "Pal" / "Content" / "Paks" / "~mods";
  fs::path workshop_ = server_ / "Mods" / "Workshop";
  int archives_ = 0;
};

TEST_F(ModInstallTest, GbkNamesInstallUnderTheirChineseNames) {
  const std::string folder = Utf8ToGbk("中文模组/");
  // The entry names are GBK but the text of Info.json is UTF-8. The mod lands under its
  // PackageName, Zhong, so the Chinese folder name in the archive shows up nowhere on disk.
  const ModInstall official = InstallMod(
      server(), Archive({{folder + "Info.json", R"({"ModName":"中文","PackageName":"Zhong"})"},
                         {folder + Utf8ToGbk("说明.txt"), "readme"}}));
  ASSERT_TRUE(official.ok()) << official.detail;
  // The literal is UTF-8; u8path says so, where a plain narrow path would be read in the code page
  // of the system on Windows.
  EXPECT_EQ(ReadFile(workshop_ / "Zhong" / fs::u8path("说明.txt")), "readme");

  const std::string stem = Utf8ToGbk("~mods/汉化界面_P");
  const ModInstall pak = InstallMod(server(), Archive({{stem + ".pak", "pak"},
                                                       {stem + ".utoc", "utoc"},
                                                       {stem + ".ucas", "ucas"}}));
  ASSERT_TRUE(pak.ok()) << pak.detail;
  EXPECT_EQ(pak.name, "汉化界面_P.pak");
  for (const char* part : {".pak", ".utoc", ".ucas"}) {
    // Each file was given its extension without the dot as content, so `part + 1` skips the dot:
    // ".pak" is compared with "pak".
    EXPECT_EQ(ReadFile(paks_ / fs::u8path(std::string("汉化界面_P") + part)), part + 1);
  }
  // The second byte of 淺 is the byte of '\': it is no separator inside a GBK character.
  ASSERT_EQ(Utf8ToGbk("淺"), "\x9C\x5C");
  // Split at its byte 0x5C, this name would become a folder called \x9C and a file 色_P.pak, and
  // the read below would find nothing under the full name.
  const ModInstall light = InstallMod(server(), Archive({{Utf8ToGbk("淺色_P.pak"), "light"}}));
  ASSERT_TRUE(light.ok()) << light.detail;
  EXPECT_EQ(ReadFile(paks_ / fs::u8path("淺色_P.pak")), "light");
}

// Each archive is refused as a whole, before anything is written.
TEST_F(ModInstallTest, NamesWindowsCannotKeepApartAreRefused) {
  // A valid Info.json, so that a case using it is refused for its names and not because the
  // archive holds no mod.
  const std::string info = R"({"ModName":"M","PackageName":"M"})";
  struct Case {
    const char* what;
    std::vector<ZipFileSpec> files;
    const char* says;
  };
  // \xC3\x84 and \xC3\xA4 are Ä and ä, which a comparison folding just ASCII would keep apart. The
  // two X_P.pak files differ by folder in the archive, but both would land directly in ~mods.
  // COM1.txt stands beside an installable Y_P.pak and still refuses the whole archive.
  const Case cases[] = {
      {"two names that differ in case",
       {{"M/Info.json", info}, {"M/Readme.txt", "a"}, {"M/README.TXT", "b"}},
       "只有大小写不同"},
      {"non-ASCII letters differ in case",
       {{"M/Info.json", info},
        {"M/\xC3\x84.txt", "a", true, kZipUtf8Flag},
        {"M/\xC3\xA4.txt", "b", true, kZipUtf8Flag}},
       "只有大小写不同"},
      {"a trailing dot Windows drops",
       {{"M/Info.json", info}, {"M/a.txt", "a"}, {"M/a.txt.", "b"}},
       "只有大小写不同"},
      {"a file and a folder of one name",
       {{"M/Info.json", info}, {"M/data", "a"}, {"M/Data/x.txt", "b"}},
       "同名"},
      {"GBK names that differ in case",
       {{"~mods/\xBA\xBA.pak", "a"}, {"~mods/\xBA\xBA.PAK", "b"}},
       "只有大小写不同"},
      {"one name twice", {{"M/Info.json", info}, {"M/a.lua", "a"}, {"M/a.lua", "b"}}, "有两个"},
      {"a Pak pair in two folders", {{"a/X_P.pak", "a"}, {"b/x_p.pak", "b"}}, "两个名为"},
      {"a character Windows names cannot hold",
       {{"M/Info.json", info}, {"M/what?.txt", "c"}},
       "不能用的字符"},
      {"a device name", {{"M/Info.json", info}, {"M/con.txt", "c"}}, "设备名"},
      {"a device name with an extension", {{"COM1.txt", "c"}, {"Y_P.pak", "p"}}, "设备名"},
      {"a device name as PackageName",
       {{"M/Info.json", R"({"ModName":"M","PackageName":"NUL"})"}},
       "不能用作文件夹名"},
      {"flagged UTF-8 that is not", {{"\xBA\xBA_P.pak", "a", true, kZipUtf8Flag}}, "UTF-8"},
  };
  const auto before = TreeBytes(temp_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = Archive(c.files);
    // Taken after the archive is written and over the whole temporary folder, so a staging folder
    // or an extracted file left anywhere in it would show as a difference.
    const auto withArchive = TreeBytes(temp_.path());
    const ModInstall refused = InstallMod(server(), archive);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.detail.find(c.says), std::string::npos) << refused.detail;
    EXPECT_EQ(TreeBytes(temp_.path()), withArchive);
    // Without this the last comparison with `before` would fail on the test's own archives.
    fs::remove(archive);
  }
  EXPECT_EQ(TreeBytes(temp_.path()), before);
}

// The files are written where the game never looks, and moved into place
// with renames at the end: .utoc/.ucas first, the .pak that mounts them last.
TEST_F(ModInstallTest, StagesOutsideTheLoadedFoldersAndMovesThePakLast) {
  std::vector<std::pair<std::string, std::string>> moves;
  bool stagedFilesSeen = false;
  // Stands in for the rename of the install: it notes each move and then really makes it, so the
  // install can finish and its order can be checked afterwards.
  InstallDisk disk{[&](const std::string& from, const std::string& to) {
    // True on the first move, before anything is recorded. That is the one moment when all files
    // are staged and none is in place.
    if (moves.empty() && !stagedFilesSeen) {
      // Everything is written before the first move, and only in the staging area.
      stagedFilesSeen = fs::exists(fs::u8path(ModStagingRoot(server())));
      for (const auto& entry : fs::recursive_directory_iterator(server_)) {
        const std::string path = entry.path().generic_string();
        EXPECT_EQ(path.find(".korvane"), std::string::npos) << path;
        if (entry.is_regular_file() && path.find("/Paks/") != std::string::npos) {
          EXPECT_EQ(entry.path().filename(), "Old_P.pak");
        }
      }
    }
    moves.emplace_back(from, to);
    std::error_code ec;
    // The overload with an error_code reports a refusal as a value, which the lambda hands on as
    // false, instead of throwing through the install.
    fs::rename(fs::u8path(from), fs::u8path(to), ec);
    return !ec;
  }};
  const ModInstall done = InstallMod(
      server(), Archive({{"X_P.pak", "p"}, {"X_P.utoc", "t"}, {"X_P.ucas", "c"}}), disk);
  ASSERT_TRUE(done.ok()) << done.detail;
  EXPECT_TRUE(stagedFilesSeen);
  ASSERT_EQ(moves.size(), 3u);
  for (const auto& move : moves) {
    // rfind with position 0 can match just at the start, so a result of 0 means the source path
    // begins with the staging root.
    EXPECT_EQ(move.first.rfind(ModStagingRoot(server()), 0), 0u) << move.first;
  }
  EXPECT_EQ(fs::u8path(moves.back().second).filename(), "X_P.pak");
  EXPECT_FALSE(fs::exists(fs::u8path(ModStagingRoot(server()))));

  // stagedFilesSeen stays true, so the look through the server folder is not repeated: X_P.pak now
  // lies in ~mods and would fail the check that Old_P.pak is alone there.
  moves.clear();
  ASSERT_TRUE(InstallMod(server(), Archive({{"W/Info.json", R"({"PackageName":"W"})"}}), disk).ok());
  ASSERT_EQ(moves.size(), 1u);  // the whole folder at once
  EXPECT_EQ(moves[0].first.rfind(ModStagingRoot(server()), 0), 0u) << moves[0].first;
  EXPECT_TRUE(fs::exists(workshop_ / "W" / "Info.json"));
}

// A move refused after the first (a scanner holding the file): what was
// moved goes back, so no .utoc/.ucas or .pak of the mod stays in ~mods.
TEST_F(ModInstallTest, AMoveRefusedHalfWayTakesTheMovedFilesBack) {
  // The three files make three moves. Refusing the second leaves one file to take back, refusing
  // the third leaves two.
  for (int failAt = 2; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    int calls = 0;
    InstallDisk disk{[&](const std::string& from, const std::string& to) {
      // Just one call is refused; a call after it goes through, so the fake does not stand in the
      // way of moving files back.
      if (++calls == failAt) return false;
      std::error_code ec;
      fs::rename(fs::u8path(from), fs::u8path(to), ec);
      return !ec;
    }};
    const auto before = TreeBytes(server_);
    const ModInstall failed = InstallMod(
        server(), Archive({{"X_P.pak", "p"}, {"X_P.utoc", "t"}, {"X_P.ucas", "c"}}), disk);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(TreeBytes(server_), before);
  }
}

TEST_F(ModInstallTest, WhatAnInstallCutShortLeftIsSweptAndNeverListed) {
  const fs::path staged = fs::u8path(ModStagingRoot(server())) / "1";
  fs::create_directories(staged);
  std::ofstream(staged / "Half_P.pak") << "half";
  // Where earlier versions staged: inside the folders the game loads.
  fs::create_directories(paks_ / ".korvane-install-2");
  std::ofstream(paks_ / ".korvane-install-2" / "Half_P.pak") << "half";
  fs::create_directories(workshop_ / ".korvane-install-1");
  std::ofstream(workshop_ / ".korvane-install-1" / "Info.json") << R"({"PackageName":"Half"})";
  fs::create_directories(workshop_ / "Kept");
  std::ofstream(workshop_ / "Kept" / "Info.json") << R"({"PackageName":"Kept"})";

  // The three are folder 1 below the staging root and the two .korvane-install folders. The
  // staging root itself must go too, as the next check shows.
  EXPECT_EQ(SweepStaleStaging(server()).size(), 3u);
  EXPECT_FALSE(fs::exists(staged.parent_path()));
  EXPECT_FALSE(fs::exists(paks_ / ".korvane-install-2"));
  EXPECT_FALSE(fs::exists(workshop_ / ".korvane-install-1"));
  EXPECT_EQ(ReadFile(paks_ / "Old_P.pak"), "old");
  const ModScan scan = ScanMods(server());
  // The two rows are Kept and Old_P.pak; official mods come first, so Kept is row 0. A
  // half-installed mod left behind would add a row.
  ASSERT_EQ(scan.rows.size(), 2u);
  EXPECT_EQ(scan.rows[0].packageName, "Kept");
  EXPECT_TRUE(SweepStaleStaging(server()).empty());
}

class RecordingModsView : public ModsView {
 public:
  void ShowMods(const ModScan&, const std::string&) override { ++shown; }
  int SelectedRow() const override { return -1; }
  void ShowResult(const std::string& text) override { result = text; }
  int Ask(const std::string&, const std::string&, unsigned) override { return 0; }
  int shown = 0;
  std::string result;
};

// The window opened again while its install runs shows it running.
TEST_F(ModInstallTest, AListShownDuringAnInstallSaysItRuns) {
  RecordingModsView view;
  ModsHooks hooks;
  hooks.serverDir = server();
  // The hook needs the panel, but the panel is built from the hooks. The pointer is captured by
  // reference and set once the panel exists, before Install can call the hook.
  ModsPanel* panel = nullptr;
  std::string shownDuring;
  bool installingDuring = false;
  hooks.runAside = [&](const std::function<void()>& work) {
    // Cleared so that the text read after Refresh can come from Refresh alone and not from an
    // earlier message of Install.
    view.result.clear();
    panel->Refresh();  // the window made again
    shownDuring = view.result;
    installingDuring = panel->Installing();
    // The hook must run the work itself: up to here nothing has been installed, and Y_P.pak
    // appears in the result because of this call. The value returned next says that the window is
    // still open.
    work();
    return true;
  };
  ModsPanel modsPanel(view, hooks);
  panel = &modsPanel;
  const std::string archive = Archive({{"Y_P.pak", "p"}});
  modsPanel.Install([&] { return archive; });
  EXPECT_EQ(shownDuring, "正在安装模组，请等安装完成……");
  EXPECT_TRUE(installingDuring);
  EXPECT_FALSE(modsPanel.Installing());
  EXPECT_NE(view.result.find("Y_P.pak"), std::string::npos) << view.result;
}

}  // namespace
}  // namespace korvane
