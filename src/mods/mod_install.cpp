#include "mods/mod_install.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <vector>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/text.h"
#include "common/zip_reader.h"
#include "mods/mod_files.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace mod_files;

// What is being installed: relative names ('/' separators) of its files and
// a way to write one of them to a path.
struct Source {
  std::vector<std::string> files;
  std::function<bool(const std::string& name, const std::string& to)> write;
  std::function<bool(const std::string& name, std::string* bytes)> read;
};

std::string Lower(const std::string& s) {
  return LowerAscii(s);
}

std::string LastPart(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string DirPart(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// The letters Windows folds when it compares file names, for the scripts
// mod names use (Latin, Greek, Cyrillic, full-width Latin): enough to tell
// two names of one archive that NTFS would take for one file.
char16_t FoldChar(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
      (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A)) {
    return static_cast<char16_t>(c + 0x20);
  }
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  // Latin Extended-A: capital and small letters alternate.
  const bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) return static_cast<char16_t>(c + 1);
  return c;
}

// One path as Windows would find it: letters folded, and the dots and
// blanks it drops from the end of each part taken off.
std::u16string FoldedPath(const std::string& name) {
  std::u16string folded;
  for (char16_t c : Utf8ToUtf16(name)) folded += c == u'\\' ? u'/' : FoldChar(c);
  std::u16string out;
  size_t at = 0;
  while (at <= folded.size()) {
    size_t end = folded.find(u'/', at);
    if (end == std::u16string::npos) end = folded.size();
    std::u16string part = folded.substr(at, end - at);
    while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
    if (!out.empty() || at > 0) out += u'/';
    out += part;
    at = end + 1;
  }
  return out;
}

ModInstall Refused(const std::string& text) {
  return Failed<ModInstall>(ErrorCode::kBadAnswer, text);
}

constexpr char kNothingWritten[] = "，已拒绝，未写入任何文件";

// Whether every name of the archive can become a file of its own on
// Windows: inside the mod's folder, no device name, and no two names that
// Windows would take for the same file (the second would overwrite the
// first). `names` may hold folder entries (ending with '/').
Status CheckNames(const std::vector<std::string>& names) {
  std::vector<std::pair<std::u16string, std::string>> files, folders;
  for (const std::string& name : names) {
    if (!SafeEntryName(name)) {
      return Refused("压缩包里的 \"" + name + "\" 会解压到模组文件夹之外" + kNothingWritten);
    }
    // Characters no Windows file name may hold (a name decoded from another
    // code page can bring them): refused here rather than failing half-way.
    if (name.find_first_of("<>\"|?*") != std::string::npos) {
      return Refused("压缩包里的 \"" + name + "\" 含有 Windows 文件名不能用的字符" + kNothingWritten);
    }
    if (HasReservedPart(name)) {
      return Refused("压缩包里的 \"" + name + "\" 用了 Windows 保留的设备名（如 CON、NUL、COM1）" +
                     kNothingWritten);
    }
    const bool folder = name.back() == '/' || name.back() == '\\';
    const std::u16string key = FoldedPath(folder ? name.substr(0, name.size() - 1) : name);
    (folder ? folders : files).emplace_back(key, name);
    // Every folder a file lies in is one too.
    for (size_t slash = key.find(u'/'); slash != std::u16string::npos;
         slash = key.find(u'/', slash + 1)) {
      folders.emplace_back(key.substr(0, slash), name);
    }
  }
  std::sort(files.begin(), files.end());
  for (size_t i = 1; i < files.size(); ++i) {
    if (files[i].first != files[i - 1].first) continue;
    if (files[i].second == files[i - 1].second) {
      return Refused("压缩包里有两个 \"" + files[i].second + "\"" + kNothingWritten);
    }
    return Refused("压缩包里的 \"" + files[i - 1].second + "\" 和 \"" + files[i].second +
                   "\" 只有大小写不同，在 Windows 上是同一个文件" + kNothingWritten);
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& file : files) {
    const auto it = std::lower_bound(folders.begin(), folders.end(),
                                     std::make_pair(file.first, std::string()));
    if (it != folders.end() && it->first == file.first) {
      return Refused("压缩包里的 \"" + file.second + "\" 和文件夹 \"" + it->second +
                     "\" 在 Windows 上同名" + kNothingWritten);
    }
  }
  return Status{};
}

