// The file operations the backup store makes on the disk, behind one
// interface so tests can make any of them fail on demand (a rename refused
// by a virus scanner's open handle, a file system without hard links, a
// file rewritten during its copy, a full disk), which the native file
// system of a test machine will not do when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "backups/folder_tree.h"

namespace korvane {

class BackupFiles {
 public:
  virtual ~BackupFiles() = default;

  virtual folder_platform::FileStamp Stamp(const std::string& path);
  virtual folder_platform::CopyOutcome CopyOneFile(const std::string& from, const std::string& to,
                                                const std::function<bool(uint64_t)>& onChunk);
  virtual bool HardLink(const std::string& existing, const std::string& link);
  // How many names the file has (0 when that cannot be told).
  virtual uint32_t LinkCount(const std::string& path);
  // Renames a folder (the destination must not exist).
  virtual bool RenameFolder(const std::string& from, const std::string& to);
  // Bytes the current user may still write on the volume of `folder`; the
  // largest number when that cannot be told (the copy then finds out).
  virtual uint64_t FreeBytes(const std::string& folder);
  virtual void Pause(int milliseconds);

  // The real disk; what the store uses unless told otherwise.
  static BackupFiles& Native();
};

}  // namespace korvane
