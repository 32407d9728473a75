// Link handling and file copies of the folder walks, POSIX side.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "backups/folder_tree.h"
#include "common/file_util.h"

namespace fs = std::filesystem;

namespace korvane::folder_platform {

EntryKind KindOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return EntryKind::kMissing;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

bool RemoveLink(const std::string& path) {
  return KindOf(path) == EntryKind::kLink && unlink(path.c_str()) == 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  const fs::path source = PathFromUtf8(from), target = PathFromUtf8(to);
  // A link sitting where the copy goes is replaced, not written through.
  if (KindOf(to) == EntryKind::kLink) unlink(to.c_str());
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) return false;
  const auto when = fs::last_write_time(source, ec);
  if (!ec) fs::last_write_time(target, when, ec);
  return true;
}

}  // namespace korvane::folder_platform