// Plans an install of `source` without touching the server's folder.
InstallPlan PlanFrom(const Source& source) {
  const Status names = CheckNames(source.files);
  if (!names.ok()) return Failed<InstallPlan>(names.code, names.detail);
  // The Info.json nearest the top decides; two at that depth are two mods.
  std::string info;
  size_t depth = std::string::npos;
  bool tie = false;
  for (const std::string& name : source.files) {
    if (!EqualsIgnoringAsciiCase(LastPart(name), "Info.json")) continue;
    const size_t d = static_cast<size_t>(std::count(name.begin(), name.end(), '/'));
    if (d < depth) {
      depth = d;
      info = name;
      tie = false;
    } else if (d == depth) {
      tie = true;
    }
  }
  auto refused = [](const std::string& text) {
    return Failed<InstallPlan>(ErrorCode::kBadAnswer, text);
  };
  if (tie) return refused("里面有多个模组（多个同级的 Info.json），请逐个安装");
  InstallPlan plan;
  if (!info.empty()) {
    std::string json;
    if (!source.read(info, &json)) return refused("无法读取 " + info);
    ModRow row;
    if (!ReadModInfo(json, &row)) return refused(row.problem + "，未安装");
    const std::string& package = row.packageName;
    if (!SafeEntryName(package) || package.find_first_of("/\\") != std::string::npos ||
        HasReservedPart(package)) {
      return refused("PackageName \"" + package + "\" 不能用作文件夹名，未安装");
    }
    plan.kind = ModKind::kOfficial;
    plan.name = package;
    const std::string prefix = DirPart(info);
    for (const std::string& name : source.files) {
      if (name.compare(0, prefix.size(), prefix) == 0) {
        plan.files.push_back({name, name.substr(prefix.size())});
      }
    }
    return plan;
  }
  std::vector<std::string> paks;
  for (const std::string& name : source.files) {
    if (EndsWithIgnoringCase(name, ".pak")) paks.push_back(name);
  }
  if (paks.empty()) {
    return refused("既没有 Info.json（官方模组）也没有 .pak 文件，无法判断模组类型，未安装");
  }
  plan.kind = ModKind::kPak;
  // The .utoc/.ucas go first and each .pak last: the engine mounts a
  // container through its .pak, so until that lands no half of it is seen.
  std::vector<PlannedFile> companions, pakFiles;
  for (const std::string& pak : paks) {
    const std::string stem = pak.substr(0, pak.size() - 4);
    for (const std::string& name : source.files) {
      for (const char* part : kPakParts) {
        if (!EqualsIgnoringAsciiCase(name, stem + part)) continue;
        (std::string(part) == ".pak" ? pakFiles : companions).push_back({name, LastPart(name)});
      }
    }
    plan.name += (plan.name.empty() ? "" : ", ") + LastPart(pak);
  }
  plan.files = companions;
  plan.files.insert(plan.files.end(), pakFiles.begin(), pakFiles.end());
  // All of them land in ~mods itself: two of one name from different folders collide.
  std::vector<std::u16string> seen;
  for (const PlannedFile& file : plan.files) {
    const std::u16string key = FoldedPath(file.to);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      return refused("压缩包里有两个名为 " + file.to + " 的文件，未安装");
    }
    seen.push_back(key);
  }
  return plan;
}

// A folder of ours in the staging area, not yet taken.
std::string StagingDir(const std::string& serverDir) {
  const std::string root = ModStagingRoot(serverDir);
  for (int n = 1;; ++n) {
    const std::string dir = JoinPath(root, std::to_string(n));
    if (!Exists(dir)) return dir;
  }
}

void RemoveStaging(const std::string& serverDir, const std::string& dir) {
  std::error_code ec;
  fs::remove_all(PathFromUtf8(dir), ec);
  // The area itself goes once empty (another install may still use it).
  fs::remove(PathFromUtf8(ModStagingRoot(serverDir)), ec);
}

bool Move(const InstallDisk& disk, const std::string& from, const std::string& to) {
  if (disk.rename) return disk.rename(from, to);
  return RenameRetrying(from, to, ReplacePolicy());
}

