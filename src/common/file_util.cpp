#include "common/file_util.h"

#include <fstream>
#include <system_error>

namespace korvane {

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::u8path(utf8);
}

std::string PathToUtf8(const std::filesystem::path& path) {
  return path.u8string();
}

bool ReadWholeFile(const std::string& path, std::string* bytes, size_t maxBytes) {
  std::error_code ec;
  std::filesystem::path p = PathFromUtf8(path);
  if (!std::filesystem::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  bytes->clear();
  char buffer[65536];
  while (in && bytes->size() < maxBytes) {
    in.read(buffer, sizeof buffer);
    bytes->append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (bytes->size() > maxBytes) bytes->resize(maxBytes);
  return !in.bad();
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".korvane-tmp";
  std::error_code ec;
  {
    std::ofstream out(PathFromUtf8(temp), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(PathFromUtf8(temp), ec);
      return false;
    }
  }
  if (!ReplaceFileWith(temp, path)) {
    std::filesystem::remove(PathFromUtf8(temp), ec);
    return false;
  }
  return true;
}

}  // namespace korvane
