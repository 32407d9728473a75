#include "common/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/file_util.h"
#include "common/text.h"
#include "temp_dir.h"

namespace korvane {
namespace {

// GBK bytes of a UTF-8 text with CR LF line ends.
std::string Stored(const std::string& utf8) { return Utf8ToGbk(ReplaceAll(utf8, "\n", "\r\n")); }

TEST(IniRead, FindsValuesOrFallsBack) {
  const IniDocument ini = IniDocument::FromBytes(Stored(
      "; a comment=that is no key\n"
      "[服务器启动参数]\n"
      "  Port_Game =  8211  \n"
      "Max_Player=\n"
      "[Other]\n"
      "Port_Game=1\n"
      "Name=a=b\n"));
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"服务器启动参数", "Port_Game", "8211"},  // blanks trimmed
      {"服务器启动参数", "port_game", "8211"},  // names ignore ASCII case
      {"服务器启动参数", "Max_Player", ""},     // present but empty: no fallback
      {"服务器启动参数", "Missing", "fb"},      // missing key
      {"Nowhere", "Port_Game", "fb"},           // missing section
      {"Other", "Port_Game", "1"},              // same key, other section
      {"Other", "Name", "a=b"},                 // value runs past a second '='
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.Get(c.section, c.key, "fb"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_FALSE(ini.Has("Nowhere", "a"));
  EXPECT_TRUE(ini.Has("Other", "NAME"));
}

TEST(IniRead, DropsOnePairOfQuotesAsTheProfileFunctionsDo) {
  // GetPrivateProfileString: "If the string ... is enclosed in single or
  // double quotation marks, the marks are discarded".
  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"\"My Server\"", "My Server"},
      {"  \"My Server\"  ", "My Server"},   // blanks go first
      {"'单引号'", "单引号"},
      {"\" padded \"", " padded "},         // blanks inside the quotes stay
      {"\"\"", ""},
      {"\"\"x\"\"", "\"x\""},              // only one pair
      {"\"", "\""},                        // a lone quote
      {"\"half", "\"half"},
      {"half\"", "half\""},
      {"\"mixed'", "\"mixed'"},             // marks that do not match
      {"a \"b\" c", "a \"b\" c"},           // quotes inside
  };
  for (const Case& c : cases) {
    const IniDocument ini =
        IniDocument::FromBytes(Stored(std::string("[s]\nk=") + c.stored + "\n"));
    EXPECT_EQ(ini.Get("s", "k", "fb"), c.expected) << c.stored;
  }
}

TEST(IniWrite, ValuesReadBackAsWrittenQuotesIncluded) {
  // A value that itself starts and ends with a quote goes in one more pair,
  // so the quote-dropping read gives it back.
  const char* values[] = {"plain", "\"quoted\"", "'single'", "\"\"", "\"", "a\"b", "\"x'"};
  for (const char* value : values) {
    IniDocument ini;
    ini.Set("s", "k", value);
    EXPECT_EQ(IniDocument::FromBytes(ini.ToBytes()).Get("s", "k", "fb"), value) << value;
  }
  IniDocument plain;
  plain.Set("s", "k", "My Server");
  EXPECT_EQ(plain.ToBytes(), "[s]\r\nk=My Server\r\n");  // nothing added where not needed
}

TEST(IniRead, MissingFileGivesFallbacks) {
  testing::TempDir dir;
  const IniDocument ini = IniDocument::Load(dir.str(true) + "absent.ini");
  EXPECT_EQ(ini.Get("a", "b", "default"), "default");
  EXPECT_EQ(ini.ToBytes(), "");
}

