#include "mods/safe_start.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "mods/mods_enabled.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

bool IsDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(PathFromUtf8(path), ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(PathFromUtf8(path), ec));
}

}  // namespace

SafeStart::SafeStart(std::string serverDir, Disk disk)
    : serverDir_(std::move(serverDir)), disk_(std::move(disk)) {
  if (!disk_.rename) {
    disk_.rename = [](const std::string& from, const std::string& to) {
      std::error_code ec;
      fs::rename(PathFromUtf8(from), PathFromUtf8(to), ec);
      return !ec;
    };
  }
  if (!disk_.sleep) {
    disk_.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  }
}

std::string SafeStart::PakModsDir() const { return JoinPath(serverDir_, kPakModsRel); }
std::string SafeStart::AsideDir() const { return JoinPath(serverDir_, kPakModsAsideRel); }
bool SafeStart::AsideExists() const { return IsDir(AsideDir()); }

bool SafeStart::RenameWithRetry(const std::string& from, const std::string& to) {
  for (int attempt = 1;; ++attempt) {
    if (disk_.rename(from, to)) return true;
    if (attempt >= kRenameTries) return false;
    disk_.sleep(kRenamePauseMs);
  }
}

std::vector<std::string> SafeStart::PutBack() {
  std::vector<std::string> log;
  const std::string aside = AsideDir(), mods = PakModsDir();
  if (!IsDir(aside)) return log;
  if (!Exists(mods)) {
    std::error_code parentError;
    fs::create_directories(PathFromUtf8(mods).parent_path(), parentError);
    if (RenameWithRetry(aside, mods)) {
      log.push_back("Pak 模组已放回 " + mods);
    } else {
      log.push_back("无法将 " + aside + " 放回 " + mods +
                    " (文件夹被其他程序占用), 下次启动或停止时会再试");
    }
    return log;
  }
  // ~mods was made again meanwhile (a mod installed during the run): it
  // keeps what it has, and gets what it lacks; nothing is overwritten.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(aside), ec), end; !ec && it != end;
       it.increment(ec)) {
    names.push_back(PathToUtf8(it->path().filename()));
  }
  size_t kept = 0;
  for (const std::string& name : names) {
    const std::string to = JoinPath(mods, name);
    if (Exists(to) || !RenameWithRetry(JoinPath(aside, name), to)) ++kept;
  }
  if (kept == 0) {
    std::error_code removeError;
    fs::remove(PathFromUtf8(aside), removeError);
    log.push_back("Pak 模组已放回 " + mods);
  } else {
    log.push_back(std::to_string(kept) + " 个 Pak 模组文件与 " + mods +
                  " 中已有的同名或无法移动, 仍留在 " + aside + ", 请手动处理");
  }
  return log;
}

SafeStart::Launch SafeStart::BeforeLaunch(bool byPerson) {
  Launch launch;
  const bool noMods = byPerson ? requested_ : noModsRun_;
  requested_ = false;
  noModsRun_ = noMods;
  // What an earlier run left aside comes back first: for a normal start
  // that is the point, and a start without mods then sets aside all of it.
  if (!noMods || Exists(PakModsDir())) launch.log = PutBack();
  if (!noMods) return launch;
  const std::string mods = PakModsDir(), aside = AsideDir();
  if (IsDir(mods)) {
    if (Exists(aside) || !RenameWithRetry(mods, aside)) {
      launch.ok = false;
      noModsRun_ = false;
      launch.refusal = " 无法移开 Pak 模组文件夹 " + mods +
                       " (可能被其他程序占用, 或 " + aside +
                       " 已存在), 未启动服务端. 请关闭占用它的程序后再试 ";
      launch.log.push_back("不加载模组启动被取消: 无法移开 " + mods);
      return launch;
    }
    launch.log.push_back("Pak 模组已暂时移至 " + aside + ", 服务端停止后放回");
  }
  launch.noMods = true;
  return launch;
}

std::vector<std::string> SafeStart::RunEnded() { return PutBack(); }

std::vector<std::string> SafeStart::RecoverIfStopped(bool serverRunning) {
  // The run stays one without mods for an automatic start (a server that
  // the PC ended under is started again as it ran); a person's is normal.
  if (serverRunning) return {};
  return PutBack();
}

}  // namespace korvane
