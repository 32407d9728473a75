// Whole-file reads and writes on UTF-8 paths.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"

namespace korvane {

// The path object for a UTF-8 path text (wide on Windows).
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// Reads the whole file; false when it cannot be opened or read (a missing
// file, a directory, no rights). `maxBytes` bounds what is read.
bool ReadWholeFile(const std::string& path, std::string* bytes,
                   size_t maxBytes = 64 * 1024 * 1024);

// Reads at most the last `maxBytes` of a file that another program may be
// writing (opened sharing read, write and delete, as a log held open by a
// running server needs on Windows). `*partial` tells whether the start of
// the file was left out. False when it cannot be opened or read.
bool ReadFileTail(const std::string& path, size_t maxBytes, std::string* bytes, bool* partial);

// What a read found: the file's bytes, no file, or a file that is there but
// could not be read (held by a program without read sharing, no rights). Only
// a missing file (or a folder of that name, which holds no settings and
// which no save can replace) may be taken for "no settings".
enum class FileRead { kRead, kMissing, kUnreadable };
FileRead ReadFileIfThere(const std::string& path, std::string* bytes,
                         size_t maxBytes = 64 * 1024 * 1024);

// Renames `from` over `to`, replacing an existing file.
bool ReplaceFileWith(const std::string& from, const std::string& to);

// Makes what was written to the file reach the disk, not only the system's
// cache (FlushFileBuffers, fsync): after a power cut a file renamed into
// place before its data was on the disk can come back as zeros. False when
// the file cannot be opened or flushed.
bool FlushFileToDisk(const std::string& path);

// How the last step of a save, the rename over the old file, is made. On
// Windows a virus scanner, the search indexer or a sync client often holds a
// freshly written file for a moment, so a failed rename is tried again a few
// times before the save is given up. Tests substitute `replace` and `sleep`.
struct ReplacePolicy {
  std::function<bool(const std::string& from, const std::string& to)> replace = ReplaceFileWith;
  std::function<void(int milliseconds)> sleep;  // empty: the thread sleeps
  int attempts = 10;
  int delayMs = 100;
};

// The outcome of a save, for the caller to word: a message box after a user's
// action, a log line for a save nobody waits for. kCannotWrite with the
// temporary file, or kCannotReplace with the file that stayed as it was.
struct FileWriteResult : Status {
  int replaceAttempts = 0;  // renames tried
};

// Makes `attempt` until it succeeds, at most `policy.attempts` times with
// `policy.delayMs` between them (`policy.replace` is not used); for renames
// of files and folders another program may hold for a moment. Returns the
// attempts made; `*succeeded` says whether the last one worked.
int RetryWhileBusy(const std::function<bool()>& attempt, const ReplacePolicy& policy,
                   bool* succeeded);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk,
// then renames it over `path`, retrying the rename as `policy` says; on any failure the
// old file stays as it was and the temporary file is removed.
FileWriteResult WriteFileReplacing(const std::string& path, const std::string& bytes,
                                   const ReplacePolicy& policy = ReplacePolicy());
// The same, for callers that only need to know whether it worked.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace korvane