TEST(IniRead, CutsLongValuesAtTheProfileBuffer) {
  // 10239 stored bytes survive; a double-byte character that would straddle
  // the limit is dropped whole.
  const std::string ascii(20000, 'x');
  const IniDocument a = IniDocument::FromBytes(Stored("[s]\nk=" + ascii + "\n"));
  EXPECT_EQ(a.Get("s", "k", ""), std::string(IniDocument::kMaxValueBytes, 'x'));

  std::string wide = "x";
  for (int i = 0; i < 6000; ++i) wide += "中";  // 1 + 2 × n bytes stored
  const IniDocument b = IniDocument::FromBytes(Stored("[s]\nk=" + wide + "\n"));
  const std::string cut = Utf8ToGbk(b.Get("s", "k", ""));
  EXPECT_EQ(cut.size(), IniDocument::kMaxValueBytes);  // 1 + 2 × 5119

  std::string even;
  for (int i = 0; i < 6000; ++i) even += "中";
  const IniDocument c = IniDocument::FromBytes(Stored("[s]\nk=" + even + "\n"));
  EXPECT_EQ(Utf8ToGbk(c.Get("s", "k", "")).size(), IniDocument::kMaxValueBytes - 1);
}

TEST(IniRead, ReadsUtf8WithByteOrderMarkAndSurvivesGarbage) {
  const IniDocument bom = IniDocument::FromBytes("\xEF\xBB\xBF[主程序设置]\r\nWindow_Title=标题\r\n");
  EXPECT_EQ(bom.Get("主程序设置", "Window_Title", ""), "标题");

  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131) & 0xFF));
  const IniDocument junk = IniDocument::FromBytes(garbage + "\r\n[s]\r\nk=v\r\n");
  EXPECT_EQ(junk.Get("s", "k", ""), "v");
}

TEST(IniRead, GbkThatStartsLikeAUtf8MarkStaysGbk) {
  // "锘縖" in GBK is EF BB BF 5B: the file's first section line begins with
  // the bytes of a UTF-8 mark, but the rest is GBK, not UTF-8.
  const std::string gbk = Stored("锘縖服务端运行控制]\n[服务器启动参数]\nPort_Game=8211\n");
  ASSERT_EQ(gbk.compare(0, 3, "\xEF\xBB\xBF"), 0);
  const IniDocument ini = IniDocument::FromBytes(gbk);
  EXPECT_EQ(ini.Get("服务器启动参数", "Port_Game", "fb"), "8211");
  // Saved again unchanged, byte for byte.
  EXPECT_EQ(ini.ToBytes(), gbk);

  // A real UTF-8 file with its mark, pure ASCII after it, stays UTF-8.
  const IniDocument ascii = IniDocument::FromBytes("\xEF\xBB\xBF[s]\r\nk=v\r\n");
  EXPECT_EQ(ascii.Get("s", "k", ""), "v");
}

TEST(IniRead, ReadsUtf16WithByteOrderMarkInEitherOrder) {
  // As Notepad's "Unicode" saves it; an odd last byte is dropped.
  const std::u16string wide = u"[主程序设置]\r\nWindow_Title=标题\r\n";
  std::string little("\xFF\xFE", 2), big("\xFE\xFF", 2);
  for (char16_t c : wide) {
    little += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    big += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  }
  for (const std::string& bytes : {little, big, little + "x"}) {
    EXPECT_EQ(IniDocument::FromBytes(bytes).Get("主程序设置", "Window_Title", ""), "标题");
  }
}

TEST(IniWrite, ReplacesInPlaceAppendsAndKeepsForeignLines) {
  IniDocument ini = IniDocument::FromBytes(Stored(
      "; kept comment\n"
      "[A]\n"
      "one=1\n"
      "two=2\n"
      "not a key line\n"
      "\n"
      "[B]\n"
      "x=y\n"));
  ini.Set("A", "ONE", "uno");  // in place, under the name given
  ini.Set("A", "three", "3");  // end of section, before the blank separator
  ini.Set("C", "new", "值");   // new section at the end
  EXPECT_EQ(ini.ToBytes(), Stored(
      "; kept comment\n"
      "[A]\n"
      "ONE=uno\n"
      "two=2\n"
      "not a key line\n"
      "three=3\n"
      "\n"
      "[B]\n"
      "x=y\n"
      "[C]\n"
      "new=值\n"));
}

