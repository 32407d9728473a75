/*
 * Switches, installs and removes the mods of a server folder. Switching goes by kind: official
 * mods through a settings file, Pak mods by renaming their files, script mods through a marker
 * file and mods.txt. The install paths turn a ZIP, a folder or a .pak into one Source, from which
 * InstallFrom decides the kind of mod. Files are first written to a staging folder beside their
 * destination and then renamed into place. Removal moves the files to a folder under the data
 * directory instead of deleting them. Failures come back as results with a text for the user.
 */
#include "mods/mod_actions.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "common/app_paths.h"
#include "common/text.h"
#include "common/zip_reader.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Appended to the complete file name, so "x.pak" becomes "x.pak.disabled" and the old extension
// can be restored.
constexpr char kDisabled[] = ".disabled";
// The files of one Pak mod: the .pak and, for mods built for the engine's
// newer container format, the .utoc/.ucas pair beside it.
const char* const kPakParts[] = {".pak", ".utoc", ".ucas"};
// 1 GiB. It limits the archive itself and also each single file read or unpacked from a source.
constexpr size_t kMaxArchiveBytes = size_t{1} << 30;

bool Exists(const std::string& path) {
  // The error_code overload does not throw; a path that cannot be examined counts as not there.
  std::error_code ec;
  return fs::exists(PathFromUtf8(path), ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(PathFromUtf8(path), ec);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  // The length test must come first, or the start position for substr would wrap below zero.
  return text.size() >= tail.size() &&
         EqualsIgnoringAsciiCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

std::string FileName(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).filename());
}
std::string ParentDir(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).parent_path());
}

// A rename another program may hold up for a moment (a virus scanner), tried
// again as the settings files' replace is.
bool RenameRetrying(const std::string& from, const std::string& to, const ReplacePolicy& policy) {
  bool ok = false;
  RetryWhileBusy(
      [&] {
        // Reports a failed rename as a value, so the attempt can be repeated instead of ending in
        // an exception.
        std::error_code ec;
        fs::rename(PathFromUtf8(from), PathFromUtf8(to), ec);
        return !ec;
      },
      policy, &ok);
  return ok;
}

Status Fail(ErrorCode code, const std::string& text) {
  return Failed<Status>(code, text);
}

// "x.pak" (or "x.pak.disabled") -> the stem "x" in its folder.
std::string PakStem(const std::string& pakPath) {
  std::string p = pakPath;
  if (EndsWithIgnoringCase(p, kDisabled)) p.resize(p.size() - (sizeof kDisabled - 1));
  // Cuts the four characters of ".pak", so the path must end in it once the suffix is gone.
  // "x.pak.disabled" shrinks to "x.pak" and then to "x".
  return p.substr(0, p.size() - 4);
}

// The files of the Pak mod whose .pak is `pakPath`, as they are named now.
std::vector<std::string> PakFiles(const std::string& pakPath) {
  const std::string stem = PakStem(pakPath);
  std::vector<std::string> files;
  for (const char* part : kPakParts) {
    // Both forms are looked up, so files in a mixed state are found as well. The .pak comes before
    // its companions in the result.
    for (const std::string& name : {stem + part, stem + part + kDisabled}) {
      if (Exists(name)) files.push_back(name);
    }
  }
  return files;
}

