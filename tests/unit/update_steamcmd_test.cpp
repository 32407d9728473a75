// EnsureSteamCmd against a fake HTTP client: the manifest, the package and
// every way they can go wrong. Whatever fails, nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "temp_dir.h"
#include "update/sha256.h"
#include "update/steamcmd_fetch.h"
#include "zip_builder.h"

namespace korvane {
namespace {

using testing::BuildZip;
using testing::TempDir;

// Runs EnsureSteamCmd against canned answers looked up by URL: the manifest comes first, then the
// package it names, whose size and SHA-256 must match before steamcmd.exe is unpacked into the
// data directory. ManifestFor takes size and digest from the package bytes, so a test breaks one
// thing at a time by overriding a value or by serving bytes the manifest does not describe.
// Listing then shows what was left on disk.
constexpr char kManifestUrl[] = "http://127.0.0.1:9/client/steam_cmd_win32";
constexpr char kPackageFile[] = "steamcmd_win32.zip.5a6b7c";
// The manifest's address with its last part replaced by the file name from the manifest; it must
// stay in step with kPackageFile, or the fake has no answer for the package.
constexpr char kPackageUrl[] = "http://127.0.0.1:9/client/steamcmd_win32.zip.5a6b7c";

class FakeHttp : public HttpClient {
 public:
  HttpResponse Get(const HttpRequest& request) override {
    // Recorded before the lookup, so requests counts attempts, including those that fail.
    requests.push_back(request);
    auto it = answers.find(request.url);
    if (it == answers.end()) return Failed<HttpResponse>(ErrorCode::kUnreachable, "connection refused");
    HttpResponse r = it->second;
    if (r.ok() && r.body.size() > request.maxBodyBytes) {
      // What the real client does with an over-long body.
      return Failed<HttpResponse>(ErrorCode::kBadAnswer, "body too long");
    }
    // One progress call at the halfway point per answer; returning false there turns a good answer
    // into a cancelled one.
    if (request.progress && !request.progress(r.body.size() / 2, r.body.size())) {
      return Failed<HttpResponse>(ErrorCode::kCancelled, "cancelled");
    }
    return r;
  }
  std::map<std::string, HttpResponse> answers;
  std::vector<HttpRequest> requests;
};

HttpResponse Ok(const std::string& body) { return HttpResponse::Answer(200, body); }

// Since 7 is odd, i * 7 runs through all 256 byte values, zero and line ends among them, so a
// write that stops at a zero byte or translates line ends would not compare equal.
std::string StandInExe() {
  std::string exe = "MZ stand-in steamcmd ";
  for (int i = 0; i < 5000; ++i) exe += static_cast<char>(i * 7);
  return exe;
}

// An empty sizeText or digest means "take the true one from package", so a manifest with an empty
// field cannot be made this way.
std::string ManifestFor(const std::string& package, const std::string& sizeText = "",
                        const std::string& digest = "") {
  return "\"win32\"\n{\n\t\"version\"\t\"1\"\n\t\"steamcmd_win32\"\n\t{\n\t\t\"file\"\t\"" +
         std::string(kPackageFile) + "\"\n\t\t\"size\"\t\"" +
         (sizeText.empty() ? std::to_string(package.size()) : sizeText) + "\"\n\t\t\"sha2\"\t\"" +
         (digest.empty() ? Sha256Hex(package) : digest) + "\"\n\t}\n}\n";
}

// Looks at the top level only. The iterator's order is unspecified, which does not matter while
// the tests expect no more than one name; a longer list would need sorting first.
std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().u8string());
  }
  return names;
}

