/*
 * Runs the loading and saving of the tool's settings against a real INI file in a temporary
 * directory, with a fake window in place of the controls. A test writes the file or sets a box,
 * then calls LoadToolSettings to fill the window from the file or SaveToolSettings to go the other
 * way. The outcome is read back from the window, from the file's text or through IniDocument.
 * Several tests load into a second, empty window, so that a value found there must have come
 * through the file. The refused saves also check that what was on disk is left alone.
 */
#include "common/tool_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/ini.h"
#include "common/text.h"
#include "fake_main_view.h"
#include "korvane_version.h"
#include "temp_dir.h"

namespace korvane {
namespace {

class ToolSettingsTest : public ::testing::Test {
 protected:
  // dir must stay declared above paths, since members are initialised in declaration order and
  // paths is built from dir. The data directory is created here because the tests put the settings
  // file straight into it.
  ToolSettingsTest() : paths(MakeAppPaths(dir.str())) { CreateDirectoryChain(paths.dataDir); }

  // Takes UTF-8 with bare \n and stores GBK with \r\n; text already holding \r\n would end up with
  // \r\r\n. A failed ASSERT leaves just this helper, and the calling test runs on.
  void WriteFile(const std::string& utf8) {
    ASSERT_TRUE(WriteFileAtomically(ToolSettingsPath(paths),
                                    Utf8ToGbk(ReplaceAll(utf8, "\n", "\r\n"))));
  }
  // Converts the encoding but keeps the line endings, so expected texts must spell out \r\n.
  std::string FileText() {
    std::string bytes;
    ReadWholeFile(ToolSettingsPath(paths), &bytes);
    return GbkToUtf8(bytes);
  }