// Works in two passes: the first collects the renames and looks for obstacles, the second carries
// them out. A conflict at the last part is therefore found while all files still have their old
// names.
Status SwitchPak(const ModRow& mod, bool enabled, const ReplacePolicy& policy) {
  const std::string stem = PakStem(mod.path);
  std::vector<std::pair<std::string, std::string>> renames;
  for (const char* part : kPakParts) {
    const std::string on = stem + part, off = on + kDisabled;
    const std::string& from = enabled ? off : on;
    const std::string& to = enabled ? on : off;
    // A part that is absent, or already in the wanted state, needs no rename. If that holds for
    // all of them, the mod is reported as not found.
    if (!Exists(from)) continue;
    if (Exists(to)) return Fail(ErrorCode::kCannotWrite, "已存在同名文件 " + to + "，未改动");
    renames.emplace_back(from, to);
  }
  if (renames.empty()) return Fail(ErrorCode::kCannotRead, "找不到 " + mod.path);
  for (size_t i = 0; i < renames.size(); ++i) {
    if (!RenameRetrying(renames[i].first, renames[i].second, policy)) {
      // Put back what was renamed, so the mod's files stay one state.
      for (size_t j = 0; j < i; ++j) RenameRetrying(renames[j].second, renames[j].first, policy);
      return Fail(ErrorCode::kCannotReplace,
                  "无法重命名 " + renames[i].first + "（文件可能被占用）");
    }
  }
  return Status{};
}

Status SwitchScript(const ModRow& mod, bool enabled, const ReplacePolicy& policy) {
  const std::string marker = JoinPath(mod.path, "enabled.txt");
  if (enabled) {
    // Only the presence of the marker counts, so an existing one is not rewritten and its content
    // stays.
    if (Exists(marker)) return Status{};
    const FileWriteResult written = WriteFileReplacing(marker, "", policy);
    if (!written.ok()) return Fail(written.code, "无法写入 " + marker);
    return Status{};
  }
  std::error_code ec;
  // Removing a file that does not exist is no error, so a mod enabled by mods.txt alone still
  // reaches the step below.
  fs::remove(PathFromUtf8(marker), ec);
  if (ec) return Fail(ErrorCode::kCannotWrite, "无法删除 " + marker + "（文件可能被占用）");
  // A "Name : 1" line in mods.txt would still load it.
  const std::string modsTxt = JoinPath(ParentDir(mod.path), "mods.txt");
  std::string text;
  // mods.txt knows the mod by its folder name. The file is rewritten only when it enables this
  // mod; otherwise it keeps its bytes.
  if (ReadWholeFile(modsTxt, &text, 1024 * 1024) && ModsTxtEnables(text, FileName(mod.path))) {
    const FileWriteResult written =
        WriteFileReplacing(modsTxt, ModsTxtDisabling(text, FileName(mod.path)), policy);
    if (!written.ok()) return Fail(written.code, "无法写入 " + modsTxt);
  }
  return Status{};
}

// ---- installing ----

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

