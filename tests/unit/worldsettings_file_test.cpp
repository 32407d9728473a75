// PalWorldSettings.ini: the default file, the reader, the writer and the
// file-level load and save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "temp_dir.h"
#include "world_settings_samples.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {
namespace {

using testing::TempDir;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The 83 settings of the built-in file, in its order.
const char kDefaultElements[] =
    "Difficulty=None,RandomizerType=None,RandomizerSeed=\"\",DayTimeSpeedRate=1.000000,"
    "NightTimeSpeedRate=1.000000,ExpRate=1.000000,PalCaptureRate=1.000000,"
    "PalSpawnNumRate=1.000000,PalDamageRateAttack=1.000000,PalDamageRateDefense=1.000000,"
    "PlayerDamageRateAttack=1.000000,PlayerDamageRateDefense=1.000000,"
    "PlayerStomachDecreaceRate=1.000000,PlayerStaminaDecreaceRate=1.000000,"
    "PlayerAutoHPRegeneRate=1.000000,PlayerAutoHpRegeneRateInSleep=1.000000,"
    "PalStomachDecreaceRate=1.000000,PalStaminaDecreaceRate=1.000000,"
    "PalAutoHPRegeneRate=1.000000,PalAutoHpRegeneRateInSleep=1.000000,"
    "BuildObjectHpRate=1.000000,BuildObjectDamageRate=1.000000,"
    "BuildObjectDeteriorationDamageRate=1.000000,CollectionDropRate=1.000000,"
    "CollectionObjectHpRate=1.000000,CollectionObjectRespawnSpeedRate=1.000000,"
    "EnemyDropItemRate=1.000000,DeathPenalty=All,bEnablePlayerToPlayerDamage=False,"
    "bEnableFriendlyFire=False,bEnableInvaderEnemy=True,bActiveUNKO=False,"
    "bEnableAimAssistPad=True,bEnableAimAssistKeyboard=False,DropItemMaxNum=3000,"
    "DropItemMaxNum_UNKO=100,BaseCampMaxNum=128,BaseCampWorkerMaxNum=15,"
    "DropItemAliveMaxHours=1.000000,bAutoResetGuildNoOnlinePlayers=False,"
    "AutoResetGuildTimeNoOnlinePlayers=72.000000,GuildPlayerMaxNum=20,"
    "BaseCampMaxNumInGuild=4,PalEggDefaultHatchingTime=72.000000,WorkSpeedRate=1.000000,"
    "AutoSaveSpan=30.000000,bIsMultiplay=False,bIsPvP=False,bHardcore=False,"
    "bPalLost=False,bCanPickupOtherGuildDeathPenaltyDrop=False,"
    "bEnableNonLoginPenalty=True,bEnableFastTravel=True,bIsStartLocationSelectByMap=True,"
    "bExistPlayerAfterLogout=False,bEnableDefenseOtherGuildPlayer=False,"
    "bInvisibleOtherGuildBaseCampAreaFX=False,bBuildAreaLimit=False,"
    "ItemWeightRate=1.000000,CoopPlayerMaxNum=4,ServerPlayerMaxNum=32,"
    "ServerName=\"Default Palworld Server\",ServerDescription=\"\",AdminPassword=\"\","
    "ServerPassword=\"\",PublicPort=8211,PublicIP=\"\",RCONEnabled=False,RCONPort=25575,"
    "Region=\"\",bUseAuth=True,BanListURL=\"https://b.palworldgame.com/api/banlist.txt\","
    "RESTAPIEnabled=False,RESTAPIPort=8212,bShowPlayerList=False,"
    "ChatPostLimitPerMinute=10,AllowConnectPlatform=Steam,bIsUseBackupSaveData=True,"
    "LogFormatType=Text,SupplyDropSpan=180,EnablePredatorBossPal=True,"
    "MaxBuildingLimitNum=0,ServerReplicatePawnCullDistance=15000.000000";

// The list stands between comment lines and blank lines that belong to the built-in file alone: a
// save writes just the section header and the list, ending at the closing parenthesis. Tests that
// compare a freshly created file with this string therefore have to do so before saving over it.
const std::string kDefaultFile =
    std::string("; This configuration file is a sample of the default server settings.\r\n"
                "; Changes to this file will NOT be reflected on the server.\r\n"
                "; To change the server settings, modify "
                "Pal/Saved/Config/WindowsServer/PalWorldSettings.ini.\r\n"
                "[/Script/Pal.PalGameWorldSettings]\r\n"
                "OptionSettings=(") +
    kDefaultElements + ")\r\n\r\n\r\n";

// The result of ReadWholeFile is dropped, so a failed read is not reported here; it can show up
// only when the caller compares the returned bytes with what it expects.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, &bytes);
  return bytes;
}

