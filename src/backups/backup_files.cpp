/*
 * Passes each disk operation on to folder_platform or the standard library and keeps no state
 * between calls, so one shared object can serve them all.
 */
#include "backups/backup_files.h"

#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include "common/file_util.h"

namespace fs = std::filesystem;

namespace korvane {

folder_platform::FileStamp BackupFiles::Stamp(const std::string& path) {
  return folder_platform::StampOf(path);
}

folder_platform::CopyOutcome BackupFiles::CopyOneFile(const std::string& from, const std::string& to,
                                                   const std::function<bool(uint64_t)>& onChunk) {
  return folder_platform::CopyFileShared(from, to, onChunk);
}

bool BackupFiles::HardLink(const std::string& existing, const std::string& link) {
  return folder_platform::MakeHardLink(existing, link);
}

uint32_t BackupFiles::LinkCount(const std::string& path) {
  folder_platform::FileId id;
  return folder_platform::IdOf(path, &id) ? id.links : 0;
}

bool BackupFiles::RenameFolder(const std::string& from, const std::string& to) {
  return folder_platform::RenameEntry(from, to);
}

uint64_t BackupFiles::FreeBytes(const std::string& folder) {
  // With an error_code, a missing folder or unreadable volume is reported in ec instead of thrown;
  // an available of -1 is the library's mark for a value it could not determine.
  std::error_code ec;
  const fs::space_info space = fs::space(PathFromUtf8(folder), ec);
  if (ec || space.available == static_cast<std::uintmax_t>(-1)) {
    return std::numeric_limits<uint64_t>::max();
  }
  return static_cast<uint64_t>(space.available);
}

// Blocks the calling thread; zero or less does not wait.
void BackupFiles::Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BackupFiles& BackupFiles::Native() {
  // Built on the first call, once even if threads race here; callers must not delete it.
  static BackupFiles native;
  return native;
}

}  // namespace korvane
