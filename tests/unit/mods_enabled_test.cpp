// Whether a server folder would load any mod. The file shapes follow the
// game's mod guide (docs.palworldgame.com, settings-and-operation/mod:
// [PalModSettings], bGlobalEnableMod, one ActiveModList line per package)
// and UE4SS's mods.txt ("<name> : 1", ';' comments) and enabled.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mods/mods_enabled.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ModsEnabled, OfficialSettingsText) {
  struct Case {
    const char* what;
    std::string ini;
    bool enabled;
  } cases[] = {
      {"switch on, one package", "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=MyMod\n", true},
      {"the game's capitals, CRLF, comments and unknown keys",
       "; written by the game\r\n[PalModSettings]\r\nWorkshopRootDir=D:\\Mods\r\nbGlobalEnableMod=True\r\n"
       "SomethingNew=1\r\nActiveModList=A\r\n",
       true},
      {"switch off", "[PalModSettings]\nbGlobalEnableMod=false\nActiveModList=MyMod\n", false},
      {"switch on, no package", "[PalModSettings]\nbGlobalEnableMod=true\n", false},
      {"empty package line", "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=\n", false},
      {"commented package", "[PalModSettings]\nbGlobalEnableMod=true\n;ActiveModList=MyMod\n", false},
      {"keys of another section",
       "[Other]\nbGlobalEnableMod=true\nActiveModList=MyMod\n[PalModSettings]\n", false},
      {"no switch at all", "[PalModSettings]\nActiveModList=MyMod\n", false},
      {"lower-case keys, blanks around '='",
       "[palmodsettings]\n  bglobalenablemod = 1\n  activemodlist = X\n", true},
      {"byte-order mark", "\xEF\xBB\xBF[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=M\n", true},
      {"the last switch counts",
       "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=M\nbGlobalEnableMod=false\n", false},
      {"empty file", "", false},
      {"a number as the switch, as the engine reads it",
       "[PalModSettings]\nbGlobalEnableMod=2\nActiveModList=M\n", true},
      {"the engine's empty list", "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=\"\"\n",
       false},
      {"added by the array form", "[PalModSettings]\nbGlobalEnableMod=true\n+ActiveModList=M\n",
       true},
      {"taken off again by the array form",
       "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=M\n-ActiveModList=M\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OfficialModsEnabled(c.ini), c.enabled) << c.what;

  // UTF-16 LE with its mark, as the engine may write it.
  const std::string text = "[PalModSettings]\r\nbGlobalEnableMod=true\r\nActiveModList=M\r\n";
  std::string wide = "\xFF\xFE";
  for (char ch : text) wide += std::string{ch, '\0'};
  EXPECT_TRUE(OfficialModsEnabled(wide));
}

TEST(ModsEnabled, ModsTxtText) {
  EXPECT_TRUE(ModsTxtEnablesAny("; Built-in keybinds, do not move up!\nKeybinds : 1\n"));
  EXPECT_TRUE(ModsTxtEnablesAny("MyMod:1\r\n"));
  EXPECT_FALSE(ModsTxtEnablesAny("Keybinds : 0\nBPModLoaderMod : 0\n"));
  EXPECT_FALSE(ModsTxtEnablesAny("; Keybinds : 1\n"));
  EXPECT_FALSE(ModsTxtEnablesAny(" : 1\n"));
  EXPECT_FALSE(ModsTxtEnablesAny(""));
}

TEST(ModsEnabled, FolderOfEachKind) {
  testing::TempDir dir;
  const fs::path server = dir.path();
  const std::string serverDir = dir.str(true);
  EXPECT_FALSE(FindEnabledMods(serverDir).Any()) << "a server without mods";

  // Official: the file as the game creates it (switch off) counts for nothing.
  Write(server / "Mods" / "PalModSettings.ini", "[PalModSettings]\nbGlobalEnableMod=false\n");
  EXPECT_FALSE(FindEnabledMods(serverDir).Any());
  Write(server / "Mods" / "PalModSettings.ini",
        "[PalModSettings]\nbGlobalEnableMod=true\nActiveModList=MyMod\n");
  EXPECT_TRUE(FindEnabledMods(serverDir).official);
  fs::remove(server / "Mods" / "PalModSettings.ini");

  // Pak: a switched-off .pak.disabled is no mod; one in a subfolder is.
  const fs::path paks = server / "Pal" / "Content" / "Paks" / "~mods";
  Write(paks / "Big_P.pak.disabled", "x");
  EXPECT_FALSE(FindEnabledMods(serverDir).pak);
  Write(paks / "Some" / "Big_P.PAK", "x");
  EXPECT_TRUE(FindEnabledMods(serverDir).pak);
  // Set aside for a start without mods, it still counts: it comes back.
  fs::create_directories(server / "Pal" / "Content");
  fs::rename(paks, server / "Pal" / "Content" / "~mods (set aside by Korvane)");
  EXPECT_TRUE(FindEnabledMods(serverDir).pak);
  fs::remove_all(server / "Pal" / "Content");

  // Script: a folder without enabled.txt and a mods.txt of zeros are off.
  const fs::path scripts = server / "Pal" / "Binaries" / "Win64" / "ue4ss" / "Mods";
  Write(scripts / "MyScript" / "Scripts" / "main.lua", "print(1)");
  Write(scripts / "mods.txt", "MyScript : 0\n");
  EXPECT_FALSE(FindEnabledMods(serverDir).Any());
  Write(scripts / "MyScript" / "enabled.txt", "");
  EXPECT_TRUE(FindEnabledMods(serverDir).script);
  fs::remove(scripts / "MyScript" / "enabled.txt");
  Write(scripts / "mods.txt", "MyScript : 1\n");
  const EnabledMods mods = FindEnabledMods(serverDir);
  EXPECT_TRUE(mods.script);
  EXPECT_FALSE(mods.official || mods.pak);
}

}  // namespace
}  // namespace korvane