TEST(UpdateSteamCmd, DownloadsChecksAndWritesSteamCmd) {
  TempDir dir;
  // The archive sits behind a few foreign bytes and holds a second file; neither may hinder
  // finding steamcmd.exe, and the second file must not be written.
  const std::string package = BuildZip(
      {{"steamcmd.exe", StandInExe(), true}, {"package\\readme.txt", "x", false}}, "VZ\x01hdr");
  FakeHttp http;
  http.answers[kManifestUrl] = Ok(ManifestFor(package));
  http.answers[kPackageUrl] = Ok(package);
  std::vector<SteamCmdStage> stages;
  const SteamCmdFetchResult result =
      EnsureSteamCmd(dir.str(true), kManifestUrl, http, [&](SteamCmdStage s, uint64_t, uint64_t) {
        stages.push_back(s);
        return true;
      });
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.downloaded);
  EXPECT_EQ(result.detail, "");
  std::string written;
  ASSERT_TRUE(ReadWholeFile(dir.str(true) + "Steamcmd.exe", &written));
  EXPECT_EQ(written, StandInExe());
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"Steamcmd.exe"});  // no temporary left
  ASSERT_EQ(http.requests.size(), 2u);
  // The announced size is also the download limit, so a longer body is refused by the client
  // itself.
  EXPECT_EQ(http.requests[1].maxBodyBytes, package.size());
  // The package stage appears twice: once before the request is sent and once from the fake's
  // single progress call.
  EXPECT_EQ(stages, (std::vector<SteamCmdStage>{SteamCmdStage::kManifest, SteamCmdStage::kPackage,
                                                SteamCmdStage::kPackage}));
}

TEST(UpdateSteamCmd, AnExistingSteamCmdIsNeverTouched) {
  TempDir dir;
  const std::string path = dir.str(true) + "Steamcmd.exe";
  // Content that is no program at all: the file's presence is enough, and it is neither checked
  // nor replaced.
  ASSERT_TRUE(WriteFileAtomically(path, "self-updated"));
  FakeHttp http;
  const SteamCmdFetchResult result = EnsureSteamCmd(dir.str(true), kManifestUrl, http);
  EXPECT_TRUE(result.ok());
  EXPECT_FALSE(result.downloaded);
  EXPECT_TRUE(http.requests.empty());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes, "self-updated");
}

