// A fresh directory under the system's temporary directory, removed at the end.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace korvane::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("korvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // UTF-8 text of the path, with a trailing separator when `slash`.
  std::string str(bool slash = false) const { return path_.u8string() + (slash ? "/" : ""); }

 private:
  std::filesystem::path path_;
};

}  // namespace korvane::testing
