// The activity log: its line form, one file a day, 14 days kept, secrets
// masked, and the file on disk.
#include <gtest/gtest.h>

#include "common/file_util.h"
#include "server/activity_log.h"
#include "server_fakes.h"
#include "temp_dir.h"

namespace korvane {
namespace {

using testing::FakeLogFolder;

TEST(ActivityLog, WritesOneParsableLinePerEventIntoTheDaysFile) {
  FakeLogFolder folder;
  LocalTime now{2026, 12, 16, 5, 30, 0};
  // The clock reads now by reference, so changing now moves the log's time.
  ActivityLog log(folder, [&] { return now; });
  EXPECT_TRUE(log.Write(log_kind::kCrash, "服务端进程 100 已意外结束"));
  now.second = 7;
  // CR and LF each become a space, hence the two spaces expected below. An event therefore stays
  // on one line and can be parsed back.
  EXPECT_TRUE(log.Write(log_kind::kApiError, "save: 超时\r\n第二行"));
  ASSERT_EQ(folder.files.size(), 1u);
  EXPECT_EQ(folder.files["Korvane-20261216.log"],
            "2026-12-16 05:30:00 [crash] 服务端进程 100 已意外结束\r\n"
            "2026-12-16 05:30:07 [api-error] save: 超时  第二行\r\n");
  ActivityLine line;
  // The trailing \r is what remains when a CRLF file is split at \n; it is accepted and left out
  // of the text.
  ASSERT_TRUE(ParseActivityLine("2026-12-16 05:30:07 [api-error] save: 超时  第二行\r", &line));
  EXPECT_EQ(line.time.year, 2026);
  EXPECT_EQ(line.time.second, 7);
  EXPECT_EQ(line.kind, "api-error");
  EXPECT_EQ(line.text, "save: 超时  第二行");
  // A write the folder cannot take is reported to the caller as false.
  folder.failWrites = true;
  EXPECT_FALSE(log.Write(log_kind::kStart, "x"));
}

TEST(ActivityLog, ParseRefusesLinesOfAnyOtherForm) {
  // Each line breaks the form in its own way: empty, no brackets, an empty kind, a capital in the
  // kind, slashes in the date, no seconds, or no space after the bracket.
  for (const char* bad : {"", "2026-12-16 05:30:00 crash text", "2026-12-16 05:30:00 [] x",
                          "2026-12-16 05:30:00 [Crash] x", "2026/12/16 05:30:00 [crash] x",
                          "2026-12-16 05:30 [crash] x", "2026-12-16 05:30:00 [crash]x"}) {
    ActivityLine line;
    EXPECT_FALSE(ParseActivityLine(bad, &line)) << bad;
  }
  ActivityLine line;
  // A line may end after the kind; its text is then empty.
  EXPECT_TRUE(ParseActivityLine("2026-12-16 05:30:00 [backup-made]", &line));
  EXPECT_EQ(line.text, "");
}

TEST(ActivityLog, KeepsFourteenDaysAndLeavesOtherFilesAlone) {
  FakeLogFolder folder;
  // Names one digit short or with a further ending do not match the day form, so they survive
  // although they look old.
  for (const char* name : {"Korvane-20261130.log", "Korvane-20261202.log", "Korvane-20261203.log",
                           "Korvane-20261215.log", "Korvane-2026120.log", "notes.txt",
                           "Korvane-20261201.log.bak"}) {
    folder.files[name] = "x";
  }
  LocalTime now{2026, 12, 16, 0, 0, 1};
  ActivityLog log(folder, [&] { return now; });
  // Old files are gone once the first write returns, and today's new file is one of the fourteen.
  log.Write(log_kind::kStart, "pid 1");
  std::vector<std::string> names = folder.FileNames();
  // 12-03 .. 12-16 are the 14 days kept.
  EXPECT_EQ(names, (std::vector<std::string>{"Korvane-2026120.log", "Korvane-20261201.log.bak",
                                             "Korvane-20261203.log", "Korvane-20261215.log",
                                             "Korvane-20261216.log", "notes.txt"}));
  // Across a month and a year end.
  FakeLogFolder year;
  year.files["Korvane-20251218.log"] = "x";
  year.files["Korvane-20251219.log"] = "x";
  // Today and the 13 days before it are kept: counting back 13 days from 1 January gives 19
  // December.
  now = {2026, 1, 1, 0, 0, 0};
  ActivityLog log2(year, [&] { return now; });
  log2.Write(log_kind::kStart, "x");
  EXPECT_EQ(year.files.count("Korvane-20251218.log"), 0u);
  EXPECT_EQ(year.files.count("Korvane-20251219.log"), 1u);
}

// Secrets are masked where they stand; a short password is never looked
// for inside pids, times and words.
TEST(ActivityLog, MasksSecretsWhereTheyStandAndNothingElse) {
  struct Case {
    const char* what;
    const char* text;
    const char* written;
  } cases[] = {
      {"a short password leaves pids and times alone", "pid 1234 已启动, 2027-01-04 05:30:01",
       "pid 1234 已启动, 2027-01-04 05:30:01"},
      {"nor a word holding one", "adminpassword 未设置; administrator", "adminpassword 未设置; administrator"},
      {"a numeric password leaves dates and ports alone", "2027年1月4日 端口 8211",
       "2027年1月4日 端口 8211"},
      {"nor the program's own words", "HTTP 401: the admin password was refused",
       "HTTP 401: the admin password was refused"},
      {"a longer password standing alone is masked", "密码 s3cret 被拒绝; s3cret.", "密码 *** 被拒绝; ***."},
      {"the command line's values, quoted or not",
       "\"PalServer.exe\" -port=8211 -serverpassword=\"open sesame\" -adminpassword=1 -players=32",
       "\"PalServer.exe\" -port=8211 -serverpassword=\"***\" -adminpassword=*** -players=32"},
      {"an empty value tells nothing", "-serverpassword=\"\" -adminpassword=admin",
       "-serverpassword=\"\" -adminpassword=***"},
      {"settings and request bodies", "AdminPassword=\"1\",ServerPassword=admin,PublicPort=8211 "
                                      "{\"password\": \"1\", \"user\":\"alice\"}",
       "AdminPassword=\"***\",ServerPassword=***,PublicPort=8211 "
       "{\"password\": \"***\", \"user\":\"alice\"}"},
      {"the Authorization header", "Authorization: Basic YWRtaW46MQ== Host: 127.0.0.1",
       "Authorization: Basic *** Host: 127.0.0.1"},
      {"a URL's password and its query", "http://alice:1@127.0.0.1:8212/v1/api/info?password=1&x=2",
       "http://alice:***@127.0.0.1:8212/v1/api/info?password=***&x=2"},
      {"a long secret anywhere it stands alone", "发送失败 https://hooks.example/T0KEN-abcdef: 404",
       "发送失败 ***: 404"},
      {"a URL registered whole is masked whole, its password too",
       "https://bot:pw@hooks.example/T0KEN-2 失败", "*** 失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLogFolder folder;
    ActivityLog log(folder, [] { return testing::kStartTime; });
    log.AddSecret("");
    log.AddSecret("1");
    log.AddSecret("admin");
    log.AddSecret("open sesame");
    log.AddSecret("2027");
    log.AddSecret("8211");
    log.AddSecret("s3cret");
    log.AddSecret("https://hooks.example/T0KEN-abcdef");
    log.AddSecret("https://bot:pw@hooks.example/T0KEN-2");
    log.Write(log_kind::kApiError, c.text);
    EXPECT_NE(folder.All().find(std::string("[api-error] ") + c.written + "\r\n"), std::string::npos)
        << folder.All();
  }
}

// Lines of another program's log: every registered secret standing alone
// is masked, however short; inside a longer word or number it stays.
TEST(ActivityLog, ForeignLinesLoseEveryPasswordStandingAlone) {
  FakeLogFolder folder;
  ActivityLog log(folder, [] { return testing::kStartTime; });
  log.AddSecret("1");
  log.AddSecret("letmein");
  log.WriteForeign(log_kind::kCrashLog, "LogNet: join refused, password letmein; admin 1 pid 1234");
  EXPECT_NE(folder.All().find("[crash-log] LogNet: join refused, password ***; admin *** pid 1234"),
            std::string::npos)
      << folder.All();
}

TEST(ActivityLog, TheDiskFolderAppendsUtf8LinesToTheFile) {
  testing::TempDir dir;
  // Nothing in the test creates these two levels, so the log folder has to do it, here with a name
  // outside ASCII.
  const std::string logs = dir.str(true) + "日志/Logs";
  std::unique_ptr<LogFolder> folder = MakeDiskLogFolder(logs);
  ActivityLog log(*folder, [] { return LocalTime{2026, 12, 16, 5, 30, 0}; });
  ASSERT_TRUE(log.Write(log_kind::kSaved, "世界已保存"));
  ASSERT_TRUE(log.Write(log_kind::kExited, "x"));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(logs + "/Korvane-20261216.log", &bytes));
  // The raw bytes show that the second write appended, that each line ends in one CRLF and that no
  // byte order mark comes first.
  EXPECT_EQ(bytes, "2026-12-16 05:30:00 [saved] 世界已保存\r\n2026-12-16 05:30:00 [exited] x\r\n");
  EXPECT_EQ(folder->FileNames(), (std::vector<std::string>{"Korvane-20261216.log"}));
  folder->Remove("Korvane-20261216.log");
  EXPECT_TRUE(folder->FileNames().empty());
}

}  // namespace
}  // namespace korvane
