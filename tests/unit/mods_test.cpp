// The server's mods: scanning the three kinds, the PalModSettings.ini
// rewrite, switching, installing and removing, on the fixture server folder
// (tests/fixtures/mods, see SOURCES.md there).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "common/file_util.h"
#include "common/message_box.h"
#include "mods/mod_actions.h"
#include "mods/mod_scan.h"
#include "mods/mod_settings_file.h"
#include "mods/mods_enabled.h"
#include "mods/mods_panel.h"
#include "file_tree.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TreeBytes;
using testing::TempDir;

// The macro names the palserver fixtures; the mods fixtures are the folder beside them, hence the
// step up. Tests read from here and change just their copies.
const fs::path kFixtures = fs::path(KORVANE_PALSERVER_FIXTURES) / ".." / "mods";

// A copy of the fixture server below a temporary folder (a few levels down,
// so that a ZIP entry climbing out of it still lands inside the snapshot).
class ModsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = temp_.path() / "a" / "b" / "PalServer";
    fs::create_directories(server_);
    // The target exists already, so the contents of the fixture folder go straight into PalServer,
    // not into a folder below it. Each test gets its own copy and may rewrite any file in it.
    fs::copy(kFixtures / "server", server_, fs::copy_options::recursive);
    data_ = temp_.path() / "PaLWorld_Data";
    fs::create_directories(data_);
  }
  std::string server() const { return server_.string() + "/"; }
  std::string data() const { return data_.string() + "/"; }
  std::string zip(const char* name) const { return (kFixtures / "zips" / name).string(); }
  // A copy: the scan is often a temporary.
  ModRow Row(const ModScan& scan, const std::string& name) {
    // Looks up by the name shown in the list, such as "Faster Handiwork Quivern", not by package
    // or folder name. The first match wins.
    for (const ModRow& row : scan.rows) {
      if (row.name == name) return row;
    }
    // Records the failure without stopping the test, since a method that returns a value cannot
    // use ASSERT. The caller goes on with an empty row, so later failures in the same test may
    // follow from this one.
    ADD_FAILURE() << "no row " << name;
    return ModRow{};
  }

  TempDir temp_;
  fs::path server_, data_;
};

TEST_F(ModsFixture, ScanListsEachKindWithItsState) {
  const ModScan scan = ScanMods(server());
  ASSERT_TRUE(scan.settings.ok());
  EXPECT_TRUE(scan.parsed.globalEnabled);
  // The ActiveModList of another section does not count.
  EXPECT_EQ(scan.parsed.activeMods, (std::vector<std::string>{"UE4SS", "FasterHandiworkQuivern"}));
  struct Expected {
    ModKind kind;
    std::string name, version, author, package;
    bool enabled, clientOnly;
  };
  // The order counts: official mods, then Pak, then script mods, with the two official ones by
  // name. Colorful Hats is off because ColorfulHats is not among the active packages; UE4SS is
  // active in the file but has no folder here, so it makes no row. Pak and script mods carry no
  // version, author or package.
  const Expected expected[] = {
      {ModKind::kOfficial, "Colorful Hats", "0.9", "hatter", "ColorfulHats", false, true},
      {ModKind::kOfficial, "Faster Handiwork Quivern", "1.2.0", "quivern_fan",
       "FasterHandiworkQuivern", true, false},
      {ModKind::kPak, "BetterVendors_P.pak", "", "", "", true, false},
      {ModKind::kScript, "AutoSaveNotice", "", "", "", false, false},
  };
  // An ASSERT, because the loop indexes scan.rows by the positions of `expected` and would run
  // past the end of a shorter list.
  ASSERT_EQ(scan.rows.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const ModRow& row = scan.rows[i];
    EXPECT_EQ(row.kind, expected[i].kind);
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_EQ(row.version, expected[i].version);
    EXPECT_EQ(row.author, expected[i].author);
    EXPECT_EQ(row.packageName, expected[i].package);
    EXPECT_EQ(row.enabled, expected[i].enabled);
    EXPECT_EQ(row.clientOnly, expected[i].clientOnly);
    EXPECT_TRUE(row.problem.empty()) << row.problem;
  }
  EXPECT_STREQ(ModKindText(ModKind::kScript), "脚本");
}

TEST_F(ModsFixture, ScanOfAServerWithoutModsIsEmptyAndAFolderInTheWayIsNotOverwritten) {
  TempDir empty;
  const ModScan none = ScanMods(empty.str(true));
  EXPECT_TRUE(none.rows.empty());
  // A missing settings file is a normal state and not an error: ok() holds while `exists` tells
  // that there was nothing to read.
  EXPECT_TRUE(none.settings.ok());
  EXPECT_FALSE(none.settings.exists);
  // A folder where the file should be holds no settings, and is not replaced.
  fs::create_directories(empty.path() / "Mods" / "PalModSettings.ini" / "inside");
  EXPECT_TRUE(ScanMods(empty.str(true)).rows.empty());
  // The refusal must come back as a status, and the folder with its content must still be there
  // afterwards.
  EXPECT_FALSE(SetModActiveInFile(empty.str(true), "X", true).ok());
  EXPECT_TRUE(fs::exists(empty.path() / "Mods" / "PalModSettings.ini" / "inside"));
  // A first switch on a server that never started makes the file.
  TempDir fresh;
  ASSERT_TRUE(SetModActiveInFile(fresh.str(true), "X", true).ok());
  // The Mods folder is made along with the file. The switch writes the section and its own line,
  // with CRLF, and adds no bGlobalEnableMod key.
  EXPECT_EQ(ReadFile(fresh.path() / "Mods" / "PalModSettings.ini"),
            "[PalModSettings]\r\nActiveModList=X\r\n");
}

