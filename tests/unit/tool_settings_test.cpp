#include "app/tool_settings.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/ini.h"
#include "common/text.h"
#include "fake_main_view.h"
#include "temp_dir.h"

namespace korvane {
namespace {

class ToolSettingsTest : public ::testing::Test {
 protected:
  ToolSettingsTest() : paths(MakeAppPaths(dir.str())) { CreateDirectoryChain(paths.dataDir); }

  void WriteFile(const std::string& utf8) {
    ASSERT_TRUE(WriteFileAtomically(ToolSettingsPath(paths),
                                    Utf8ToGbk(ReplaceAll(utf8, "\n", "\r\n"))));
  }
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
  const std::string title = LoadToolSettings(paths, view);
  EXPECT_EQ(title, "Korvane (Ver 1.0.0.5)  |  To: Vennport信息 www.vennport.com");
  EXPECT_EQ(view.title, title);
  for (int id : {ids::选择_隐藏原版控制台, ids::选择_自动更新服务端, ids::选择_崩溃自动重启,
                 ids::选择_定时间隔重启, ids::选择_定时保存玩家存档, ids::选择_社区公开服务器}) {
    EXPECT_TRUE(view.Checked(id)) << id;
  }
  EXPECT_FALSE(view.Checked(ids::选择_使用四核优化参数));
  EXPECT_EQ(view.Text(ids::编辑框_定时重启_分钟), "120");
  EXPECT_EQ(view.Text(ids::选择_定时保存玩家存档_分钟), "10");
  EXPECT_EQ(view.Text(ids::编辑框_开服游戏端口), "8211");
  EXPECT_EQ(view.Text(ids::编辑框_列表查询端口), "27015");
  EXPECT_EQ(view.Text(ids::编辑框_最大游戏人数), "88");
  EXPECT_EQ(view.Text(ids::编辑框_服务器进入密码), "");
  EXPECT_TRUE(std::regex_match(view.Text(ids::编辑框_管理员密码), std::regex("[a-z]{12}")));
  const std::string name = view.Text(ids::编辑框_服务器列表名字);
  const std::string prefix = "Vennport服务器 - www.vennport.com - ";
  ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
  EXPECT_TRUE(std::regex_match(name.substr(prefix.size()), std::regex("[a-z]{8}")));

  SaveToolSettings(paths, view, title);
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
            "Max_Player=88\r\n"
            "Admin_Password=" + view.Text(ids::编辑框_管理员密码) + "\r\n"
            "Server_Name=" + name + "\r\n"
            "Open_community=1\r\n"
            "Connect_Password=\r\n"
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
    EXPECT_EQ(view.Checked(ids::选择_崩溃自动重启), c.ticked) << c.stored;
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
  EXPECT_EQ(view.Text(ids::编辑框_管理员密码), "secret");
  EXPECT_EQ(view.Text(ids::编辑框_服务器列表名字), "My server");
  EXPECT_EQ(view.Text(ids::编辑框_开服游戏端口), "not a port");
  SaveToolSettings(paths, view, title);
  const IniDocument saved = IniDocument::Load(ToolSettingsPath(paths));
  EXPECT_EQ(saved.Get("主程序设置", "Window_Title", ""), "我的面板 [test]");
  EXPECT_EQ(saved.Get("服务器启动参数", "Port_Game", ""), "not a port");
  EXPECT_EQ(saved.Get("Mine", "keep", ""), "me");
}

TEST_F(ToolSettingsTest, BracketsInTheServerNameBecomeLenticularOnSave) {
  struct Case {
    const char* typed;
    const char* saved;
  } cases[] = {{"[CN] 服务器 [1]", "【CN】 服务器 【1】"}, {"plain 名字", "plain 名字"},
               {"]][[", "】】【【"}};
  for (const Case& c : cases) {
    view.SetText(ids::编辑框_服务器列表名字, c.typed);
    SaveToolSettings(paths, view, "t");
    EXPECT_EQ(view.Text(ids::编辑框_服务器列表名字), c.saved);
    EXPECT_EQ(IniDocument::Load(ToolSettingsPath(paths)).Get("服务器启动参数", "Server_Name", ""),
              c.saved);
  }
}

TEST_F(ToolSettingsTest, ReadToolSettingWritesAMissingKeyWithItsFallback) {
  WriteFile("[主程序设置]\nService=custom.example\n");
  EXPECT_EQ(ReadToolSetting(paths, "主程序设置", "Service", "default.example"), "custom.example");
  EXPECT_EQ(ReadToolSetting(paths, "主程序设置", "Other", "x.example"), "x.example");
  EXPECT_NE(FileText().find("Other=x.example\r\n"), std::string::npos);
}

TEST_F(ToolSettingsTest, ASaveThatCannotWriteChangesNothing) {
  AppPaths missing = MakeAppPaths(dir.str(true) + "gone");
  view.SetText(ids::编辑框_服务器列表名字, "[x]");
  SaveToolSettings(missing, view, "t");
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(ToolSettingsPath(missing))));
}

}  // namespace
}  // namespace korvane
