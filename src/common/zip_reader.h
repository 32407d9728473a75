// Reads entries out of a ZIP archive held in memory. The archive is found
// from its end (the end-of-central-directory record), so data before it,
// such as the short header Valve puts before its packages, is ignored.
// Stored and deflated entries are supported; encrypted, ZIP64 and
// multi-disk archives are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct ZipEntry {
  std::string name;  // as stored; Windows archives use backslashes
  // Info-ZIP's Unicode Path field (0x7075), when present and made for this
  // very name (its CRC-32 matches): the name in UTF-8.
  std::string unicodePath;
  uint16_t flags = 0;  // bit 11: `name` is UTF-8
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t localHeaderOffset = 0;  // from the start of the ZIP data
};

constexpr uint16_t kZipUtf8Flag = 0x800;

// The entry's name as UTF-8 text. The stored bytes are UTF-8 when the
// archive says so (flag bit 11) or carries a Unicode Path field; otherwise
// they are in the code page of the PC that made the archive, which for the
// archives this panel meets (made on Chinese Windows, by Explorer or 7-Zip)
// is GBK. False when a name marked as UTF-8 is not valid UTF-8.
bool ZipEntryNameUtf8(const ZipEntry& entry, std::string* name);

class ZipReader {
 public:
  // `bytes` must outlive the reader.
  explicit ZipReader(std::string_view bytes) : bytes_(bytes) {}

  // Reads the central directory. False with a reason when the archive is
  // malformed or of a kind this reader does not handle.
  bool Open(std::string* error);
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // The entry whose name equals `path` ('\\' and '/' count as the same,
  // letter case ignored), or nullptr.
  const ZipEntry* Find(std::string_view path) const;

  // Inflates one entry and checks its size and CRC-32. An entry larger
  // than `maxBytes` is refused.
  bool Extract(const ZipEntry& entry, std::string* out, std::string* error,
               size_t maxBytes = 256 * 1024 * 1024) const;

 private:
  std::string_view bytes_;
  size_t base_ = 0;  // where the ZIP data begins inside bytes_
  std::vector<ZipEntry> entries_;
};

}  // namespace korvane
