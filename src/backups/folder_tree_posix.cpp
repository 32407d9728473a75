// Link handling and file copies of the folder walks, POSIX side.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "backups/folder_tree.h"
#include "common/file_util.h"

namespace fs = std::filesystem;

namespace korvane::folder_platform {
namespace {

constexpr size_t kChunkBytes = 8u << 20;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Copies the open source into the open target, telling `onChunk` the bytes
// done after each chunk. The kernel's copy is used where it can be (it
// spares the trip through our memory); plain reads and writes elsewhere.
CopyOutcome CopyBytes(int in, int out, const std::function<bool(uint64_t)>& onChunk) {
  uint64_t done = 0;
  bool kernel = true;
  std::vector<char> buffer;
  for (;;) {
    ssize_t n = -1;
    if (kernel) {
      n = copy_file_range(in, nullptr, out, nullptr, kChunkBytes, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(1u << 20);
      n = read(in, buffer.data(), buffer.size());
      for (ssize_t written = 0; n > 0 && written < n;) {
        const ssize_t w = write(out, buffer.data() + written, static_cast<size_t>(n - written));
        if (w <= 0) return CopyOutcome::kFailed;
        written += w;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return CopyOutcome::kFailed;
    }
    if (n == 0) return CopyOutcome::kCopied;
    done += static_cast<uint64_t>(n);
    if (onChunk && !onChunk(done)) return CopyOutcome::kCancelled;
  }
}

}  // namespace

EntryKind KindOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return EntryKind::kMissing;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

EntryKind KindFollowingLinks(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(PathFromUtf8(path), ec);
  if (fs::is_directory(st)) return EntryKind::kDirectory;
  if (fs::is_regular_file(st)) return EntryKind::kFile;
  return fs::exists(st) ? EntryKind::kOther : EntryKind::kMissing;
}

bool EntryNames(const std::string& folder, std::vector<std::string>* names,
                const std::function<bool()>& afterEach) {
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder), ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    names->push_back(PathToUtf8(it->path().filename()));
    if (afterEach && !afterEach()) return false;
  }
  return !ec;
}

bool MakeDirectory(const std::string& path) {
  std::error_code ec;
  return fs::create_directory(PathFromUtf8(path), ec);
}

bool RenameEntry(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(PathFromUtf8(from), PathFromUtf8(to), ec);
  return !ec;
}

bool RemoveLink(const std::string& path) {
  return KindOf(path) == EntryKind::kLink && unlink(path.c_str()) == 0;
}

bool RemoveEntry(const std::string& path, bool folder) {
  // The file's own mode does not keep it from being removed here.
  return (folder ? rmdir(path.c_str()) : unlink(path.c_str())) == 0;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  // A link sitting where the copy goes is replaced, not written through.
  if (KindOf(to) == EntryKind::kLink) unlink(to.c_str());
  return CopyFileShared(from, to) == CopyOutcome::kCopied;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.writeTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

CopyOutcome CopyFileShared(const std::string& from, const std::string& to,
                           const std::function<bool(uint64_t)>& onChunk) {
  Fd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return errno == ENOENT ? CopyOutcome::kSourceGone : CopyOutcome::kFailed;
  struct stat st;
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return CopyOutcome::kFailed;
  // Unlinking first gives a new file even where `to` is a second name of
  // another file: a copy never writes through a hard link into a point.
  unlink(to.c_str());
  Fd out(open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.get() < 0) return CopyOutcome::kFailed;
  CopyOutcome outcome = CopyBytes(in.get(), out.get(), onChunk);
  if (outcome == CopyOutcome::kCopied) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (fchmod(out.get(), st.st_mode & 07777) != 0 || futimens(out.get(), times) != 0) {
      outcome = CopyOutcome::kFailed;
    }
  }
  // On the disk before anyone relies on the copy (a point's info file, a
  // restore removing the save it replaces): after a power cut a file whose
  // data stayed in the cache comes back as zeros with the right size.
  if (outcome == CopyOutcome::kCopied && fsync(out.get()) != 0) outcome = CopyOutcome::kFailed;
  if (!out.Close() && outcome == CopyOutcome::kCopied) outcome = CopyOutcome::kFailed;
  if (outcome != CopyOutcome::kCopied) unlink(to.c_str());
  return outcome;
}

bool MakeHardLink(const std::string& existing, const std::string& linkPath) {
  return link(existing.c_str(), linkPath.c_str()) == 0;
}

bool IdOf(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id->volume = static_cast<uint64_t>(st.st_dev);
  id->index = static_cast<uint64_t>(st.st_ino);
  id->links = static_cast<uint32_t>(st.st_nlink);
  return true;
}

}  // namespace korvane::folder_platform