// Puts exact bytes where the loader will look. The parent directories come first because an
// ofstream does not create them. Binary mode keeps \r\n from becoming \r\r\n on Windows, which
// would break the byte comparisons. The stream closes when the function returns, so the bytes are
// written out before the caller loads the file.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(PathFromUtf8(path).parent_path());
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A key without a row gives a marker text and not an empty string, because an empty value is a
// valid result that several tests expect. The sign is checked before the cast, since a negative
// row turned into size_t would index far outside the vector.
std::string ValueOf(const WorldSettings& s, const std::string& key) {
  const int row = FindRowByKey(s.rows, key);
  return row < 0 ? "<no row>" : s.rows[static_cast<size_t>(row)].value;
}

// Reduces elements to key and value so that the case tables can be compared with one EXPECT_EQ.
// The raw text is left out here and has its own test, RawElementTextIsKeptExactly.
Pairs PairsOf(const std::vector<OptionElement>& elements) {
  Pairs out;
  for (const auto& e : elements) out.push_back({e.key, e.value});
  return out;
}

// Pins the built-in text byte for byte, so a changed default, a reordered key or a different line
// ending fails here first. Other tests reuse kDefaultFile as the expected content of a newly
// created file.
TEST(WorldSettingsFile, DefaultFileIsExactAscii) {
  EXPECT_EQ(DefaultWorldSettings(), kDefaultFile);
  for (char c : DefaultWorldSettings()) {
    // Plain char may be signed, in which case a byte such as 0xE5 would be negative and the range
    // test below would not mean what it says. The int in the failure message prints the byte as a
    // number.
    const unsigned char byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x80)) << int(byte);
  }
  // The URL exists twice, in the built-in text and as a constant. This keeps the two equal; the
  // constant holds the URL without quotes, so they are added for the search.
  EXPECT_NE(DefaultWorldSettings().find(std::string("BanListURL=\"") + kDefaultBanListUrl + "\""),
            std::string::npos);
}

// The server directory is passed with its trailing separator and the directory comes back with one
// too, which is why the file name can be appended directly.
TEST(WorldSettingsFile, PathsLieUnderTheServerConfigDirectory) {
  const std::string sep(1, kPathSep);
  const std::string server = "root" + sep + "PalServer" + sep;
  const std::string dir = server + "Pal" + sep + "Saved" + sep + "Config" + sep + "WindowsServer" + sep;
  EXPECT_EQ(WorldSettingsDir(server), dir);
  EXPECT_EQ(WorldSettingsPath(server), dir + "PalWorldSettings.ini");
}

