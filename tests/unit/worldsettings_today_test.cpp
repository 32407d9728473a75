// The settings of today's game: the installed server's default file, the
// second table of key names, the retired key and list values.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "common/text.h"
#include "temp_dir.h"
#include "worldsettings/settings_catalog.h"
#include "worldsettings/settings_more_keys.h"
#include "worldsettings/tuple_list.h"
#include "worldsettings/world_settings_file.h"
#include "worldsettings_installed_defaults.h"

namespace korvane {
namespace {

using testing::TempDir;

// No line break follows the closing parenthesis, so the list runs to the very end of the file.
std::string ListFile(const std::string& elements) {
  return "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" + elements + ")";
}

// The result refers to a row inside the given settings, so it must not be used after they are gone
// or their rows have changed. A missing key records a failure and yields an empty row, which lets
// the test go on.
const SettingRow& RowOf(const WorldSettings& settings, const std::string& key) {
  const int row = FindRowByKey(settings.rows, key);
  EXPECT_GE(row, 0) << key;
  // It is static because the function returns a reference, which must outlive the call.
  static const SettingRow none;
  return row < 0 ? none : settings.rows[static_cast<size_t>(row)];
}

// Elements keep their order, spelling and raw value, quotes included, which lets the tests compare
// them directly with row values.
std::vector<OptionElement> ElementsOf(const std::string& text) {
  std::vector<OptionElement> elements;
  EXPECT_TRUE(ReadOptionSettings(text, &elements));
  return elements;
}

// The other tests take their expected counts and values from this fixture, so its 119 elements and
// its keys are pinned here.
TEST(WorldSettingsToday, TheFixtureIsTheShipped1_0File) {
  const std::string text = testing::InstalledDefaultsText();
  ASSERT_FALSE(text.empty()) << "fixture missing";
  const std::vector<OptionElement> elements = ElementsOf(text);
  EXPECT_EQ(elements.size(), 119u);
  // Keys are gathered in their exact spelling. The set merges duplicates, so count() here shows
  // presence only.
  std::set<std::string> keys;
  for (const OptionElement& e : elements) keys.insert(e.key);
  for (const char* key : testing::kKeysAddedSince2024) EXPECT_EQ(keys.count(key), 1u) << key;
  EXPECT_EQ(keys.count("AllowConnectPlatform"), 0u);
}

// The second table is asked with a lower-case key and the catalog with the key as the game writes
// it.
TEST(WorldSettingsToday, EveryKeyAddedSince2024IsDescribedWhateverItsLetterCase) {
  for (const char* key : testing::kKeysAddedSince2024) {
    std::string lower = key;
    for (char& c : lower) c = LowerAscii(c);
    const int catalog = FindRowByKey(CatalogRows(), key);
    const MoreKeyInfo* info = FindMoreKeyInfo(lower);
    // Described by the catalog or by the second table, never by both.
    EXPECT_NE(catalog >= 0, info != nullptr) << key;
    // A key found in the catalog has no entry in the second table, so there is nothing more to
    // check for it.
    if (!info) continue;
    EXPECT_STRNE(info->name, key) << "a Chinese name, not the bare key";
    EXPECT_GT(std::string(info->description).size(), 0u) << key;
    const std::string kind = info->kind;
    EXPECT_TRUE(kind == kKindNumber || kind == kKindChoice || kind == kKindText || kind == kKindList)
        << key;
    // A True/False default goes with a choice row, a number with a number row.
    const OptionElement* shipped = nullptr;
    // The fixture is parsed once for the whole loop. shipped points into this vector, which stays
    // unchanged.
    static const std::vector<OptionElement> defaults = ElementsOf(testing::InstalledDefaultsText());
    for (const OptionElement& e : defaults) {
      if (e.key == key) shipped = &e;
    }
    // The pointer is used next, so a key missing from the fixture has to end the test here.
    ASSERT_NE(shipped, nullptr) << key;
    // The rule runs one way only: True or False calls for a choice row, but a choice row may have
    // another default.
    if (shipped->value == "True" || shipped->value == "False") {
      EXPECT_EQ(kind, kKindChoice) << key;
    }
  }
  // The game is seen spelling this key both ways.
  EXPECT_NE(FindMoreKeyInfo("bEnableBuildingPlayerUidDisplay"), nullptr);
  EXPECT_EQ(std::string(FindMoreKeyInfo("crossplayplatforms")->kind), kKindList);
  EXPECT_EQ(std::string(FindMoreKeyInfo("DenyTechnologyList")->kind), kKindText);
}

TEST(WorldSettingsToday, TheCatalogKeepsItsRowsAndMarksTheRetiredKey) {
  const std::vector<SettingRow> rows = CatalogRows();
  // The loop indexes both lists with the same i, so a differing size must stop the test first.
  ASSERT_EQ(rows.size(), kCatalogSize);
  // Rows are compared position by position, so reordering the catalog rows fails here too. The
  // last check requires the retired mark on AllowConnectPlatform and its absence on the other
  // rows.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].key, SettingsCatalog()[i].key);
    EXPECT_EQ(rows[i].name, SettingsCatalog()[i].name);
    EXPECT_EQ(rows[i].retired, rows[i].key == "AllowConnectPlatform") << rows[i].key;
  }
  // The temporary settings live until the comparison is finished, so the reference RowOf returns
  // is still valid while it is read.
  EXPECT_EQ(RowOf(WorldSettings{}, "AllowConnectPlatform").description, kRetiredDescription);
  EXPECT_TRUE(IsRetiredKey("allowconnectplatform"));
  EXPECT_FALSE(IsRetiredKey("CrossplayPlatforms"));
}

// The server folder holds only the shipped default file. Loading has to create the settings file
// from it and then show its values.
TEST(WorldSettingsToday, AFreshInstallStartsFromTheInstalledDefaultFile) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  const std::string shipped = testing::InstalledDefaultsText();
  // This must come before the load, which looks for the shipped file while it creates the settings
  // file.
  testing::WriteInstalledDefaults(server, shipped);

