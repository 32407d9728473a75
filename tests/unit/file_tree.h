// A file's bytes and a whole tree's, for the checks that an action wrote
// exactly what it should below a folder (or nothing at all).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace korvane::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Relative path -> bytes for every file below `root`; folders as "name/"
// with no bytes, so that an empty folder left behind counts too.
inline std::map<std::string, std::string> TreeBytes(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    files[entry.path().lexically_relative(root).generic_string() +
          (entry.is_directory() ? "/" : "")] = entry.is_directory() ? "" : ReadFile(entry.path());
  }
  return files;
}

}  // namespace korvane::testing