TEST_F(ModsFixture, InfoJsonProblemsShowOnTheRow) {
  struct Case {
    const char* json;
    const char* problem;
    bool clientOnly;
  };
  // The third case reads despite a byte order mark and a Version that is a number; its one rule
  // has IsServer false, which makes the mod client-only. In the fourth the first rule does not
  // mention IsServer and the second has it true, so the mod is not client-only.
  const Case cases[] = {
      {"not json", "Info.json 不是有效的 JSON", false},
      {R"({"ModName":"A"})", "Info.json 没有 PackageName", true},
      {"\xEF\xBB\xBF{\"PackageName\":\"P\",\"Version\":3,\"InstallRule\":[{\"IsServer\":false}]}",
       "", true},
      {R"({"PackageName":"P","InstallRule":[{"Type":"Lua"},{"IsServer":true}]})", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    ModRow row;
    // The return value and the problem text must agree: true exactly when the row has no problem.
    EXPECT_EQ(ReadModInfo(c.json, &row), std::string(c.problem).empty());
    EXPECT_EQ(row.problem, c.problem);
    if (row.problem.empty()) {
      EXPECT_EQ(row.clientOnly, c.clientOnly);
    }
  }
}

TEST_F(ModsFixture, SwitchingAnOfficialModRewritesOnlyItsLine) {
  const fs::path ini = server_ / "Mods" / "PalModSettings.ini";
  const std::string original = ReadFile(ini);
  // Read while the mod is on and used for both switches below: the wanted state comes from the
  // argument, not from row.enabled, which is out of date by the second call.
  const ModRow faster = Row(ScanMods(server()), "Faster Handiwork Quivern");
  ASSERT_TRUE(SetModEnabled(server(), faster, false).ok());
  std::string expectedOff = original;
  // The line end belongs to the searched text, so erasing it takes the whole line and leaves no
  // empty one behind.
  const std::string line = "ActiveModList=FasterHandiworkQuivern\r\n";
  expectedOff.erase(expectedOff.find(line), line.size());
  EXPECT_EQ(ReadFile(ini), expectedOff);
  EXPECT_FALSE(Row(ScanMods(server()), "Faster Handiwork Quivern").enabled);
  // On again: the line comes back after the section's keys, every byte as before.
  ASSERT_TRUE(SetModEnabled(server(), faster, true).ok());
  // This holds because the removed line was the last ActiveModList line of its section, and a
  // newly listed mod is put after the last one that remains.
  EXPECT_EQ(ReadFile(ini), original);

  // Another mod joins the list right after the last ActiveModList line.
  ASSERT_TRUE(SetModEnabled(server(), Row(ScanMods(server()), "Colorful Hats"), true).ok());
  std::string expectedOn = original;
  expectedOn.insert(expectedOn.find(line) + line.size(), "ActiveModList=ColorfulHats\r\n");
  EXPECT_EQ(ReadFile(ini), expectedOn);

  // The global switch: its value only.
  ASSERT_TRUE(SetGlobalEnableInFile(server(), false).ok());
  std::string expectedGlobal = expectedOn;
  // 21 is the length of "bGlobalEnableMod=True", 16 for the key, one for the sign and 4 for the
  // value. The rest of the line, its end included, stays.
  expectedGlobal.replace(expectedGlobal.find("bGlobalEnableMod=True"), 21,
                         "bGlobalEnableMod=false");
  EXPECT_EQ(ReadFile(ini), expectedGlobal);
  EXPECT_FALSE(ScanMods(server()).parsed.globalEnabled);
}

// The engine writes the file as UTF-16 LE when a value is not ASCII: it is
// read as such, and a switch writes it back in the same form.
TEST_F(ModsFixture, AUtf16SettingsFileIsReadAndRewrittenAsUtf16) {
  // Writes the byte order mark FF FE and then each unit with its low byte first: U+5F20 becomes 20
  // 5F. Units are copied as they are, so surrogate pairs would need no special care.
  auto utf16le = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) bytes += std::string{static_cast<char>(unit & 0xFF),
                                                    static_cast<char>(unit >> 8)};
    return bytes;
  };
  const std::u16string before =
      u"[PalModSettings]\r\nbGlobalEnableMod=True\r\nWorkshopRootDir=C:\\Users\\\u5F20\u4E09\\Mods"
      u"\r\nActiveModList=FasterHandiworkQuivern\r\n";
  const fs::path ini = server_ / "Mods" / "PalModSettings.ini";
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << utf16le(before);

  const ModScan scan = ScanMods(server());
  EXPECT_TRUE(scan.parsed.globalEnabled);
  // Values reach the rest of the program as UTF-8 whatever the file's encoding: U+5F20 and U+4E09
  // are the bytes E5 BC A0 and E4 B8 89.
  EXPECT_EQ(scan.parsed.workshopRootDir, "C:\\Users\\\xE5\xBC\xA0\xE4\xB8\x89\\Mods");
  EXPECT_TRUE(Row(scan, "Faster Handiwork Quivern").enabled);
  EXPECT_TRUE(FindEnabledMods(server()).official);

  ASSERT_TRUE(SetModActiveInFile(server(), "ColorfulHats", true).ok());
  // The whole file is compared, so a second byte order mark, a line added as single bytes or a
  // changed line end would all fail here.
  EXPECT_EQ(ReadFile(ini), utf16le(before + u"ActiveModList=ColorfulHats\r\n"));
  ASSERT_TRUE(SetGlobalEnableInFile(server(), false).ok());
  // Both packages are still listed in the file; with the global switch off, none of them counts as
  // enabled.
  EXPECT_FALSE(FindEnabledMods(server()).official);
  EXPECT_EQ(ReadFile(ini).substr(0, 2), "\xFF\xFE");
}