  WorldSettings settings;
  ASSERT_TRUE(LoadWorldSettings(server, &settings).complete);
  // The first-use file is the shipped section, as shipped.
  std::string written;
  ASSERT_TRUE(ReadWholeFile(WorldSettingsPath(server), &written));
  // The text before the section header is dropped and the rest is kept byte for byte. The
  // comparison runs to the end of the fixture, so it holds only while no other section follows.
  EXPECT_EQ(written, shipped.substr(shipped.find("[/Script/Pal.PalGameWorldSettings]")));
  EXPECT_EQ(written, SettingsSectionOf(shipped));

  // Every key of the default file is a row with the file's value; none of
  // today's keys is a bare unknown row.
  for (const OptionElement& e : ElementsOf(shipped)) {
    // The row value is compared with the raw element, so a quoted text must keep its quotes in the
    // row.
    const SettingRow& row = RowOf(settings, e.key);
    EXPECT_EQ(row.value, e.value) << e.key;
    EXPECT_NE(row.description, kExtraRowDescription) << e.key;
  }
  EXPECT_EQ(RowOf(settings, "DeathPenalty").value, "Item");
  EXPECT_EQ(RowOf(settings, "PalEggDefaultHatchingTime").value, "1.000000");
  EXPECT_EQ(RowOf(settings, "CrossplayPlatforms").kind, kKindList);
  EXPECT_EQ(RowOf(settings, "bEnableVoiceChat").kind, kKindChoice);
  // Each of the 119 keys needs a row, and 78 have one in the catalog, so 119 - 78 = 41 rows are
  // added to it.
  EXPECT_EQ(settings.rows.size(), kCatalogSize + 119 - 78);  // 78 catalog keys are in the file

  // A save writes every key of the file once, and no retired key.
  const std::string saved = WorldSettingsText(settings);
  EXPECT_EQ(saved.find("AllowConnectPlatform"), std::string::npos);
  std::vector<OptionElement> back = ElementsOf(saved);
  EXPECT_EQ(back.size(), 119u);
  WorldSettings reread;
  // The order matters: the shipped defaults are applied first and the saved elements over them, so
  // the saved values win. The result must mean the same as the settings that were saved.
  ApplyInstalledDefaults(ElementsOf(shipped), &reread);
  ApplyOptionSettings(back, &reread);
  EXPECT_EQ(SettingsMeaning(reread), SettingsMeaning(settings));
}

