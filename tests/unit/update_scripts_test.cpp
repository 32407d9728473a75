// The two SteamCMD scripts, byte for byte. The expected bytes are written
// out here line by line as GBK, independently of the program's own tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/update_scripts.h"

namespace korvane {
namespace {

const std::string kRule =
    "@echo. -----------------------------------------------------------------";
const std::string kBlankEcho = "@echo.   ";
const std::string kCommand = "Steamcmd.exe +login anonymous +app_update 2394010 validate +quit";
const std::string kUpTag =
    ":: \xc9\xcf\xc3\xe6\xd0\xb4\xd6\xb4\xd0\xd0\xb5\xc4\xb4\xfa\xc2\xeb\xb6\xce "
    "\xa1\xfc\xa1\xfc\xa1\xfc";

std::vector<std::string> FirstThirteenLines() {
  return {
      "@ECHO OFF",
      "title Vennport - \xd7\xa8\xd3\xc3\xcf\xc2\xd4\xd8\xb8\xfc\xd0\xc2\xd3\xce\xcf\xb7\xb7\xfe"
      "\xce\xf1\xb6\xcb\xbd\xc5\xb1\xbe [\xbb\xc3\xca\xde\xc5\xc1\xc2\xb3_Palworld]",
      "",
      "color 3f",
      "",
      kRule,
      "@echo.                  [ Korvane \xd3\xce\xcf\xb7\xb7\xfe\xce\xf1\xb6\xcb\xb8\xfc\xd0\xc2 ]"
      "                                ",
      "@echo.           \xd7\xbc\xb1\xb8\xcf\xc2\xd4\xd8\xb8\xfc\xd0\xc2 \xa1\xb6 \xbb\xc3\xca\xde"
      "\xc5\xc1\xc2\xb3_Palworld \xa1\xb7  \xd3\xce\xcf\xb7\xb7\xfe\xce\xf1\xb6\xcb",
      kRule,
      kBlankEcho,
      kBlankEcho,
      "",
      ":: \xcf\xc2\xc3\xe6\xd0\xb4\xd6\xb4\xd0\xd0\xb5\xc4\xb4\xfa\xc2\xeb\xb6\xce "
      "\xa1\xfd\xa1\xfd\xa1\xfd",
  };
}

// The first thirteen lines, the lines up to the command, the command, and
// the framed message the script ends with (then a pause, when it waits for a
// key).
std::vector<std::string> ScriptLines(std::vector<std::string> beforeCommand,
                                     const std::string& message, bool pause) {
  std::vector<std::string> lines = FirstThirteenLines();
  const std::vector<std::string> rest = {
      kCommand, "", "", kUpTag, "", "color 4f", kBlankEcho, kBlankEcho,
      kRule,    message, kRule, kBlankEcho, kBlankEcho,
  };
  lines.insert(lines.end(), beforeCommand.begin(), beforeCommand.end());
  lines.insert(lines.end(), rest.begin(), rest.end());
  if (pause) lines.push_back("pause");
  return lines;
}

std::vector<std::string> AutoLines() {
  return ScriptLines(
      {"", "cd PaLWorld_Data", ""},
      "@echo.   \t\t\xb1\xbe\xc9\xed\xc6\xf4\xb6\xaf\xb7\xfe\xce\xf1\xb6\xcb\xd7\xd4\xb6\xaf\xbc\xec"
      "\xb2\xe9\xb8\xfc\xd0\xc2\xc8\xce\xce\xf1\xcd\xea\xb3\xc9" + std::string(27, ' '),
      false);
}

std::vector<std::string> ManualLines() {
  return ScriptLines(
      {"", ""},
      "@echo.   \xb1\xbe\xb4\xce\xc7\xeb\xc7\xf3\xc8\xce\xce\xf1\xd2\xd1\xcd\xea\xb3\xc9,\xc7\xeb"
      "\xbc\xec\xb2\xe9\xc4\xbf\xc2\xbc \\steamapps\\common \xd6\xd0\xb7\xfe\xce\xf1\xb6\xcb"
      "\xce\xc4\xbc\xfe" + std::string(27, ' '),
      true);
}

// Splits at CR LF; the piece after the last CR LF is the last element.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(bytes.substr(start, at - start));
  }
  lines.push_back(bytes.substr(start));
  return lines;
}

struct ScriptCase {
  const char* name;
  std::string (*make)();
  std::vector<std::string> (*expected)();
  bool endsWithLineEnd;
};

class UpdateScriptBytes : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(UpdateScriptBytes, MatchTheTableByteForByte) {
  const ScriptCase& c = GetParam();
  const std::vector<std::string> expected = c.expected();
  ASSERT_EQ(expected.size(), 29u);
  std::string bytes;
  for (size_t i = 0; i < expected.size(); ++i) {
    bytes += expected[i];
    if (i + 1 < expected.size() || c.endsWithLineEnd) bytes += "\r\n";
  }
  const std::string actual = c.make();

  // Line by line first, for a readable failure; then the whole file.
  const std::vector<std::string> lines = SplitCrLf(actual);
  ASSERT_EQ(lines.size(), c.endsWithLineEnd ? 30u : 29u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  if (c.endsWithLineEnd) {
    EXPECT_EQ(lines.back(), "");
  }
  EXPECT_EQ(actual, bytes);
  // No bare LF or CR anywhere: every line end is CR LF.
  size_t lf = 0;
  for (char ch : actual) lf += ch == '\n';
  EXPECT_EQ(lf, c.endsWithLineEnd ? 29u : 28u);
}

INSTANTIATE_TEST_SUITE_P(
    BothScripts, UpdateScriptBytes,
    ::testing::Values(ScriptCase{"Auto", &AutoUpdateScript, &AutoLines, false},
                      ScriptCase{"Manual", &ManualUpdateScript, &ManualLines, true}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(UpdateScriptBytes, LineSevenNamesTheProgramWithItsBlanksAndNoWebAddress) {
  const std::string line7 = SplitCrLf(AutoUpdateScript())[6];
  EXPECT_EQ(line7.substr(0, 24), "@echo." + std::string(18, ' '));
  EXPECT_EQ(line7.size() - line7.rfind(" ]") - 2, 32u);
  EXPECT_NE(line7.find("Korvane"), std::string::npos);
  for (const std::string& script : {AutoUpdateScript(), ManualUpdateScript()}) {
    EXPECT_EQ(script.find("www."), std::string::npos);
    EXPECT_EQ(script.find("http"), std::string::npos);
  }
  EXPECT_EQ(SplitCrLf(ManualUpdateScript())[6], line7);
}

}  // namespace
}  // namespace korvane