// Writes the planned files into a staging folder outside everything the game
// loads, then moves them into place: a start meanwhile sees either nothing
// of the mod or all of it.
ModInstall Carry(const std::string& serverDir, const Source& source, const InstallPlan& plan,
                 const InstallDisk& disk) {
  const bool official = plan.kind == ModKind::kOfficial;
  const std::string dir = official ? JoinPath(WorkshopDir(serverDir), plan.name)
                                   : PakModsDir(serverDir);
  if (official && Exists(dir)) return Refused("已安装同名模组 " + dir + "，请先移除旧的");
  if (!official) {
    for (const PlannedFile& file : plan.files) {
      const std::string to = JoinPath(dir, file.to);
      if (Exists(to) || Exists(to + kDisabled))
        return Refused("已安装同名 Pak 模组 " + to + "，请先移除旧的");
    }
  }
  const std::string staging = StagingDir(serverDir);
  bool ok = CreateDirectoryChain(staging + kPathSep);
  for (size_t i = 0; ok && i < plan.files.size(); ++i) {
    const std::string to = JoinPath(staging, plan.files[i].to);
    ok = CreateDirectoryChain(ParentDir(to) + kPathSep) && source.write(plan.files[i].from, to);
  }
  if (ok && official) {
    ok = CreateDirectoryChain(WorkshopDir(serverDir)) && Move(disk, staging, dir);
  } else if (ok) {
    ok = CreateDirectoryChain(dir);
    size_t moved = 0;
    for (; ok && moved < plan.files.size(); ++moved) {
      const std::string& name = plan.files[moved].to;
      if (!Move(disk, JoinPath(staging, name), JoinPath(dir, name))) break;
    }
    if (moved < plan.files.size()) {
      ok = false;
      // Taken back, the .pak first: no .pak stays without its .utoc/.ucas.
      while (moved-- > 0) {
        const std::string& name = plan.files[moved].to;
        if (!Move(disk, JoinPath(dir, name), JoinPath(staging, name))) {
          std::error_code ec;
          fs::remove(PathFromUtf8(JoinPath(dir, name)), ec);
        }
      }
    }
  }
  RemoveStaging(serverDir, staging);
  if (!ok) return Failed<ModInstall>(ErrorCode::kCannotWrite, "无法写入 " + dir + "，未安装");
  ModInstall result;
  result.kind = plan.kind;
  result.name = plan.name;
  result.target = dir;
  result.detail = official ? "已安装官方模组 " + plan.name + " 到 " + dir
                           : "已安装 Pak 模组 " + plan.name + " 到 " + dir;
  return result;
}

ModInstall InstallFrom(const std::string& serverDir, const Source& source,
                       const InstallDisk& disk) {
  const InstallPlan plan = PlanFrom(source);
  if (!plan.ok()) return Failed<ModInstall>(plan.code, plan.detail);
  return Carry(serverDir, source, plan, disk);
}

constexpr size_t kMaxArchiveBytes = size_t{1} << 30;

// The archive's files under their decoded names, read from `zip`.
struct ZipSource : Source {
  std::map<std::string, const ZipEntry*> entries;  // by decoded name
};

Status OpenZipSource(const ZipReader& zip, ZipSource* source) {
  std::vector<std::string> names;
  for (const ZipEntry& entry : zip.entries()) {
    std::string name;
    if (!ZipEntryNameUtf8(entry, &name)) {
      return Refused("压缩包里有文件名标为 UTF-8 却不是有效的 UTF-8" + std::string(kNothingWritten));
    }
    names.push_back(name);
    name = ReplaceAll(name, "\\", "/");
    if (!name.empty() && name.back() != '/') {
      source->files.push_back(name);
      source->entries[name] = &entry;
    }
  }
  const Status checked = CheckNames(names);
  if (!checked.ok()) return checked;
  source->read = [&zip, source](const std::string& name, std::string* out) {
    const auto it = source->entries.find(name);
    std::string why;
    return it != source->entries.end() && zip.Extract(*it->second, out, &why, kMaxArchiveBytes);
  };
  source->write = [source](const std::string& name, const std::string& to) {
    std::string data;
    return source->read(name, &data) && WriteFileAtomically(to, data);
  };
  return Status{};
}

ModInstall InstallFromZip(const std::string& serverDir, const std::string& zipPath,
                          const InstallDisk& disk) {
  std::string bytes;
  if (!ReadWholeFile(zipPath, &bytes, kMaxArchiveBytes)) {
    return Failed<ModInstall>(ErrorCode::kCannotRead, "无法读取 " + zipPath + "（或大于 1 GB）");
  }
  ZipReader zip(bytes);
  std::string error;
  if (!zip.Open(&error)) return Refused("不是可读的 ZIP 压缩包: " + error);
  ZipSource source;
  const Status opened = OpenZipSource(zip, &source);
  if (!opened.ok()) return Failed<ModInstall>(opened.code, opened.detail);
  return InstallFrom(serverDir, source, disk);
}

// Files that lie loose in `folder`, named relative to it: read from there
// and copied into place as they are.
void ReadFromFolder(const std::string& folder, Source* source) {
  source->read = [folder](const std::string& name, std::string* out) {
    return ReadWholeFile(JoinPath(folder, name), out, kMaxArchiveBytes);
  };
  source->write = [folder](const std::string& name, const std::string& to) {
    std::error_code ec;
    fs::copy_file(PathFromUtf8(JoinPath(folder, name)), PathFromUtf8(to), ec);
    return !ec;
  };
}

