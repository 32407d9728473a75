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
//
// Every path reaches Win32 in its "\\?\" form (LongPath), so that a save
// tree deeper than 260 characters is copied and removed like any other.
// This is also why the walks ask Win32 what an entry is: the standard
// library of MinGW asks msvcrt's _wstat64, which rejects "\\?\" paths.
#include <windows.h>

#include <vector>

#include "backups/folder_tree.h"
#include "backups/long_path_win.h"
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

std::wstring LongPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  auto prefixed = [](const std::wstring& p) {
    return p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0;
  };
  if (wide.empty() || prefixed(wide)) return wide;
  // The size asked first; a relative path depends on the current folder,
  // which may change between the two calls, so the second answer is checked.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return wide;
  full.resize(got);
  if (prefixed(full)) return full;  // "//?/C:/..." comes back as "\\?\C:\..."
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
  return full;
}

EntryKind KindOf(const std::string& path) {
  const std::wstring wide = LongPath(path);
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

EntryKind KindFollowingLinks(const std::string& path) {
  const std::wstring wide = LongPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return EntryKind::kMissing;
  auto kind = [](DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  };
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kind(data.dwFileAttributes);
  // A link (or another reparse point): what opening it reaches. Nothing is
  // read, and every sharing is allowed, so a file held open still answers.
  UniqueHandle target(CreateFileW(wide.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target) return EntryKind::kMissing;  // a dangling link
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(target.get(), &info)) return EntryKind::kMissing;
  return kind(info.dwFileAttributes);
}

bool EntryNames(const std::string& folder, std::vector<std::string>* names,
                const std::function<bool()>& afterEach) {
  std::wstring pattern = LongPath(folder);
  // A "\\?\" path is taken as written: one separator before the wildcard.
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const UniqueFindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                               FindExSearchNameMatch, nullptr,
                                               FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;  // a root with nothing in it
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    names->push_back(Narrow(name));
    if (afterEach && !afterEach()) return false;
  } while (FindNextFileW(find.get(), &data));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

bool MakeDirectory(const std::string& path) {
  return CreateDirectoryW(LongPath(path).c_str(), nullptr) != 0;
}

bool RenameEntry(const std::string& from, const std::string& to) {
  // The flags std::filesystem::rename uses here, which this replaces.
  return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool RemoveLink(const std::string& path) {
  const std::wstring wide = LongPath(path);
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

bool RemoveEntry(const std::string& path, bool folder) {
  const std::wstring wide = LongPath(path);
  auto remove = [&] {
    return (folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) != 0;
  };
  if (remove()) return true;
  // Windows refuses to delete a read-only file (and a read-only folder).
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  if (!SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  if (remove()) return true;
  SetFileAttributesW(wide.c_str(), attributes);  // held open: leave it as it was
  return false;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  // A link where the copy goes is replaced, not written through; one that
  // cannot be removed safely fails the copy.
  if (KindOf(to) == EntryKind::kLink && !RemoveLink(to)) return false;
  return CopyFileShared(from, to) == CopyOutcome::kCopied;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Reads the directory entry without opening the file, so no sharing mode
  // of the server's can refuse it. NTFS updates a file's entry when its
  // writer's handle is flushed or closed, so a file being written shows a
  // new time or size at the latest after its writer is done; the copy
  // compares a stamp before and after, and that is the window it catches.
  if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return stamp;
  stamp.exists = true;
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const FILETIME& t = data.ftLastWriteTime;
  stamp.writeTime =
      static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  return stamp;
}

CopyOutcome CopyFileShared(const std::string& from, const std::string& to,
                           const std::function<bool(uint64_t)>& onChunk) {
  // Read, write and delete sharing: the server may hold the file open for
  // writing (and replace it by a rename) while we read it. Windows refuses
  // an open without FILE_SHARE_WRITE of a file another handle writes to;
  // Wine does not enforce this, so a test under Wine cannot show it.
  UniqueHandle in(CreateFileW(LongPath(from).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? CopyOutcome::kSourceGone
               : CopyOutcome::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(in.get(), &info)) return CopyOutcome::kFailed;
  const std::wstring target = LongPath(to);
  // A new file every time: an existing name (possibly a second name of a
  // file in a point) is deleted first, never written through. A read-only
  // target is made writable for that, as CopyFileW would refuse it.
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(target.c_str());
  UniqueHandle out(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!out) return CopyOutcome::kFailed;

  CopyOutcome outcome = CopyOutcome::kCopied;
  std::vector<char> buffer(1u << 20);
  uint64_t done = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      outcome = CopyOutcome::kFailed;
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(out.get(), buffer.data(), got, &put, nullptr) || put != got) {
      outcome = CopyOutcome::kFailed;
      break;
    }
    done += got;
    if (onChunk && !onChunk(done)) {
      outcome = CopyOutcome::kCancelled;
      break;
    }
  }
  // The times travel with the copy as with CopyFileW: set on the open
  // handle, after the last write, so closing it does not move them.
  if (outcome == CopyOutcome::kCopied &&
      !SetFileTime(out.get(), &info.ftCreationTime, &info.ftLastAccessTime,
                   &info.ftLastWriteTime)) {
    outcome = CopyOutcome::kFailed;
  }
  // On the disk before anyone relies on the copy (a point's info file, a
  // restore removing the save it replaces): after a power cut a file whose
  // data stayed in the cache comes back zero-filled with the live file's
  // size and time, and sharing by size and time would hand it on.
  if (outcome == CopyOutcome::kCopied && !FlushFileBuffers(out.get())) {
    outcome = CopyOutcome::kFailed;
  }
  out.reset();
  if (outcome != CopyOutcome::kCopied) {
    DeleteFileW(target.c_str());
    return outcome;
  }
  // The attributes (read-only, hidden, archive...) last, since a read-only
  // file could not have been written.
  const DWORD kept = info.dwFileAttributes &
                     (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  SetFileAttributesW(target.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
  return CopyOutcome::kCopied;
}

bool MakeHardLink(const std::string& existing, const std::string& link) {
  return CreateHardLinkW(LongPath(link).c_str(), LongPath(existing).c_str(), nullptr) != 0;
}

bool IdOf(const std::string& path, FileId* id) {
  // No access rights asked and every sharing allowed: only the identity is
  // read, so a file the server holds open is still counted.
  UniqueHandle file(CreateFileW(LongPath(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id->links = info.nNumberOfLinks;
  return true;
}

}  // namespace korvane::folder_platform