// A parenthesis counts as nesting when it has a partner or opens the value. In N=Chill
// :(,P=(a,b),Q=a(b,R=1 the lone ones are plain text, so the commas after them still separate and
// four elements come out. In A=(1,B=2 the value begins with a parenthesis that takes the last
// closing one, so the list itself never ends and the read fails. Quotes work alike: a pair hides
// commas, while an unpaired one is an ordinary character.
TEST(WorldSettingsFile, ReaderCutsElementsAwareOfQuotesAndParentheses) {
  struct Case {
    const char* name;
    std::string text;
    bool found;
    Pairs expected;
  } cases[] = {
      {"plain list", "[S]\r\nOptionSettings=(A=1,B=\"x\",C=)\r\n", true,
       {{"A", "1"}, {"B", "\"x\""}, {"C", ""}}},
      {"marker in any case", "optionsettings=(Difficulty=Hard)", true, {{"Difficulty", "Hard"}}},
      {"nested parentheses", "OptionSettings=(A=(B=(1,2),C=(3)),D=4)", true,
       {{"A", "(B=(1,2),C=(3))"}, {"D", "4"}}},
      {"platform list", "OptionSettings=(X=1,CrossplayPlatforms=(Steam,Xbox,PS5,Mac),Y=2)", true,
       {{"X", "1"}, {"CrossplayPlatforms", "(Steam,Xbox,PS5,Mac)"}, {"Y", "2"}}},
      {"quoted comma and parentheses", "OptionSettings=(N=\"a, (b) c)\",M=\"(\",O=1)", true,
       {{"N", "\"a, (b) c)\""}, {"M", "\"(\""}, {"O", "1"}}},
      {"escaped quote in a string", "OptionSettings=(N=\"say \\\"hi\\\", ok\",O=1)", true,
       {{"N", "\"say \\\"hi\\\", ok\""}, {"O", "1"}}},
      {"equals in a value", "OptionSettings=(U=\"https://h/?a=b&c=d\",V=x=y)", true,
       {{"U", "\"https://h/?a=b&c=d\""}, {"V", "x=y"}}},
      {"element without equals", "OptionSettings=(A=1,junk)", true, {{"A", "1"}, {"", "junk"}}},
      {"empty and blank elements skipped", "OptionSettings=(A=1,, ,B=2,)", true,
       {{"A", "1"}, {"B", "2"}}},
      {"blanks around a key trimmed", "OptionSettings=( Difficulty =Hard,\r\n\tExpRate=2)", true,
       {{"Difficulty", "Hard"}, {"ExpRate", "2"}}},
      {"key ends at the first = outside quotes", "OptionSettings=(\"a=b\"=1,c=\"=\")", true,
       {{"\"a=b\"", "1"}, {"c", "\"=\""}}},
      {"first list wins", "OptionSettings=(A=1)\r\nOptionSettings=(A=2)", true, {{"A", "1"}}},
      {"unpaired quote read as a plain character", "OptionSettings=(N=\"abc,O=1)", true,
       {{"N", "\"abc"}, {"O", "1"}}},
      {"lone ( inside a bare value", "OptionSettings=(N=Chill :(,P=(a,b),Q=a(b,R=1)", true,
       {{"N", "Chill :("}, {"P", "(a,b)"}, {"Q", "a(b"}, {"R", "1"}}},
      {"lone ( with a quoted comma", "OptionSettings=(N=x (y,D=\"a, b\",R=1)", true,
       {{"N", "x (y"}, {"D", "\"a, b\""}, {"R", "1"}}},
      {"balanced ( ) inside a bare value", "OptionSettings=(N=Pals (EU),R=1)", true,
       {{"N", "Pals (EU)"}, {"R", "1"}}},
      // Files whose saves once lost settings: each element comes out whole.
      {"quoted text followed by more text",
       "OptionSettings=(ExpRate=3.000000,ServerDescription=\"No PvP :(\" sorry,ServerName=\"My Server\")",
       true,
       {{"ExpRate", "3.000000"}, {"ServerDescription", "\"No PvP :(\" sorry"},
        {"ServerName", "\"My Server\""}}},
      {"quotes that never pair",
       "OptionSettings=(ServerDescription=\"Tom\"s server,RCONEnabled=True,AdminPassword=\"pw)", true,
       {{"ServerDescription", "\"Tom\"s server"}, {"RCONEnabled", "True"}, {"AdminPassword", "\"pw"}}},
      {"quotes inside a bare text",
       "OptionSettings=(ExpRate=2.000000,ServerDescription=QQ \"123, 456\" welcome,RCONEnabled=True)",
       true,
       {{"ExpRate", "2.000000"}, {"ServerDescription", "QQ \"123, 456\" welcome"},
        {"RCONEnabled", "True"}}},
      {"duplicates among unpaired quotes", "OptionSettings=(ExpRate=\",Z=\",ExpRate=1,Y=\")", true,
       {{"ExpRate", "\""}, {"Z", "\""}, {"ExpRate", "1"}, {"Y", "\""}}},
      {"empty list", "OptionSettings=()", true, {}},
      {"missing closing parenthesis", "OptionSettings=(A=1,B=2", false, {}},
      {"unclosed nested parenthesis", "OptionSettings=(A=(1,B=2)", false, {}},
      {"missing marker", "[S]\r\nSettings=(A=1)", false, {}},
      {"empty text", "", false, {}},
  };
  for (const Case& c : cases) {
    // The output starts with a leftover element to prove that the reader clears it. This matters
    // most for the failing cases, which expect an empty vector as well as false, so a caller never
    // sees elements from an earlier read.
    std::vector<OptionElement> elements{{"stale", "stale", "stale", true}};
    EXPECT_EQ(ReadOptionSettings(c.text, &elements), c.found) << c.name;
    EXPECT_EQ(PairsOf(elements), c.expected) << c.name;
  }
}

// Raw text is what lets an unknown setting be written back unchanged. It runs from one separating
// comma to the next, so the line break and blank before junk stay in it, although the blanks
// around a key are trimmed when the key is taken.
TEST(WorldSettingsFile, RawElementTextIsKeptExactly) {
  std::vector<OptionElement> elements;
  ASSERT_TRUE(ReadOptionSettings("OptionSettings=(A=1,List=(a, \"b,c\"),\r\n junk)", &elements));
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].raw, "A=1");
  EXPECT_EQ(elements[1].raw, "List=(a, \"b,c\")");
  EXPECT_EQ(elements[2].raw, "\r\n junk");
}

