/*
 * Locates the parts of a ZIP archive in memory and unpacks stored or deflated entries, the latter
 * with zlib. Open must succeed first: it finds the end record, works out where the ZIP data begins
 * (base_) and fills entries_ from the central directory, which Find then searches. Extract takes
 * sizes and CRC from that directory's entry and uses the local header to find where the data
 * starts. A failed Open leaves no entries, and a failed Extract leaves the output empty.
 */
#include "common/zip_reader.h"

#include <zlib.h>

#include "common/text.h"

namespace korvane {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;

// Reads little-endian without a range check, so the caller must have made sure that at + 1 is
// inside. The casts to uint8_t keep a byte such as 0xFF from turning negative where char is
// signed.
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               (static_cast<uint8_t>(b[at + 1]) << 8));
}

uint32_t U32(std::string_view b, size_t at) {
  return uint32_t{U16(b, at)} | (uint32_t{U16(b, at + 2)} << 16);
}

constexpr uint16_t kUnicodePathField = 0x7075;

// The Unicode Path field of an entry's extra data, when it is of version 1
// and made for `rawName` (an archiver that renamed the entry later leaves a
// field whose CRC no longer matches; the stored name counts then).
std::string UnicodePath(std::string_view extra, std::string_view rawName) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = U16(extra, at);
    const size_t size = U16(extra, at + 2);
    if (at + 4 + size > extra.size()) break;
    // Size 5 is the least that holds the version byte and the CRC. The name begins 9 bytes into
    // the field, behind id, size, version and CRC, so a field of size 13 carries a name of 8
    // bytes.
    if (id == kUnicodePathField && size >= 5 && extra[at + 4] == 1) {
      const uint32_t crc = static_cast<uint32_t>(
          crc32(0L, reinterpret_cast<const Bytef*>(rawName.data()),
                static_cast<uInt>(rawName.size())));
      if (U32(extra, at + 5) == crc) return std::string(extra.substr(at + 9, size - 5));
    }
    at += 4 + size;
  }
  return {};
}

char FoldPathChar(char c) {
  if (c == '\\') return '/';
  return LowerAscii(c);
}

}  // namespace

