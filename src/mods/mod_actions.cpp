/*
 * Switches installed mods on and off, moves them out of the server, and tells what such a change
 * needs while the server runs. The way depends on the kind: a Pak mod is switched by renaming its
 * files, a script mod by its enabled.txt marker and mods.txt, an official one by its package entry
 * in PalModSettings.ini. Removal moves the files or the folder into a fresh folder below the data
 * directory. The switching and removing functions do not ask RuleWhileRunning themselves, so that
 * is up to the caller.
 */
#include "mods/mod_actions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/app_paths.h"
#include "common/text.h"
#include "mods/mod_files.h"

namespace korvane {

namespace fs = std::filesystem;

namespace mod_files {

// The error_code form reports failure without throwing; a path that cannot be examined, for want
// of rights for instance, counts as not there.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(PathFromUtf8(path), ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(PathFromUtf8(path), ec);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         EqualsIgnoringAsciiCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

std::string FileName(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).filename());
}
std::string ParentDir(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).parent_path());
}

bool RenameRetrying(const std::string& from, const std::string& to, const ReplacePolicy& policy) {
  bool ok = false;
  RetryWhileBusy(
      [&] {
        std::error_code ec;
        fs::rename(PathFromUtf8(from), PathFromUtf8(to), ec);
        return !ec;
      },
      policy, &ok);
  return ok;
}


}  // namespace mod_files

namespace {

using namespace mod_files;

Status Fail(ErrorCode code, const std::string& text) {
  return Failed<Status>(code, text);
}

// "x.pak" (or "x.pak.disabled") -> the stem "x" in its folder.
std::string PakStem(const std::string& pakPath) {
  std::string p = pakPath;
  // sizeof counts the closing zero byte, hence the - 1. "x.pak.disabled" shrinks to "x.pak", and
  // the four bytes cut after that leave "x". Those four are not looked at, so the path must end in
  // .pak by then.
  if (EndsWithIgnoringCase(p, kDisabled)) p.resize(p.size() - (sizeof kDisabled - 1));
  return p.substr(0, p.size() - 4);
}

// The files of the Pak mod whose .pak is `pakPath`, as they are named now.
std::vector<std::string> PakFiles(const std::string& pakPath) {
  const std::string stem = PakStem(pakPath);
  std::vector<std::string> files;
  for (const char* part : kPakParts) {
    // Looks for both names of each part, so a mod whose files are partly switched off is still
    // found whole.
    for (const std::string& name : {stem + part, stem + part + kDisabled}) {
      if (Exists(name)) files.push_back(name);
    }
  }
  return files;
}

Status SwitchPak(const ModRow& mod, bool enabled, const ReplacePolicy& policy) {
  const std::string stem = PakStem(mod.path);
  std::vector<std::pair<std::string, std::string>> renames;
  for (const char* part : kPakParts) {
    const std::string on = stem + part, off = on + kDisabled;
    const std::string& from = enabled ? off : on;
    const std::string& to = enabled ? on : off;
    // A mod need not have every part; one that is missing under its old name is skipped.
    if (!Exists(from)) continue;
    // Refused while nothing has been renamed yet, which is why the pairs are gathered first and
    // renamed in a second loop.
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
    if (Exists(marker)) return Status{};
    const FileWriteResult written = WriteFileReplacing(marker, "", policy);
    if (!written.ok()) return Fail(written.code, "无法写入 " + marker);
    return Status{};
  }
  std::error_code ec;
  // Removing a marker that is not there sets no error, so a mod loaded through mods.txt alone gets
  // past this and is switched off below.
  fs::remove(PathFromUtf8(marker), ec);
  if (ec) return Fail(ErrorCode::kCannotWrite, "无法删除 " + marker + "（文件可能被占用）");
  // A "Name : 1" line in mods.txt would still load it.
  const std::string modsTxt = JoinPath(ParentDir(mod.path), "mods.txt");
  std::string text;
  if (ReadWholeFile(modsTxt, &text, 1024 * 1024) && ModsTxtEnables(text, FileName(mod.path))) {
    const FileWriteResult written =
        WriteFileReplacing(modsTxt, ModsTxtDisabling(text, FileName(mod.path)), policy);
    if (!written.ok()) return Fail(written.code, "无法写入 " + modsTxt);
  }
  return Status{};
}

// dataDir\Mods_Removed\<stamp>, or "<stamp>-2" and on when taken.
std::string RemovalDir(const std::string& dataDir, const std::string& stamp) {
  const std::string base = JoinPath(dataDir, kModsRemovedFolder);
  std::string dir = JoinPath(base, stamp);
  // Counts up until a name is free: when the stamp and the stamp with "-2" are both taken, the
  // result ends in "-3". Two removals with the same stamp thus do not mix their files.
  for (int n = 2; Exists(dir); ++n) dir = JoinPath(base, stamp + "-" + std::to_string(n));
  return dir;
}

}  // namespace