// The saved form depends on key, kind and value together. ServerDescription, Region and BanListURL
// are quoted even when plain, and their keys match in any case; ServerName is quoted only if its
// text needs it. Once a value is quoted, inner quotes and backslashes are escaped: C:\x" becomes
// "C:\\x\"", while a\b needs no quotes and keeps its single backslash. A value that is already one
// complete quoted string passes through without a second pair. Bare commas in a number become
// full-width ones, so 1,5 cannot split into two elements.
TEST(WorldSettingsFile, SavedValueQuotesWhereTheListNeedsItAndKeepsTheRest) {
  struct Case {
    const char* key;
    const char* kind;
    const char* value;
    const char* saved;
  } cases[] = {
      // Values that need no quotes come out as they always did.
      {"ServerDescription", kKindText, "", "\"\""},
      {"Region", kKindText, "abc", "\"abc\""},
      {"BanListURL", kKindText, "\"https://h/a,b\"", "\"https://h/a,b\""},
      {"ServerDescription", kKindText, "a,b", "\"a,b\""},
      {"serverdescription", kKindText, "x", "\"x\""},
      {"ServerName", kKindText, "", ""},
      {"ServerName", kKindText, "Default Palworld Server", "Default Palworld Server"},
      {"ExpRate", kKindNumber, ",,", "，，"},
      {"ExpRate", kKindNumber, "1,5", "1，5"},
      {"LogFormatType", kKindText, "Text", "Text"},
      // Quotes that do not close the value are kept inside it, escaped, so
      // the value reads back instead of swallowing the next settings.
      {"ServerDescription", kKindText, "\"", "\"\\\"\""},
      {"Region", kKindText, "\"abc", "\"\\\"abc\""},
      {"Region", kKindText, "abc\"", "\"abc\\\"\""},
      {"ServerDescription", kKindText, "\"No PvP :(\" sorry", "\"\\\"No PvP :(\\\" sorry\""},
      // A text holding a character of the list is quoted, its commas kept.
      {"Difficulty", kKindText, "a,b", "\"a,b\""},
      {"ServerName", kKindText, "\"Friends, (EU)\"", "\"Friends, (EU)\""},
      {"ServerName", kKindText, "帕鲁乐园 (PvE), 欢迎", "\"帕鲁乐园 (PvE), 欢迎\""},
      {"ServerName", kKindText, "Chill :(", "\"Chill :(\""},
      {"ServerName", kKindText, "QQ \"123, 456\" welcome", "\"QQ \\\"123, 456\\\" welcome\""},
      {"ServerName", kKindText, "C:\\x\"", "\"C:\\\\x\\\"\""},
      {"ServerName", kKindText, "(PvE)", "\"(PvE)\""},
      {"ServerName", kKindText, "a\\b", "a\\b"},
      // A number or choice may hold a list; other list characters are quoted.
      {"AllowConnectPlatform", kKindNumber, "(Steam,Xbox)", "(Steam,Xbox)"},
      {"ExpRate", kKindNumber, "2)", "\"2)\""},
      {"bIsPvP", kKindChoice, "a,(b", "\"a,(b\""},
  };
  for (const Case& c : cases) {
    // A new row for each case leaves the other fields at their defaults, so the result can depend
    // on nothing but the key, kind and value set here.
    SettingRow row;
    row.key = c.key;
    row.kind = c.kind;
    row.value = c.value;
    EXPECT_EQ(SavedValue(row), c.saved) << c.key << " " << c.value;
  }
}

// Starts from a server path whose directories do not exist yet, so one call has to create the
// whole chain down to the config directory as well as the file. The path is joined with forward
// slashes, while the checks go through the path functions used by the code under test.
TEST(WorldSettingsFile, FirstUseCreatesDirectoriesAndTheDefaultFile) {
  TempDir tmp;
  const std::string server = tmp.str(true) + "PaLWorld_Data/steamapps/common/PalServer/";
  EnsureWorldSettingsFile(server);
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(WorldSettingsDir(server))));
  EXPECT_EQ(ReadAll(WorldSettingsPath(server)), kDefaultFile);

  WorldSettings settings;
  LoadWorldSettings(server, &settings);
  // These values show that the file was read and not just the catalog, which holds 30000 here and
  // China for Region. Quotes are part of a loaded value, so an empty text from the file is two
  // quote characters and not an empty string.
  EXPECT_EQ(ValueOf(settings, "DropItemMaxNum"), "3000");
  EXPECT_EQ(ValueOf(settings, "Region"), "\"\"");
  EXPECT_EQ(ValueOf(settings, "DeathPenalty"), "All");
  EXPECT_EQ(ValueOf(settings, "ServerName"), "\"Default Palworld Server\"");
  EXPECT_EQ(ValueOf(settings, "AllowConnectPlatform"), "Steam");
  EXPECT_EQ(ValueOf(settings, "RandomizerSeed"), "\"\"");
  // Four of the 83 settings in the built-in file have no catalog row. They are kept as raw text in
  // file order, which leaves 79 that land in catalog rows.
  EXPECT_EQ(ExtraElements(settings), (std::vector<std::string>{"AdminPassword=\"\"", "ServerPassword=\"\"",
                                                       "PublicPort=8211", "PublicIP=\"\""}));
}

