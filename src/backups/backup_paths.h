// Small path questions the backup store's files share (not part of the
// store's interface).
#pragma once

#include <string>

#include "backups/folder_tree.h"
#include "common/file_util.h"

namespace korvane::backup_paths {

// Whether anything (a link included) is at `path`.
inline bool Exists(const std::string& path) {
  return folder_platform::KindOf(path) != folder_platform::EntryKind::kMissing;
}

// Whether `path` is a folder, or a link to one.
inline bool IsDirectory(const std::string& path) {
  return folder_platform::KindFollowingLinks(path) == folder_platform::EntryKind::kDirectory;
}

inline std::string ParentOf(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).parent_path());
}

inline std::string NameOf(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).filename());
}

}  // namespace korvane::backup_paths
