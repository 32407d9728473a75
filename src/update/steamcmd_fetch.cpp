/*
 * Puts the SteamCMD program into the data directory when nothing is there yet. EnsureSteamCmd
 * downloads a manifest, has FindSteamCmdPackage pick and check one package entry, downloads that
 * zip from the manifest's own folder, compares size and SHA-256, and extracts a single file. The
 * steps run strictly in this order and the first failure ends them with a code and a reason.
 * Downloads and the extracted program stay in memory, and the target is written only in the last
 * step, so an earlier failure leaves the directory untouched.
 */
#include "update/steamcmd_fetch.h"

#include <filesystem>
#include <system_error>

#include "common/file_util.h"
#include "update/sha256.h"
#include "update/update_scripts.h"
#include "common/zip_reader.h"

namespace korvane {
namespace {

// The largest size a manifest may declare; the declared size then becomes the body limit of the
// package download.
constexpr uint64_t kMaxPackageBytes = 64ull * 1024 * 1024;
constexpr size_t kMaxManifestBytes = 256 * 1024;
// Separate from the package limit, because a small zip can unpack to something much larger.
constexpr size_t kMaxSteamCmdBytes = 64 * 1024 * 1024;

// The name is appended to a URL, so characters that could change the folder or start a query are
// refused: "steamcmd_win32.zip.abc" passes, "../a.zip" fails at the slash.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Twelve digits give at most 999999999999, which fits uint64_t, so the sum cannot overflow.
// `*size` is already written when the range check fails, so it counts only after true.
bool ParseSize(const std::string& text, uint64_t* size) {
  if (text.empty() || text.size() > 12) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  *size = n;
  return n > 0 && n <= kMaxPackageBytes;
}

// Lower-cased because the result is compared as text with the lower-case digest from Sha256Hex; 64
// hex digits are the 32 bytes of SHA-256.
bool ParseDigest(const std::string& text, std::string* digest) {
  if (text.size() != 64) return false;
  std::string lower;
  for (char c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    lower += c;
  }
  *digest = lower;
  return true;
}

// Whether anything is at `path`. When that cannot be told, the answer is
// yes: an existing SteamCMD must never be replaced.
bool FileExists(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), ec);
  // Tested before `ec`, since a missing file may be reported with an error code as well and must
  // still count as absent.
  if (status.type() == std::filesystem::file_type::not_found) return false;
  return ec ? true : std::filesystem::exists(status);
}

// What went wrong with a download of `url`, for the reason in a message.
std::string Describe(const std::string& url, const HttpResponse& r) {
  if (!r.ok()) return "访问 " + url + " 失败: " + (r.detail.empty() ? "网络错误" : r.detail);
  return "HTTP " + std::to_string(r.status);
}

SteamCmdFetchResult Failure(ErrorCode code, std::string reason) {
  return Failed<SteamCmdFetchResult>(code, std::move(reason));
}

// A download that brought no usable answer: no complete answer at all, or
// one with another status than 200.
ErrorCode DownloadFault(const HttpResponse& r) {
  return r.ok() ? ErrorCode::kHttpStatus : r.code;
}

}  // namespace

bool FindSteamCmdPackage(const KeyValues& manifest, SteamCmdPackage* package, std::string* error) {
  const KeyValues* block = nullptr;
  // Within one top-level block the named entry wins over a flagged one, but the blocks are taken
  // in order: a flagged package in the first block wins over a named one in the second.
  for (const KeyValues& top : manifest.children) {
    if (!top.isBlock) continue;
    if ((block = top.Find("steamcmd_win32")) != nullptr && block->isBlock) break;
    // Find may have returned a plain string entry of that name; without this reset it would pass
    // for a package at the check below.
    block = nullptr;
    for (const KeyValues& candidate : top.children) {
      if (candidate.isBlock && candidate.Value("IsBootstrapperPackage") == "1") {
        block = &candidate;
        break;
      }
    }
    if (block) break;
  }
  if (!block) {
    *error = "清单中没有 steamcmd_win32 安装包";
    return false;
  }
  // Filled locally and copied out at the end, so `*package` stays unchanged when a field is
  // invalid.
  SteamCmdPackage p;
  p.file = block->Value("file");
  if (!IsPlainFileName(p.file)) {
    *error = "清单中的文件名无效";
    return false;
  }
  if (!ParseSize(block->Value("size"), &p.size)) {
    *error = "清单中的文件大小无效";
    return false;
  }
  if (!ParseDigest(block->Value("sha2"), &p.sha256)) {
    *error = "清单中的 SHA-256 校验值无效";
    return false;
  }
  *package = p;
  return true;
}

// No separator is added between the two, so dataDir has to end with one.
bool SteamCmdInPlace(const std::string& dataDir) { return FileExists(dataDir + kSteamCmdFile); }

std::string PackageUrl(const std::string& manifestUrl, const std::string& file) {
  // The query goes first, because a slash inside it would mislead the search for the last path
  // slash. A manifest at /client/list?t=a/b with file p.zip gives /client/p.zip on the same host.
  const std::string base = manifestUrl.substr(0, manifestUrl.find_first_of("?#"));
  const size_t scheme = base.find("://");
  if (scheme == std::string::npos) return std::string();
  // Without a slash after the host, the last slash would be the one in "://", and the file name
  // would replace the host.
  const size_t pathStart = base.find('/', scheme + 3);
  if (pathStart == std::string::npos) return std::string();
  return base.substr(0, base.rfind('/') + 1) + file;
}