// The limit lies between 10 and 11 bytes: up to 10 the file is replaced, even if it looks like the
// start of a list, and from 11 on it is left alone whatever it holds. DropItemMaxNum tells the
// outcomes apart, because the default file says 3000 and the catalog 30000.
TEST(WorldSettingsFile, ShortFilesAreReplacedAndLongerOnesKept) {
  struct Case {
    const char* name;
    std::string bytes;
    bool replaced;
  } cases[] = {
      {"empty", "", true},
      {"10 bytes", "0123456789", true},
      {"10 bytes of a list", "Options=()", true},
      {"11 bytes", "[something]", false},
      {"a list without the marker", "[/Script/Pal.PalGameWorldSettings]\r\n", false},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so a default file written for one case cannot be what the
    // next one finds.
    TempDir tmp;
    const std::string server = tmp.str(true);
    WriteAll(WorldSettingsPath(server), c.bytes);
    WorldSettings settings;
    LoadWorldSettings(server, &settings);
    EXPECT_EQ(ReadAll(WorldSettingsPath(server)), c.replaced ? kDefaultFile : c.bytes) << c.name;
    // A kept file without a list loads nothing: the catalog values stay.
    EXPECT_EQ(ValueOf(settings, "DropItemMaxNum"), c.replaced ? "3000" : "30000") << c.name;
  }
}

TEST(WorldSettingsFile, AnUnreadableFileIsNotOverwritten) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  // A directory with the name of the settings file makes reading fail on each platform without
  // touching permissions. The path exists, so the loader must not take the failed read for a
  // missing or empty file and put the default there.
  std::filesystem::create_directories(PathFromUtf8(WorldSettingsPath(server)));
  WorldSettings settings;
  const WorldSettingsLoad load = LoadWorldSettings(server, &settings);
  EXPECT_FALSE(load.complete);
  EXPECT_NE(load.detail.find("无法读取"), std::string::npos) << load.detail;
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(WorldSettingsPath(server))));
  // China is the catalog value, whereas the default file has an empty Region, so this also rules
  // out that the default text was loaded from memory after the failed read.
  EXPECT_EQ(ValueOf(settings, "Region"), "China");
  EXPECT_TRUE(ExtraElements(settings).empty());
}

// Rows and extras treat the same input differently. A known key is matched without regard to case
// or surrounding blanks, its last duplicate wins, and a bad UTF-8 byte in its value becomes a
// question mark. An unknown element keeps its bytes, blanks and duplicates. The literal "a\xFF"
// "b" is split because b is a hex digit and would otherwise be taken into the escape.
TEST(WorldSettingsFile, LoadingMatchesKeysAsTheGameWritesThem) {
  struct Case {
    const char* name;
    std::string list;  // inside OptionSettings=( ... )
    const char* key;
    const char* value;
    std::vector<std::string> extras;
  } cases[] = {
      {"lower-case key", "difficulty=Hard", "Difficulty", "Hard", {}},
      {"upper-case key", "EXPRATE=2.0", "ExpRate", "2.0", {}},
      {"blank before the key", " Difficulty=Hard", "Difficulty", "Hard", {}},
      {"blank after the key", "Difficulty =Hard", "Difficulty", "Hard", {}},
      {"blanks after commas", "Difficulty=None, ExpRate=2.000000", "ExpRate", "2.000000", {}},
      {"unknown key after a blank kept as written", "ExpRate=2,  Zeta=1", "ExpRate", "2",
       {"  Zeta=1"}},
      {"later duplicate wins", "ExpRate=2,ExpRate=3", "ExpRate", "3", {}},
      {"empty value", "ServerName=", "ServerName", "", {}},
      {"quoted value keeps its quotes", "ServerName=\"A, (B)\"", "ServerName", "\"A, (B)\"", {}},
      {"unknown keys kept in order", "Zeta=1,ExpRate=4,Alpha=(a,b)", "ExpRate", "4",
       {"Zeta=1", "Alpha=(a,b)"}},
      {"unknown duplicates all kept", "Zeta=1,Zeta=2", "ExpRate", "1.000000", {"Zeta=1", "Zeta=2"}},
      {"characters outside GBK", "ServerName=\"\xF0\x9F\x98\x80 \xE2\x91\xA0\"", "ServerName",
       "\"\xF0\x9F\x98\x80 \xE2\x91\xA0\"", {}},
      {"bad UTF-8 in a row value", "Region=\"a\xFF" "b\"", "Region", "\"a?b\"", {}},
      {"bad UTF-8 in an unknown value kept", "Other=\xFF\xFE", "Region", "China",
       {"Other=\xFF\xFE"}},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string server = tmp.str(true);
    // The case supplies just the inside of the list; header, marker and closing parenthesis are
    // added here. That also puts the file well above the 10 bytes at which it would be replaced by
    // the default.
    WriteAll(WorldSettingsPath(server),
             "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(" + c.list + ")\r\n");
    WorldSettings settings;
    LoadWorldSettings(server, &settings);
    EXPECT_EQ(ValueOf(settings, c.key), c.value) << c.name;
    EXPECT_EQ(ExtraElements(settings), c.extras) << c.name;
  }
}

