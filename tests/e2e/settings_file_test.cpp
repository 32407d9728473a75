// How the program reads settings files written by hand or by other tools,
// driven through the real program.
#include <gtest/gtest.h>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"

namespace korvane::e2e {
namespace {

const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

TEST(SettingsFile, QuotedValuesReadAsTheProfileFunctionsReadThem) {
  RunDir run;
  // As a host edits it in Notepad: quotes around values with blanks. The
  // second section line starts with the bytes of a UTF-8 mark in GBK.
  run.Write(kSettings, Utf8ToGbk("锘縖x]\r\n[服务器启动参数]\r\nServer_Name=\"My Server\"\r\n"
                                 "Max_Player='32'\r\nConnect_Password=\"pw\r\n"
                                 "[主程序设置]\r\nWindow_Title=\"我的 服务器\"\r\n"));
  Panel panel(run);
  EXPECT_EQ(panel.Text(ids::kServerNameBox), "My Server");
  EXPECT_EQ(panel.Text(ids::kMaxPlayersBox), "32");
  EXPECT_EQ(panel.Text(ids::kJoinPasswordBox), "\"pw");  // no pair: kept
  EXPECT_EQ(panel.Title(), "我的 服务器");
  ASSERT_TRUE(panel.Close());
  // Saved unquoted where nothing needs quotes, and read back the same.
  const std::string saved = GbkToUtf8(run.Read(kSettings));
  EXPECT_NE(saved.find("\r\nServer_Name=My Server\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nConnect_Password=\"pw\r\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.rfind("锘縖x]\r\n[服务器启动参数]", 0), 0u) << saved;
  const IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  EXPECT_EQ(ini.Get("服务器启动参数", "Max_Player", ""), "32");
  EXPECT_EQ(ini.Get("主程序设置", "Window_Title", ""), "我的 服务器");
}

}  // namespace
}  // namespace korvane::e2e
