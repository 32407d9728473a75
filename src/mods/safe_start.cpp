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

// ~mods first: the start is refused by its name when it cannot move.
const SafeStart::Item SafeStart::kItems[] = {
    {kPakModsRel, kPakModsAsideRel, "Pak 模组文件夹"},
    {kLogicModsRel, kLogicModsAsideRel, "蓝图模组文件夹 LogicMods"},
    {kUe4ssLoaderRel, kUe4ssLoaderAsideRel, "UE4SS 加载器 dwmapi.dll"},
    {kUe4ssRel, kUe4ssAsideRel, "UE4SS 文件夹"},
};

std::string SafeStart::PakModsDir() const { return JoinPath(serverDir_, kPakModsRel); }
std::string SafeStart::AsideDir() const { return JoinPath(serverDir_, kPakModsAsideRel); }

bool SafeStart::AsideExists() const {
  for (const Item& item : kItems) {
    if (Exists(JoinPath(serverDir_, item.aside))) return true;
  }
  return false;
}

bool SafeStart::RenameWithRetry(const std::string& from, const std::string& to) {
  for (int attempt = 1;; ++attempt) {
    if (disk_.rename(from, to)) return true;
    if (attempt >= kRenameTries) return false;
    disk_.sleep(kRenamePauseMs);
  }
}

std::vector<std::string> SafeStart::PutBack() {
  std::vector<std::string> log;
  for (const Item& item : kItems) {
    for (std::string& line : PutBack(item)) log.push_back(std::move(line));
  }
  return log;
}

std::vector<std::string> SafeStart::PutBack(const Item& item) {
  std::vector<std::string> log;
  const std::string aside = JoinPath(serverDir_, item.aside);
  const std::string live = JoinPath(serverDir_, item.live);
  if (!Exists(aside)) return log;
  if (!Exists(live)) {
    std::error_code parentError;
    fs::create_directories(PathFromUtf8(live).parent_path(), parentError);
    if (RenameWithRetry(aside, live)) {
      log.push_back(std::string(item.label) + "已放回 " + live);
    } else {
      log.push_back("无法将 " + aside + " 放回 " + live +
                    " (被其他程序占用), 下次启动或停止时会再试");
    }
    return log;
  }
  if (!IsDir(aside) || !IsDir(live)) {
    log.push_back(live + " 已存在, " + aside + " 仍留在原处, 请手动处理");
    return log;
  }
  // The folder was made again meanwhile (a mod installed during the run):
  // it keeps what it has, and gets what it lacks; nothing is overwritten.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(aside), ec), end; !ec && it != end;
       it.increment(ec)) {
    names.push_back(PathToUtf8(it->path().filename()));
  }
  size_t kept = 0;
  for (const std::string& name : names) {
    const std::string to = JoinPath(live, name);
    if (Exists(to) || !RenameWithRetry(JoinPath(aside, name), to)) ++kept;
  }
  if (kept == 0) {
    std::error_code removeError;
    fs::remove(PathFromUtf8(aside), removeError);
    log.push_back(std::string(item.label) + "已放回 " + live);
  } else {
    log.push_back(std::to_string(kept) + " 个文件与 " + live + " 中已有的同名或无法移动, 仍留在 " +
                  aside + ", 请手动处理");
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
  for (const Item& item : kItems) {
    if (!noMods || Exists(JoinPath(serverDir_, item.live))) {
      for (std::string& line : PutBack(item)) launch.log.push_back(std::move(line));
    }
  }
  if (!noMods) return launch;
  std::vector<const Item*> moved;
  for (const Item& item : kItems) {
    const std::string live = JoinPath(serverDir_, item.live);
    const std::string aside = JoinPath(serverDir_, item.aside);
    if (!Exists(live)) continue;
    if (Exists(aside) || !RenameWithRetry(live, aside)) {
      // All or nothing: a run with half of the mods is no test of them.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        for (std::string& line : PutBack(**it)) launch.log.push_back(std::move(line));
      }
      launch.ok = false;
      noModsRun_ = false;
      launch.refusal = std::string(" 无法移开 ") + item.label + " " + live +
                       " (可能被其他程序占用, 或 " + aside +
                       " 已存在), 未启动服务端. 请关闭占用它的程序后再试 ";
      launch.log.push_back("不加载模组启动被取消: 无法移开 " + live);
      return launch;
    }
    moved.push_back(&item);
    launch.log.push_back(std::string(item.label) + "已暂时移至 " + aside + ", 服务端停止后放回");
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
