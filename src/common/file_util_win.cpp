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

bool ReadFileTail(const std::string& path, size_t maxBytes, std::string* bytes, bool* partial) {
  HANDLE file = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != FALSE;
  const uint64_t total = ok ? static_cast<uint64_t>(size.QuadPart) : 0;
  const uint64_t from = total > maxBytes ? total - maxBytes : 0;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(from);
  ok = ok && SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  bytes->clear();
  char buffer[65536];
  DWORD got = 0;
  while (ok && bytes->size() < maxBytes &&
         (ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
    bytes->append(buffer, got);
  }
  CloseHandle(file);
  if (bytes->size() > maxBytes) bytes->resize(maxBytes);
  *partial = from > 0;
  return ok;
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