  testing::TempDir dir;
  AppPaths paths;
  testing::FakeMainView view;
};

TEST_F(ToolSettingsTest, FirstRunShowsDefaultsAndTheFirstSaveWritesAllKeysInOrder) {
  // There is no file yet, so what the window shows are the defaults.
  const std::string title = LoadToolSettings(paths, view);
  EXPECT_EQ(title, "Korvane (Ver " KORVANE_VERSION_TEXT ")");
  EXPECT_EQ(view.title, title);
  for (int id : {ids::kHideConsoleCheckbox, ids::kAutoUpdateCheckbox, ids::kCrashRestartCheckbox,
                 ids::kTimedRestartCheckbox, ids::kTimedBackupCheckbox, ids::kCommunityCheckbox}) {
    EXPECT_TRUE(view.Checked(id)) << id;
  }
  EXPECT_FALSE(view.Checked(ids::kOptimiseCheckbox));
  EXPECT_FALSE(view.Checked(ids::kDeltaTimeCheckbox));
  EXPECT_EQ(view.Text(ids::kWorkerThreadsBox), "");
  EXPECT_EQ(view.Text(ids::kTimedRestartMinutesBox), "120");
  EXPECT_EQ(view.Text(ids::kTimedBackupMinutesBox), "10");
  EXPECT_EQ(view.Text(ids::kGamePortBox), "8211");
  EXPECT_EQ(view.Text(ids::kQueryPortBox), "27015");
  EXPECT_EQ(view.Text(ids::kMaxPlayersBox), "32");
  EXPECT_EQ(view.Text(ids::kJoinPasswordBox), "");
  // Drawn at random, so just the shape can be checked: twelve lower-case letters here, eight after
  // the fixed prefix of the server name below.
  EXPECT_TRUE(std::regex_match(view.Text(ids::kAdminPasswordBox), std::regex("[a-z]{12}")));
  const std::string name = view.Text(ids::kServerNameBox);
  const std::string prefix = "Vennport服务器 - ";
  ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
  EXPECT_TRUE(std::regex_match(name.substr(prefix.size()), std::regex("[a-z]{8}")));

  SaveToolSettings(paths, view, title);
  // Compares the whole file, which pins the order of sections and keys and their exact spelling,
  // "Timeer_" included: a key renamed in the code would no longer find the value in a host's
  // existing file. The random password and name are taken from the window.
  EXPECT_EQ(FileText(),
            "[服务端运行控制]\r\n"
            "Hide_ServerConsole=1\r\n"
            "Auto_CheckServer=1\r\n"
            "Crash_Autorun=1\r\n"
            "Timeer_Autorestart=1\r\n"
            "Timeer_Autorestart_Min=120\r\n"
            "Use_4To_optimize=0\r\n"
            "Timeer_Autobackup_Saved=1\r\n"
            "Timeer_Autobackup_Saved_Min=10\r\n"
            "[服务器启动参数]\r\n"
            "Port_Game=8211\r\n"
            "Port_SteamList=27015\r\n"
            "Max_Player=32\r\n"
            "Admin_Password=" + view.Text(ids::kAdminPasswordBox) + "\r\n"
            "Server_Name=" + name + "\r\n"
            "Open_community=1\r\n"
            "Connect_Password=\r\n"
            "Enable_GameData_Api=0\r\n"
            "Public_IP=\r\n"
            "Worker_Threads=\r\n"
            "Allow_Negative_DeltaTime=0\r\n"
            "[主程序设置]\r\n"
            "Window_Title=" + title + "\r\n");
}

TEST_F(ToolSettingsTest, OnlyExactlyOneTicksACheckbox) {
  struct Case {
    const char* stored;
    bool ticked;
  } cases[] = {{"1", true}, {" 1 ", true}, {"true", false}, {"yes", false},
               {"01", false}, {"", false}, {"0", false}};
  for (const Case& c : cases) {
    WriteFile(std::string("[服务端运行控制]\nCrash_Autorun=") + c.stored + "\n");
    LoadToolSettings(paths, view);
    EXPECT_EQ(view.Checked(ids::kCrashRestartCheckbox), c.ticked) << c.stored;
    // The save writes back what the box shows, so a stored "yes" turns into 0 in the file.
    SaveToolSettings(paths, view, "t");
    EXPECT_NE(FileText().find(c.ticked ? "Crash_Autorun=1\r\n" : "Crash_Autorun=0\r\n"),
              std::string::npos)
        << c.stored;
  }
}

TEST_F(ToolSettingsTest, StoredValuesWinOverRandomDefaultsAndSurviveUnchecked) {
  WriteFile(
      "[服务器启动参数]\n"
      "Admin_Password=secret\n"
      "Server_Name=My server\n"
      "Port_Game=not a port\n"
      "[主程序设置]\n"
      "Window_Title=我的面板 [test]\n"
      "[Mine]\n"
      "keep=me\n");
  const std::string title = LoadToolSettings(paths, view);
  EXPECT_EQ(title, "我的面板 [test]");
  EXPECT_EQ(view.Text(ids::kAdminPasswordBox), "secret");
  EXPECT_EQ(view.Text(ids::kServerNameBox), "My server");
  // Neither the load nor the save checks the number; the host's text passes through both
  // unchanged.
  EXPECT_EQ(view.Text(ids::kGamePortBox), "not a port");
  SaveToolSettings(paths, view, title);
  const IniDocument saved = IniDocument::Load(ToolSettingsPath(paths));
  EXPECT_EQ(saved.Get("主程序设置", "Window_Title", ""), "我的面板 [test]");
  EXPECT_EQ(saved.Get("服务器启动参数", "Port_Game", ""), "not a port");
  // A section the tool does not know must survive the save.
  EXPECT_EQ(saved.Get("Mine", "keep", ""), "me");
}

// Earlier versions' defaults carried a web address (and a player limit the
// game never took); a value that is exactly such a default is replaced at
// load and in the file, anything a host typed stays.
TEST_F(ToolSettingsTest, OldDefaultsAreReplacedAndChosenValuesKept) {
  const std::string oldTitle = "Korvane (Ver 1.0.0.5)  |  To: Vennport信息 www.vennport.com";
  struct Case {
    const char* name;
    Setting setting;
    std::string stored;
    std::string loaded;  // in the file after the load
  } cases[] = {
      {"old title", settings::kWindowTitle, oldTitle, ProgramTitle()},
      {"old title of another version", settings::kWindowTitle,
       "Korvane (Ver 0.9)  |  To: Vennport信息 www.vennport.com", ProgramTitle()},
      {"title edited around the address", settings::kWindowTitle, oldTitle + " 我的",
       oldTitle + " 我的"},
      {"title of the host", settings::kWindowTitle, "我的服务器  |  www.vennport.com",
       "我的服务器  |  www.vennport.com"},
      {"old server name", settings::kServerName, "Vennport服务器 - www.vennport.com - abcdefgh",
       "Vennport服务器 - abcdefgh"},
      {"server name renamed by the host", settings::kServerName,
       "Vennport服务器 - www.vennport.com - 好友服", "Vennport服务器 - www.vennport.com - 好友服"},
      {"server name with more letters", settings::kServerName,
       "Vennport服务器 - www.vennport.com - abcdefghi",
       "Vennport服务器 - www.vennport.com - abcdefghi"},
      {"old address service", settings::kMakerAddressService, "www.vennport.com", ""},
      {"address service of the host", settings::kMakerAddressService, "ip.example.org",
       "ip.example.org"},
      {"old player limit", settings::kMaxPlayers, "88", "32"},
      {"player limit of the host", settings::kMaxPlayers, "12", "12"},
  };
  // Old defaults are matched by their full form. The old server name ends in exactly eight
  // lower-case letters, and those are kept: "abcdefgh" loses just the address in front of it,
  // while "abcdefghi" with nine letters counts as the host's own and stays whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(std::string("[") + c.setting.section + "]\n" + c.setting.key + "=" + c.stored +
              "\n[Mine]\nkeep=me\n");
    // A new window for each case, so no text from the case before can pass for a loaded one.
    testing::FakeMainView loaded;
    const std::string title = LoadToolSettings(paths, loaded);
    const IniDocument file = IniDocument::Load(ToolSettingsPath(paths));
    EXPECT_EQ(file.Get(c.setting.section, c.setting.key, "<none>"), c.loaded);
    EXPECT_EQ(file.Get("Mine", "keep", ""), "me");
    if (std::string(c.setting.key) == settings::kWindowTitle.key) {
      EXPECT_EQ(title, c.loaded);
    }
    if (std::string(c.setting.key) == settings::kServerName.key) {
      EXPECT_EQ(loaded.Text(ids::kServerNameBox), c.loaded);
    }
    if (std::string(c.setting.key) == settings::kMaxPlayers.key) {
      EXPECT_EQ(loaded.Text(ids::kMaxPlayersBox), c.loaded);
    }
  }
  // Nothing old: the file is not written at load.
  WriteFile("[服务器启动参数]\nMax_Player=12\n");
  // The file holds a single key, so a load that filled in the missing ones would change this text.
  const std::string before = FileText();
  LoadToolSettings(paths, view);
  EXPECT_EQ(FileText(), before);
}