Status SetModEnabled(const std::string& serverDir, const ModRow& mod, bool enabled,
                     const ReplacePolicy& policy) {
  switch (mod.kind) {
    case ModKind::kOfficial: {
      if (mod.packageName.empty()) {
        return Fail(ErrorCode::kBadAnswer, mod.name + " 的 Info.json 没有 PackageName，无法切换");
      }
      const FileWriteResult written =
          SetModActiveInFile(serverDir, mod.packageName, enabled, policy);
      if (written.code == ErrorCode::kCannotRead) {
        return Fail(written.code, "PalModSettings.ini 无法读取（可能被占用），未改动");
      }
      if (!written.ok()) return Fail(written.code, "无法写入 PalModSettings.ini，未改动");
      // Read back as the server will read it: a switch is only told done
      // when the file now says so.
      const ModSettingsRead after = ReadModSettingsFile(serverDir);
      // One comparison serves both directions: the package must be listed after switching on and
      // not listed after switching off.
      if (!after.ok() || ListsPackage(ParseModSettings(after.text), mod.packageName) != enabled) {
        return Fail(ErrorCode::kCannotWrite,
                    "PalModSettings.ini 改写后服务端读到的仍不是" +
                        std::string(enabled ? "已启用" : "已停用") + "，请检查该文件");
      }
      return Status{};
    }
    case ModKind::kPak: return SwitchPak(mod, enabled, policy);
    case ModKind::kScript: return SwitchScript(mod, enabled, policy);
  }
  return Status{};
}

ModRemoval RemoveMod(const std::string& dataDir, const ModRow& mod, const std::string& stamp,
                     const ReplacePolicy& policy) {
  ModRemoval result;
  const std::vector<std::string> from =
      mod.kind == ModKind::kPak ? PakFiles(mod.path) : std::vector<std::string>{mod.path};
  // Testing empty() first is what allows front(). PakFiles returns files it has just seen, so the
  // Exists test matters for the other kinds, whose single path was taken over unchecked.
  if (from.empty() || !Exists(from.front())) {
    return Failed<ModRemoval>(ErrorCode::kCannotRead, "找不到 " + mod.path);
  }
  const std::string dir = RemovalDir(dataDir, stamp);
  if (!CreateDirectoryChain(dir + kPathSep)) {
    return Failed<ModRemoval>(ErrorCode::kCannotWrite, "无法创建 " + dir);
  }
  for (const std::string& path : from) {
    // A file keeps the name it had, a .disabled ending included, so the removal folder still shows
    // whether the mod was on.
    if (!RenameRetrying(path, JoinPath(dir, FileName(path)), policy)) {
      return Failed<ModRemoval>(ErrorCode::kCannotReplace,
                                "无法移动 " + path + "（文件可能被占用，或不在同一磁盘）");
    }
  }
  result.movedTo = dir;
  result.detail = "已将模组 " + mod.name + " 移到 " + dir;
  return result;
}

// Switching or removing a Pak mod renames the .pak files themselves and calls for a stop; other
// changes ask for a restart. Removing a script mod gives kNeedsRestart while the server runs and
// kFree when it does not.
RunningRule RuleWhileRunning(ModChange change, ModKind kind, bool serverRunning) {
  if (!serverRunning) return RunningRule::kFree;
  if (kind == ModKind::kPak && (change == ModChange::kSwitch || change == ModChange::kRemove)) {
    return RunningRule::kNeedsStop;
  }
  return RunningRule::kNeedsRestart;
}

}  // namespace korvane