// Loading is all or nothing: ExpRate=2 is readable in several of these files, yet the row must
// stay at 1.000000, because a later save of a half-read file would drop the settings that were not
// reached.
TEST(WorldSettingsFile, FilesWithoutACompleteListLoadNothing) {
  // "OptionSettings=(ExpRate=2)" in UTF-16 with its byte-order mark.
  std::string utf16 = "\xFF\xFE";
  // A zero byte after each ASCII character gives little-endian UTF-16, matching the FF FE mark.
  // The marker's letters are then no longer adjacent bytes, so a search for OptionSettings= cannot
  // find it.
  for (char c : std::string("OptionSettings=(ExpRate=2)")) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  // The last case puts a NUL inside a list that does close, and it still counts as incomplete. Its
  // length of 27 is given because the constructor would otherwise stop at the NUL: 16 characters
  // up to the parenthesis, 8 for ExpRate=, the NUL, then 2 and the closing parenthesis. The
  // literal is split so that \0 and 2 do not join into one octal escape.
  const std::string cases[] = {
      utf16,
      "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2,Region=\"x\"\r\n",
      "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=2,List=(a,b\r\n",
      "[/Script/Pal.PalGameWorldSettings]\r\nExpRate=2,Region=\"x\"\r\n",
      std::string("OptionSettings=(ExpRate=\0" "2)", 27),
  };
  for (const std::string& bytes : cases) {
    TempDir tmp;
    const std::string server = tmp.str(true);
    WriteAll(WorldSettingsPath(server), bytes);
    WorldSettings settings;
    const WorldSettingsLoad load = LoadWorldSettings(server, &settings);
    EXPECT_FALSE(load.complete) << bytes;
    // The detail has to name the missing list, which separates this failure from the one for a
    // file that cannot be read.
    EXPECT_NE(load.detail.find("OptionSettings"), std::string::npos) << load.detail;
    EXPECT_EQ(ValueOf(settings, "ExpRate"), "1.000000") << bytes;
    EXPECT_EQ(ValueOf(settings, "Region"), "China") << bytes;
    EXPECT_TRUE(ExtraElements(settings).empty()) << bytes;
    EXPECT_EQ(ReadAll(WorldSettingsPath(server)), bytes) << "a long file stays as it is";
  }
}

// No file is prepared, so the load itself has to put the default in place. The expected text has
// no comment lines and no line break at the end, and WorldSettingsText must give the same bytes
// that the save puts on disk.
TEST(WorldSettingsFile, SavingTheDefaultFileWritesCatalogOrderThenTheOtherKeys) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  WorldSettings settings;
  LoadWorldSettings(server, &settings);
  ASSERT_TRUE(SaveWorldSettings(settings, WorldSettingsPath(server)));
  const std::string expected = std::string("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(") +
                               testing::kSavedDefaultElements + ")";
  EXPECT_EQ(ReadAll(WorldSettingsPath(server)), expected);
  EXPECT_EQ(WorldSettingsText(settings), expected);
}

// With ExpRate as the one setting in the file, the other rows are written from the catalog.
// ServerName comes out bare here, because the catalog value has no quotes and the text needs none,
// whereas ServerDescription and Region gain theirs in SavedValue.
TEST(WorldSettingsFile, CatalogValuesFillKeysTheFileLacks) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  WriteAll(WorldSettingsPath(server), "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ExpRate=3)");
  WorldSettings settings;
  LoadWorldSettings(server, &settings);
  const std::string text = WorldSettingsText(settings);
  // The comma on both sides makes each search match a whole element, so a longer key with the same
  // ending or a longer value with the same start does not count.
  for (const char* element :
       {",ExpRate=3,", ",LogFormatType=Text,", ",Region=\"China\",", ",ServerName=Default Palworld Server,",
        ",ServerDescription=\"未填写描述\",",
        ",BanListURL=\"https://b.palworldgame.com/api/banlist.txt\","}) {
    EXPECT_NE(text.find(element), std::string::npos) << element;
  }
  EXPECT_EQ(text.back(), ')');
  // A byte-order mark at the start would sit in front of the section header, so the text must
  // begin without one.
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
}