TEST(UpdateSteamCmd, EveryFailureWritesNothing) {
  const std::string exe = StandInExe();
  const std::string package = BuildZip({{"steamcmd.exe", exe, true}}, "HDR");
  const std::string noEntry = BuildZip({{"steamservice.exe", exe, true}});
  std::string corrupt = package;
  // 3 bytes of "HDR", 30 of fixed local header and 12 of name come before the data, so this hits
  // its byte 40. The manifest made from these bytes matches them, which leaves the unpacking to
  // find the damage.
  corrupt[3 + 30 + 12 + 40] ^= 0x55;  // inside the deflated data
  // Takes off the 22-byte end record and 8 bytes of the directory before it.
  const std::string truncated = package.substr(0, package.size() - 30);
  std::string otherDigest = Sha256Hex(package);
  // Changes one digit and keeps the text valid hex of the right length, so the comparison fails
  // and not the parsing.
  otherDigest[0] = otherDigest[0] == '0' ? '1' : '0';

  struct Case {
    const char* what;
    HttpResponse manifest;  // no answer (the default): not served at all
    HttpResponse packageAnswer;
    const char* reasonPart;
  } cases[] = {
      {"manifest unreachable", {}, Ok(package), "清单"},
      {"manifest 404", HttpResponse::Answer(404, "not found"), Ok(package), "HTTP 404"},
      {"manifest malformed", Ok("\"win32\" { \"steamcmd_win32\" { \"file\" "), Ok(package),
       "格式错误"},
      {"manifest without the package", Ok("\"win32\" { \"version\" \"1\" }"), Ok(package),
       "格式错误"},
      {"package unreachable", Ok(ManifestFor(package)), {}, "安装包"},
      {"package 404", Ok(ManifestFor(package)), HttpResponse::Answer(404, "nope"), "HTTP 404"},
      {"package 500 with the right body", Ok(ManifestFor(package)),
       HttpResponse::Answer(500, package), "HTTP 500"},
      {"digest mismatch", Ok(ManifestFor(package, "", otherDigest)), Ok(package), "SHA-256"},
      {"truncated package", Ok(ManifestFor(package)), Ok(truncated), "大小不符"},
      {"package longer than announced", Ok(ManifestFor(package, std::to_string(package.size() - 1))),
       Ok(package), "安装包"},
      {"truncated zip with a matching digest", Ok(ManifestFor(truncated)), Ok(truncated),
       "无法解压"},
      {"corrupt deflate data with a matching digest", Ok(ManifestFor(corrupt)), Ok(corrupt),
       "无法解压"},
      {"no steamcmd.exe inside", Ok(ManifestFor(noEntry)), Ok(noEntry), "steamcmd.exe"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FakeHttp http;
    // A default response is not ok and is left out of the fake, which then answers "connection
    // refused". The 404 and 500 answers do count as ok here and are served.
    if (c.manifest.ok()) http.answers[kManifestUrl] = c.manifest;
    if (c.packageAnswer.ok()) http.answers[kPackageUrl] = c.packageAnswer;
    const SteamCmdFetchResult result = EnsureSteamCmd(dir.str(true), kManifestUrl, http);
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_FALSE(result.downloaded) << c.what;
    // The expected fragment ties each failure to its own cause; "package longer than announced",
    // for one, has to fail at the download limit of one byte too few.
    EXPECT_NE(result.detail.find(c.reasonPart), std::string::npos)
        << c.what << ": " << result.detail;
    EXPECT_TRUE(Listing(dir).empty()) << c.what;
  }
}

TEST(UpdateSteamCmd, CancellingTheDownloadWritesNothing) {
  TempDir dir;
  const std::string package = BuildZip({{"steamcmd.exe", StandInExe(), true}});
  FakeHttp http;
  http.answers[kManifestUrl] = Ok(ManifestFor(package));
  http.answers[kPackageUrl] = Ok(package);
  const SteamCmdFetchResult result = EnsureSteamCmd(
      dir.str(true), kManifestUrl, http,
      [](SteamCmdStage stage, uint64_t, uint64_t) { return stage != SteamCmdStage::kPackage; });
  EXPECT_EQ(result.code, ErrorCode::kCancelled);
  EXPECT_NE(result.detail.find("取消"), std::string::npos) << result.detail;
  EXPECT_TRUE(Listing(dir).empty());
  EXPECT_EQ(http.requests.size(), 1u);  // the package was never asked for

  // Cancelled while the package arrives: the client's failure is reported.
  int packageCalls = 0;
  const SteamCmdFetchResult late = EnsureSteamCmd(
      dir.str(true), kManifestUrl, http, [&](SteamCmdStage stage, uint64_t, uint64_t) {
        // The || counts package reports only: the first makes packageCalls 1 and goes on, the
        // second, sent from inside the download, makes it 2 and cancels.
        return stage != SteamCmdStage::kPackage || ++packageCalls < 2;
      });
  EXPECT_FALSE(late.ok());
  EXPECT_NE(late.detail.find("cancelled"), std::string::npos) << late.detail;
  EXPECT_TRUE(Listing(dir).empty());
}

TEST(UpdateSteamCmd, AnUnwritableDataDirectoryIsReportedAndLeftClean) {
  TempDir dir;
  // This directory is not created, so the download succeeds and only the write fails. The empty
  // listing of its parent shows that neither the directory nor a temporary file was made there.
  const std::string data = dir.str(true) + "missing-dir/";
  const std::string package = BuildZip({{"steamcmd.exe", StandInExe(), true}});
  FakeHttp http;
  http.answers[kManifestUrl] = Ok(ManifestFor(package));
  http.answers[kPackageUrl] = Ok(package);
  const SteamCmdFetchResult result = EnsureSteamCmd(data, kManifestUrl, http);
  EXPECT_EQ(result.code, ErrorCode::kCannotWrite);
  EXPECT_NE(result.detail.find("无法写入"), std::string::npos) << result.detail;
  EXPECT_TRUE(Listing(dir).empty());
}

TEST(UpdateSteamCmd, TheMessageSaysWhatHappenedAndHowToPlaceItByHand) {
  const std::string text = SteamCmdMissingMessage("C:\\panel\\PaLWorld_Data\\", "下载失败 (HTTP 404)");
  EXPECT_EQ(text.front(), ' ');
  EXPECT_EQ(text.back(), ' ');
  for (const char* part : {"下载失败 (HTTP 404)", "Steamcmd.exe", "C:\\panel\\PaLWorld_Data\\",
                           kSteamCmdManualDownload}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace korvane
