// The guide written out by a program that runs alone: missing and outdated
// files are written, unchanged ones left alone, a failure names its file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/file_util.h"
#include "common/guide_files.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

TEST(GuideFiles, WritesWhatIsMissingOrOutdatedAndLeavesTheRest) {
  testing::TempDir dir;
  const std::string folder = (dir.path() / "Guide").u8string();
  std::vector<GuideFile> files = {{"使用说明.html", "<p>一</p>"}, {"images/a.png", "PNG-a"}};
  ASSERT_TRUE(WriteGuideFiles(folder, files).ok());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile((fs::path(dir.path()) / "Guide" / "images" / "a.png").u8string(), &bytes));
  EXPECT_EQ(bytes, "PNG-a");

  // An unchanged file keeps its write time; a changed one is replaced.
  const fs::path page = PathFromUtf8(folder) / PathFromUtf8("使用说明.html");
  const fs::path image = PathFromUtf8(folder) / "images" / "a.png";
  const auto earlier = fs::last_write_time(image) - std::chrono::hours(1);
  fs::last_write_time(image, earlier);
  files[0].bytes = "<p>二</p>";
  ASSERT_TRUE(WriteGuideFiles(folder, files).ok());
  EXPECT_EQ(fs::last_write_time(image), earlier);
  ASSERT_TRUE(ReadWholeFile(page.u8string(), &bytes));
  EXPECT_EQ(bytes, "<p>二</p>");
}

TEST(GuideFiles, AFileThatCannotBeWrittenIsNamed) {
  testing::TempDir dir;
  const std::string folder = dir.str();
  // A folder stands where the page should go.
  fs::create_directories(dir.path() / PathFromUtf8("使用说明.html") / "x");
  const Status result = WriteGuideFiles(folder, {{"使用说明.html", "<p/>"}});
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.code, ErrorCode::kCannotWrite);
  EXPECT_NE(result.detail.find("使用说明.html"), std::string::npos) << result.detail;
}

}  // namespace
}  // namespace korvane
