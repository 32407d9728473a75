/*
 * Carries out the actions of the mods window against a server that may be running. A change to the
 * mods turns back while an install is under way, lets MayChange settle it with the host, touches
 * the files, and hands the outcome to Done, which logs it, scans again and restarts the server if
 * that was agreed. Rows are known to the view by their index in scan_, so Refresh shows each new
 * scan as soon as it is made. installing_ holds other changes back while Install waits for its
 * work.
 */
#include "mods/mods_panel.h"

#include "common/message_box.h"

namespace korvane {
namespace {

constexpr char kInstallingText[] = "正在安装模组，请等安装完成……";

// An unset hook counts as a stopped server.
bool Running(const ModsHooks& hooks) {
  return hooks.serverRunning && hooks.serverRunning();
}

}  // namespace

std::vector<std::string> ModCells(const ModRow& row) {
  std::string note = row.problem;
  // A problem found by the scan takes the cell; the client-only remark fills it only when there is
  // none.
  if (note.empty() && row.kind == ModKind::kOfficial && row.clientOnly) note = "仅客户端";
  return {ModKindText(row.kind),
          row.name,
          row.version,
          row.author,
          row.enabled ? "已启用" : "已停用",
          note};
}

// The first state that applies gives the line, so an unreadable file hides the rest: the later
// checks mean something only once the settings were read.
std::string ModsNote(const ModScan& scan) {
  if (!scan.settings.ok()) {
    return "PalModSettings.ini 无法读取（可能被其他程序占用），官方模组暂不能切换";
  }
  if (!scan.settings.exists) {
    return "还没有 Mods\\PalModSettings.ini（服务端第一次启动时生成，启用官方模组时也会创建）";
  }
  bool officialOn = false;
  // The assignment binds last, so a row counts only when it is both official and enabled.
  for (const ModRow& row : scan.rows) officialOn |= row.kind == ModKind::kOfficial && row.enabled;
  if (officialOn && !scan.parsed.globalEnabled) {
    return "总开关 bGlobalEnableMod 未打开：已启用的官方模组也不会加载";
  }
  if (!scan.parsed.workshopRootDir.empty()) {
    return "WorkshopRootDir = " + scan.parsed.workshopRootDir;
  }
  return "官方模组在 Mods\\Workshop，改动在服务端下次启动时生效";
}

void ModsPanel::Refresh() {
  scan_ = ScanMods(hooks_.serverDir);
  view_.ShowMods(scan_, ModsNote(scan_));
  // A window opened again during the install shows it running.
  if (installing_) view_.ShowResult(kInstallingText);
}

// The pointer leads into scan_.rows and holds only until the next Refresh replaces them.
const ModRow* ModsPanel::Selected() {
  const int row = view_.SelectedRow();
  if (row < 0 || row >= static_cast<int>(scan_.rows.size())) {
    view_.ShowResult("请先在列表中选中一个模组。");
    return nullptr;
  }
  return &scan_.rows[row];
}

bool ModsPanel::MayChange(ModChange change, ModKind kind, const std::string& what, bool* restart) {
  *restart = false;
  switch (RuleWhileRunning(change, kind, Running(hooks_))) {
    case RunningRule::kFree: return true;
    case RunningRule::kNeedsStop:
      view_.Ask("服务端正在运行，Pak 模组的文件被服务端占用，不能" + what + "。\n请先停止服务端。",
                kModsCaption, kMbOk | kMbIconInformation);
      return false;
    case RunningRule::kNeedsRestart: break;
  }
  // Both hooks must be set before a restart is offered, which lets Done call restartGracefully
  // without testing it again.
  if (hooks_.restartAvailable && hooks_.restartAvailable() && hooks_.restartGracefully) {
    const int answer = view_.Ask("服务端正在运行，" + what + "要在服务端重启后才生效。\n是否现在" +
                                     what + "并重启服务端（先通知玩家并保存世界）？",
                                 kModsCaption, kMbYesNo | kMbIconQuestion);
    *restart = answer == kIdYes;
    // One answer decides both: anything but Yes drops the change along with the restart.
    return *restart;
  }
  view_.Ask("服务端正在运行，请先停止服务端再" + what +
                "。\n（开启 REST API 后，可以在这里直接重启服务端）",
            kModsCaption, kMbOk | kMbIconInformation);
  return false;
}

bool ModsPanel::RefusedWhileInstalling() {
  if (!installing_) return false;
  view_.ShowResult(kInstallingText);
  return true;
}

void ModsPanel::Done(const Status& status, const std::string& okText, bool restart,
                     bool windowOpen) {
  std::string text = status.ok() ? okText : status.detail;
  // The window may have gone with the whole program, whose close decided
  // the server's fate: the restart chosen with the change is not made then.
  const bool restartNow = status.ok() && restart && windowOpen;
  if (status.ok() && restart && !windowOpen) {
    text += "；窗口已关闭，未重启服务端，改动在服务端下次启动时生效";
  }
  // Logged before the window is considered, so an install that outlives its window still leaves a
  // line.
  if (hooks_.log) hooks_.log(status.ok() ? kModsLogKind : kModsFailedLogKind, text);
  if (windowOpen) {
    Refresh();
    view_.ShowResult(text);
    if (!status.ok()) view_.Ask(text, kModsCaption, kMbOk | kMbIconError);
  }
  // Last of all, when the change is already on disk, logged and shown.
  if (restartNow) hooks_.restartGracefully();
}

void ModsPanel::ToggleSelected() {
  if (RefusedWhileInstalling()) return;
  const ModRow* found = Selected();
  if (!found) return;
  // A copy, because a Refresh would replace the row that found points to while mod is still needed
  // below.
  const ModRow mod = *found;
  const bool on = !mod.enabled;
  const std::string what = std::string(on ? "启用" : "停用") + "模组";
  bool restart = false;
  if (!MayChange(ModChange::kSwitch, mod.kind, what, &restart)) return;
  const Status status = SetModEnabled(hooks_.serverDir, mod, on, hooks_.policy);
  Done(status,
       std::string(on ? "已启用" : "已停用") + ModKindText(mod.kind) + "模组 " + mod.name +
           (on && mod.clientOnly && mod.kind == ModKind::kOfficial ? "（仅客户端，服务端不会加载）"
                                                                   : ""),
       restart);
}

void ModsPanel::SetGlobal(bool enabled) {
  // With no settings file the call goes on even if the value already matches, so the write is
  // still attempted.
  if (scan_.parsed.globalEnabled == enabled && scan_.settings.exists) return;
  if (installing_) {
    view_.ShowMods(scan_, ModsNote(scan_));  // the checkbox back as it was
    RefusedWhileInstalling();
    return;
  }
  bool restart = false;
  const std::string what = std::string(enabled ? "打开" : "关闭") + "模组总开关";
  if (!MayChange(ModChange::kGlobalSwitch, ModKind::kOfficial, what, &restart)) {
    Refresh();  // the checkbox back as the file says
    return;
  }
  const FileWriteResult written = SetGlobalEnableInFile(hooks_.serverDir, enabled, hooks_.policy);
  Status status = written;
  if (!written.ok()) status.detail = "无法写入 PalModSettings.ini，模组总开关未改动";
  Done(status, std::string("模组总开关 bGlobalEnableMod 已") + (enabled ? "打开" : "关闭"),
       restart);
}

void ModsPanel::Install(const std::function<std::string()>& choose) {
  // The refusals come first, so the host is not asked for a file that could not be installed
  // anyway.
  if (RefusedWhileInstalling()) return;
  if (hooks_.mayInstall && !hooks_.mayInstall()) return;
  bool restart = false;
  if (!MayChange(ModChange::kInstall, ModKind::kOfficial, "安装模组", &restart)) return;
  const std::string source = choose ? choose() : "";
  if (source.empty()) return;
  view_.ShowResult(kInstallingText);
  ModInstall result;
  // The work writes into the local result by reference, so runAside must not return before the
  // work is done; the folder and the source are copied in.
  const auto work = [&result, serverDir = hooks_.serverDir, source] {
    result = InstallMod(serverDir, source);
  };
  // Set before the work starts: the window keeps answering during runAside, and a click there can
  // enter these methods again. It is cleared before Done, whose Refresh would otherwise show the
  // installing text.
  installing_ = true;
  bool windowOpen = true;
  if (hooks_.runAside) {
    windowOpen = hooks_.runAside(work);
  } else {
    work();
  }
  installing_ = false;
  Done(result, result.detail + "（尚未启用：选中后点“启用/停用”）", restart, windowOpen);
}

void ModsPanel::RemoveSelected() {
  if (RefusedWhileInstalling()) return;
  const ModRow* found = Selected();
  if (!found) return;
  const ModRow mod = *found;
  bool restart = false;
  if (!MayChange(ModChange::kRemove, mod.kind, "移除模组", &restart)) return;
  // A host who agreed to the restart has already confirmed the removal in that question, so it is
  // not asked twice.
  if (!restart && view_.Ask("确定要移除模组 " + mod.name + " 吗？\n它会被移到 PaLWorld_Data\\" +
                                kModsRemovedFolder + "\\ 下保存，不会被删除。",
                            kModsCaption, kMbYesNo | kMbIconQuestion) != kIdYes) {
    return;
  }
  const ModRemoval removal =
      RemoveMod(hooks_.dataDir, mod, hooks_.stamp ? hooks_.stamp() : "removed", hooks_.policy);
  Done(removal, removal.detail, restart);
}

}  // namespace korvane
