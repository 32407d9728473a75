#include "backups/folder_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/text.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using folder_platform::EntryKind;

// Deeper than any real save tree; a copy that gets this deep is following a
// link loop.
constexpr int kMaxCopyDepth = 128;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Names of the entries of a folder, "." and ".." excluded; false when the
// folder cannot be read.
bool EntryNames(const std::string& folder, std::vector<std::string>* names,
                const std::function<void()>& afterEach = {}) {
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder), ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    names->push_back(PathToUtf8(it->path().filename()));
    if (afterEach) afterEach();
  }
  return !ec;
}

// Removes what is inside `folder`, going on past entries that cannot be
// removed. Links are removed as links and never entered.
void EmptyDirectory(const std::string& folder) {
  std::vector<std::string> names;
  EntryNames(folder, &names);
  for (const std::string& name : names) {
    const std::string path = JoinPath(folder, name);
    switch (folder_platform::KindOf(path)) {
      case EntryKind::kLink:
        folder_platform::RemoveLink(path);
        break;
      case EntryKind::kDirectory:
        EmptyDirectory(path);
        folder_platform::RemoveEntry(path, true);
        break;
      case EntryKind::kFile:
      case EntryKind::kOther:
        folder_platform::RemoveEntry(path, false);
        break;
      case EntryKind::kMissing:
        break;
    }
  }
}

bool CopyContents(const std::string& source, const std::string& destination, int depth) {
  if (depth > kMaxCopyDepth) return false;
  std::vector<std::string> names;
  if (!EntryNames(source, &names)) return false;
  for (const std::string& name : names) {
    const std::string from = JoinPath(source, name);
    const std::string to = JoinPath(destination, name);
    std::error_code ec;
    const fs::file_status st = fs::status(PathFromUtf8(from), ec);  // follows links
    if (fs::is_directory(st)) {
      const fs::path target = PathFromUtf8(to);
      if (!fs::is_directory(target, ec) && !fs::create_directory(target, ec)) return false;
      if (!CopyContents(from, to, depth + 1)) return false;
    } else if (fs::is_regular_file(st)) {
      if (!folder_platform::CopyFileOver(from, to)) return false;
    } else {
      return false;  // dangling link, pipe, device: cannot be part of a complete copy
    }
  }
  return true;
}

}  // namespace

namespace {

// What NameLessIgnoringCase compares first: the UTF-16 form with 'a'..'z'
// folded to upper case.
std::u16string FoldedName(const std::string& name) {
  std::u16string folded = Utf8ToUtf16(name);
  for (char16_t& c : folded) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return folded;
}

}  // namespace

bool NameLessIgnoringCase(const std::string& a, const std::string& b) {
  const std::u16string x = FoldedName(a), y = FoldedName(b);
  if (x != y) return x < y;  // also: a name that begins another sorts first
  return a < b;
}

std::vector<std::string> ListSubfolderNames(const std::string& folder,
                                            const std::function<void()>& pump) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  // Each name is folded once, not at each of the sort's comparisons: a
  // store of ten thousand points is sorted in a moment.
  std::vector<std::pair<std::u16string, std::string>> keyed;
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Each entry is examined as it is read, so that the pump runs between
    // all the calls to the file system (a link to a folder counts).
    std::error_code typeError;
    if (fs::is_directory(it->path(), typeError)) {
      std::string name = PathToUtf8(it->path().filename());
      keyed.emplace_back(FoldedName(name), std::move(name));
    }
    if (pump) pump();
  }
  std::sort(keyed.begin(), keyed.end());
  names.reserve(keyed.size());
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
  return names;
}

bool CopyFolderTree(const std::string& source, const std::string& destination) {
  std::error_code ec;
  if (source.empty() || destination.empty()) return false;
  if (!fs::is_directory(PathFromUtf8(source), ec)) return false;
  const fs::path target = PathFromUtf8(destination);
  if (!fs::is_directory(target, ec) && !fs::create_directory(target, ec)) return false;
  return CopyContents(source, destination, 0);
}

bool RemoveDirectoryTree(const std::string& rawPath) {
  const size_t start = rawPath.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const std::string path = rawPath.substr(start);
  // "X:" and "X:\" on any platform, and whatever the platform calls a root
  // ("/", "C:\", "\\server\share\").
  if (path.size() >= 2 && path[1] == ':' &&
      (path.size() == 2 || (path.size() == 3 && IsSeparator(path[2])))) {
    return false;
  }
  const fs::path p = PathFromUtf8(path);
  if (p.relative_path().empty()) return false;
  // A trailing separator names the same folder; a path of separators only
  // was refused above.
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
  switch (folder_platform::KindOf(trimmed)) {
    case EntryKind::kLink:
      return folder_platform::RemoveLink(trimmed);
    case EntryKind::kDirectory:
      EmptyDirectory(trimmed);
      folder_platform::RemoveEntry(trimmed, true);
      return folder_platform::KindOf(trimmed) == EntryKind::kMissing;
    default:
      return false;
  }
}

}  // namespace korvane
