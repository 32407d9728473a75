/*
 * The POSIX side of the rename, tail read and flush, handing UTF-8 paths to the system unchanged.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/file_util.h"

namespace korvane {

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool ReadFileTail(const std::string& path, size_t maxBytes, std::string* bytes, bool* partial) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff total = in.tellg();
  const std::streamoff from =
      total > static_cast<std::streamoff>(maxBytes) ? total - static_cast<std::streamoff>(maxBytes) : 0;
  in.seekg(from);
  bytes->assign(static_cast<size_t>(total - from), '\0');
  in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  // The file can shrink after its size was taken, so the zeros past the bytes really read are cut
  // off.
  bytes->resize(static_cast<size_t>(in.gcount()));
  *partial = from > 0;
  return !in.bad();
}

bool FlushFileToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = fsync(fd) == 0;
  // close stands first so that the descriptor is released even when fsync failed.
  return close(fd) == 0 && flushed;
}

}  // namespace korvane