// Two sources are layered here. The user's file decides the keys it has, and the installed default
// file fills in the others and supplies defaultValue.
TEST(WorldSettingsToday, AKeyMissingFromTheFileTakesTheInstalledDefault) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  testing::WriteInstalledDefaults(server, testing::InstalledDefaultsText());
  const std::string path = WorldSettingsPath(server);
  // The settings folder is made by hand because no load has run yet to create it.
  std::filesystem::create_directories(PathFromUtf8(WorldSettingsDir(server)));
  // An older file: no DeathPenalty, a key in another letter case, a retired
  // key as written, and a key of the new table.
  ASSERT_TRUE(WriteFileAtomically(
      path, ListFile("ExpRate=2.000000,AllowConnectPlatform=Steam,bEnableBuildingPlayerUidDisplay=True,"
                     "crossplayplatforms=(Steam,PS5)")));
  WorldSettings settings;
  ASSERT_TRUE(LoadWorldSettings(server, &settings).complete);
  EXPECT_EQ(RowOf(settings, "DeathPenalty").value, "Item");  // not the catalog's "ALL"
  EXPECT_TRUE(RowOf(settings, "DeathPenalty").hasDefault);
  // The user's 2.000000 stays the value while the shipped 1.000000 is kept beside it as the
  // default.
  EXPECT_EQ(RowOf(settings, "ExpRate").value, "2.000000");
  EXPECT_EQ(RowOf(settings, "ExpRate").defaultValue, "1.000000");
  // The file spells it Uid and the lookup UId. The two differ only in letter case, so they must
  // lead to the same row.
  EXPECT_EQ(RowOf(settings, "bEnableBuildingPlayerUIdDisplay").value, "True");
  EXPECT_EQ(RowOf(settings, "CrossplayPlatforms").value, "(Steam,PS5)");
  // One row per key, whatever the spelling.
  int crossplayRows = 0;
  // Each comparison adds 0 or 1. A second row would mean that the file's spelling was added beside
  // the one from the installed defaults.
  for (const SettingRow& r : settings.rows) crossplayRows += EqualsIgnoringAsciiCase(r.key, "CrossplayPlatforms");
  EXPECT_EQ(crossplayRows, 1);

  const std::string saved = WorldSettingsText(settings);
  // A retired key is not added to a file that lacks it, but one the user's file already has must
  // survive the save.
  EXPECT_NE(saved.find(",AllowConnectPlatform=Steam,"), std::string::npos) << "kept as written";
  // The save also writes keys the user's file lacked, with the installed default as their value.
  EXPECT_NE(saved.find(",DeathPenalty=Item,"), std::string::npos);
  // The spelling of the user's file is kept, although the shipped file writes this key with
  // capitals.
  EXPECT_NE(saved.find("crossplayplatforms=(Steam,PS5)"), std::string::npos);
  EXPECT_NE(saved.find("bEnableBuildingPlayerUidDisplay=True"), std::string::npos);
}

// No default file is written here, so names and kinds can come only from the built-in tables, and
// a key in neither table is shown as an unknown extra row.
TEST(WorldSettingsToday, WithoutAnInstalledFileTheUsersKeysAreNamedAndNothingRetiredIsAdded) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  std::filesystem::create_directories(PathFromUtf8(WorldSettingsDir(server)));
  ASSERT_TRUE(WriteFileAtomically(WorldSettingsPath(server),
                                  ListFile("DeathPenalty=Item,bEnableVoiceChat=True,"
                                           "CrossplayPlatforms=(Steam,Xbox,PS5,Mac),MyModKey=1")));
  WorldSettings settings;
  ASSERT_TRUE(LoadWorldSettings(server, &settings).complete);
  EXPECT_EQ(RowOf(settings, "bEnableVoiceChat").name, FindMoreKeyInfo("bEnableVoiceChat")->name);
  EXPECT_EQ(RowOf(settings, "bEnableVoiceChat").kind, kKindChoice);
  EXPECT_EQ(RowOf(settings, "MyModKey").description, kExtraRowDescription);
  // hasDefault depends on the installed file, not on the catalog, so it is false here even for a
  // catalog key.
  EXPECT_FALSE(RowOf(settings, "DeathPenalty").hasDefault);
  // A 1.0 file saved by the editor does not gain AllowConnectPlatform.
  const std::string saved = WorldSettingsText(settings);
  EXPECT_EQ(saved.find("AllowConnectPlatform"), std::string::npos) << saved;
  EXPECT_NE(saved.find(",CrossplayPlatforms=(Steam,Xbox,PS5,Mac),"), std::string::npos);
  EXPECT_EQ(RowOf(settings, "AllowConnectPlatform").value, "") << "no catalog value shown for it";
}