TEST_F(ToolSettingsTest, BracketsInTheServerNameBecomeLenticularOnSave) {
  struct Case {
    const char* typed;
    const char* saved;
  } cases[] = {{"[CN] 服务器 [1]", "【CN】 服务器 【1】"}, {"plain 名字", "plain 名字"},
               {"]][[", "】】【【"}};
  for (const Case& c : cases) {
    view.SetText(ids::kServerNameBox, c.typed);
    SaveToolSettings(paths, view, "t");
    // The save also puts the changed name back into the box, so window and file agree.
    EXPECT_EQ(view.Text(ids::kServerNameBox), c.saved);
    EXPECT_EQ(IniDocument::Load(ToolSettingsPath(paths)).Get("服务器启动参数", "Server_Name", ""),
              c.saved);
  }
}

TEST_F(ToolSettingsTest, ReadToolSettingWritesAMissingKeyWithItsFallback) {
  WriteFile("[主程序设置]\nService=custom.example\n");
  EXPECT_EQ(ReadToolSetting(paths, "主程序设置", "Service", "default.example"), "custom.example");
  // Reading has a side effect: the missing key is added to the file with the fallback as its
  // value.
  EXPECT_EQ(ReadToolSetting(paths, "主程序设置", "Other", "x.example"), "x.example");
  EXPECT_NE(FileText().find("Other=x.example\r\n"), std::string::npos);
}

TEST_F(ToolSettingsTest, ASaveThatCannotWriteChangesNothing) {
  // The separator makes "gone" a folder inside the temporary one. It is not created, so the save
  // has no place to write to.
  AppPaths missing = MakeAppPaths(dir.str(true) + "gone");
  view.SetText(ids::kServerNameBox, "[x]");
  SaveToolSettings(missing, view, "t");
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(ToolSettingsPath(missing))));
}

