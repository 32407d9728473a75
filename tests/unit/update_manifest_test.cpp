// The KeyValues reader and the choice of the SteamCMD package in Valve's
// manifest.
#include <gtest/gtest.h>

#include <string>

#include "update/keyvalues.h"
#include "update/steamcmd_fetch.h"

namespace korvane {
namespace {

// Has 64 lower-case hex digits, the length of a SHA-256 digest in text, so dropping one digit or
// changing one is enough to spoil it.
const char kDigest[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Shaped like Valve's steam_cmd_win32 manifest.
std::string Manifest(const std::string& steamcmdBlock) {
  // The given block lands inside "win32", after a complete entry for steamcmd_bins_win32. That
  // entry has a well-formed file, size and digest, so a search that matched names loosely would
  // return it, and an empty argument leaves it as the sole package.
  return "\"win32\"\r\n{\r\n"
         "\t\"version\"\t\t\"1700000000\"\r\n"
         "\t\"steamcmd_bins_win32\"\r\n\t{\r\n"
         "\t\t\"file\"\t\t\"steamcmd_bins_win32.zip.aaaa\"\r\n"
         "\t\t\"size\"\t\t\"900\"\r\n"
         "\t\t\"sha2\"\t\t\"" + std::string(64, 'b') + "\"\r\n\t}\r\n" +
         steamcmdBlock + "}\r\n";
}

// The values go between quotes without escaping, so a caller has to write a backslash the way
// KeyValues text does. The extra "zipvz" name is a second archive that the lookup must not return
// in place of "file".
std::string SteamCmdBlock(const std::string& file, const std::string& size,
                          const std::string& sha2) {
  return "\t\"steamcmd_win32\"\r\n\t{\r\n"
         "\t\t\"file\"\t\t\"" + file + "\"\r\n"
         "\t\t\"size\"\t\t\"" + size + "\"\r\n"
         "\t\t\"sha2\"\t\t\"" + sha2 + "\"\r\n"
         "\t\t\"zipvz\"\t\t\"steamcmd_win32.zip.vz.cccc\"\r\n\t}\r\n";
}

// One text covers the accepted syntax: quoted and bare words, escapes, comments, a condition after
// a pair, nesting and an empty block.
TEST(UpdateKeyValues, ParsesNestedBlocksStringsAndComments) {
  const char* text =
      "// leading comment\n"
      "\"root\"\n{\n"
      "  \"plain\"  \"value with \\\"quotes\\\" and \\\\ slash\"\n"
      "  bare   word   // comment after a pair\n"
      "  \"Cond\" \"x\" [$WIN32]\n"
      "  \"inner\" { \"a\" \"1\" \"deeper\" { \"b\" \"2\" } }\n"
      "  \"empty\" {}\n"
      "}\n";
  KeyValues root;
  std::string error;
  ASSERT_TRUE(ParseKeyValues(text, &root, &error)) << error;
  // The object passed in is a nameless container whose children are the top-level keys, so "root"
  // is its first child and not the object itself. The check is fatal because the next line indexes
  // the list.
  ASSERT_EQ(root.children.size(), 1u);
  const KeyValues& r = root.children[0];
  EXPECT_EQ(r.key, "root");
  EXPECT_TRUE(r.isBlock);
  EXPECT_EQ(r.Value("plain"), "value with \"quotes\" and \\ slash");
  EXPECT_EQ(r.Value("BARE"), "word");  // keys ignore letter case
  EXPECT_EQ(r.Value("cond"), "x");
  // Fatal, since a missing key gives a null pointer and the next line follows it.
  ASSERT_NE(r.Find("inner"), nullptr);
  EXPECT_EQ(r.Find("inner")->Value("a"), "1");
  ASSERT_NE(r.Find("inner")->Find("deeper"), nullptr);
  EXPECT_EQ(r.Find("inner")->Find("deeper")->Value("b"), "2");
  EXPECT_TRUE(r.Find("empty")->isBlock);
  EXPECT_TRUE(r.Find("empty")->children.empty());
  EXPECT_EQ(r.Find("missing"), nullptr);
  EXPECT_EQ(r.Value("inner"), "");  // a block has no string value
}

// Each text breaks one rule, and a refusal must come with a message.
TEST(UpdateKeyValues, RefusesMalformedText) {
  const char* cases[] = {
      "\"a\" { \"b\" \"c\"",        // unterminated block
      "\"a\" \"unterminated",       // unterminated string
      "\"a\" }",                    // key without a value
      "}",                          // stray close
      "\"a\"",                      // key at the end
      "{ \"a\" \"b\" }",            // block without key
      "\"a\" \"b\" [$WIN32",        // unterminated condition
  };
  for (const char* text : cases) {
    KeyValues root;
    std::string error;
    EXPECT_FALSE(ParseKeyValues(text, &root, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string deep;
  // Opens 100 blocks and closes as many, so the text is balanced and its depth is the one reason
  // left to refuse it. The limit keeps nested input from using up the stack if blocks are read by
  // recursion.
  for (int i = 0; i < 100; ++i) deep += "\"k\" { ";
  for (int i = 0; i < 100; ++i) deep += "} ";
  KeyValues root;
  std::string error;
  EXPECT_FALSE(ParseKeyValues(deep, &root, &error));
}

// The three parts share the manifest, package and error objects, so each result has to be checked
// before the next parse.
TEST(UpdateManifest, FindsTheBootstrapperPackage) {
  KeyValues manifest;
  std::string error;
  ASSERT_TRUE(ParseKeyValues(
      Manifest(SteamCmdBlock("steamcmd_win32.zip.1f2e3d", "4227432", std::string(kDigest))),
      &manifest, &error))
      << error;
  SteamCmdPackage package;
  ASSERT_TRUE(FindSteamCmdPackage(manifest, &package, &error)) << error;
  EXPECT_EQ(package.file, "steamcmd_win32.zip.1f2e3d");
  EXPECT_EQ(package.size, 4227432u);
  EXPECT_EQ(package.sha256, kDigest);

  // Upper-case hex is accepted and folded.
  std::string upper = kDigest;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF. Digits pass through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(ParseKeyValues(Manifest(SteamCmdBlock("steamcmd_win32.zip.x", "10", upper)),
                             &manifest, &error));
  ASSERT_TRUE(FindSteamCmdPackage(manifest, &package, &error)) << error;
  EXPECT_EQ(package.sha256, kDigest);

  // A manifest without the named block, but with a bootstrapper mark.
  ASSERT_TRUE(ParseKeyValues("\"win32\" { \"pkg\" { \"IsBootstrapperPackage\" \"1\" "
                             "\"file\" \"boot.zip.9\" \"size\" \"77\" \"sha2\" \"" +
                                 std::string(kDigest) + "\" } }",
                             &manifest, &error));
  ASSERT_TRUE(FindSteamCmdPackage(manifest, &package, &error)) << error;
  EXPECT_EQ(package.file, "boot.zip.9");
}

// These manifests are well-formed KeyValues, and the refusal has to come from the package lookup.
// The file must be a bare name, the size a positive number within a limit, and the digest 64 hex
// digits.
TEST(UpdateManifest, RefusesUnusablePackageEntries) {
  const std::string d = kDigest;
  struct Case {
    const char* what;
    // In the backslash case the C++ literal yields two backslashes in the text, which the parser
    // turns into one, so the lookup sees a\b.zip. The short digest has 63 digits, while the one
    // starting with "g" keeps the length of 64 and fails on that letter alone.
    std::string manifest;
  } cases[] = {
      {"no steamcmd block", Manifest("")},
      {"file with a path", Manifest(SteamCmdBlock("../evil.zip", "10", d))},
      {"file with a backslash", Manifest(SteamCmdBlock("a\\\\b.zip", "10", d))},
      {"absolute address as file", Manifest(SteamCmdBlock("http://evil/x.zip", "10", d))},
      {"empty file", Manifest(SteamCmdBlock("", "10", d))},
      {"size zero", Manifest(SteamCmdBlock("s.zip", "0", d))},
      {"size negative", Manifest(SteamCmdBlock("s.zip", "-5", d))},
      {"size not a number", Manifest(SteamCmdBlock("s.zip", "12ab", d))},
      {"size too large", Manifest(SteamCmdBlock("s.zip", "999999999999", d))},
      {"digest too short", Manifest(SteamCmdBlock("s.zip", "10", d.substr(1)))},
      {"digest not hex", Manifest(SteamCmdBlock("s.zip", "10", "g" + d.substr(1)))},
  };
  for (const Case& c : cases) {
    KeyValues manifest;
    std::string error;
    // Fatal, so that a parse failure is not mistaken for the refusal tested below.
    ASSERT_TRUE(ParseKeyValues(c.manifest, &manifest, &error)) << c.what << ": " << error;
    SteamCmdPackage package;
    EXPECT_FALSE(FindSteamCmdPackage(manifest, &package, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// The file name replaces what follows the last slash of the path. The query is cut off first: with
// "?x=1/2" still attached, the last slash would be the one inside the query and the result would
// keep "steam_cmd_win32?x=1/".
TEST(UpdateManifest, PackageAddressIsBesideTheManifest) {
  struct Case {
    const char* manifest;
    const char* expected;
  } cases[] = {
      {"https://cdn.steamstatic.com/client/steam_cmd_win32",
       "https://cdn.steamstatic.com/client/steamcmd_win32.zip.ab"},
      {"http://127.0.0.1:8080/client/steam_cmd_win32?x=1/2",
       "http://127.0.0.1:8080/client/steamcmd_win32.zip.ab"},
      {"http://host/m", "http://host/steamcmd_win32.zip.ab"},
      {"http://host", ""},
      {"not an address", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackageUrl(c.manifest, "steamcmd_win32.zip.ab"), c.expected) << c.manifest;
  }
}

}  // namespace
}  // namespace korvane
