#include <windows.h>

#include "common/file_util.h"

namespace korvane {

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  const std::wstring target = PathFromUtf8(to).wstring();
  // A read-only file is not ours to replace: writing it in place would fail,
  // so the rename must fail too (Wine would carry it out).
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // MOVEFILE_WRITE_THROUGH: the rename is on disk before we report success.
  return MoveFileExW(PathFromUtf8(from).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FlushFileToDisk(const std::string& path) {
  // FlushFileBuffers needs a handle with write access; every sharing is
  // allowed so that nobody else's open handle refuses it.
  const HANDLE file = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

}  // namespace korvane
