// PalWorldSettings.ini read, saved and read again: the writer and the reader
// are inverses, a save is a fixed point, and a load says when it could not
// read the file completely.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/file_util.h"
#include "common/text.h"
#include "temp_dir.h"
#include "worldsettings/setting_value.h"
#include "worldsettings/world_settings_file.h"
#include "worldsettings_game_files.h"

namespace korvane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The elements go in verbatim, so a case can hold unpaired quotes or parentheses. ListFile("A=1")
// gives the section header line and then OptionSettings=(A=1), both lines ending in CRLF.
std::string ListFile(const std::string& elements) {
  return "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" + elements + ")\r\n";
}

// A file loaded, saved, loaded, saved and loaded once more.
struct Trip {
  // results[i] reports on the load that filled loads[i]. saves[i] is written from loads[i] and
  // read back into loads[i + 1], so loads[0] is the one taken from the original text.
  WorldSettings loads[3];
  WorldSettingsLoad results[3];
  std::string saves[2];
};

// Nothing is asserted here. The tests judge the three loads themselves, since a first load may
// rightly be incomplete.
Trip RoundTrip(const std::string& text) {
  Trip t;
  t.results[0] = LoadWorldSettingsText(text, &t.loads[0]);
  // Pass 0 writes saves[0] from loads[0] and fills loads[1]; pass 1 writes saves[1] from loads[1]
  // and fills loads[2]. Two saves are needed to see whether the second one still changes anything.
  for (int i = 0; i < 2; ++i) {
    t.saves[i] = WorldSettingsText(t.loads[i]);
    t.results[i + 1] = LoadWorldSettingsText(t.saves[i], &t.loads[i + 1]);
  }
  return t;
}

// The meaning of the rows this test names: catalog keys and extra keys alike.
std::string Meaning(const WorldSettings& s, const std::string& key) {
  // The first row whose key matches in any letter case wins, and its value is decoded so that
  // quoted and bare spellings compare equal. "<no row>" keeps a missing key apart from one with an
  // empty value.
  for (const SettingRow& row : s.rows) {
    if (EqualsIgnoringAsciiCase(row.key, key)) return DecodedValue(row.value);
  }
  return "<no row>";
}

