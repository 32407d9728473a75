// Folder walks of the backup store: listing subfolders, copying a tree and
// removing one. Paths are UTF-8 texts. Removal never follows a link: a
// symbolic link or junction inside a tree is removed as a link, and nothing
// it points to is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

namespace folder_platform {
enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };
}  // namespace folder_platform

// Orders names the way NTFS keeps them: UTF-16 code units compared after
// folding 'a'..'z' to upper case (so "A_" sorts after "AB"). Names that
// differ only in case fall back to plain byte order, so the result is total.
bool NameLessIgnoringCase(const std::string& a, const std::string& b);

// The names (no paths) of the immediate subfolders of `folder`, hidden ones
// included, in ascending NameLessIgnoringCase order whatever order the file
// system yields them in. A link to a folder counts as a subfolder. A missing
// folder gives none. `pump`, when given, runs after each entry (to keep a
// window responsive while a large store is listed).
std::vector<std::string> ListSubfolderNames(const std::string& folder,
                                            const std::function<void()>& pump = {});

// Copies the contents of `source` into `destination`: a missing destination
// folder is created (its parent must exist), an existing one receives the
// tree merged into it, files of the same name overwritten. Links inside the
// source are followed, so the copy holds real files. Stops at the first
// error and keeps what was copied so far. Returns true only when every
// folder and file was copied; false for a missing source, an unreadable
// folder, a failed file copy, an entry that is neither file nor folder (a
// dangling link, a pipe) or a tree nested deeper than any real save (a link
// loop).
bool CopyFolderTree(const std::string& source, const std::string& destination);

// Removes a folder and everything below it. Leading blanks are skipped; an
// empty path, a drive root ("X:", "X:\") or any other file-system root is
// refused. A link (at the top or inside) is removed as a link. Errors on
// single entries are ignored and the walk goes on; the result is whether
// the folder itself is gone at the end. A plain file is refused.
bool RemoveDirectoryTree(const std::string& path);

// Creates a folder and whichever of its parents are missing; true when the
// folder is there at the end.
bool MakeDirectoryChain(const std::string& path);

// Calls `visit` with the path and kind of every entry below `folder`,
// entering folders but never links; `visit` answers false to stop the walk.
// False when a folder could not be read or the walk was stopped.
bool VisitTree(const std::string& folder,
               const std::function<bool(const std::string&, folder_platform::EntryKind)>& visit);

// The pieces that differ between platforms (folder_tree_posix.cpp,
// folder_tree_win.cpp).
namespace folder_platform {

// What is at `path` itself, without following a link. A symbolic link, and
// on Windows a junction (mount point), is kLink.
EntryKind KindOf(const std::string& path);
// What `path` stands for once links are followed: a file, a folder,
// something else (a pipe, a device), or kMissing (also a dangling link).
// Never kLink.
EntryKind KindFollowingLinks(const std::string& path);
// The names of the entries of `folder`, "." and ".." left out, in the order
// the file system gives them. `afterEach`, when given, runs after each name
// and stops the listing by answering false. False when the folder cannot be
// read or the listing was stopped.
bool EntryNames(const std::string& folder, std::vector<std::string>* names,
                const std::function<bool()>& afterEach = {});
// Creates one folder; false when it cannot, or something is there already.
bool MakeDirectory(const std::string& path);
// Renames a file or folder within its volume.
bool RenameEntry(const std::string& from, const std::string& to);
// Removes a link itself, never its target.
bool RemoveLink(const std::string& path);
// Removes a file, or an empty folder, that is not a link. A read-only one
// (a read-only PalWorldSettings.ini is a common tip) has the attribute
// cleared just before, and put back when it still cannot be removed: the
// file may have other names in other points, which share its attributes.
bool RemoveEntry(const std::string& path, bool folder);
// Copies one file's contents over `to` (created or replaced), keeping its
// times and attributes (CopyFileShared below).
bool CopyFileOver(const std::string& from, const std::string& to);

// Size and last-write time of a file, following links; what tells a file
// that changed during its copy, and a file a newer point can share with an
// older one. `writeTime` is in the platform's own unit (100 ns on Windows,
// ns here): only ever compared with another stamp of the same machine.
struct FileStamp {
  bool exists = false;
  uint64_t size = 0;
  int64_t writeTime = 0;
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && size == o.size && writeTime == o.writeTime;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp StampOf(const std::string& path);

enum class CopyOutcome { kCopied, kFailed, kCancelled, kSourceGone };

// Our own copy loop for files a running server may hold open. On Windows
// the source is opened with read, write and delete sharing: the engine
// keeps its log open for writing with read-only sharing, and CopyFileW
// (which does not share writing) fails on such a file with a sharing
// violation. The copy keeps the last-write, creation and access times and
// the attributes, as CopyFileW does. `onChunk`, when given, is told the
// bytes copied so far after each chunk and stops the copy (kCancelled,
// the partial target removed) by answering false. kSourceGone: the source
// was not there to open.
CopyOutcome CopyFileShared(const std::string& from, const std::string& to,
                           const std::function<bool(uint64_t)>& onChunk = {});

// A second name for an existing file (CreateHardLinkW, link()). Fails on
// file systems without links (FAT, exFAT, many network shares) and when
// the file has reached its link limit (1023 on NTFS).
bool MakeHardLink(const std::string& existing, const std::string& link);

// Which file a name stands for: two names with the same volume and index
// share their data. `links` is the number of names of the file.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint32_t links = 0;
};
bool IdOf(const std::string& path, FileId* id);

}  // namespace folder_platform

}  // namespace korvane