ModInstall InstallFromFolder(const std::string& serverDir, const std::string& folder,
                             const InstallDisk& disk) {
  Source source;
  const fs::path root = PathFromUtf8(folder);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    source.files.push_back(ReplaceAll(PathToUtf8(it->path().lexically_relative(root)), "\\", "/"));
  }
  if (ec) return Failed<ModInstall>(ErrorCode::kCannotRead, "无法读取文件夹 " + folder);
  ReadFromFolder(folder, &source);
  return InstallFrom(serverDir, source, disk);
}

ModInstall InstallPakFile(const std::string& serverDir, const std::string& pak,
                          const InstallDisk& disk) {
  Source source;
  const std::string stem = pak.substr(0, pak.size() - 4);
  for (const char* part : kPakParts) {
    if (Exists(stem + part)) source.files.push_back(FileName(stem + part));
  }
  const std::string dir = ParentDir(pak);
  ReadFromFolder(dir, &source);
  return InstallFrom(serverDir, source, disk);
}

}  // namespace

bool SafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.find(':') != std::string::npos) return false;  // a drive letter, or a stream
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find_first_of("/\\", at);
    const bool last = end == std::string::npos;
    if (last) end = name.size();
    const std::string part = name.substr(at, end - at);
    // Windows drops trailing dots and blanks from a name, so ". ." or "..."
    // would climb as ".." does; an empty step is only allowed at the end
    // (a folder entry).
    if (part.empty() && !last) return false;
    if (!part.empty() && part.find_first_not_of(". ") == std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

bool HasReservedPart(const std::string& name) {
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = name.find_first_of("/\\", at);
    if (end == std::string::npos) end = name.size();
    // The device is the part before the first dot ("COM1.txt" opens COM1),
    // blanks before that dot included ("NUL .txt").
    std::string base = Lower(name.substr(at, std::min(name.find('.', at), end) - at));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : kDevices) {
      if (base == device) return true;
    }
    if (base.size() >= 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0)) {
      const std::string digit = base.substr(3);
      // COM1-COM9, and the superscript digits ¹ ² ³ Windows counts too.
      if ((digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
          digit == "\xC2\xB2" || digit == "\xC2\xB3") {
        return true;
      }
    }
    at = end + 1;
  }
  return false;
}

ModInstall InstallMod(const std::string& serverDir, const std::string& source,
                      const InstallDisk& disk) {
  // It runs on a thread of its own: whatever goes wrong must come back as a
  // result, never end the panel (a path the system cannot take throws).
  try {
    if (IsDirectory(source)) return InstallFromFolder(serverDir, source, disk);
    if (EndsWithIgnoringCase(source, ".zip")) return InstallFromZip(serverDir, source, disk);
    if (EndsWithIgnoringCase(source, ".pak") && Exists(source))
      return InstallPakFile(serverDir, source, disk);
    return Refused("只能安装 .zip 压缩包、文件夹或 .pak 文件");
  } catch (const std::exception& e) {
    return Failed<ModInstall>(ErrorCode::kCannotWrite,
                              std::string("安装失败，未安装: ") + e.what());
  }
}

InstallPlan PlanZipInstall(const std::string& zipBytes) {
  ZipReader zip(zipBytes);
  std::string error;
  if (!zip.Open(&error)) return Failed<InstallPlan>(ErrorCode::kBadAnswer, error);
  ZipSource source;
  const Status opened = OpenZipSource(zip, &source);
  if (!opened.ok()) return Failed<InstallPlan>(opened.code, opened.detail);
  return PlanFrom(source);
}

std::string ModStagingRoot(const std::string& serverDir) {
  return JoinPath(serverDir, kModStagingRel);
}

std::vector<std::string> SweepStaleStaging(const std::string& serverDir) {
  std::vector<std::string> removed;
  auto remove = [&removed](const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (!ec) removed.push_back(PathToUtf8(path));
  };
  if (Exists(ModStagingRoot(serverDir))) remove(PathFromUtf8(ModStagingRoot(serverDir)));
  // Earlier versions staged inside the folders the game loads.
  for (const std::string& dir : {PakModsDir(serverDir), WorkshopDir(serverDir)}) {
    std::vector<fs::path> stale;
    std::error_code ec;
    for (fs::directory_iterator it(PathFromUtf8(dir), ec), end; !ec && it != end;
         it.increment(ec)) {
      if (PathToUtf8(it->path().filename()).rfind(".korvane-install-", 0) == 0) {
        stale.push_back(it->path());
      }
    }
    for (const fs::path& path : stale) remove(path);
  }
  return removed;
}

}  // namespace korvane
