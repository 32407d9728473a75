/*
 * Brings a folder in line with a list of files held in memory; a repeated call rewrites only what
 * differs.
 */
#include "common/guide_files.h"

#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/file_util.h"

namespace korvane {

Status WriteGuideFiles(const std::string& folder, const std::vector<GuideFile>& files) {
  for (const GuideFile& file : files) {
    const std::filesystem::path path = PathFromUtf8(folder) / PathFromUtf8(file.relativePath);
    const std::string pathText = path.u8string();
    std::string present;
    // A file that cannot be read counts as different and is written.
    if (ReadWholeFile(pathText, &present) && present == file.bytes) continue;
    std::error_code ec;
    // The error is not checked here: without the folder, the write below fails and reports the
    // path.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!WriteFileAtomically(pathText, file.bytes)) {
      return Failed(ErrorCode::kCannotWrite, pathText);
    }
  }
  return {};
}

}  // namespace korvane