// A file as current versions of the game write it: more settings than the
// catalog knows, parenthesised lists, quoted texts with commas.
const char kCurrentFile[] =
    "; This configuration file is a sample of the default server settings.\r\n"
    "[/Script/Pal.PalGameWorldSettings]\r\n"
    "OptionSettings=(Difficulty=None,RandomizerType=None,RandomizerSeed=\"\","
    "bIsRandomizerPalLevelRandom=False,DayTimeSpeedRate=1.000000,NightTimeSpeedRate=1.000000,"
    "ExpRate=2.500000,PalCaptureRate=1.500000,PalSpawnNumRate=1.000000,"
    "DeathPenalty=Item,bEnablePlayerToPlayerDamage=False,bEnableFriendlyFire=False,"
    "bEnableInvaderEnemy=True,bActiveUNKO=False,DropItemMaxNum=3000,BaseCampMaxNum=128,"
    "BaseCampWorkerMaxNum=20,GuildPlayerMaxNum=20,BaseCampMaxNumInGuild=4,"
    "PalEggDefaultHatchingTime=2.000000,WorkSpeedRate=1.000000,AutoSaveSpan=30.000000,"
    "bIsMultiplay=False,bIsPvP=False,bHardcore=False,bPalLost=False,"
    "bCharacterRecreateInHardcore=False,CoopPlayerMaxNum=4,ServerPlayerMaxNum=16,"
    "ServerName=\"Friends, (EU) 服务器 \xF0\x9F\x8C\x99\",ServerDescription=\"Casual, no griefing (please)\","
    "AdminPassword=\"s3cret,pw\",ServerPassword=\"\",PublicPort=8211,PublicIP=\"\","
    "RCONEnabled=False,RCONPort=25575,Region=\"\",bUseAuth=True,"
    "BanListURL=\"https://b.palworldgame.com/api/banlist.txt\",RESTAPIEnabled=True,"
    "RESTAPIPort=8212,bShowPlayerList=True,ChatPostLimitPerMinute=10,"
    "CrossplayPlatforms=(Steam,Xbox,PS5,Mac),bIsUseBackupSaveData=True,LogFormatType=Json,"
    "bIsShowJoinLeftMessage=True,SupplyDropSpan=180,EnablePredatorBossPal=True,"
    "MaxBuildingLimitNum=0,ServerReplicatePawnCullDistance=15000.000000,"
    "bAllowGlobalPalboxExport=True,bAllowGlobalPalboxImport=False,"
    "EquipmentDurabilityDamageRate=1.000000,DenyTechnologyList=,"
    "AdditionalDropItemWhenPlayerKillingInPvPMode=\"PlayerDropItem\","
    "ItemCorruptionMultiplier=1.000000)\r\n";

// The 14 settings of kCurrentFile that have no catalog row, in file order and with their exact
// text, including the empty DenyTechnologyList. A save appends them after the catalog rows, so
// this string is also the expected end of the saved file.
const char kCurrentExtras[] =
    "bIsRandomizerPalLevelRandom=False,bCharacterRecreateInHardcore=False,"
    "AdminPassword=\"s3cret,pw\",ServerPassword=\"\",PublicPort=8211,PublicIP=\"\","
    "CrossplayPlatforms=(Steam,Xbox,PS5,Mac),bIsShowJoinLeftMessage=True,"
    "bAllowGlobalPalboxExport=True,bAllowGlobalPalboxImport=False,"
    "EquipmentDurabilityDamageRate=1.000000,DenyTechnologyList=,"
    "AdditionalDropItemWhenPlayerKillingInPvPMode=\"PlayerDropItem\","
    "ItemCorruptionMultiplier=1.000000";

