// Whole-file reads and writes on UTF-8 paths.
#pragma once

#include <filesystem>
#include <string>

namespace korvane {

// The path object for a UTF-8 path text (wide on Windows).
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// Reads the whole file; false when it cannot be opened or read (a missing
// file, a directory, no rights). `maxBytes` bounds what is read.
bool ReadWholeFile(const std::string& path, std::string* bytes,
                   size_t maxBytes = 64 * 1024 * 1024);

// Writes `bytes` to a temporary file beside `path`, flushes it, then renames
// it over `path`; on any failure the old file stays as it was and the
// temporary file is removed.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// Renames `from` over `to`, replacing an existing file.
bool ReplaceFileWith(const std::string& from, const std::string& to);

}  // namespace korvane
