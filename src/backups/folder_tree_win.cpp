// Link handling and file copies of the folder walks, Windows side. The
// standard library of MinGW reports no links on Windows (its symlink_status
// follows them), so a junction would look like a plain folder and a walk
// would empty the folder it points to; the attributes and the reparse tag
// tell links apart here.
//
// Wine shows a Unix symbolic link as a reparse point with tag 0, a tag no
// Windows file system uses, and follows such a link when it is deleted:
// DeleteFileW on a file link deletes the file it points to, RemoveDirectoryW
// on a folder link tries the folder it points to. Such a link is therefore
// a link that is never removed: it stays, and so does the folder holding it,
// but nothing outside the tree is touched.
#include <windows.h>

#include "backups/folder_tree.h"
#include "platform/win_util.h"

namespace korvane::folder_platform {
namespace {

constexpr DWORD kWineUnixLinkTag = 0;

bool IsLinkTag(const WIN32_FIND_DATAW& data) {
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT || data.dwReserved0 == kWineUnixLinkTag;
}

// The reparse tag of the entry at `path`, or kWineUnixLinkTag when it is
// not a link (callers ask only about links).
DWORD LinkTag(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  if (!UniqueFindHandle(FindFirstFileW(path.c_str(), &data))) return kWineUnixLinkTag;
  return IsLinkTag(data) ? data.dwReserved0 : kWineUnixLinkTag;
}

}  // namespace

EntryKind KindOf(const std::string& path) {
  const std::wstring wide = Wide(path);
  WIN32_FIND_DATAW data;
  // FindFirstFileW describes the entry itself, with its reparse tag.
  const UniqueFindHandle find(FindFirstFileW(wide.c_str(), &data));
  if (!find) {
    // A root or a name FindFirstFileW does not take: fall back to attributes.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  }
  if (IsLinkTag(data)) return EntryKind::kLink;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory
                                                            : EntryKind::kFile;
}

bool RemoveLink(const std::string& path) {
  const std::wstring wide = Wide(path);
  // Only real Windows links are removed; see the top of this file.
  if (LinkTag(wide) == kWineUnixLinkTag) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // A link to a folder (or a junction) is removed as a folder entry: that
  // removes the link only. A file link is deleted as a file.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return RemoveDirectoryW(wide.c_str()) != 0;
  }
  return DeleteFileW(wide.c_str()) != 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  const std::wstring target = Wide(to);
  // A link where the copy goes is replaced, not written through; one that
  // cannot be removed safely fails the copy.
  if (KindOf(to) == EntryKind::kLink && !RemoveLink(to)) return false;
  // CopyFileW keeps attributes and times and follows a link at `from`.
  return CopyFileW(Wide(from).c_str(), target.c_str(), FALSE) != 0;
}

}  // namespace korvane::folder_platform