// Runs the full round trip: load, save, load again, save again. Nothing the file held may be lost,
// unknown settings move behind the catalog rows, and the second save must equal the first, so
// repeated saves do not keep altering the file.
TEST(WorldSettingsFile, ACurrentGameFileKeepsEverySettingThroughLoadAndSave) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  const std::string path = WorldSettingsPath(server);
  WriteAll(path, kCurrentFile);
  WorldSettings first;
  LoadWorldSettings(server, &first);
  EXPECT_EQ(ValueOf(first, "ExpRate"), "2.500000");
  EXPECT_EQ(ValueOf(first, "LogFormatType"), "Json");
  EXPECT_EQ(ValueOf(first, "ItemWeightRate"), "1.000000");  // missing: catalog value
  EXPECT_EQ(ValueOf(first, "AllowConnectPlatform"), "");     // missing and retired: no value
  EXPECT_EQ(ValueOf(first, "ServerName"), "\"Friends, (EU) 服务器 \xF0\x9F\x8C\x99\"");
  EXPECT_EQ(ValueOf(first, "ServerDescription"), "\"Casual, no griefing (please)\"");
  EXPECT_EQ(ValueOf(first, "MaxBuildingLimitNum"), "0");  // a key after the platform list

  ASSERT_TRUE(SaveWorldSettings(first, path));
  const std::string saved = ReadAll(path);
  const std::string head = "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(Difficulty=None,";
  EXPECT_EQ(saved.substr(0, head.size()), head);
  const std::string tail = std::string(",") + kCurrentExtras + ")";
  // An ASSERT, because with a shorter file the subtraction below would wrap around and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(saved.size(), tail.size());
  EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
  // A quoted name is written as read: its comma stays an ASCII comma.
  EXPECT_NE(saved.find(",ServerName=\"Friends, (EU) 服务器 \xF0\x9F\x8C\x99\","), std::string::npos);
  EXPECT_NE(saved.find(",ServerDescription=\"Casual, no griefing (please)\","), std::string::npos);

  // The saved file reads back to the same settings, in catalog order.
  WorldSettings second;
  LoadWorldSettings(server, &second);
  EXPECT_EQ(ExtraElements(second), ExtraElements(first));
  // The comparison is by meaning and not by value text, since SavedValue may add quotes on the way
  // out and the reloaded row then holds them. The exact texts are compared row by row further
  // down.
  EXPECT_EQ(SettingsMeaning(second), SettingsMeaning(first));
  std::vector<OptionElement> elements;
  ASSERT_TRUE(ReadOptionSettings(saved, &elements));
  // Every row but a retired key the file lacked (AllowConnectPlatform).
  size_t written = 0;
  // The first 79 rows are the catalog, and the extras follow them. The index into the saved
  // elements is counted separately, because it falls one behind the row index after a row that was
  // not written.
  for (size_t i = 0; i < 79; ++i) {
    const SettingRow& row = first.rows[i];
    if (row.retired && !row.inFile) {
      EXPECT_EQ(saved.find(row.key + "="), std::string::npos) << row.key;
      continue;
    }
    // Stops the test before an index past the end if fewer elements were saved than there are rows
    // to match.
    ASSERT_LT(written, elements.size());
    EXPECT_EQ(elements[written++].key, row.key);
    // The reloaded value is compared with SavedValue of the old row, not with the old value, as
    // the file holds the saved form.
    EXPECT_EQ(second.rows[i].value, SavedValue(row)) << row.key;
  }
  // Extras are rows too: 79 catalog rows and 14 extras make 93, and without the one unwritten row
  // 92 elements remain in the file.
  EXPECT_EQ(elements.size(), first.rows.size() - 1);
  // A second save changes nothing more.
  ASSERT_TRUE(SaveWorldSettings(second, path));
  EXPECT_EQ(ReadAll(path), saved);
}

// Saving writes a temporary file beside the target and then puts it in place of the old one. The
// two halves block one step each, and both times the save must return false and leave what stands
// at the path untouched.
TEST(WorldSettingsFile, AFailedSaveLeavesTheOldFileWhole) {
  TempDir tmp;
  const std::string server = tmp.str(true);
  const std::string path = WorldSettingsPath(server);
  WriteAll(path, kCurrentFile);
  WorldSettings settings;
  LoadWorldSettings(server, &settings);
  // The first row is Difficulty, which the file has as None. The change makes a save that went
  // through after all visible in the byte comparison below.
  settings.rows[0].value = "Hard";
  // The temporary file cannot be made: a directory holds its name.
  std::filesystem::create_directories(PathFromUtf8(path + ".korvane-tmp"));
  EXPECT_FALSE(SaveWorldSettings(settings, path));
  EXPECT_EQ(ReadAll(path), kCurrentFile);
  // The blocking directory has to go before the second half; otherwise that save would fail at the
  // temporary file again and never reach the replacing step.
  std::filesystem::remove(PathFromUtf8(path + ".korvane-tmp"));
  // Nor can a directory standing where the file was be replaced.
  std::filesystem::remove(PathFromUtf8(path));
  // The target is now a directory, so the temporary file can be written but cannot take its place.
  // The save has to report this and must not remove the directory to make room.
  std::filesystem::create_directories(PathFromUtf8(path));
  EXPECT_FALSE(SaveWorldSettings(settings, path));
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(path)));
}

}  // namespace
}  // namespace korvane