// Each text is hard to split at its commas. With "Tom"s server and "pw there are three quotes, an
// odd number, so the first load reports itself incomplete yet still has to find all three keys.
// Where ExpRate appears twice, the later value 1 is the one expected.
TEST(WorldSettingsRoundTrip, TheFoundFaultsReadBackTheSameAfterOneAndTwoSaves) {
  struct Case {
    const char* name;
    std::string text;
    bool completeFirst;
    Pairs meanings;  // key, value as its first load shows it (quotes undone)
  } cases[] = {
      {"quoted text followed by more text",
       ListFile("ExpRate=3.000000,ServerDescription=\"No PvP :(\" sorry,ServerName=\"My Server\""),
       true,
       {{"ExpRate", "3.000000"}, {"ServerDescription", "\"No PvP :(\" sorry"},
        {"ServerName", "My Server"}}},
      {"quotes that never pair",
       ListFile("ServerDescription=\"Tom\"s server,RCONEnabled=True,AdminPassword=\"pw"), false,
       {{"ServerDescription", "\"Tom\"s server"}, {"RCONEnabled", "True"},
        {"AdminPassword", "\"pw"}}},
      {"quotes inside a bare text",
       ListFile("ExpRate=2.000000,ServerDescription=QQ \"123, 456\" welcome,RCONEnabled=True"), true,
       {{"ExpRate", "2.000000"}, {"ServerDescription", "QQ \"123, 456\" welcome"},
        {"RCONEnabled", "True"}}},
      {"duplicates among unpaired quotes", ListFile("ExpRate=\",Z=\",ExpRate=1,Y=\""), false,
       {{"ExpRate", "1"}, {"Z", "\""}, {"Y", "\""}}},
      {"a lone parenthesis in a bare name", ListFile("ServerName=Chill :(,P=(a,b),Q=a(b,R=1"),
       false, {{"ServerName", "Chill :("}, {"P", "(a,b)"}, {"Q", "a(b"}, {"R", "1"}}},
      {"backslashes and escapes",
       ListFile("ServerName=\"say \\\"hi\\\", ok\",Region=\"a\\\\b\",X=C:\\dir,Y=\"\\\\\""), true,
       {{"ServerName", "say \"hi\", ok"}, {"Region", "a\\b"}, {"X", "C:\\dir"}, {"Y", "\\"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Trip t = RoundTrip(c.text);
    // Only the first load may be incomplete, as the case says. The next line demands a complete
    // load of the saved text in any case, because the writer must turn odd input into a list that
    // reads exactly.
    EXPECT_EQ(t.results[0].complete, c.completeFirst);
    EXPECT_TRUE(t.results[1].complete) << t.saves[0];
    // Load 0 is checked against the expected meanings as well as the later ones, so a misreading
    // that merely survives the saves unchanged still fails.
    for (int i = 0; i < 3; ++i) {
      for (const auto& [key, value] : c.meanings) {
        EXPECT_EQ(Meaning(t.loads[i], key), value) << "load " << i << " key " << key;
      }
      // No key lost, added or moved into another value.
      EXPECT_EQ(SettingsMeaning(t.loads[i]), SettingsMeaning(t.loads[0])) << "load " << i;
    }
    // The comparison is of bytes, not meanings: once a file has been saved, saving it again must
    // leave it as it is.
    EXPECT_EQ(t.saves[1], t.saves[0]);
  }
}

// Each value is written under each rule and read back inside a small list. The values include the
// characters the list syntax itself uses: quotes, backslashes, parentheses, commas and equals
// signs.
TEST(WorldSettingsRoundTrip, WhatTheWriterEmitsTheReaderGivesBack) {
  const char* values[] = {
      "", "plain", "1.000000", "\"\"", "\"quoted, (x)\"", "\"", "\"\"\"", "\\", "\\\"", "\"a\\\"",
      "a\"b", "QQ \"1, 2\" x", "(", ")", "((a)", "(a,b)", "(a)(b)", "(\"a,b\")", " \"x\" ",
      "=", "a=b", ",", "，", "帕鲁乐园 (PvE), 欢迎", "\"No PvP :(\" sorry", "x\ty", "a\r\nb"};
  struct Rule {
    const char* name;
    ValueRule rule;
  } rules[] = {
      {"catalog text", {false, true, false, false}},
      {"always quoted", {true, true, false, false}},
      {"number", {false, false, true, false}},
      {"extra key", {false, true, true, false}},
      {"element without key", {false, true, true, true}},
  };
  for (const Rule& r : rules) {
    for (const char* value : values) {
      SCOPED_TRACE(std::string(r.name) + " [" + value + "]");
      const std::string written = WrittenValue(value, r.rule);
      std::vector<OptionElement> elements;
      // The start value is one the test does not accept, so kExact below can only have been set by
      // the reader.
      ListReading how = ListReading::kParenthesisUnclosed;
      // A keyless element is its written value alone, while the others are given the key K, as in
      // K=(a,b).
      const std::string element = r.rule.keyless ? written : "K=" + written;
      // Z=1 stands behind the value as a guard. A comma, quote or parenthesis that escaped from
      // the written value would split it or swallow Z, and the element count would no longer be 2.
      ASSERT_TRUE(ReadOptionSettings("OptionSettings=(" + element + ",Z=1)", &elements, &how));
      EXPECT_EQ(how, ListReading::kExact);
      // Here the list is (,Z=1), where only Z counts. With a key the text is K= and the empty
      // value remains an element, so this exception is for keyless ones alone.
      if (r.rule.keyless && written.empty()) {
        EXPECT_EQ(elements.size(), 1u);  // an empty element is no element
        continue;
      }
      ASSERT_EQ(elements.size(), 2u);
      // For values such as "a=b" a keyless element must not be split at the equals sign, so the
      // reader has to report it as having no key.
      EXPECT_EQ(elements[0].keyed, !r.rule.keyless);
      EXPECT_EQ(elements[0].value, written);
      // Writing a written value must change nothing, or quotes and backslashes would pile up with
      // each save.
      EXPECT_EQ(WrittenValue(written, r.rule), written) << "a second save changes it";
      // The size, key and stability checks above have already run for these values; only the
      // comparison of meanings is skipped. The comma test comes before front(), so front() is not
      // called for the empty value.
      if (!r.rule.text && std::string(value).find(',') != std::string::npos &&
          written.front() != '"') {
        continue;  // a number's commas become full-width, the one change
      }
      // Decoded forms are compared because the writer may add quotes and escapes that were not in
      // the value.
      EXPECT_EQ(DecodedValue(written), DecodedValue(value));
    }
  }
}

// A load reports two things that must agree: the complete flag, and a detail text that is empty
// exactly when the flag is true.
TEST(WorldSettingsRoundTrip, ALoadSaysWhatItCouldNotRead) {
  // The text starts with the little-endian byte order mark, and each ASCII character is followed
  // by a zero byte. It is built with push_back because a zero byte inside a literal would end the
  // string early.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("OptionSettings=(ExpRate=2)")) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  struct Case {
    const char* name;
    std::string text;
    bool complete;
    const char* detail;  // a piece of the detail
  } cases[] = {
      {"the game's default file", testing::kGameDefaultFile, true, ""},
      {"quotes inside values", ListFile("A=\"x, (y)\",B=(1,2),C="), true, ""},
      {"no list", "[/Script/Pal.PalGameWorldSettings]\r\nExpRate=2\r\n", false, "OptionSettings"},
      {"no closing parenthesis", "OptionSettings=(ExpRate=2,Region=\"x\"\r\n", false,
       "OptionSettings"},
      {"UTF-16", utf16, false, "空字符"},
      {"quotes that never pair", ListFile("A=\"x,B=2"), false, "双引号不成对"},
      {"a parenthesis never closed", ListFile("N=Chill :(,R=1"), false, "未闭合的括号"},
      {"bytes that are not UTF-8", ListFile("Region=\"a\xFF\""), false, "UTF-8"},
      {"bytes that are not UTF-8 in a key the catalog lacks, kept as they are",
       ListFile("Other=\xFF"), true, ""},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case keep one text's rows out of the next load.
    WorldSettings settings;
    const WorldSettingsLoad load = LoadWorldSettingsText(c.text, &settings);
    EXPECT_EQ(load.complete, c.complete) << c.name;
    // An empty piece is found in any string, so for complete cases this line proves nothing; the
    // check after it makes sure their detail is empty.
    EXPECT_NE(load.detail.find(c.detail), std::string::npos) << c.name << ": " << load.detail;
    EXPECT_EQ(load.detail.empty(), c.complete) << c.name;
  }
}

// Key=value of every element of a file's list, in order.
Pairs ElementsOf(const std::string& text) {
  std::vector<OptionElement> elements;
  EXPECT_TRUE(ReadOptionSettings(text, &elements));
  Pairs out;
  for (const OptionElement& e : elements) out.push_back({e.key, e.value});
  return out;
}

// The file's own list is compared with the list in the first save, by key and not by position,
// since the writer puts catalog keys first.
TEST(WorldSettingsRoundTrip, TodaysDefaultFileKeepsEveryKeyAndValue) {
  const Trip t = RoundTrip(testing::kGameDefaultFile);
  ASSERT_TRUE(t.results[0].complete);
  const Pairs original = ElementsOf(testing::kGameDefaultFile);
  ASSERT_EQ(original.size(), static_cast<size_t>(testing::kGameDefaultKeyCount));
  const Pairs saved = ElementsOf(t.saves[0]);
  // Every key of the file is saved once with the value it had; the catalog's
  // AllowConnectPlatform, which the game no longer reads and today's file
  // lacks, is not added.
  std::map<std::string, std::string> savedByKey(saved.begin(), saved.end());
  // The vector is counted rather than the map, because the map holds one entry per key and would
  // hide a key saved twice.
  EXPECT_EQ(saved.size(), original.size());
  for (const auto& [key, value] : original) EXPECT_EQ(savedByKey[key], value) << key;
  EXPECT_EQ(savedByKey.count("AllowConnectPlatform"), 0u);
  // The keys the catalog lacks follow the catalog, in file order, as written.
  std::vector<std::string> expectedExtras;
  // A negative row index means the catalog has no such key. Those keys are collected in file order
  // as key=value, the form ExtraElements returns.
  for (const auto& [key, value] : original) {
    if (FindRowByKey(CatalogRows(), key) < 0) expectedExtras.push_back(key + "=" + value);
  }
  EXPECT_EQ(ExtraElements(t.loads[0]), expectedExtras);
  // The commas on both sides tie each match to a whole element. ",DenyTechnologyList=," therefore
  // shows that the key is kept with an empty value.
  for (const char* element :
       {",CrossplayPlatforms=(Steam,Xbox,PS5,Mac),", ",DenyTechnologyList=,",
        ",AdditionalDropItemWhenPlayerKillingInPvPMode=\"PlayerDropItem\","}) {
    EXPECT_NE(t.saves[0].find(element), std::string::npos) << element;
  }
  EXPECT_EQ(t.saves[1], t.saves[0]);
}

// The values are looked up by the catalog's spelling although the file writes some keys otherwise.
// The keys checked after the server name also show that its comma and parentheses did not cut the
// list short.
TEST(WorldSettingsRoundTrip, AHandEditedFileKeepsItsNameAndEveryLaterKey) {
  const Trip t = RoundTrip(testing::kHandEditedFile);
  ASSERT_TRUE(t.results[0].complete) << t.results[0].detail;
  const WorldSettings& first = t.loads[0];
  EXPECT_EQ(Meaning(first, "ServerName"), "帕鲁乐园 (PvE), 欢迎");
  EXPECT_EQ(Meaning(first, "ServerDescription"), "周末维护, 请勿(乱)建");
  EXPECT_EQ(Meaning(first, "ExpRate"), "2.000000");          // written "expRate"
  EXPECT_EQ(Meaning(first, "ServerPlayerMaxNum"), "16");     // written in capitals
  EXPECT_EQ(Meaning(first, "bIsPvP"), "True");
  EXPECT_EQ(Meaning(first, "PalCaptureRate"), "1.000000");   // after the unknown key
  EXPECT_EQ(Meaning(first, "Difficulty"), "None");
  EXPECT_EQ(Meaning(first, "RandomizerType"), "None");       // after a blank
  const std::vector<std::string> extras = ExtraElements(first);
  // This must stop the test when it fails, because the next lines index the first two entries.
  ASSERT_GE(extras.size(), 2u);
  EXPECT_EQ(extras[0], " bIsRandomizerPalLevelRandom=False");  // as written, blank and all
  EXPECT_EQ(extras[1], " MotdText=\"欢迎, (新人)\"");
  // The saved name stands in quotes, which keep its comma and parentheses from being taken for
  // list syntax.
  EXPECT_NE(t.saves[0].find(",ServerName=\"帕鲁乐园 (PvE), 欢迎\","), std::string::npos);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(SettingsMeaning(t.loads[i]), SettingsMeaning(first));
  EXPECT_EQ(t.saves[1], t.saves[0]);
}

// The cases run in order on one path: no file yet, a first copy, a second copy while the first
// exists, and lastly a path that is a folder.
TEST(WorldSettingsRoundTrip, KeepingACopyNeverReplacesAnOlderOne) {
  testing::TempDir tmp;
  const std::string path = tmp.str(true) + "PalWorldSettings.ini";
  // The old text shows that a successful call with nothing to copy clears the output instead of
  // leaving it alone.
  std::string copy = "stale";
  EXPECT_TRUE(KeepCopyBeside(path, &copy));
  EXPECT_EQ(copy, "") << "no file, nothing to keep";

  // The length is given because the text holds a zero byte, at which the plain constructor would
  // stop. The 27 bytes include \xFF and \0, so a copy made as text would show up as a difference.
  const std::string bytes("OptionSettings=(A=\"\xFF\0\",B=1)", 27);
  { std::ofstream(PathFromUtf8(path), std::ios::binary).write(bytes.data(), bytes.size()); }
  ASSERT_TRUE(KeepCopyBeside(path, &copy));
  EXPECT_EQ(copy, path + ".bak");
  // With .bak already there the same call has to choose the next free name, .bak2.
  ASSERT_TRUE(KeepCopyBeside(path, &copy));
  EXPECT_EQ(copy, path + ".bak2");
  // Both copies are read only after the second call, so this also shows that .bak was not altered
  // by it.
  for (const std::string& kept : {path + ".bak", path + ".bak2"}) {
    std::string read;
    ASSERT_TRUE(ReadWholeFile(kept, &read));
    EXPECT_EQ(read, bytes);
  }
  // A file that cannot be read cannot be kept.
  const std::string dir = tmp.str(true) + "AsDir.ini";
  // A folder of that name exists but cannot be read as a file. That must fail, unlike the missing
  // file above, which counts as success.
  std::filesystem::create_directories(PathFromUtf8(dir));
  EXPECT_FALSE(KeepCopyBeside(dir, &copy));
}

}  // namespace
}  // namespace korvane