TEST(ModSettingsText, RewritesKeepWhatTheyDoNotChange) {
  struct Case {
    const char* name;
    std::string before;
    std::string package;
    bool active;
    std::string after;
  };
  // Text in, text out, no file involved. New lines take the line end the text already uses, CRLF
  // when it is empty. In the second case k=v has no line end, so one is added first; otherwise the
  // new header would be glued to it. A commented line does not list a mod, and a byte order mark
  // stays in front.
  const Case cases[] = {
      {"a new file", "", "A", true, "[PalModSettings]\r\nActiveModList=A\r\n"},
      {"no section yet: appended, the file's LF kept", "; x\n[Other]\nk=v", "A", true,
       "; x\n[Other]\nk=v\n[PalModSettings]\nActiveModList=A\n"},
      {"an empty section", "[PalModSettings]\n\n[Next]\n", "A", true,
       "[PalModSettings]\nActiveModList=A\n\n[Next]\n"},
      {"after the last key, the last line had no end",
       "\xEF\xBB\xBF[PalModSettings]\r\nbGlobalEnableMod=true", "A", true,
       "\xEF\xBB\xBF[PalModSettings]\r\nbGlobalEnableMod=true\r\nActiveModList=A\r\n"},
      {"already listed (key in other case, blanks)", "[palmodsettings]\nactivemodlist = A\n", "A",
       true, "[palmodsettings]\nactivemodlist = A\n"},
      {"listed twice: both lines go",
       "[PalModSettings]\nActiveModList=A\nActiveModList=B\nActiveModList=A\n", "A", false,
       "[PalModSettings]\nActiveModList=B\n"},
      {"another section's line stays", "[X]\nActiveModList=A\n[PalModSettings]\nActiveModList=A\n",
       "A", false, "[X]\nActiveModList=A\n[PalModSettings]\n"},
      {"not listed: unchanged", "[PalModSettings]\n; ActiveModList=A\n", "A", false,
       "[PalModSettings]\n; ActiveModList=A\n"},
      {"listed by the array form: its line goes, a removal line stays",
       "[PalModSettings]\n+ActiveModList=A\n-ActiveModList=B\n", "A", false,
       "[PalModSettings]\n-ActiveModList=B\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithModActive(c.before, c.package, c.active), c.after);
  }
  // With no such key in the section, the line goes directly below the header, ahead of the
  // ActiveModList lines.
  EXPECT_EQ(WithGlobalEnable("[PalModSettings]\nActiveModList=A\n", true),
            "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=A\n");
  // The value already means true, so neither its capital letter nor the blanks around the sign are
  // touched.
  EXPECT_EQ(WithGlobalEnable("[PalModSettings]\nbGlobalEnableMod = True\n", true),
            "[PalModSettings]\nbGlobalEnableMod = True\n");
  // What follows the sign is replaced, its blank included, while the blank before the sign stays:
  // "= True" becomes "=false".
  EXPECT_EQ(WithGlobalEnable("[PalModSettings]\nbGlobalEnableMod = True\n", false),
            "[PalModSettings]\nbGlobalEnableMod =false\n");
}

// The forms the engine understands beyond the plain line: each line in
// file order, quotes taken off, package names of any case.
TEST(ModSettingsText, EdgeFormsReadAsTheEngineReadsThem) {
  struct Case {
    const char* name;
    std::string before;
    bool listed;        // whether A counts as listed in `before`
    std::string on;     // after switching A on
    std::string off;    // after switching A off
  };
  // The lines act in file order, so the last one about A decides. In the first case switching on
  // deletes the removal line, since the listing above it then counts again. In the last case
  // nothing above ClearArray can count, so a new line goes below it. Switching off a mod that is
  // not listed changes nothing, even where an ActiveModList=A line is present.
  const Case cases[] = {
      {"listed, then taken off again", "[PalModSettings]\nActiveModList=A\n-ActiveModList=A\n",
       false, "[PalModSettings]\nActiveModList=A\n",
       "[PalModSettings]\nActiveModList=A\n-ActiveModList=A\n"},
      {"taken off, then listed", "[PalModSettings]\n-ActiveModList=A\nActiveModList=A\n", true,
       "[PalModSettings]\n-ActiveModList=A\nActiveModList=A\n", "[PalModSettings]\n-ActiveModList=A\n"},
      {"quoted", "[PalModSettings]\nActiveModList=\"A\"\r\n", true,
       "[PalModSettings]\nActiveModList=\"A\"\r\n", "[PalModSettings]\n"},
      {"another letter case", "[PalModSettings]\nActiveModList=a\n", true,
       "[PalModSettings]\nActiveModList=a\n", "[PalModSettings]\n"},
      {"taken off in another case and quoted",
       "[PalModSettings]\nActiveModList=A\n-ActiveModList=\"a\"\n", false,
       "[PalModSettings]\nActiveModList=A\n",
       "[PalModSettings]\nActiveModList=A\n-ActiveModList=\"a\"\n"},
      {"the list emptied after it", "[PalModSettings]\nActiveModList=A\n!ActiveModList=ClearArray\n",
       false, "[PalModSettings]\nActiveModList=A\n!ActiveModList=ClearArray\nActiveModList=A\n",
       "[PalModSettings]\nActiveModList=A\n!ActiveModList=ClearArray\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> active = ParseModSettings(c.before).activeMods;
    // A is the one package these texts name, so a list that is not empty means A is listed.
    EXPECT_EQ(!active.empty(), c.listed);
    EXPECT_EQ(WithModActive(c.before, "A", true), c.on);
    EXPECT_EQ(WithModActive(c.before, "A", false), c.off);
    // Reads the expected texts back, so the table itself is checked: a text in the `off` column
    // that still listed A would fail here, not just one that WithModActive gets wrong.
    EXPECT_FALSE(ParseModSettings(c.off).activeMods.size() > 0);
    // Exactly one: switching on a mod already listed must not list it a second time.
    EXPECT_EQ(ParseModSettings(c.on).activeMods.size(), 1u);
  }
  // The global switch in quotes is the switch too.
  EXPECT_TRUE(ParseModSettings("[PalModSettings]\nbGlobalEnableMod=\"True\"\n").globalEnabled);
  // Quotes around the value do not make it a different one, so switching on what is on leaves the
  // line as it is, quotes included.
  EXPECT_EQ(WithGlobalEnable("[PalModSettings]\nbGlobalEnableMod=\"True\"\n", true),
            "[PalModSettings]\nbGlobalEnableMod=\"True\"\n");
}

// 启用 on a file whose -ActiveModList line took the mod off: the file really
// lists it afterwards (the switch was told done while nothing changed).
TEST_F(ModsFixture, SwitchingOnAModTakenOffByARemovalLineListsIt) {
  const fs::path ini = server_ / "Mods" / "PalModSettings.ini";
  // Replaces the fixture's file. The package is listed and then taken off by the later line, so
  // the scan shows the mod as off although an ActiveModList line for it exists.
  std::ofstream(ini, std::ios::binary | std::ios::trunc)
      << "[PalModSettings]\r\nbGlobalEnableMod=True\r\nActiveModList=FasterHandiworkQuivern\r\n"
         "-ActiveModList=FasterHandiworkQuivern\r\n";
  const ModRow faster = Row(ScanMods(server()), "Faster Handiwork Quivern");
  EXPECT_FALSE(faster.enabled);
  // Merely finding the ActiveModList line and reporting success would not be enough; the two
  // checks after it read the file again to see that the mod is listed.
  const Status on = SetModEnabled(server(), faster, true);
  ASSERT_TRUE(on.ok()) << on.detail;
  EXPECT_TRUE(Row(ScanMods(server()), "Faster Handiwork Quivern").enabled);
  EXPECT_TRUE(FindEnabledMods(server()).official);
}

// The window shows what the server will load: a line in another letter
// case or in quotes lists the mod, and switching it off takes that line.
TEST_F(ModsFixture, AModListedInAnotherCaseOrQuotedShowsAsEnabled) {
  const fs::path ini = server_ / "Mods" / "PalModSettings.ini";
  for (const char* line :
       {"ActiveModList=fasterhandiworkquivern", "ActiveModList=\"FasterHandiworkQuivern\""}) {
    SCOPED_TRACE(line);
    // Written anew on each pass, because the switch at the end of the pass takes the line out.
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        << "[PalModSettings]\r\nbGlobalEnableMod=True\r\n" << line << "\r\n";
    const ModRow faster = Row(ScanMods(server()), "Faster Handiwork Quivern");
    EXPECT_TRUE(faster.enabled);
    ASSERT_TRUE(SetModEnabled(server(), faster, false).ok());
    // The line goes as it was written, in its own letter case or with its quotes, though the
    // package name of the row is spelled differently or without them.
    EXPECT_EQ(ReadFile(ini), "[PalModSettings]\r\nbGlobalEnableMod=True\r\n");
  }
}

// A file saved as "Unicode big endian" is read, and written back in its own
// form (never with ASCII lines glued to it).
TEST_F(ModsFixture, AUtf16BigEndianSettingsFileStaysBigEndian) {
  // The mirror of the little-endian helper: the mark is FE FF and the high byte comes first, so
  // the letter A is 00 41.
  auto utf16be = [](const std::u16string& text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) bytes += std::string{static_cast<char>(unit >> 8),
                                                    static_cast<char>(unit & 0xFF)};
    return bytes;
  };
  const std::u16string before = u"[PalModSettings]\r\nbGlobalEnableMod=True\r\n"
                                u"ActiveModList=FasterHandiworkQuivern\r\n";
  const fs::path ini = server_ / "Mods" / "PalModSettings.ini";
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << utf16be(before);
  EXPECT_TRUE(Row(ScanMods(server()), "Faster Handiwork Quivern").enabled);
  EXPECT_TRUE(FindEnabledMods(server()).official);
  ASSERT_TRUE(SetModEnabled(server(), Row(ScanMods(server()), "Colorful Hats"), true).ok());
  // The expected bytes are made by encoding the whole text again, so the added line must have the
  // same byte order as the rest and the mark must appear once, at the start.
  EXPECT_EQ(ReadFile(ini), utf16be(before + u"ActiveModList=ColorfulHats\r\n"));
}

TEST_F(ModsFixture, PakAndScriptModsSwitchByTheirFiles) {
  const fs::path paks = server_ / "Pal" / "Content" / "Paks" / "~mods";
  // The companion file makes the switch handle a set: .pak and .utoc must be renamed together,
  // both ways.
  std::ofstream(paks / "BetterVendors_P.utoc") << "u";
  ASSERT_TRUE(SetModEnabled(server(), Row(ScanMods(server()), "BetterVendors_P.pak"), false).ok());
  EXPECT_TRUE(fs::exists(paks / "BetterVendors_P.pak.disabled"));
  EXPECT_TRUE(fs::exists(paks / "BetterVendors_P.utoc.disabled"));
  EXPECT_FALSE(fs::exists(paks / "BetterVendors_P.pak"));
  // The row keeps the name BetterVendors_P.pak although the file now ends in .disabled, so the
  // same mod is found whether it is on or off. It is read anew here for the switch back.
  const ModRow off = Row(ScanMods(server()), "BetterVendors_P.pak");
  EXPECT_FALSE(off.enabled);
  ASSERT_TRUE(SetModEnabled(server(), off, true).ok());
  EXPECT_TRUE(fs::exists(paks / "BetterVendors_P.pak"));
  EXPECT_TRUE(fs::exists(paks / "BetterVendors_P.utoc"));

  const fs::path scripts = server_ / "Pal" / "Binaries" / "Win64" / "ue4ss" / "Mods";
  // A script mod is switched on by an enabled.txt in its own folder; its other files are not
  // renamed.
  ASSERT_TRUE(SetModEnabled(server(), Row(ScanMods(server()), "AutoSaveNotice"), true).ok());
  EXPECT_TRUE(fs::exists(scripts / "AutoSaveNotice" / "enabled.txt"));
  EXPECT_TRUE(Row(ScanMods(server()), "AutoSaveNotice").enabled);
  // Switched on by mods.txt as well: off takes both, the other bytes stay.
  std::ofstream(scripts / "mods.txt", std::ios::binary)
      << "; c\r\nAutoSaveNotice : 1\r\nOther : 1\r\n";
  // Either the enabled.txt or a 1 in mods.txt switches the mod on, so switching off has to clear
  // both. The entry is set to 0 and not deleted, and the comment, the entry of Other and the line
  // ends stay byte for byte.
  ASSERT_TRUE(SetModEnabled(server(), Row(ScanMods(server()), "AutoSaveNotice"), false).ok());
  EXPECT_FALSE(fs::exists(scripts / "AutoSaveNotice" / "enabled.txt"));
  EXPECT_EQ(ReadFile(scripts / "mods.txt"), "; c\r\nAutoSaveNotice : 0\r\nOther : 1\r\n");
  EXPECT_FALSE(Row(ScanMods(server()), "AutoSaveNotice").enabled);
}

TEST_F(ModsFixture, InstallingAnOfficialZipPutsItUnderItsPackageName) {
  const ModInstall done = InstallMod(server(), zip("official_mod.zip"));
  ASSERT_TRUE(done.ok()) << done.detail;
  // For an official mod the reported name is the PackageName, which is also the folder it lands
  // in. The list shows it under its ModName, "Faster Farming", as the row lookup further down
  // does.
  EXPECT_EQ(done.name, "FasterFarming");
  const fs::path target = server_ / "Mods" / "Workshop" / "FasterFarming";
  EXPECT_NE(ReadFile(target / "Info.json").find("\"PackageName\": \"FasterFarming\""),
            std::string::npos);
  EXPECT_EQ(ReadFile(target / "Scripts" / "main.lua"), "print(\"[FasterFarming] loaded\")\n");
  EXPECT_FALSE(fs::exists(target / "README.txt"));  // outside the mod's folder in the ZIP
  // Nothing of the temporary folder is left.
  for (const auto& entry : fs::directory_iterator(server_ / "Mods" / "Workshop")) {
    EXPECT_EQ(entry.path().filename().string().find(".korvane"), std::string::npos);
  }
  const ModRow row = Row(ScanMods(server()), "Faster Farming");
  // Installing only puts the files in place: an official mod stays off until its package is listed
  // in the settings file.
  EXPECT_FALSE(row.enabled);
  EXPECT_FALSE(row.clientOnly);
  // The same again is refused, the installed one untouched.
  const auto before = TreeBytes(temp_.path());
  // A folder of that package name exists already, and an install does not replace it. The snapshot
  // covers the whole temporary folder, so leftovers of the attempt would show as well.
  EXPECT_FALSE(InstallMod(server(), zip("official_mod.zip")).ok());
  EXPECT_EQ(TreeBytes(temp_.path()), before);
}

TEST_F(ModsFixture, ArchivesThatCannotBeInstalledWriteNothingAnywhere) {
  // Covers the folders above the server too, because that is where an entry climbing out with ../
  // would land.
  const auto before = TreeBytes(temp_.path());
  for (const char* name : {"dotdot_entry.zip", "no_mod.zip"}) {
    SCOPED_TRACE(name);
    const ModInstall refused = InstallMod(server(), zip(name));
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.detail.empty());
    EXPECT_EQ(TreeBytes(temp_.path()), before);
  }
  // The message gives the entry's name as it stands in the archive, with its dots, so the host can
  // see what was refused.
  EXPECT_NE(
      InstallMod(server(), zip("dotdot_entry.zip")).detail.find("EvilMod/../../../../escaped.txt"),
      std::string::npos);
  // Not a ZIP, not a folder, not a .pak.
  std::ofstream(temp_.path() / "mod.rar") << "x";
  EXPECT_FALSE(InstallMod(server(), (temp_.path() / "mod.rar").string()).ok());
  std::ofstream(temp_.path() / "broken.zip") << "not a zip";
  EXPECT_FALSE(InstallMod(server(), (temp_.path() / "broken.zip").string()).ok());
}