bool ZipReader::Open(std::string* error) {
  entries_.clear();
  if (bytes_.size() < kEndSize) {
    *error = "too short for a ZIP archive";
    return false;
  }
  // The record sits at the very end unless an archive comment (at most
  // 65535 bytes) follows it; search backwards for one whose comment length
  // reaches exactly to the end.
  size_t end = std::string_view::npos;
  const size_t lowest = bytes_.size() > kEndSize + 65535 ? bytes_.size() - kEndSize - 65535 : 0;
  // The index starts one above the last possible position and is lowered inside the test, so the
  // body can reach 0 without an unsigned wrap. With exactly 22 bytes the body runs once, for at =
  // 0.
  for (size_t at = bytes_.size() - kEndSize + 1; at-- > lowest;) {
    if (U32(bytes_, at) == kEndSignature && at + kEndSize + U16(bytes_, at + 20) == bytes_.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) {
    *error = "no end-of-central-directory record";
    return false;
  }
  const uint16_t disk = U16(bytes_, end + 4);
  const uint16_t centralDisk = U16(bytes_, end + 6);
  const uint16_t countOnDisk = U16(bytes_, end + 8);
  const uint16_t count = U16(bytes_, end + 10);
  const uint32_t centralSize = U32(bytes_, end + 12);
  const uint32_t centralOffset = U32(bytes_, end + 16);
  if (disk != 0 || centralDisk != 0 || countOnDisk != count) {
    *error = "multi-disk archives are not supported";
    return false;
  }
  // All bits set is how ZIP marks a field whose real value sits in a ZIP64 record.
  if (count == 0xFFFF || centralSize == 0xFFFFFFFF || centralOffset == 0xFFFFFFFF) {
    *error = "ZIP64 archives are not supported";
    return false;
  }
  // The central directory ends where the end record begins; whatever lies
  // before the offset it names is a header in front of the ZIP data.
  if (centralSize > end || end - centralSize < centralOffset) {
    *error = "central directory out of range";
    return false;
  }
  const size_t centralStart = end - centralSize;
  // With the end record at 1000, a directory of 200 bytes and a stated offset of 700, the
  // directory really starts at 800, so 100 bytes lie in front of the ZIP data. Extract adds base_
  // to the local header offsets for the same reason.
  base_ = centralStart - centralOffset;

  size_t at = centralStart;
  for (uint16_t i = 0; i < count; ++i) {
    if (at + kCentralSize > end || U32(bytes_, at) != kCentralSignature) {
      *error = "damaged central directory";
      entries_.clear();
      return false;
    }
    ZipEntry e;
    e.flags = U16(bytes_, at + 8);
    e.method = U16(bytes_, at + 10);
    e.crc32 = U32(bytes_, at + 16);
    e.compressedSize = U32(bytes_, at + 20);
    e.size = U32(bytes_, at + 24);
    const size_t nameLength = U16(bytes_, at + 28);
    const size_t extraLength = U16(bytes_, at + 30);
    const size_t commentLength = U16(bytes_, at + 32);
    e.localHeaderOffset = U32(bytes_, at + 42);
    // Name, extra data and comment follow the fixed 46 bytes in this order. Testing next against
    // end before the substr calls covers all three.
    const size_t next = at + kCentralSize + nameLength + extraLength + commentLength;
    if (next > end) {
      *error = "damaged central directory";
      entries_.clear();
      return false;
    }
    e.name = std::string(bytes_.substr(at + kCentralSize, nameLength));
    e.unicodePath = UnicodePath(bytes_.substr(at + kCentralSize + nameLength, extraLength), e.name);
    entries_.push_back(std::move(e));
    at = next;
  }
  return true;
}

bool ZipEntryNameUtf8(const ZipEntry& entry, std::string* name) {
  // A field that is not valid UTF-8 is passed over rather than refused, and the stored name is
  // judged instead.
  if (!entry.unicodePath.empty() && IsValidUtf8(entry.unicodePath)) {
    *name = entry.unicodePath;
    return true;
  }
  if (entry.flags & kZipUtf8Flag) {
    if (!IsValidUtf8(entry.name)) return false;
    *name = entry.name;
    return true;
  }
  // Plain ASCII reads the same in every code page.
  bool ascii = true;
  for (char c : entry.name) ascii &= static_cast<unsigned char>(c) < 0x80;
  *name = ascii ? entry.name : GbkToUtf8(entry.name);
  return true;
}

// Compares the stored bytes, not the Unicode path, and gives the first match in directory order.
// The pointer leads into entries_, so the next Open makes it invalid.
const ZipEntry* ZipReader::Find(std::string_view path) const {
  for (const ZipEntry& e : entries_) {
    if (e.name.size() != path.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < path.size(); ++i) {
      same = FoldPathChar(e.name[i]) == FoldPathChar(path[i]);
    }
    if (same) return &e;
  }
  return nullptr;
}

bool ZipReader::Extract(const ZipEntry& entry, std::string* out, std::string* error,
                        size_t maxBytes) const {
  out->clear();
  if (entry.flags & 0x1) {
    *error = "\"" + entry.name + "\" is encrypted";
    return false;
  }
  if (entry.size > maxBytes) {
    *error = "\"" + entry.name + "\" is too large";
    return false;
  }
  const size_t local = base_ + entry.localHeaderOffset;
  if (local < base_ || local + kLocalSize > bytes_.size() ||
      U32(bytes_, local) != kLocalSignature) {
    *error = "damaged local header of \"" + entry.name + "\"";
    return false;
  }
  // The name and extra lengths are read from the local header, since its extra data may differ in
  // length from the central one. For a header at 0 with a name of 8 bytes and no extra data, the
  // data starts at 38.
  const size_t dataStart = local + kLocalSize + U16(bytes_, local + 26) + U16(bytes_, local + 28);
  if (dataStart > bytes_.size() || bytes_.size() - dataStart < entry.compressedSize) {
    *error = "\"" + entry.name + "\" is cut short";
    return false;
  }
  const std::string_view data = bytes_.substr(dataStart, entry.compressedSize);

  if (entry.method == 0) {
    if (entry.compressedSize != entry.size) {
      *error = "damaged stored entry \"" + entry.name + "\"";
      return false;
    }
    out->assign(data);
  } else if (entry.method == 8) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {  // raw deflate, no zlib header
      *error = "zlib could not start";
      out->clear();
      return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    // One spare byte of room: output beyond the announced size shows up as
    // a stream that has not ended.
    std::string room(static_cast<size_t>(entry.size) + 1, '\0');
    z.next_out = reinterpret_cast<Bytef*>(room.data());
    z.avail_out = static_cast<uInt>(room.size());
    const int rc = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    // For an announced size of 100 there is room for 101 bytes. A stream of 150 does not reach its
    // end; one of 101 or of 90 does, and fails on produced instead.
    if (rc != Z_STREAM_END || produced != entry.size) {
      *error = "\"" + entry.name + "\" does not inflate to its size";
      out->clear();
      return false;
    }
    room.resize(entry.size);
    out->swap(room);
  } else {
    *error = "\"" + entry.name + "\" uses compression method " + std::to_string(entry.method);
    return false;
  }

  // Taken over the unpacked bytes, for stored and deflated entries alike.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out->data()),
                          static_cast<uInt>(out->size()));
  if (crc != entry.crc32) {
    *error = "\"" + entry.name + "\" fails its CRC check";
    out->clear();
    return false;
  }
  return true;
}

}  // namespace korvane
