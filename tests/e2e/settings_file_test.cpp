// How the program reads settings files written by hand or by other tools,
// driven through the real program.
#include <gtest/gtest.h>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"
#include "standins.h"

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

// Held by another program without read sharing (a sync client, an editor),
// the settings file is not taken for "no settings": the panel says so at
// start-up, never writes the file over with defaults and starts no server
// (which would go out without its join password) until it can be read.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverWrittenAndStartsNothing) {
  RunDir run;
  const std::string stored = Utf8ToGbk(
      "[服务端运行控制]\r\nAuto_CheckServer=0\r\n"
      "[服务器启动参数]\r\nConnect_Password=friends only\r\nOpen_community=0\r\n");
  run.Write(kSettings, stored);
  HANDLE held = CreateFileW((run.path() / L"PaLWorld_Data" / L"PaLWorld_Tools.ini").c_str(),
                            GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Panel panel(run, /*waitForMainWindow=*/false);
  auto box = WaitForMessageBox(panel.pid(), 20000, " Error");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("无法读取设置文件"), std::string::npos) << box->text;
  SaveScreenshot("settings-unreadable", box->window);
  Answer(*box, IDOK);

  // A start is refused, with the same words, and nothing is launched.
  panel.Click(ids::kStartStopButton);
  auto refused = WaitForMessageBox(panel.pid(), 20000, " Error");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->text.find("无法读取设置文件"), std::string::npos) << refused->text;
  Answer(*refused, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  const std::string log = ActivityLogText(run);
  EXPECT_NE(log.find("[settings-save-failed]"), std::string::npos) << log;
  EXPECT_NE(log.find("无法读取设置文件"), std::string::npos) << log;

  // Readable again: the next start first takes the file's values (not the
  // defaults shown meanwhile), then goes on (no server installed here).
  CloseHandle(held);
  panel.Click(ids::kStartStopButton);
  auto installOffer = WaitForMessageBox(panel.pid(), 20000, " Quiz");
  ASSERT_TRUE(installOffer);
  EXPECT_NE(installOffer->text.find("游戏服务端尚未安装"), std::string::npos) << installOffer->text;
  Answer(*installOffer, IDNO);
  EXPECT_EQ(panel.Text(ids::kJoinPasswordBox), "friends only");
  EXPECT_FALSE(panel.Checked(ids::kCommunityCheckbox));
  ASSERT_TRUE(panel.Close());
  const IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  EXPECT_EQ(ini.Get("服务器启动参数", "Connect_Password", ""), "friends only");
  EXPECT_EQ(ini.Get("服务器启动参数", "Open_community", ""), "0");
}

// Text the GBK file cannot hold is refused naming its box; blanks around a
// password are kept.
TEST(SettingsFile, AServerNameGbkCannotHoldIsRefusedAndBlanksInAPasswordKept) {
  RunDir run;
  Panel panel(run);
  panel.Click(ids::kAutoUpdateCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); }));
  panel.SetText(ids::kServerNameBox, "帕鲁 \xF0\x9F\x8E\xAE");
  panel.SetText(ids::kJoinPasswordBox, " pw ");
  panel.Click(ids::kStartStopButton);
  auto refused = WaitForMessageBox(panel.pid(), 20000, " Error");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->text.find("“服务器名字”"), std::string::npos) << refused->text;
  Answer(*refused, IDOK);
  // The start goes on with the window's values (no server installed here).
  if (auto startError = WaitForMessageBox(panel.pid(), 20000, " Error")) Answer(*startError, IDOK);
  EXPECT_FALSE(IniDocument::FromBytes(run.Read(kSettings)).Has("服务器启动参数", "Server_Name"))
      << "a name with '?' in it was written";
  panel.SetText(ids::kServerNameBox, "帕鲁");
  ASSERT_TRUE(panel.Close());
  const std::string saved = GbkToUtf8(run.Read(kSettings));
  EXPECT_NE(saved.find("\r\nConnect_Password=\" pw \"\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nServer_Name=帕鲁\r\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace korvane::e2e
