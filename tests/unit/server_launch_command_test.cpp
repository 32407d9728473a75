// The launcher's command line built from the main window's launch settings.
#include <gtest/gtest.h>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "server/launch_command.h"

namespace korvane {
namespace {

using testing::FakeMainView;

// The window's defaults with server name X and empty passwords.
FakeMainView DefaultView() {
  FakeMainView view;
  view.texts[ids::kGamePortBox] = "8211";
  view.texts[ids::kQueryPortBox] = "27015";
  view.texts[ids::kMaxPlayersBox] = "88";
  view.texts[ids::kServerNameBox] = "X";
  view.texts[ids::kJoinPasswordBox] = "";
  view.texts[ids::kAdminPasswordBox] = "";
  view.checks[ids::kCommunityCheckbox] = true;
  view.checks[ids::kOptimiseCheckbox] = false;
  return view;
}

TEST(LaunchCommandLine, BuildsTheItemsInOrderWithSingleBlanks) {
  struct Case {
    const char* name;
    void (*edit)(FakeMainView&);
    const char* expected;
  } cases[] = {
      {"defaults", [](FakeMainView&) {},
       "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -EpicApp=PalServer "
       "-publiclobby -players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword="},
      {"not listed", [](FakeMainView& v) { v.checks[ids::kCommunityCheckbox] = false; },
       "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -players=88 "
       "-servername=\"X\" -serverpassword=\"\" -adminpassword="},
      {"performance switches", [](FakeMainView& v) { v.checks[ids::kOptimiseCheckbox] = true; },
       "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -EpicApp=PalServer "
       "-publiclobby -players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword= "
       "-useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS"},
      {"passwords bare",
       [](FakeMainView& v) {
         v.texts[ids::kJoinPasswordBox] = "join1";
         v.texts[ids::kAdminPasswordBox] = "adm!n";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -players=88 "
       "-servername=\"X\" -serverpassword=join1 -adminpassword=adm!n"},
      {"empty numbers as typed",
       [](FakeMainView& v) {
         v.texts[ids::kGamePortBox] = "";
         v.texts[ids::kMaxPlayersBox] = "";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port= -publicip=0.0.0.0 -publicport=27015 -players= "
       "-servername=\"X\" -serverpassword=\"\" -adminpassword="},
      {"blanks are quoted, not split",
       [](FakeMainView& v) {
         v.texts[ids::kServerNameBox] = "【CN】 好友服";
         v.texts[ids::kJoinPasswordBox] = "a b -adminpassword=x";
         v.texts[ids::kAdminPasswordBox] = "p\tq";
         v.texts[ids::kGamePortBox] = "82 11";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=\"82 11\" -publicip=0.0.0.0 -publicport=27015 -players=88 "
       "-servername=\"【CN】 好友服\" -serverpassword=\"a b -adminpassword=x\" "
       "-adminpassword=\"p\tq\""},
      {"a trailing backslash cannot swallow the next item",
       [](FakeMainView& v) {
         v.texts[ids::kServerNameBox] = "C:\\srv\\";
         v.texts[ids::kJoinPasswordBox] = "pw\\";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -players=88 "
       "-servername=\"C:\\srv\\\\\" -serverpassword=pw\\ -adminpassword="},
  };
  for (const Case& c : cases) {
    FakeMainView view = DefaultView();
    c.edit(view);
    const LaunchCommand command = BuildLaunchCommandLine(view);
    ASSERT_TRUE(command.ok) << c.name;
    EXPECT_EQ(command.line, c.expected) << c.name;
    EXPECT_EQ(command.line.find("  "), std::string::npos) << c.name;
    EXPECT_NE(command.line.back(), ' ') << c.name;
  }
}

TEST(LaunchCommandLine, RefusesADoubleQuoteInAnyValue) {
  for (int id : {ids::kGamePortBox, ids::kQueryPortBox, ids::kMaxPlayersBox,
                 ids::kServerNameBox, ids::kJoinPasswordBox, ids::kAdminPasswordBox}) {
    FakeMainView view = DefaultView();
    view.texts[id] = "a\" -adminpassword=\"owned";
    EXPECT_FALSE(BuildLaunchCommandLine(view).ok) << id;
  }
}

// What the Windows command-line rules (CommandLineToArgvW, the C runtime)
// make of one argument: enough of them to check the quoting round-trips.
std::vector<std::string> SplitWindowsArguments(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      any = true;
      continue;
    }
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
    ++i;
  }
  if (any) args.push_back(current);
  return args;
}

TEST(LaunchCommandLine, EachValueStaysOneArgumentUnderTheWindowsRules) {
  const std::string values[] = {"", "plain", "two words", "tab\there", "ends\\", "ends\\\\",
                                "mid\\dle", " lead", "trail ", "\\\\server\\share\\ x\\"};
  for (const std::string& name : values) {
    for (const std::string& password : values) {
      FakeMainView view = DefaultView();
      view.texts[ids::kServerNameBox] = name;
      view.texts[ids::kJoinPasswordBox] = password;
      view.texts[ids::kAdminPasswordBox] = password;
      const LaunchCommand command = BuildLaunchCommandLine(view);
      ASSERT_TRUE(command.ok);
      const std::vector<std::string> args = SplitWindowsArguments(command.line);
      ASSERT_EQ(args.size(), 10u) << command.line;
      EXPECT_EQ(args[7], "-servername=" + name) << command.line;
      EXPECT_EQ(args[8], "-serverpassword=" + password) << command.line;
      EXPECT_EQ(args[9], "-adminpassword=" + password) << command.line;
    }
  }
}

TEST(LaunchCommandLine, QuotesOnlyWhenNeededOrAsked) {
  EXPECT_EQ(QuoteLaunchValue("abc", false), "abc");
  EXPECT_EQ(QuoteLaunchValue("", false), "");
  EXPECT_EQ(QuoteLaunchValue("", true), "\"\"");
  EXPECT_EQ(QuoteLaunchValue("a\\b", false), "a\\b");
  EXPECT_EQ(QuoteLaunchValue("a b\\\\", false), "\"a b\\\\\\\\\"");
}

}  // namespace
}  // namespace korvane
