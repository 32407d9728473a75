#include "common/file_util.h"

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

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

FileRead ReadFileIfThere(const std::string& path, std::string* bytes, size_t maxBytes) {
  if (ReadWholeFile(path, bytes, maxBytes)) return FileRead::kRead;
  bytes->clear();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), ec);
  // Not found is told without an error; any other failure to even look at
  // the path (no rights on it) counts as a file we cannot read. A folder of
  // that name holds no settings to lose (and no save can replace it).
  const std::filesystem::file_type type = status.type();
  return type == std::filesystem::file_type::not_found ||
                 type == std::filesystem::file_type::directory
             ? FileRead::kMissing
             : FileRead::kUnreadable;
}

int RetryWhileBusy(const std::function<bool()>& attempt, const ReplacePolicy& policy,
                   bool* succeeded) {
  const int attempts = policy.attempts < 1 ? 1 : policy.attempts;
  *succeeded = false;
  for (int made = 1;; ++made) {
    if (attempt()) {
      *succeeded = true;
      return made;
    }
    if (made == attempts) return made;
    if (policy.sleep) {
      policy.sleep(policy.delayMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(policy.delayMs));
    }
  }
}

FileWriteResult WriteFileReplacing(const std::string& path, const std::string& bytes,
                                   const ReplacePolicy& policy) {
  FileWriteResult result;
  const std::string temp = path + ".korvane-tmp";
  std::error_code ec;
  {
    std::ofstream out(PathFromUtf8(temp), std::ios::binary | std::ios::trunc);
    if (!out) {
      result.code = ErrorCode::kCannotWrite;
      result.detail = temp;
      return result;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(PathFromUtf8(temp), ec);
      result.code = ErrorCode::kCannotWrite;
      result.detail = temp;
      return result;
    }
  }
  // The new bytes are on the disk before the name points at them.
  if (!FlushFileToDisk(temp)) {
    std::filesystem::remove(PathFromUtf8(temp), ec);
    result.code = ErrorCode::kCannotWrite;
    result.detail = temp;
    return result;
  }
  bool replaced = false;
  result.replaceAttempts =
      RetryWhileBusy([&] { return policy.replace(temp, path); }, policy, &replaced);
  if (replaced) return result;
  // The old file is untouched: only the temporary copy goes.
  std::filesystem::remove(PathFromUtf8(temp), ec);
  result.code = ErrorCode::kCannotReplace;
  result.detail = path;
  return result;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  return WriteFileReplacing(path, bytes).ok();
}

}  // namespace korvane
