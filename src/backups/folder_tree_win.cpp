// Link handling and file copies of the folder walks, Windows side. The
// standard library of MinGW reports no links on Windows (its symlink_status
// follows them), so a junction would look like a plain folder and a walk
// would empty the folder it points to; the attributes and the reparse tag
// tell links apart here.
#include <windows.h>

#include "backups/folder_tree.h"
#include "platform/win_util.h"

namespace korvane::folder_platform {

EntryKind KindOf(const std::string& path) {
  const std::wstring wide = Wide(path);
  WIN32_FIND_DATAW data;
  // FindFirstFileW describes the entry itself, with its reparse tag.
  HANDLE find = FindFirstFileW(wide.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // A root or a name FindFirstFileW does not take: fall back to attributes.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  }
  FindClose(find);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
       data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
    return EntryKind::kLink;
  }
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory
                                                            : EntryKind::kFile;
}

bool RemoveLink(const std::string& path) {
  if (KindOf(path) != EntryKind::kLink) return false;
  const std::wstring wide = Wide(path);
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
  if (KindOf(to) == EntryKind::kLink) DeleteFileW(target.c_str());
  // CopyFileW keeps attributes and times and follows a link at `from`.
  return CopyFileW(Wide(from).c_str(), target.c_str(), FALSE) != 0;
}

}  // namespace korvane::folder_platform