TEST(ModZip, EntryNamesThatLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    bool safe;
  };
  // A backslash separates parts just as a slash does. A colon is refused wherever it stands, as a
  // drive or as a stream name. Parts made of dots and blanks, such as "..." or ".. ", are refused
  // because Windows drops trailing dots and blanks. Dots inside a name, as in a..b, and the slash
  // at the end of a folder entry are fine; empty parts are not.
  const Case cases[] = {
      {"Mod/Info.json", true}, {"Mod/Scripts/", true},      {"a..b/c.txt", true},
      {"../x", false},         {"Mod/../../x", false},      {"Mod\\..\\..\\x", false},
      {"/etc/x", false},       {"\\Windows\\x", false},     {"C:/x", false},
      {"C:x", false},          {"Mod/x.txt:stream", false}, {"Mod/.../x", false},
      {"Mod/.. /x", false},    {"Mod//x", false},           {"", false},
      {"Mod/./x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeEntryName(c.name), c.safe) << c.name;
}

TEST_F(ModsFixture, PaksAndFoldersInstallToo) {
  ASSERT_TRUE(InstallMod(server(), zip("pak_mod.zip")).ok());
  const fs::path paks = server_ / "Pal" / "Content" / "Paks" / "~mods";
  for (const char* file : {"CheapUpgrades_P.pak", "CheapUpgrades_P.utoc", "CheapUpgrades_P.ucas"}) {
    EXPECT_TRUE(fs::exists(paks / file)) << file;
  }
  // From a Pak archive just the Pak files are taken; other files in it are left out.
  EXPECT_FALSE(fs::exists(paks / "readme.txt"));
  // Unlike an official mod, a Pak mod counts as enabled as soon as its file lies in ~mods under
  // its plain name.
  EXPECT_TRUE(Row(ScanMods(server()), "CheapUpgrades_P.pak").enabled);

  // A downloaded folder holding an official mod, into a server without mods.
  TempDir other;
  // The source folder is called 3401234567, but the mod lands under its PackageName, the same rule
  // as for an archive. The target server has no Mods folder yet, so the install has to make it.
  const ModInstall folder =
      InstallMod(other.str(true), (server_ / "Mods" / "Workshop" / "3401234567").string());
  ASSERT_TRUE(folder.ok()) << folder.detail;
  EXPECT_TRUE(
      fs::exists(other.path() / "Mods" / "Workshop" / "FasterHandiworkQuivern" / "Info.json"));
  // A single .pak file.
  const ModInstall pak = InstallMod(other.str(true), (paks / "BetterVendors_P.pak").string());
  ASSERT_TRUE(pak.ok()) << pak.detail;
  EXPECT_TRUE(
      fs::exists(other.path() / "Pal" / "Content" / "Paks" / "~mods" / "BetterVendors_P.pak"));
}

TEST_F(ModsFixture, RemovingMovesTheModAsideNeverDeleting) {
  // Scanned once and used for all removals below. The rows go out of date as the mods are moved,
  // which the last check relies on.
  const ModScan scan = ScanMods(server());
  // The stamp comes from the caller and names the folder below Mods_Removed, so the test can
  // foretell the path.
  const ModRemoval official =
      RemoveMod(data(), Row(scan, "Faster Handiwork Quivern"), "2026-12-16_05-30-00");
  ASSERT_TRUE(official.ok()) << official.detail;
  // The moved folder keeps the name it had on disk, 3401234567, not its PackageName.
  const fs::path moved =
      data_ / "Mods_Removed" / "2026-12-16_05-30-00" / "3401234567" / "Info.json";
  EXPECT_NE(ReadFile(moved).find("FasterHandiworkQuivern"), std::string::npos);
  EXPECT_FALSE(fs::exists(server_ / "Mods" / "Workshop" / "3401234567"));
  // The same second again: a folder of its own.
  std::ofstream(server_ / "Pal" / "Content" / "Paks" / "~mods" / "BetterVendors_P.ucas") << "c";
  // The stamp is the same as before, so its folder exists already; the second removal gets the
  // suffix -2 and is not mixed in with the first. The .ucas written above goes along with its
  // .pak.
  const ModRemoval pak = RemoveMod(data(), Row(scan, "BetterVendors_P.pak"), "2026-12-16_05-30-00");
  ASSERT_TRUE(pak.ok()) << pak.detail;
  const fs::path second = data_ / "Mods_Removed" / "2026-12-16_05-30-00-2";
  EXPECT_TRUE(fs::exists(second / "BetterVendors_P.pak"));
  EXPECT_TRUE(fs::exists(second / "BetterVendors_P.ucas"));
  // Four rows in the fixture, less the two removed. This leaves one official and one script mod.
  EXPECT_EQ(ScanMods(server()).rows.size(), 2u);
  // Gone already: told, nothing made.
  EXPECT_FALSE(RemoveMod(data(), Row(scan, "BetterVendors_P.pak"), "2026-12-16_05-31-00").ok());
}

TEST(ModRules, WhatWaitsForTheServer) {
  struct Case {
    ModChange change;
    ModKind kind;
    bool running;
    RunningRule rule;
  };
  // With the server stopped nothing has to wait. While it runs, changing or removing a Pak file
  // needs a stop, since the server holds the file open; installing one adds a new file and needs
  // just a restart to take effect. The official and script changes listed here need a restart too.
  const Case cases[] = {
      {ModChange::kSwitch, ModKind::kPak, false, RunningRule::kFree},
      {ModChange::kSwitch, ModKind::kPak, true, RunningRule::kNeedsStop},
      {ModChange::kRemove, ModKind::kPak, true, RunningRule::kNeedsStop},
      {ModChange::kInstall, ModKind::kPak, true, RunningRule::kNeedsRestart},
      {ModChange::kSwitch, ModKind::kOfficial, true, RunningRule::kNeedsRestart},
      {ModChange::kRemove, ModKind::kScript, true, RunningRule::kNeedsRestart},
      {ModChange::kGlobalSwitch, ModKind::kOfficial, true, RunningRule::kNeedsRestart},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuleWhileRunning(c.change, c.kind, c.running), c.rule)
        << static_cast<int>(c.change) << " " << ModKindText(c.kind) << " " << c.running;
  }
}