// "m/Paks/a.pak" gives "a.pak". Only '/' is looked for, so names must have been brought to that
// separator before.
std::string LastPart(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string DirPart(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  // Keeps the slash, so the result can be cut off as a prefix: "m/Info.json" gives "m/", and a
  // name at the top gives an empty string.
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// A folder of ours beside the target, not yet taken.
std::string StagingDir(const std::string& parent) {
  // Only picks a free name; the folder itself comes into being when WriteAll creates the parents
  // of its first file. Being beside the target keeps the later rename within one parent folder.
  for (int n = 1;; ++n) {
    const std::string dir = JoinPath(parent, ".korvane-install-" + std::to_string(n));
    if (!Exists(dir)) return dir;
  }
}

void RemoveStaging(const std::string& dir) {
  // The outcome is ignored on purpose: the callers report the result of the installation, not of
  // the tidying up.
  std::error_code ec;
  fs::remove_all(PathFromUtf8(dir), ec);
}

// Writes `names` (relative to `prefix` in the source) below `dir`.
bool WriteAll(const Source& source, const std::vector<std::string>& names,
              const std::string& prefix, const std::string& dir, bool flatten) {
  for (const std::string& name : names) {
    // Without `flatten` each name must begin with `prefix`. For "m/Paks/a.pak" and the prefix "m/"
    // the file goes to "Paks/a.pak"; flattened it goes to "a.pak".
    const std::string relative = flatten ? LastPart(name) : name.substr(prefix.size());
    const std::string to = JoinPath(dir, relative);
    if (!CreateDirectoryChain(ParentDir(to) + kPathSep)) return false;
    // Stops at the first failure and leaves what was written; removing it is up to the caller.
    if (!source.write(name, to)) return false;
  }
  return true;
}

ModInstall Refused(const std::string& text) {
  return Failed<ModInstall>(ErrorCode::kBadAnswer, text);
}

ModInstall InstallOfficial(const std::string& serverDir, const Source& source,
                           const std::string& infoName) {
  std::string json;
  if (!source.read(infoName, &json)) return Refused("无法读取 " + infoName);
  ModRow info;
  if (!ReadModInfo(json, &info)) return Refused(info.problem + "，未安装");
  const std::string& package = info.packageName;
  // The name comes from the mod's own JSON and becomes one folder, so it must be a single path
  // step. SafeEntryName alone accepts "a/b", hence the second test.
  if (!SafeEntryName(package) || package.find_first_of("/\\") != std::string::npos) {
    return Refused("PackageName \"" + package + "\" 不能用作文件夹名，未安装");
  }
  const std::string workshop = WorkshopDir(serverDir);
  const std::string target = JoinPath(workshop, package);
  if (Exists(target)) return Refused("已安装同名模组 " + target + "，请先移除旧的");
  const std::string prefix = DirPart(infoName);
  std::vector<std::string> names;
  for (const std::string& name : source.files) {
    // Only files at or below the folder of Info.json belong to the mod; a readme above it is left
    // out. With Info.json at the top the prefix is empty and every file matches.
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  CreateDirectoryChain(workshop);
  const std::string staging = StagingDir(workshop);
  // The complete tree is renamed in one step, so the target folder does not appear until all its
  // files have been written.
  if (!WriteAll(source, names, prefix, staging, false) ||
      !RenameRetrying(staging, target, ReplacePolicy())) {
    RemoveStaging(staging);
    return Failed<ModInstall>(ErrorCode::kCannotWrite, "无法写入 " + target + "，未安装");
  }
  ModInstall result;
  result.kind = ModKind::kOfficial;
  result.name = package;
  result.target = target;
  result.detail = "已安装官方模组 " + package + " 到 " + target;
  return result;
}

ModInstall InstallPaks(const std::string& serverDir, const Source& source,
                       const std::vector<std::string>& names) {
  const std::string dir = PakModsDir(serverDir);
  std::vector<std::string> seen;
  for (const std::string& name : names) {
    const std::string file = LastPart(name);
    // Flattening drops the folders, so "a/x.pak" and "b/X.pak" would land on the same file. Lower
    // case is compared because Windows file names ignore it.
    if (std::find(seen.begin(), seen.end(), Lower(file)) != seen.end()) {
      return Refused("压缩包里有两个名为 " + file + " 的文件，未安装");
    }
    seen.push_back(Lower(file));
    const std::string to = JoinPath(dir, file);
    // A disabled copy counts as installed too; otherwise both forms of one mod could stand side by
    // side.
    if (Exists(to) || Exists(to + kDisabled))
      return Refused("已安装同名 Pak 模组 " + to + "，请先移除旧的");
  }
  CreateDirectoryChain(dir);
  const std::string staging = StagingDir(dir);
  bool ok = WriteAll(source, names, "", staging, true);
  std::string list;
  // The folder is shared with other Pak mods, so files move one by one instead of by a single
  // folder rename. The loop ends at the first failure.
  for (size_t i = 0; ok && i < names.size(); ++i) {
    const std::string file = LastPart(names[i]);
    ok = RenameRetrying(JoinPath(staging, file), JoinPath(dir, file), ReplacePolicy());
    // The list names only the .pak files; their companions are installed without being mentioned.
    if (ok && EndsWithIgnoringCase(file, ".pak")) list += (list.empty() ? "" : ", ") + file;
  }
  // Runs after success and failure alike. After success only the emptied folder is left to remove.
  RemoveStaging(staging);
  if (!ok) return Failed<ModInstall>(ErrorCode::kCannotWrite, "无法写入 " + dir + "，未完整安装");
  ModInstall result;
  result.kind = ModKind::kPak;
  result.name = list;
  result.target = dir;
  result.detail = "已安装 Pak 模组 " + list + " 到 " + dir;
  return result;
}

// An Info.json takes precedence over Pak files: a source that has both is installed as an official
// mod, with its .pak files as part of it.
ModInstall InstallFrom(const std::string& serverDir, const Source& source) {
  // The Info.json nearest the top decides; two at that depth are two mods.
  std::string info;
  // Greater than any real depth, so the first Info.json found is taken.
  size_t depth = std::string::npos;
  bool tie = false;
  for (const std::string& name : source.files) {
    if (!EqualsIgnoringAsciiCase(LastPart(name), "Info.json")) continue;
    const size_t d = static_cast<size_t>(std::count(name.begin(), name.end(), '/'));
    if (d < depth) {
      depth = d;
      info = name;
      // A shallower file voids an earlier tie. "a/b/Info.json" and "c/d/Info.json" tie at depth 2,
      // but a later "e/Info.json" at depth 1 settles the matter.
      tie = false;
    } else if (d == depth) {
      tie = true;
    }
  }
  if (tie) return Refused("里面有多个模组（多个同级的 Info.json），请逐个安装");
  if (!info.empty()) return InstallOfficial(serverDir, source, info);
  std::vector<std::string> paks;
  for (const std::string& name : source.files) {
    if (EndsWithIgnoringCase(name, ".pak")) paks.push_back(name);
  }
  if (paks.empty()) {
    return Refused("既没有 Info.json（官方模组）也没有 .pak 文件，无法判断模组类型，未安装");
  }
  std::vector<std::string> names;
  for (const std::string& pak : paks) {
    const std::string stem = pak.substr(0, pak.size() - 4);
    for (const std::string& name : source.files) {
      for (const char* part : kPakParts) {
        // The folder is part of the comparison, so a .utoc or .ucas is taken only from beside its
        // .pak. The .pak itself matches here as well, as its extension is among the parts.
        if (EqualsIgnoringAsciiCase(name, stem + part)) names.push_back(name);
      }
    }
  }
  return InstallPaks(serverDir, source, names);
}

ModInstall InstallFromZip(const std::string& serverDir, const std::string& zipPath) {
  std::string bytes;
  if (!ReadWholeFile(zipPath, &bytes, kMaxArchiveBytes)) {
    return Failed<ModInstall>(ErrorCode::kCannotRead, "无法读取 " + zipPath + "（或大于 1 GB）");
  }
  // The reader only views `bytes`, and the functions below refer to the reader, so both have to
  // stay alive until InstallFrom has returned.
  ZipReader zip(bytes);
  std::string error;
  if (!zip.Open(&error)) return Refused("不是可读的 ZIP 压缩包: " + error);
  Source source;
  for (const ZipEntry& entry : zip.entries()) {
    // All names are checked before InstallFrom can write anything, so a single bad one refuses the
    // whole archive.
    if (!SafeEntryName(entry.name)) {
      return Refused("压缩包里的 \"" + entry.name +
                     "\" 会解压到模组文件夹之外，已拒绝，未写入任何文件");
    }
    const std::string name = ReplaceAll(entry.name, "\\", "/");
    // Folder entries end in a slash and are skipped; WriteAll creates the folders that the files
    // need. The changed separators do no harm, because Find treats both kinds as equal.
    if (!name.empty() && name.back() != '/') source.files.push_back(name);
  }
  auto entryOf = [&zip](const std::string& name) { return zip.Find(name); };
  source.read = [&](const std::string& name, std::string* out) {
    const ZipEntry* entry = entryOf(name);
    std::string why;
    // Passes the larger limit explicitly in place of Extract's default of 256 MiB.
    return entry && zip.Extract(*entry, out, &why, kMaxArchiveBytes);
  };
  source.write = [&](const std::string& name, const std::string& to) {
    std::string data;
    // The entry is unpacked in memory with its size and CRC checked, so a damaged one leaves no
    // file.
    return source.read(name, &data) && WriteFileAtomically(to, data);
  };
  return InstallFrom(serverDir, source);
}

ModInstall InstallFromFolder(const std::string& serverDir, const std::string& folder) {
  Source source;
  const fs::path root = PathFromUtf8(folder);
  std::error_code ec;
  // An error while walking ends the loop and is reported after it, so a partly listed folder is
  // not installed.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so an entry whose type cannot be told is skipped without ending the
    // walk.
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    source.files.push_back(ReplaceAll(PathToUtf8(it->path().lexically_relative(root)), "\\", "/"));
  }
  if (ec) return Failed<ModInstall>(ErrorCode::kCannotRead, "无法读取文件夹 " + folder);
  source.read = [&](const std::string& name, std::string* out) {
    return ReadWholeFile(JoinPath(folder, name), out, kMaxArchiveBytes);
  };
  source.write = [&](const std::string& name, const std::string& to) {
    std::error_code copyEc;
    // Copies file to file, so large files are not held in memory. Without options copy_file
    // refuses an existing target.
    fs::copy_file(PathFromUtf8(JoinPath(folder, name)), PathFromUtf8(to), copyEc);
    return !copyEc;
  };
  return InstallFrom(serverDir, source);
}

ModInstall InstallPakFile(const std::string& serverDir, const std::string& pak) {
  Source source;
  // Relies on InstallMod having checked that the name ends in .pak.
  const std::string stem = pak.substr(0, pak.size() - 4);
  for (const char* part : kPakParts) {
    // The names carry no folder and none is an Info.json, so InstallFrom always takes the Pak
    // route for them.
    if (Exists(stem + part)) source.files.push_back(FileName(stem + part));
  }
  const std::string dir = ParentDir(pak);
  source.read = [&](const std::string& name, std::string* out) {
    return ReadWholeFile(JoinPath(dir, name), out, kMaxArchiveBytes);
  };
  source.write = [&](const std::string& name, const std::string& to) {
    std::error_code ec;
    fs::copy_file(PathFromUtf8(JoinPath(dir, name)), PathFromUtf8(to), ec);
    return !ec;
  };
  return InstallFrom(serverDir, source);
}

// dataDir\Mods_Removed\<stamp>, or "<stamp>-2" and on when taken.
std::string RemovalDir(const std::string& dataDir, const std::string& stamp) {
  const std::string base = JoinPath(dataDir, kModsRemovedFolder);
  std::string dir = JoinPath(base, stamp);
  for (int n = 2; Exists(dir); ++n) dir = JoinPath(base, stamp + "-" + std::to_string(n));
  return dir;
}

}  // namespace

bool SafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.find(':') != std::string::npos) return false;  // a drive letter, or a stream
  for (char c : name) {
    // The cast matters where char is signed: the bytes of UTF-8 characters would be negative and
    // be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  size_t at = 0;
  // The bound includes size() so that the empty part behind a trailing slash is visited. For "a/"
  // the parts are "a" and then an empty last one, which is allowed; "a//b" has its empty part in
  // the middle and is refused.
  while (at <= name.size()) {
    size_t end = name.find_first_of("/\\", at);
    const bool last = end == std::string::npos;
    if (last) end = name.size();
    const std::string part = name.substr(at, end - at);
    // Windows drops trailing dots and blanks from a name, so ". ." or "..."
    // would climb as ".." does; an empty step is only allowed at the end
    // (a folder entry).
    if (part.empty() && !last) return false;
    // Refuses "." and ".." along with longer runs of dots and blanks. A part with any other
    // character passes, such as "..a".
    if (!part.empty() && part.find_first_not_of(". ") == std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

Status SetModEnabled(const std::string& serverDir, const ModRow& mod, bool enabled,
                     const ReplacePolicy& policy) {
  switch (mod.kind) {
    case ModKind::kOfficial: {
      // The settings file identifies an official mod by its package name, so without one there is
      // nothing to switch.
      if (mod.packageName.empty()) {
        return Fail(ErrorCode::kBadAnswer, mod.name + " 的 Info.json 没有 PackageName，无法切换");
      }
      const FileWriteResult written =
          SetModActiveInFile(serverDir, mod.packageName, enabled, policy);
      // An unreadable file gets its own text, because the user can act on a file held by another
      // program.
      if (written.code == ErrorCode::kCannotRead) {
        return Fail(written.code, "PalModSettings.ini 无法读取（可能被占用），未改动");
      }
      if (!written.ok()) return Fail(written.code, "无法写入 PalModSettings.ini，未改动");
      return Status{};
    }
    case ModKind::kPak: return SwitchPak(mod, enabled, policy);
    case ModKind::kScript: return SwitchScript(mod, enabled, policy);
  }
  return Status{};
}

ModInstall InstallMod(const std::string& serverDir, const std::string& source) {
  // The folder test comes first, so a folder whose name ends in ".zip" is still installed as a
  // folder.
  if (IsDirectory(source)) return InstallFromFolder(serverDir, source);
  if (EndsWithIgnoringCase(source, ".zip")) return InstallFromZip(serverDir, source);
  if (EndsWithIgnoringCase(source, ".pak") && Exists(source))
    return InstallPakFile(serverDir, source);
  return Refused("只能安装 .zip 压缩包、文件夹或 .pak 文件");
}

ModRemoval RemoveMod(const std::string& dataDir, const ModRow& mod, const std::string& stamp,
                     const ReplacePolicy& policy) {
  ModRemoval result;
  // A Pak mod consists of several files, enabled or disabled; mods of the other kinds are moved
  // whole by their one path.
  const std::vector<std::string> from =
      mod.kind == ModKind::kPak ? PakFiles(mod.path) : std::vector<std::string>{mod.path};
  // PakFiles returns only files that exist, so the second test serves the single path of the other
  // kinds.
  if (from.empty() || !Exists(from.front())) {
    return Failed<ModRemoval>(ErrorCode::kCannotRead, "找不到 " + mod.path);
  }
  const std::string dir = RemovalDir(dataDir, stamp);
  if (!CreateDirectoryChain(dir + kPathSep)) {
    return Failed<ModRemoval>(ErrorCode::kCannotWrite, "无法创建 " + dir);
  }
  for (const std::string& path : from) {
    // The file name is kept with its ".disabled" suffix, so the moved files still show which state
    // the mod was in. The folder is new for this removal, so earlier ones are not mixed with it.
    if (!RenameRetrying(path, JoinPath(dir, FileName(path)), policy)) {
      return Failed<ModRemoval>(ErrorCode::kCannotReplace,
                                "无法移动 " + path + "（文件可能被占用，或不在同一磁盘）");
    }
  }
  result.movedTo = dir;
  result.detail = "已将模组 " + mod.name + " 移到 " + dir;
  return result;
}

RunningRule RuleWhileRunning(ModChange change, ModKind kind, bool serverRunning) {
  if (!serverRunning) return RunningRule::kFree;
  // Switching or removing a Pak mod renames its files, which a running server may hold. Installing
  // one adds new files, so it falls through to kNeedsRestart, as do all changes to the other
  // kinds.
  if (kind == ModKind::kPak && (change == ModChange::kSwitch || change == ModChange::kRemove)) {
    return RunningRule::kNeedsStop;
  }
  return RunningRule::kNeedsRestart;
}

}  // namespace korvane
