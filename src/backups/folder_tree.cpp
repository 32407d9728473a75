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
bool EntryNames(const std::string& folder, std::vector<std::string>* names) {
  return folder_platform::EntryNames(folder, names);
}

bool Visit(const std::string& folder,
           const std::function<bool(const std::string&, EntryKind)>& visit, int depth) {
  std::vector<std::string> names;
  if (depth > kMaxCopyDepth || !EntryNames(folder, &names)) return false;
  for (const std::string& name : names) {
    const std::string path = JoinPath(folder, name);
    const EntryKind kind = folder_platform::KindOf(path);
    if (!visit(path, kind)) return false;
    if (kind == EntryKind::kDirectory && !Visit(path, visit, depth + 1)) return false;
  }
  return true;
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
    const EntryKind kind = folder_platform::KindFollowingLinks(from);
    if (kind == EntryKind::kDirectory) {
      if (folder_platform::KindFollowingLinks(to) != EntryKind::kDirectory &&
          !folder_platform::MakeDirectory(to)) {
        return false;
      }
      if (!CopyContents(from, to, depth + 1)) return false;
    } else if (kind == EntryKind::kFile) {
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
  std::vector<std::string> entries;
  folder_platform::EntryNames(folder, &entries);
  for (std::string& name : entries) {
    // Each entry is examined in turn, with the pump run between the calls
    // to the file system (a link to a folder counts).
    if (folder_platform::KindFollowingLinks(JoinPath(folder, name)) == EntryKind::kDirectory) {
      std::u16string key = FoldedName(name);
      keyed.emplace_back(std::move(key), std::move(name));
    }
    if (pump) pump();
  }
  std::sort(keyed.begin(), keyed.end());
  names.reserve(keyed.size());
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
  return names;
}

bool CopyFolderTree(const std::string& source, const std::string& destination) {
  if (source.empty() || destination.empty()) return false;
  if (folder_platform::KindFollowingLinks(source) != EntryKind::kDirectory) return false;
  if (folder_platform::KindFollowingLinks(destination) != EntryKind::kDirectory &&
      !folder_platform::MakeDirectory(destination)) {
    return false;
  }
  return CopyContents(source, destination, 0);
}

bool MakeDirectoryChain(const std::string& path) {
  if (path.empty()) return false;
  if (folder_platform::KindFollowingLinks(path) == EntryKind::kDirectory) return true;
  const fs::path p = PathFromUtf8(path);
  const fs::path parent = p.parent_path();
  // The parents first; a root (or a path with no parent) ends the chain.
  if (!parent.empty() && parent != p && !p.relative_path().empty()) {
    MakeDirectoryChain(PathToUtf8(parent));
  }
  folder_platform::MakeDirectory(path);
  return folder_platform::KindFollowingLinks(path) == EntryKind::kDirectory;
}

bool VisitTree(const std::string& folder,
               const std::function<bool(const std::string&, EntryKind)>& visit) {
  return Visit(folder, visit, 0);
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
