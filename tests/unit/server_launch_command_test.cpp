// The launcher's command line built from the main window's launch settings.
#include <gtest/gtest.h>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "common/text.h"
#include "server/launch_command.h"

namespace korvane {
namespace {

using testing::FakeMainView;

// The window's defaults with server name X and empty passwords.
FakeMainView DefaultView() {
  // Returned by value, so each case edits a view of its own and nothing carries over to the next.
  // The public address, game-data, worker-thread and DeltaTime controls are left unset, and the
  // default line has none of their options.
  FakeMainView view;
  view.texts[ids::kGamePortBox] = "8211";
  view.texts[ids::kQueryPortBox] = "27015";
  view.texts[ids::kMaxPlayersBox] = "88";
  view.texts[ids::kServerNameBox] = "X";
  view.texts[ids::kJoinPasswordBox] = "";
  view.texts[ids::kAdminPasswordBox] = "";
  // Ticked, this puts -EpicApp=PalServer after the public port and -publiclobby before the player
  // count. A case that unticks it expects neither.
  view.checks[ids::kCommunityCheckbox] = true;
  view.checks[ids::kOptimiseCheckbox] = false;
  return view;
}

// The whole line is compared, so a new option or a changed order shows up in each row. The game
// port feeds two items: 9000 gives both -port=9000 and -publicport=9000.
TEST(LaunchCommandLine, BuildsTheItemsInOrderWithSingleBlanks) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing and change only the view they
    // are handed.
    void (*edit)(FakeMainView&);
    const char* expected;
  } cases[] = {
      {"defaults", [](FakeMainView&) {},
       "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -EpicApp=PalServer "
       "-publiclobby -players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword="},
      {"not listed", [](FakeMainView& v) { v.checks[ids::kCommunityCheckbox] = false; },
       "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -players=88 "
       "-servername=\"X\" -serverpassword=\"\" -adminpassword="},
      {"performance switches", [](FakeMainView& v) { v.checks[ids::kOptimiseCheckbox] = true; },
       "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -EpicApp=PalServer "
       "-publiclobby -players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword= "
       "-useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS"},
      {"passwords bare",
       [](FakeMainView& v) {
         // A filled join password without blanks stands bare, while an empty one is written as a
         // pair of quotes. The admin password stays bare even when empty.
         v.texts[ids::kJoinPasswordBox] = "join1";
         v.texts[ids::kAdminPasswordBox] = "adm!n";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -players=88 "
       "-servername=\"X\" -serverpassword=join1 -adminpassword=adm!n"},
      {"empty numbers as typed",
       [](FakeMainView& v) {
         // The builder does not judge numbers: an empty game port leaves -port= and -publicport=
         // with nothing after them. Ranges are the business of the typed-value checks.
         v.texts[ids::kGamePortBox] = "";
         v.texts[ids::kMaxPlayersBox] = "";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port= -queryport=27015 -publicport= -players= "
       "-servername=\"X\" -serverpassword=\"\" -adminpassword="},
      {"blanks are quoted, not split",
       [](FakeMainView& v) {
         v.texts[ids::kServerNameBox] = "【CN】 好友服";
         // The blanks put the whole value in quotes, so the text that looks like a second
         // -adminpassword stays part of the join password. The tab in the next value calls for
         // quotes just as a blank does.
         v.texts[ids::kJoinPasswordBox] = "a b -adminpassword=x";
         v.texts[ids::kAdminPasswordBox] = "p\tq";
         v.texts[ids::kGamePortBox] = "82 11";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=\"82 11\" -queryport=27015 -publicport=\"82 11\" -players=88 "
       "-servername=\"【CN】 好友服\" -serverpassword=\"a b -adminpassword=x\" "
       "-adminpassword=\"p\tq\""},
      {"a named public address, other ports, the game-data switch last",
       [](FakeMainView& v) {
         // The blanks around the address are trimmed before it is written, so it needs no quotes.
         v.texts[ids::kPublicIpBox] = " 203.0.113.7 ";
         v.texts[ids::kGamePortBox] = "9000";
         v.texts[ids::kQueryPortBox] = "27016";
         v.checks[ids::kOptimiseCheckbox] = true;
         v.checks[ids::kGameDataApiCheckbox] = true;
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=9000 -publicip=203.0.113.7 -queryport=27016 -publicport=9000 "
       "-players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword= "
       "-useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS -enable-gamedata-api"},
      {"a trailing backslash cannot swallow the next item",
       [](FakeMainView& v) {
         v.texts[ids::kServerNameBox] = "C:\\srv\\";
         v.texts[ids::kJoinPasswordBox] = "pw\\";
         v.checks[ids::kCommunityCheckbox] = false;
       },
       "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -players=88 "
       "-servername=\"C:\\srv\\\\\" -serverpassword=pw\\ -adminpassword="},
  };
  for (const Case& c : cases) {
    FakeMainView view = DefaultView();
    c.edit(view);
    const LaunchCommand command = BuildLaunchCommandLine(view);
    // Fatal, because the checks below read the line, and back() on an empty string is undefined.
    ASSERT_TRUE(command.ok) << c.name;
    EXPECT_EQ(command.line, c.expected) << c.name;
    // The comparison above would accept a double blank mistyped into the expected text too; this
    // check would not.
    EXPECT_EQ(command.line.find("  "), std::string::npos) << c.name;
    EXPECT_NE(command.line.back(), ' ') << c.name;
  }
}

TEST(LaunchCommandLine, RefusesADoubleQuoteInAnyValue) {
  for (int id : {ids::kGamePortBox, ids::kQueryPortBox, ids::kMaxPlayersBox,
                 ids::kServerNameBox, ids::kJoinPasswordBox, ids::kAdminPasswordBox}) {
    FakeMainView view = DefaultView();
    // Written between quotes, this value would close them after the a and add an option of its
    // own. It is refused rather than escaped, and one box at a time holds it, so each box has to
    // be checked.
    view.texts[id] = "a\" -adminpassword=\"owned";
    EXPECT_FALSE(BuildLaunchCommandLine(view).ok) << id;
  }
}

// -NumberOfWorkerThreadsServer only when a count is typed, 1 to the core
// count; the DeltaTime console variable only when its box is ticked. The
// old threading switches stay the checkbox's own.
TEST(LaunchCommandLine, WorkerThreadsAndTheDeltaTimeVariableOfThe10Server) {
  struct Case {
    const char* threads;
    bool deltaTime;
    bool ok;
    const char* tail;  // what the line ends with when ok
  } cases[] = {
      {"", false, true, "-adminpassword="},
      {"", true, true, "-adminpassword= -ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1"},
      {"4", false, true, "-adminpassword= -NumberOfWorkerThreadsServer=4"},
      {"8", true, true,
       "-NumberOfWorkerThreadsServer=8 -ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1"},
      {"1", false, true, "-NumberOfWorkerThreadsServer=1"},
      {" 2 ", false, true, "-NumberOfWorkerThreadsServer=2"},
      {"0", false, false, ""},
      {"9", false, false, ""},   // more than the machine's 8 cores
      {"-3", false, false, ""},
      {"4a", false, false, ""},
      {"99999999999999999999", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    FakeMainView view = DefaultView();
    view.checks[ids::kCommunityCheckbox] = false;
    view.texts[ids::kWorkerThreadsBox] = c.threads;
    view.checks[ids::kDeltaTimeCheckbox] = c.deltaTime;
    // The core count is passed in as 8, so the rows give the same result on any machine.
    const LaunchCommand command = BuildLaunchCommandLine(view, 8);
    EXPECT_EQ(command.ok, c.ok);
    // The check of the box alone and the builder must agree on each text, or the window could
    // accept a value that the start then refuses.
    EXPECT_EQ(WorkerThreadsProblem(c.threads, 8).empty(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(command.refusal, WorkerThreadsRefusal(8));
      continue;
    }
    const std::string tail = c.tail;
    // Sizes are unsigned: a line shorter than the tail would make the subtraction below wrap to a
    // huge position, and substr would throw.
    ASSERT_GE(command.line.size(), tail.size());
    EXPECT_EQ(command.line.substr(command.line.size() - tail.size()), tail) << command.line;
  }
  EXPECT_EQ(WorkerThreadsProblem("12", 8), "限 1-8");
}

TEST(LaunchCommandLine, RefusesEqualPortsAndAPublicAddressThatIsNone) {
  struct Case {
    const char* game;
    const char* query;
    const char* publicIp;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"8211", "8211", "", kLaunchPortsEqualRefused},
      {"08211", "8211", "", kLaunchPortsEqualRefused},  // the same number to the server
      {"8211", "８２１１", "", kLaunchPortsEqualRefused},  // full-width digits fold
      {"8211", "8212", "", nullptr},
      {"8211", "27015", "my server", kLaunchPublicIpRefused},
      {"8211", "27015", "1.2.3.4 -adminpassword=x", kLaunchPublicIpRefused},
      {"8211", "27015", "palworld.example.org", nullptr},
      {"8211", "27015", "[2001:db8::1]", nullptr},
      {"8211", "27015", "  ", nullptr},  // blank: left to the game
  };
  for (const Case& c : cases) {
    FakeMainView view = DefaultView();
    view.texts[ids::kGamePortBox] = c.game;
    view.texts[ids::kQueryPortBox] = c.query;
    view.texts[ids::kPublicIpBox] = c.publicIp;
    const LaunchCommand command = BuildLaunchCommandLine(view);
    EXPECT_EQ(command.ok, c.refusal == nullptr) << c.game << " " << c.query << " " << c.publicIp;
    // An accepted command carries an empty refusal, so the null of such a row is turned into an
    // empty string first.
    EXPECT_EQ(command.refusal, c.refusal ? c.refusal : "") << c.publicIp;
    if (command.ok) {
      const std::string address = TrimWhiteSpace(c.publicIp);
      // The blanks on both sides show that the address is a whole, unquoted item with another
      // after it. For a blank address the search below also rules out an option with any other
      // value.
      EXPECT_EQ(command.line.find(" -publicip=" + address + " ") != std::string::npos,
                !address.empty());
      EXPECT_EQ(command.line.find("-publicip=") != std::string::npos, !address.empty());
    }
  }
}

// What the Windows command-line rules (CommandLineToArgvW, the C runtime)
// make of one argument: enough of them to check the quoting round-trips.
std::vector<std::string> SplitWindowsArguments(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  // any tells an empty argument from no argument: a pair of quotes alone sets it and yields "",
  // while extra blanks between items leave it false and yield nothing.
  bool inQuotes = false, any = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      // Before a quote, each pair of backslashes stands for one. Three and a quote give one
      // backslash and a literal quote; two and a quote give one backslash, and the quote is left
      // at i for the next pass to open or close with.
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
      // i already stands past the run, so the increment at the end of the loop must be skipped.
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
  // The last argument has no blank after it to store it.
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
      // Ten items, as the community box is ticked: the program, three ports, two lobby items, the
      // player count, then name and passwords at 7 to 9. A value that split or swallowed its
      // neighbour would change the count, and the indexing below needs it.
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
  // The blank calls for quotes, and the two backslashes now stand before the closing one, so they
  // become four. Without a blank, as in the row above, backslashes stay as they are.
  EXPECT_EQ(QuoteLaunchValue("a b\\\\", false), "\"a b\\\\\\\\\"");
}

}  // namespace
}  // namespace korvane