// The window's behaviour against a fake view and a fake server.
class FakeModsView : public ModsView {
 public:
  // Copies what the tests look at, since the scan may be gone once the call returns. Indexes into
  // `rows` hold until the next call.
  void ShowMods(const ModScan& scan, const std::string& note) override {
    rows = scan.rows;
    global = scan.parsed.globalEnabled;
    this->note = note;
  }
  int SelectedRow() const override { return selected; }
  void ShowResult(const std::string& text) override { result = text; }
  // Keeps each question and answers at once with `answer`. A test therefore sees both that a box
  // came up and what it said, and sets the reply before the click.
  int Ask(const std::string& text, const std::string&, unsigned) override {
    asked.push_back(text);
    return answer;
  }
  std::vector<ModRow> rows;
  bool global = false;
  std::string note, result;
  int selected = -1;
  // Yes by default, so a test that wants a refusal has to set kIdNo itself.
  int answer = kIdYes;
  std::vector<std::string> asked;
};

class ModsPanelTest : public ModsFixture {
 protected:
  ModsHooks Hooks() {
    ModsHooks hooks;
    hooks.serverDir = server();
    hooks.dataDir = data();
    // The hooks read the flags through `this` at each call, so a test can start the server or turn
    // the API on between two clicks without building another panel.
    hooks.serverRunning = [this] { return running_; };
    hooks.restartAvailable = [this] { return running_ && apiOn_; };
    // Counts the request and nothing more: running_ stays true, so the clicks after a restart
    // still meet a running server.
    hooks.restartGracefully = [this] { ++restarts_; };
    hooks.log = [this](const std::string& kind, const std::string& text) {
      // Kind and text are joined with a bar, so "mods|" and "mods-failed|" at the start tell a
      // change that was made from one that was not.
      log_.push_back(kind + "|" + text);
    };
    hooks.stamp = [] { return std::string("2026-12-16_05-30-00"); };
    return hooks;
  }
  int RowOf(const FakeModsView& view, const std::string& name) {
    // Looked up again after each change, because the panel shows a new list and positions may
    // shift. -1 is also what the view uses for no selection.
    for (size_t i = 0; i < view.rows.size(); ++i) {
      if (view.rows[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }
  bool running_ = false, apiOn_ = false;
  int restarts_ = 0;
  std::vector<std::string> log_;
};

TEST_F(ModsPanelTest, ChangesAreLoggedAndWaitForTheRunningServer) {
  FakeModsView view;
  ModsPanel panel(view, Hooks());
  panel.Refresh();
  ASSERT_EQ(view.rows.size(), 4u);
  EXPECT_TRUE(view.global);
  // The cells follow the columns: kind, name, version, author, state, and a last one that is used
  // here for the client-only mark.
  EXPECT_EQ(ModCells(view.rows[0]), (std::vector<std::string>{"官方", "Colorful Hats", "0.9",
                                                              "hatter", "已停用", "仅客户端"}));

  // Nothing selected: a word, no change.
  panel.ToggleSelected();
  EXPECT_EQ(view.result, "请先在列表中选中一个模组。");

  // Stopped: the change is made at once and logged.
  view.selected = RowOf(view, "AutoSaveNotice");
  panel.ToggleSelected();
  // The panel shows the list again after a change by itself; the test does not call Refresh.
  EXPECT_TRUE(view.rows[RowOf(view, "AutoSaveNotice")].enabled);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "mods|已启用脚本模组 AutoSaveNotice");

  // Running without the API: refused with a word, nothing written.
  running_ = true;
  const std::string ini = ReadFile(server_ / "Mods" / "PalModSettings.ini");
  view.selected = RowOf(view, "Faster Handiwork Quivern");
  panel.ToggleSelected();
  EXPECT_EQ(ReadFile(server_ / "Mods" / "PalModSettings.ini"), ini);
  ASSERT_FALSE(view.asked.empty());
  // Without the API the panel cannot offer a restart, so the question box carries just the advice
  // to stop the server first. The default answer Yes does not make the change go through.
  EXPECT_NE(view.asked.back().find("请先停止服务端"), std::string::npos);
  panel.SetGlobal(false);
  EXPECT_TRUE(view.global);  // the checkbox back as the file says
  EXPECT_EQ(ReadFile(server_ / "Mods" / "PalModSettings.ini"), ini);

  // Running with the API: offered with a restart; No changes nothing.
  apiOn_ = true;
  // The question comes before the change: after No the file is the same to the byte and no restart
  // is asked for.
  view.answer = kIdNo;
  panel.ToggleSelected();
  EXPECT_EQ(ReadFile(server_ / "Mods" / "PalModSettings.ini"), ini);
  EXPECT_EQ(restarts_, 0);
  view.answer = kIdYes;
  panel.ToggleSelected();
  EXPECT_FALSE(view.rows[RowOf(view, "Faster Handiwork Quivern")].enabled);
  // One restart for one accepted change; the click answered with No must not have counted.
  EXPECT_EQ(restarts_, 1);

  // A Pak file is held by the running server: it waits for a stop, even with the API on.
  view.selected = RowOf(view, "BetterVendors_P.pak");
  // Yes is still the set answer and the API is on, yet the file is not renamed and no restart is
  // made.
  panel.ToggleSelected();
  EXPECT_TRUE(view.rows[RowOf(view, "BetterVendors_P.pak")].enabled);
  EXPECT_NE(view.asked.back().find("请先停止服务端"), std::string::npos);
  EXPECT_EQ(restarts_, 1);
}

TEST_F(ModsPanelTest, InstallAndRemoveAskAndLog) {
  FakeModsView view;
  ModsPanel panel(view, Hooks());
  panel.Refresh();
  // An empty path means that the host closed the file dialog: no install, no log line.
  panel.Install([] { return std::string(); });  // cancelled
  EXPECT_TRUE(log_.empty());
  panel.Install([this] { return zip("dotdot_entry.zip"); });
  ASSERT_EQ(log_.size(), 1u);
  // A refused archive is logged under a kind of its own, so a reader of the log can tell it from a
  // change that was made.
  EXPECT_EQ(log_[0].rfind("mods-failed|", 0), 0u) << log_[0];
  EXPECT_NE(log_[0].find("已拒绝"), std::string::npos);
  panel.Install([this] { return zip("official_mod.zip"); });
  EXPECT_NE(RowOf(view, "Faster Farming"), -1);

  view.selected = RowOf(view, "Colorful Hats");
  view.answer = kIdNo;
  // Removal asks first. After No the folder is still in place; the same click after Yes moves it
  // below the data folder.
  panel.RemoveSelected();
  EXPECT_TRUE(fs::exists(server_ / "Mods" / "Workshop" / "ColorfulHats"));
  view.answer = kIdYes;
  panel.RemoveSelected();
  EXPECT_TRUE(
      fs::exists(data_ / "Mods_Removed" / "2026-12-16_05-30-00" / "ColorfulHats" / "Info.json"));
  EXPECT_EQ(RowOf(view, "Colorful Hats"), -1);
  EXPECT_NE(log_.back().find("Mods_Removed"), std::string::npos);
}

// The archive is read off the window's thread. Meanwhile the host may
// click anything: every other change waits, and nothing is written but the
// install. A window closed meanwhile gets no box and makes no restart (the
// program may be closing); the log says so.
TEST_F(ModsPanelTest, WhileAnInstallRunsAsideOtherChangesWaitAndAClosedWindowGetsNoBox) {
  FakeModsView view;
  ModsHooks hooks = Hooks();
  ModsPanel* panel = nullptr;
  bool windowOpen = true;
  int secondChoices = 0;
  std::string saidDuring;
  // Takes the place of the worker thread. The clicks are made before work() runs, so they fall
  // while the panel counts the install as running, and the order is the same on each run of the
  // test.
  hooks.runAside = [&](const std::function<void()>& work) {
    view.selected = RowOf(view, "AutoSaveNotice");
    panel->ToggleSelected();
    panel->RemoveSelected();
    panel->SetGlobal(false);
    // The panel must refuse before it asks for a file: secondChoices stays 0 because the choice
    // function is not even called.
    panel->Install([&] {
      ++secondChoices;
      return zip("official_mod.zip");
    });
    saidDuring = view.result;
    work();
    // The result tells the panel whether its window is still there once the work is done. False
    // means no box and no restart, while the log line is still written.
    return windowOpen;
  };
  ModsPanel modsPanel(view, hooks);
  panel = &modsPanel;
  panel->Refresh();
  const std::string ini = ReadFile(server_ / "Mods" / "PalModSettings.ini");

  panel->Install([this] { return zip("official_mod.zip"); });
  EXPECT_EQ(saidDuring, "正在安装模组，请等安装完成……");
  EXPECT_EQ(secondChoices, 0);
  ASSERT_NE(RowOf(view, "AutoSaveNotice"), -1);  // not removed
  EXPECT_FALSE(view.rows[RowOf(view, "AutoSaveNotice")].enabled);
  EXPECT_EQ(ReadFile(server_ / "Mods" / "PalModSettings.ini"), ini);
  EXPECT_TRUE(view.global);
  EXPECT_NE(RowOf(view, "Faster Farming"), -1);
  // One line, for the install itself: the clicks that were turned away are not logged, neither as
  // changes nor as failures.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("mods|", 0), 0u) << log_[0];

  // Closed while a refused archive was read: logged, no box.
  windowOpen = false;
  panel->Install([this] { return zip("dotdot_entry.zip"); });
  EXPECT_TRUE(view.asked.empty());
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].rfind("mods-failed|", 0), 0u) << log_[1];