TEST(IniWrite, SavesGbkAndCreatesTheFile) {
  testing::TempDir dir;
  const std::string path = dir.str(true) + "t.ini";
  IniDocument ini;
  ini.Set("服务端运行控制", "Hide_ServerConsole", "1");
  ASSERT_TRUE(ini.Save(path));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, "[\xB7\xFE\xCE\xF1\xB6\xCB\xD4\xCB\xD0\xD0\xBF\xD8\xD6\xC6]\r\n"
                   "Hide_ServerConsole=1\r\n");
  EXPECT_EQ(IniDocument::Load(path).Get("服务端运行控制", "Hide_ServerConsole", ""), "1");
}

TEST(IniWrite, SaveIntoAMissingDirectoryFailsAndWritesNothing) {
  testing::TempDir dir;
  IniDocument ini;
  ini.Set("s", "k", "v");
  const FileWriteResult result = ini.Save(dir.str(true) + "no/such/t.ini");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.code, ErrorCode::kCannotWrite);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

// Renames that fail a given number of times first, as one held by a virus
// scanner or the search indexer does; sleeps are counted, not slept.
struct BusyReplace {
  int failuresLeft = 0;
  int calls = 0;
  std::vector<int> sleeps;
  ReplacePolicy Policy() {
    ReplacePolicy policy;
    policy.replace = [this](const std::string& from, const std::string& to) {
      ++calls;
      if (failuresLeft > 0) {
        --failuresLeft;
        return false;
      }
      return ReplaceFileWith(from, to);
    };
    policy.sleep = [this](int ms) { sleeps.push_back(ms); };
    return policy;
  }
};

TEST(IniWrite, ABusyReplaceIsRetriedThenTheOldFileIsKept) {
  struct Case {
    const char* name;
    int failures;
    bool saved;
    int attempts;
  } cases[] = {
      {"free at once", 0, true, 1},
      {"held for a moment", 3, true, 4},
      {"free at the last attempt", 9, true, 10},
      {"held throughout", 1000, false, 10},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string path = dir.str(true) + "PaLWorld_Tools.ini";
    IniDocument before;
    before.Set("s", "k", "old");
    ASSERT_TRUE(before.Save(path));
    IniDocument after;
    after.Set("s", "k", "new");

    BusyReplace busy;
    busy.failuresLeft = c.failures;
    const FileWriteResult result = after.Save(path, busy.Policy());
    EXPECT_EQ(result.ok(), c.saved) << c.name;
    EXPECT_EQ(result.replaceAttempts, c.attempts) << c.name;
    EXPECT_EQ(busy.calls, c.attempts) << c.name;
    // A pause between attempts, none after the last.
    EXPECT_EQ(busy.sleeps, std::vector<int>(static_cast<size_t>(c.attempts - 1), 100)) << c.name;
    EXPECT_EQ(IniDocument::Load(path).Get("s", "k", ""), c.saved ? "new" : "old") << c.name;
    if (!c.saved) {
      EXPECT_EQ(result.code, ErrorCode::kCannotReplace) << c.name;
      EXPECT_EQ(result.detail, path) << c.name;
    }
    // No temporary file is left behind either way.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 1u) << c.name;
  }
}

TEST(IniWrite, RetryWhileBusyServesAnyRename) {
  // As the backup store's folder renames use it: attempts counted, pauses
  // between them only.
  struct Case {
    int failures;
    int attempts;
    bool succeeded;
    int made;
  } cases[] = {{0, 10, true, 1}, {2, 10, true, 3}, {5, 3, false, 3}, {1, 0, false, 1}};
  for (const Case& c : cases) {
    int failuresLeft = c.failures;
    int sleeps = 0;
    ReplacePolicy policy;
    policy.attempts = c.attempts;
    policy.sleep = [&](int) { ++sleeps; };
    bool succeeded = !c.succeeded;
    const int made = RetryWhileBusy([&] { return failuresLeft-- <= 0; }, policy, &succeeded);
    EXPECT_EQ(made, c.made) << c.failures << "/" << c.attempts;
    EXPECT_EQ(succeeded, c.succeeded) << c.failures << "/" << c.attempts;
    EXPECT_EQ(sleeps, c.made - 1) << c.failures << "/" << c.attempts;
  }
}

}  // namespace
}  // namespace korvane