// A file that is there but cannot be read (here a pipe: the tests run with
// every right, so no permission keeps a regular file from them) is never
// replaced by one written from the defaults the window showed instead.
TEST_F(ToolSettingsTest, AFileThereButUnreadableIsNeverWritten) {
  const std::string path = ToolSettingsPath(paths);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening a pipe for reading in the ordinary blocking way waits for a writer, and there is none
  // here, so a reader that did so would hang the test.
  EXPECT_FALSE(ToolSettingsReadable(paths));
  LoadToolSettings(paths, view);
  EXPECT_TRUE(view.Checked(ids::kCommunityCheckbox));  // a default, not the host's choice

  const FileWriteResult saved = SaveToolSettings(paths, view, "t");
  EXPECT_EQ(saved.code, ErrorCode::kCannotRead);
  // This call writes a missing key into a readable file; here it must hand back the fallback and
  // leave the pipe alone.
  EXPECT_EQ(ReadToolSetting(paths, "主程序设置", "Service", "default.example"), "default.example");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // A new file moved over the path would be a regular one, so the file type is enough to show a
  // replacement.
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the file was replaced";

  // A missing file is no settings at all: written at the first save.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_TRUE(ToolSettingsReadable(paths));
  EXPECT_TRUE(SaveToolSettings(paths, view, "t").ok());
}

// The file stays GBK (other tools read it so). A text GBK cannot hold would
// come back as '?': the save is refused, naming the box, and the file keeps
// what it held.
TEST_F(ToolSettingsTest, ATextGbkCannotHoldIsRefusedNamingItsBox) {
  WriteFile("[服务器启动参数]\nConnect_Password=old\n");
  LoadToolSettings(paths, view);
  const std::string before = FileText();
  const struct {
    int box;
    const char* text;
    const char* named;
  } refused[] = {
      {ids::kServerNameBox, "帕鲁乐园 \xF0\x9F\x98\x80", "服务器名字"},  // an emoji
      {ids::kJoinPasswordBox, "\xEB\xB9\x84\xEB\xB0\x80", "服务器进服密码"},  // Korean
      {ids::kAdminPasswordBox, "pass\xE0\xB8\x81", "管理员密码"},  // Thai
  };
  for (const auto& c : refused) {
    // Put back at the end of each round; otherwise the first text that does not fit would still be
    // in its box and the next save could name the wrong one.
    const std::string kept = view.Text(c.box);
    view.SetText(c.box, c.text);
    const FileWriteResult saved = SaveToolSettings(paths, view, "t");
    EXPECT_EQ(saved.code, ErrorCode::kCannotEncode) << c.text;
    // The detail is the box's name as the host knows it, and SettingNotFittingText builds its
    // message around it.
    EXPECT_EQ(saved.detail, c.named);
    EXPECT_NE(SettingNotFittingText(saved.detail).find(c.named), std::string::npos);
    // The whole file is compared: one text that does not fit stops the save of the other settings
    // too.
    EXPECT_EQ(FileText(), before) << c.text;
    view.SetText(c.box, kept);
  }
  // Chinese, full-width signs and a '?' typed on purpose fit.
  view.SetText(ids::kServerNameBox, "帕鲁乐园【PvE】？?");
  ASSERT_TRUE(SaveToolSettings(paths, view, "t").ok());
  testing::FakeMainView reread;
  LoadToolSettings(paths, reread);
  EXPECT_EQ(reread.Text(ids::kServerNameBox), "帕鲁乐园【PvE】？?");
}

// Blanks at either end of a password are part of it: stored inside quotes,
// which the reader (and the system's profile functions) drop.
TEST_F(ToolSettingsTest, BlanksAroundAValueSurviveASaveAndALoad) {
  LoadToolSettings(paths, view);
  // Quotes that belong to the password need an outer pair as well: "q" stored bare would come back
  // as q, because the reader drops one pair.
  for (const char* password : {" pw", "pw ", "\tpw\t", "  ", "\"q\"", " \"q\" "}) {
    view.SetText(ids::kJoinPasswordBox, password);
    ASSERT_TRUE(SaveToolSettings(paths, view, "t").ok());
    testing::FakeMainView reread;
    LoadToolSettings(paths, reread);
    EXPECT_EQ(reread.Text(ids::kJoinPasswordBox), password) << FileText();
  }
  view.SetText(ids::kJoinPasswordBox, " pw ");
  ASSERT_TRUE(SaveToolSettings(paths, view, "t").ok());
  // Checks the stored form itself, with the blanks inside the quotes, since a matching save and
  // load could agree on some other form.
  EXPECT_NE(FileText().find("Connect_Password=\" pw \"\r\n"), std::string::npos) << FileText();
}

}  // namespace
}  // namespace korvane