  // Running with the API, the host chose install-and-restart, then closed.
  running_ = apiOn_ = true;
  // The mod is installed from the first pass and the same package would be refused again, so its
  // folder goes first.
  fs::remove_all(server_ / "Mods" / "Workshop" / "FasterFarming");
  panel->Install([this] { return zip("official_mod.zip"); });
  // The restart question was asked before the archive was read, while the window was open. The
  // clicks made inside the hook added none, although the server is running now and they would
  // otherwise have asked.
  EXPECT_EQ(view.asked.size(), 1u);  // the restart question only
  EXPECT_EQ(restarts_, 0);
  EXPECT_TRUE(fs::exists(server_ / "Mods" / "Workshop" / "FasterFarming"));
  ASSERT_EQ(log_.size(), 3u);
  // The mod is in place but the server has not loaded it, and there is no window left to say so;
  // the log has to.
  EXPECT_NE(log_[2].find("未重启服务端"), std::string::npos) << log_[2];

  // With the window open, the chosen restart follows the install.
  windowOpen = true;
  fs::remove_all(server_ / "Mods" / "Workshop" / "FasterFarming");
  panel->Install([this] { return zip("official_mod.zip"); });
  // The count was 0 after the closed window, so this one restart belongs to the last install.
  EXPECT_EQ(restarts_, 1);
}

}  // namespace
}  // namespace korvane