SteamCmdFetchResult EnsureSteamCmd(const std::string& dataDir, const std::string& manifestUrl,
                                   HttpClient& http, const SteamCmdProgress& progress) {
  const std::string target = dataDir + kSteamCmdFile;
  // A default-constructed result means success; `downloaded` is set only when this call wrote the
  // file.
  if (SteamCmdInPlace(dataDir)) return SteamCmdFetchResult();

  // Used for both downloads: the timeouts carry over, while the URL, body limit and progress
  // callback are replaced for the package.
  HttpRequest request;
  request.url = manifestUrl;
  request.connectTimeoutMs = 10000;
  request.readTimeoutMs = 15000;
  request.maxBodyBytes = kMaxManifestBytes;
  if (progress) {
    request.progress = [&](uint64_t received, uint64_t total) {
      return progress(SteamCmdStage::kManifest, received, total);
    };
  }
  const HttpResponse manifestAnswer = http.Get(request);
  if (!manifestAnswer.ok() || manifestAnswer.status != 200) {
    return Failure(DownloadFault(manifestAnswer),
                   "下载 SteamCMD 清单失败 (" + Describe(request.url, manifestAnswer) + ")");
  }
  KeyValues manifest;
  std::string why;
  if (!ParseKeyValues(manifestAnswer.body, &manifest, &why)) {
    return Failure(ErrorCode::kBadAnswer, "SteamCMD 清单格式错误 (" + why + ")");
  }
  SteamCmdPackage package;
  if (!FindSteamCmdPackage(manifest, &package, &why)) {
    return Failure(ErrorCode::kBadAnswer, "SteamCMD 清单格式错误 (" + why + ")");
  }

  request.url = PackageUrl(manifestUrl, package.file);
  if (request.url.empty()) return Failure(ErrorCode::kBadAnswer, "SteamCMD 清单地址无效");
  // The package stage begins now, before its first byte arrives.
  if (progress && !progress(SteamCmdStage::kPackage, 0, package.size)) {
    return Failure(ErrorCode::kCancelled, "下载已被取消");
  }
  // ParseSize has capped the size at 64 MiB, so the cast loses nothing even where size_t has 32
  // bits.
  request.maxBodyBytes = static_cast<size_t>(package.size);
  if (progress) {
    request.progress = [&](uint64_t received, uint64_t total) {
      // When the total is reported as 0, the manifest's size stands in, so progress still has an
      // end to measure against.
      return progress(SteamCmdStage::kPackage, received, total ? total : package.size);
    };
  }
  const HttpResponse packageAnswer = http.Get(request);
  if (!packageAnswer.ok() || packageAnswer.status != 200) {
    return Failure(DownloadFault(packageAnswer),
                   "下载 SteamCMD 安装包失败 (" + Describe(request.url, packageAnswer) + ")");
  }
  // Checked ahead of the digest so that a short download is reported with both byte counts instead
  // of as a mere mismatch.
  if (packageAnswer.body.size() != package.size) {
    return Failure(ErrorCode::kBadAnswer,
                   "SteamCMD 安装包大小不符 (应为 " + std::to_string(package.size) + " 字节, 收到 " +
                       std::to_string(packageAnswer.body.size()) + " 字节)");
  }
  // Comes before the zip is opened, so only bytes that match the manifest's digest reach the
  // unpacking code.
  if (Sha256Hex(packageAnswer.body) != package.sha256) {
    return Failure(ErrorCode::kBadAnswer, "SteamCMD 安装包校验失败 (SHA-256 不符)");
  }

  ZipReader zip(packageAnswer.body);
  if (!zip.Open(&why)) {
    return Failure(ErrorCode::kBadAnswer, "SteamCMD 安装包无法解压 (" + why + ")");
  }
  const ZipEntry* entry = zip.Find("steamcmd.exe");
  if (!entry) return Failure(ErrorCode::kBadAnswer, "SteamCMD 安装包中没有 steamcmd.exe");
  std::string exe;
  // The limit applies to the unpacked program, whose size the checks on the zip say nothing about.
  if (!zip.Extract(*entry, &exe, &why, kMaxSteamCmdBytes)) {
    return Failure(ErrorCode::kBadAnswer, "SteamCMD 安装包无法解压 (" + why + ")");
  }

  // SteamCMD may have been placed by hand meanwhile; it wins.
  if (FileExists(target)) return SteamCmdFetchResult();
  if (!WriteFileAtomically(target, exe)) {
    return Failure(ErrorCode::kCannotWrite, "无法写入 " + target);
  }
  SteamCmdFetchResult result;
  result.downloaded = true;
  return result;
}

std::string SteamCmdMissingMessage(const std::string& dataDir, const std::string& reason) {
  // `reason` goes in unchanged, and the file name asked for is the one SteamCmdInPlace looks for,
  // so placing it by hand ends the downloads.
  return std::string(" 无法获取 SteamCMD: ") + reason +
         "\n\n更新脚本不会运行. 请手动下载 " + kSteamCmdManualDownload +
         " , 解压出 steamcmd.exe , 改名为 Steamcmd.exe 后放入目录:\n" + dataDir +
         "\n然后再次更新游戏服务端. ";
}

}  // namespace korvane