// The three texts fail in different ways: no settings section, a quote that is never closed, and
// an OptionSettings list under another section. In each case the first-use text must be the
// built-in one, not a partly read file.
TEST(WorldSettingsToday, ADamagedInstalledFileIsNotUsed) {
  for (const std::string& text :
       {std::string("; comments only\r\n"), ListFile("Difficulty=None,ServerName=\"open"),
        std::string("[/Script/Other]\r\nOptionSettings=(DeathPenalty=None)\r\n")}) {
    // A new folder for each text keeps one case's files from affecting the next.
    TempDir tmp;
    const std::string server = tmp.str(true);
    testing::WriteInstalledDefaults(server, text);
    EXPECT_FALSE(ReadInstalledDefaults(server).found) << text;
    EXPECT_EQ(FirstUseWorldSettings(server), DefaultWorldSettings()) << text;
  }
}

// The section starts at its header, so the comment line before it is dropped, and it ends before
// [Other].
TEST(WorldSettingsToday, TheSettingsSectionRunsToTheNextSection) {
  EXPECT_EQ(SettingsSectionOf("; c\r\n[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(A=1)\r\n"
                              "[Other]\r\nX=1\r\n"),
            "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(A=1)\r\n");
  // The header counts only where it starts a line. After "x=" it is part of a value, so the result
  // is empty, while the next case shows that leading blanks and another letter case are accepted.
  EXPECT_EQ(SettingsSectionOf("x=[/Script/Pal.PalGameWorldSettings]\n"), "");
  EXPECT_EQ(SettingsSectionOf("  [/script/pal.palgameworldsettings]\nO=(A)"),
            "[/script/pal.palgameworldsettings]\nO=(A)");
}

// A joining member takes its place in the order Steam, Xbox, PS5, Mac. In (Steam,Switch,Mac), Xbox
// goes before Mac, the next known member present, and the unknown Switch keeps its place. Adding a
// member already there changes nothing, and an empty value is treated as an empty list.
TEST(TupleList, MembersJoinAndLeaveInTheGamesOrderAndUnknownOnesStay) {
  struct Case {
    const char* value;
    const char* member;
    bool on;
    const char* expected;
  } cases[] = {
      {"(Steam,Xbox,PS5,Mac)", "Xbox", false, "(Steam,PS5,Mac)"},
      {"(Steam,PS5,Mac)", "Xbox", true, "(Steam,Xbox,PS5,Mac)"},
      {"(Steam,PS5,Mac)", "Steam", false, "(PS5,Mac)"},
      {"(PS5,Mac)", "Steam", true, "(Steam,PS5,Mac)"},
      {"(Steam)", "Mac", true, "(Steam,Mac)"},
      {"()", "PS5", true, "(PS5)"},
      {"", "PS5", true, "(PS5)"},
      {"(Steam,Switch,Mac)", "Xbox", true, "(Steam,Switch,Xbox,Mac)"},  // before Mac
      {"(Steam,Switch,Mac)", "Mac", false, "(Steam,Switch)"},
      {"( steam , xbox )", "Xbox", false, "(steam)"},
      {"(Steam,Xbox)", "Xbox", true, "(Steam,Xbox)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TupleWith(c.value, c.member, c.on), c.expected) << c.value << " " << c.member;
  }
  // Members are compared whole, with blanks trimmed and letter case ignored, so "ps5" matches PS5
  // but "PS5X" does not.
  EXPECT_TRUE(TupleHas("(Steam, ps5)", "PS5"));
  EXPECT_FALSE(TupleHas("(Steam,PS5X)", "PS5"));
  // A member made only of blanks is dropped instead of becoming an empty string.
  EXPECT_EQ(TupleMembers("(a, ,b)"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace korvane
