// Builds small ZIP archives for tests (also used by the end-to-end tests to
// make the served SteamCMD package): stored or deflated entries, with an
// optional header in front of the ZIP data and an archive comment.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

struct ZipFileSpec {
  std::string name;
  std::string data;
  bool deflate = true;
  uint16_t flags = 0;  // 0x800: the name is UTF-8
  std::string extra = "";  // the extra field, in the central directory
};

inline void PutU16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

inline std::string RawDeflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Offsets inside the archive count from the start of the ZIP data, so the
// `header` is simply glued in front, as Valve's packages do.
inline std::string BuildZip(const std::vector<ZipFileSpec>& files, const std::string& header = "",
                            const std::string& comment = "") {
  std::string zip, central;
  for (const ZipFileSpec& f : files) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(f.data.data()), static_cast<uInt>(f.data.size())));
    const std::string payload = f.deflate ? RawDeflate(f.data) : f.data;
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    auto common = [&](std::string& s, const std::string& extra) {
      PutU16(s, 20);                    // version needed
      PutU16(s, f.flags);
      PutU16(s, f.deflate ? 8 : 0);     // method
      PutU16(s, 0);                     // time
      PutU16(s, 0x21);                  // date
      PutU32(s, crc);
      PutU32(s, static_cast<uint32_t>(payload.size()));
      PutU32(s, static_cast<uint32_t>(f.data.size()));
      PutU16(s, static_cast<uint32_t>(f.name.size()));
      PutU16(s, static_cast<uint32_t>(extra.size()));
    };
    PutU32(zip, 0x04034b50);
    common(zip, "");
    zip += f.name;
    zip += payload;

    PutU32(central, 0x02014b50);
    PutU16(central, 20);                // version made by
    common(central, f.extra);
    PutU16(central, 0);                 // comment length
    PutU16(central, 0);                 // disk
    PutU16(central, 0);                 // internal attributes
    PutU32(central, 0);                 // external attributes
    PutU32(central, offset);
    central += f.name;
    central += f.extra;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  PutU32(zip, 0x06054b50);
  PutU16(zip, 0);
  PutU16(zip, 0);
  PutU16(zip, static_cast<uint32_t>(files.size()));
  PutU16(zip, static_cast<uint32_t>(files.size()));
  PutU32(zip, static_cast<uint32_t>(central.size()));
  PutU32(zip, centralOffset);
  PutU16(zip, static_cast<uint32_t>(comment.size()));
  zip += comment;
  return header + zip;
}

}  // namespace korvane::testing
