// The ZIP reader: archives made by another tool (Python's zipfile) and by
// the test builder, a header in front, and every kind of damage refused.
#include <gtest/gtest.h>

#include <string>

#include "common/zip_reader.h"
#include "zip_builder.h"

namespace korvane {
namespace {

using testing::BuildZip;
using testing::ZipFileSpec;

// Made by Python's zipfile: "bin\\readme.txt" ("hello from python " three
// times, deflated), "steamcmd.exe" ("MZ" and bytes 0..255 twice, deflated),
// "empty.txt" (stored, empty).
const std::string kPythonZip(
    "\x50\x4b\x03\x04\x14\x00\x00\x00\x08\x00\x00\x00\x21\x00\xcc\x43\xad\xb6\x17\x00\x00\x00\x36\x00"
    "\x00\x00\x0e\x00\x00\x00\x62\x69\x6e\x5c\x72\x65\x61\x64\x6d\x65\x2e\x74\x78\x74\xcb\x48\xcd\xc9"
    "\xc9\x57\x48\x2b\xca\xcf\x55\x28\xa8\x2c\xc9\xc8\xcf\x53\xc8\x20\x42\x04\x00\x50\x4b\x03\x04\x14"
    "\x00\x00\x00\x08\x00\x00\x00\x21\x00\x6b\x19\xb0\x0f\x15\x01\x00\x00\x02\x02\x00\x00\x0c\x00\x00"
    "\x00\x73\x74\x65\x61\x6d\x63\x6d\x64\x2e\x65\x78\x65\xf3\x8d\x62\x60\x64\x62\x66\x61\x65\x63\xe7"
    "\xe0\xe4\xe2\xe6\xe1\xe5\xe3\x17\x10\x14\x12\x16\x11\x15\x13\x97\x90\x94\x92\x96\x91\x95\x93\x57"
    "\x50\x54\x52\x56\x51\x55\x53\xd7\xd0\xd4\xd2\xd6\xd1\xd5\xd3\x37\x30\x34\x32\x36\x31\x35\x33\xb7"
    "\xb0\xb4\xb2\xb6\xb1\xb5\xb3\x77\x70\x74\x72\x76\x71\x75\x73\xf7\xf0\xf4\xf2\xf6\xf1\xf5\xf3\x0f"
    "\x08\x0c\x0a\x0e\x09\x0d\x0b\x8f\x88\x8c\x8a\x8e\x89\x8d\x8b\x4f\x48\x4c\x4a\x4e\x49\x4d\x4b\xcf"
    "\xc8\xcc\xca\xce\xc9\xcd\xcb\x2f\x28\x2c\x2a\x2e\x29\x2d\x2b\xaf\xa8\xac\xaa\xae\xa9\xad\xab\x6f"
    "\x68\x6c\x6a\x6e\x69\x6d\x6b\xef\xe8\xec\xea\xee\xe9\xed\xeb\x9f\x30\x71\xd2\xe4\x29\x53\xa7\x4d"
    "\x9f\x31\x73\xd6\xec\x39\x73\xe7\xcd\x5f\xb0\x70\xd1\xe2\x25\x4b\x97\x2d\x5f\xb1\x72\xd5\xea\x35"
    "\x6b\xd7\xad\xdf\xb0\x71\xd3\xe6\x2d\x5b\xb7\x6d\xdf\xb1\x73\xd7\xee\x3d\x7b\xf7\xed\x3f\x70\xf0"
    "\xd0\xe1\x23\x47\x8f\x1d\x3f\x71\xf2\xd4\xe9\x33\x67\xcf\x9d\xbf\x70\xf1\xd2\xe5\x2b\x57\xaf\x5d"
    "\xbf\x71\xf3\xd6\xed\x3b\x77\xef\xdd\x7f\xf0\xf0\xd1\xe3\x27\x4f\x9f\x3d\x7f\xf1\xf2\xd5\xeb\x37"
    "\x6f\xdf\xbd\xff\xf0\xf1\xd3\xe7\x2f\x5f\xbf\x7d\xff\xf1\xf3\xd7\xef\x3f\x7f\xff\xfd\x1f\xe9\xfe"
    "\x07\x00\x50\x4b\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x21\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x09\x00\x00\x00\x65\x6d\x70\x74\x79\x2e\x74\x78\x74\x50\x4b\x01\x02\x14\x03\x14"
    "\x00\x00\x00\x08\x00\x00\x00\x21\x00\xcc\x43\xad\xb6\x17\x00\x00\x00\x36\x00\x00\x00\x0e\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x62\x69\x6e\x5c\x72\x65\x61\x64\x6d"
    "\x65\x2e\x74\x78\x74\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x08\x00\x00\x00\x21\x00\x6b\x19\xb0"
    "\x0f\x15\x01\x00\x00\x02\x02\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x43"
    "\x00\x00\x00\x73\x74\x65\x61\x6d\x63\x6d\x64\x2e\x65\x78\x65\x50\x4b\x01\x02\x14\x03\x14\x00\x00"
    "\x00\x00\x00\x00\x00\x21\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x80\x01\x82\x01\x00\x00\x65\x6d\x70\x74\x79\x2e\x74\x78\x74\x50\x4b"
    "\x05\x06\x00\x00\x00\x00\x03\x00\x03\x00\xad\x00\x00\x00\xa9\x01\x00\x00\x00\x00",
    620);

// The 514 bytes (2 + 2 * 256) that kPythonZip holds as steamcmd.exe, rebuilt here so that the
// extracted data is compared with something other than the archive. The inner counter is an int
// because an unsigned char could not reach 256 and the loop would not end.
std::string SteamCmdBytes() {
  std::string s = "MZ";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  }
  return s;
}

// Opens, finds and extracts in one go and returns a marker naming the step that failed, so a
// comparison with the expected bytes also shows where it went wrong. error is passed to Open and
// Extract only; after "<missing>" it says nothing about the cause.
std::string Extract(const std::string& archive, const std::string& name, std::string* error) {
  ZipReader zip(archive);
  std::string out;
  if (!zip.Open(error)) return "<open failed>";
  const ZipEntry* e = zip.Find(name);
  if (!e) return "<missing>";
  if (!zip.Extract(*e, &out, error)) return "<extract failed>";
  return out;
}

TEST(UpdateZipReader, ReadsAnArchiveMadeByAnotherTool) {
  ZipReader zip(kPythonZip);
  std::string error;
  ASSERT_TRUE(zip.Open(&error)) << error;
  ASSERT_EQ(zip.entries().size(), 3u);
  // The entry list keeps the name as stored, backslash included; the loose matching happens in
  // Find.
  EXPECT_EQ(zip.entries()[0].name, "bin\\readme.txt");
  EXPECT_EQ(Extract(kPythonZip, "steamcmd.exe", &error), SteamCmdBytes());
  // Backslash and slash name the same entry, letter case ignored.
  std::string hello;
  for (int i = 0; i < 3; ++i) hello += "hello from python ";
  EXPECT_EQ(Extract(kPythonZip, "BIN/README.TXT", &error), hello);
  EXPECT_EQ(Extract(kPythonZip, "bin\\readme.txt", &error), hello);
  // An empty entry must come out as a success with no bytes, which the markers in Extract keep
  // apart from a failure.
  EXPECT_EQ(Extract(kPythonZip, "empty.txt", &error), "");
  // The whole path has to match, so the bare file name does not find the entry inside bin.
  EXPECT_EQ(Extract(kPythonZip, "readme.txt", &error), "<missing>");
}

// The end record has to be located among lookalikes. The header that starts with its signature
// would mislead a search from the front, and the comment that contains the signature would mislead
// a search from the back that takes the first hit unchecked. The 70000-byte header moves the
// archive's start beyond what 16 bits can count.
TEST(UpdateZipReader, FindsTheArchiveBehindAHeaderAndBeforeAComment) {
  // 100514 bytes once unpacked, more than a 16-bit size could hold, while the run of x keeps the
  // deflated data small.
  const std::string exe = SteamCmdBytes() + std::string(100000, 'x');
  const std::vector<ZipFileSpec> files = {{"package\\info.txt", "info", false},
                                          {"steamcmd.exe", exe, true}};
  struct Case {
    const char* what;
    std::string header, comment;
  } cases[] = {
      {"plain", "", ""},
      {"short proprietary header", std::string("VZa\x01\x02\x03\x04\x05", 8), ""},
      {"header that itself looks like ZIP", std::string("PK\x05\x06PK\x03\x04", 8), ""},
      {"comment after the end record", "HDR", "built by tests PK\x05\x06 inside"},
      {"large header", std::string(70000, '\0'), ""},
  };
  for (const Case& c : cases) {
    const std::string archive = BuildZip(files, c.header, c.comment);
    std::string error;
    EXPECT_EQ(Extract(archive, "steamcmd.exe", &error), exe) << c.what << ": " << error;
    EXPECT_EQ(Extract(archive, "Package/Info.txt", &error), "info") << c.what << ": " << error;
    // Here the header is simply glued on, so the offsets stored in the archive still count from
    // its own first byte and the reader has to work out the shift itself.
    EXPECT_EQ(Extract(c.header + kPythonZip, "steamcmd.exe", &error), SteamCmdBytes()) << c.what;
  }
}

TEST(UpdateZipReader, RefusesDamagedArchives) {
  const std::string exe = SteamCmdBytes();
  const std::string good = BuildZip({{"steamcmd.exe", exe, true}}, "HEAD");
  const std::string stored = BuildZip({{"steamcmd.exe", exe, false}});
  const size_t dataAt = 4 + 30 + 12;  // header, local header, name
  auto flip = [](std::string s, size_t at) {
    // XOR with a nonzero value changes the byte whatever it was, so the damage is real in each row
    // that uses it.
    s[at] = static_cast<char>(s[at] ^ 0x5A);
    return s;
  };
  // ZIP stores numbers low byte first: 0x7FFF is written as FF 7F.
  auto setU16 = [](std::string s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
  };
  // The end record is 22 bytes when there is no comment, and good has none; a comment added to it
  // would shift both offsets.
  const size_t end = good.size() - 22;
  // The directory holds a single record, 46 fixed bytes and the 12 of "steamcmd.exe", directly
  // before the end record.
  const size_t central = end - (46 + 12);
  struct Case {
    const char* what;
    std::string archive;
    // Damage to the end record or to the directory's structure must already fail Open. Damage to
    // one entry's data or fields lets the archive open and must show up in Extract. The flipped
    // size is of the second kind: its low byte 0x02 becomes 0x58, so 514 turns into 600, more than
    // the data yields. The row that raises the entry count sets both count fields to 2, so they
    // still agree and only the second record is absent.
    bool opens;
  } cases[] = {
      {"empty input", "", false},
      {"not a zip", std::string(5000, 'A'), false},
      {"cut in the middle", good.substr(0, good.size() / 2), false},
      {"end record cut off", good.substr(0, good.size() - 3), false},
      {"last bytes of the data cut out", good.substr(0, dataAt + 20) + good.substr(dataAt + 40),
       false},
      {"corrupt deflate data", flip(good, dataAt + 5), true},
      {"corrupt stored data (CRC)", flip(stored, 30 + 12 + 100), true},
      {"wrong central signature", flip(good, central), false},
      {"entry count too large", setU16(setU16(good, end + 8, 2), end + 10, 2), false},
      {"multi-disk", setU16(good, end + 4, 1), false},
      {"encrypted entry", setU16(good, central + 8, 1), true},
      {"unknown method", setU16(good, central + 10, 14), true},
      {"size larger than the data inflates to", flip(good, central + 24), true},
      {"local header offset beyond the data", setU16(good, central + 44, 0x7FFF), true},
  };
  for (const Case& c : cases) {
    ZipReader zip(c.archive);
    // out starts with text in it, so finding it empty later proves that a failed Extract clears
    // it.
    std::string error, out = "stale";
    const bool opened = zip.Open(&error);
    EXPECT_EQ(opened, c.opens) << c.what << ": " << error;
    if (!opened) {
      EXPECT_FALSE(error.empty()) << c.what;
      continue;
    }
    const ZipEntry* e = zip.Find("steamcmd.exe");
    // Finding the entry still has to work in the rows that open; the refusal belongs to Extract.
    ASSERT_NE(e, nullptr) << c.what;
    EXPECT_FALSE(zip.Extract(*e, &out, &error)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // The undamaged archives extract, so the cases above fail for their damage.
  std::string error;
  EXPECT_EQ(Extract(good, "steamcmd.exe", &error), exe);
  EXPECT_EQ(Extract(stored, "steamcmd.exe", &error), exe);
}

// The limit is inclusive: 4096 bytes are refused at 4095 and accepted at 4096. Both calls use one
// reader, so a refusal must also leave it fit for the next extraction.
TEST(UpdateZipReader, RefusesAnEntryLargerThanTheLimit) {
  const std::string big(4096, 'z');
  const std::string archive = BuildZip({{"steamcmd.exe", big, true}});
  ZipReader zip(archive);
  std::string error, out;
  ASSERT_TRUE(zip.Open(&error));
  EXPECT_FALSE(zip.Extract(zip.entries()[0], &out, &error, 4095));
  EXPECT_TRUE(zip.Extract(zip.entries()[0], &out, &error, 4096));
  EXPECT_EQ(out, big);
}

}  // namespace
}  // namespace korvane
