// The players feature's roster part: 全部玩家 in the players window, bans and
// unbans of any account (through the API while the server runs, in the
// game's ban list file while it is stopped), notes, the whitelist and its
// kicks, and the CSV export.
#include <atomic>
#include <ctime>
#include <memory>

#include "app/players_feature_win.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"

namespace korvane {
namespace {

// Gives the label for log and action lines: "Ann (steam_1)" when the name cell is "Ann", the bare
// "steam_1" when it is empty.
std::string WhoOf(const RosterRow& row) {
  const std::string& name = row.cells[kRosterName];
  return name.empty() ? row.userId : name + " (" + row.userId + ")";
}

// A server of this folder runs that the panel does not watch (started by
// hand), or is starting or stopping: its ban list is neither the panel's to
// rewrite nor reachable through the API from here.
constexpr char kBanListBusy[] =
    "本文件夹的服务端正在运行 (未由面板管理) 或正在启动/停止，封禁列表暂不能修改。"
    "请在主窗口点 “启动服务端” 接管它后再试。";

}  // namespace

// Each callback holds a bare `this`, so none may be called once the feature is gone. The row
// references are passed straight through and are valid only during the call.
RosterActions PlayersFeature::RosterPaneActions() {
  RosterActions a;
  a.changed = [this] { ShowRoster(); };
  a.ban = [this](const RosterRow& row, const std::string& m) { BanFromRoster(row, m); };
  a.unban = [this](const RosterRow& row) { UnbanId(row.userId); };
  a.whitelist = [this](const RosterRow& row) { AddToWhitelist(row); };
  a.note = [this](const RosterRow& row, const std::string& note) { SetNote(row, note); };
  a.exportCsv = [this](const std::string& path) { ExportCsv(path); };
  a.whitelistSwitch = [this](bool on) { SwitchWhitelist(on); };
  a.say = [this](const std::string& text) { Say(text); };
  return a;
}

// Rebuilds the pane from the keeper's present state and the pane's own filter. It returns at once
// when the window is closed, so callers may end with it unconditionally, even from a late API
// answer.
void PlayersFeature::ShowRoster() {
  if (!window_ || !window_->IsOpen()) return;
  // One moment serves both the rows and the totals, so the two cannot disagree about the time.
  const int64_t now = std::time(nullptr);
  const std::set<std::string> whitelist = roster_.Whitelist();
  std::vector<RosterRow> rows = RosterRows(roster_.roster(), roster_.BanList(), whitelist,
                                           window_->RosterFilterNow(), now, LocalUtcOffset(now));
  const std::string totals = RosterTotalsText(roster_.roster(), rows, now);
  window_->ShowRoster(std::move(rows), totals);
  // The switch is shown as the settings file has it, not as it was clicked, so a save that failed
  // puts the box back.
  window_->ShowWhitelist(WhitelistOn(), whitelist.size());
}

void PlayersFeature::BanFromRoster(const RosterRow& row, const std::string& message) {
  const std::string who = WhoOf(row);
  const std::string id = row.userId;
  if (!running_()) {
    if (!stoppedForFiles_()) return Say(kBanListBusy);
    // The game reads its ban list when it starts: the line waits there.
    std::string error;
    if (!roster_.BanInFile(id, &error)) return Say("封禁 " + who + " 失败：" + error);
    roster_.MarkBanned(id, true);
    roster_.SaveIfChanged(std::time(nullptr));
    log_.Write(log_kind::kBan, "封禁 " + who + " (服务端未运行，已写入封禁列表)");
    Say("已封禁 " + who + "，服务端下次启动时生效");
    return ShowRoster();
  }
  // The whole id: the game bans the account whether or not it is online.
  Request(
      "ban", [id, message](ServerApi& api) { return api.Ban(id, message); },
      [this, who, id, message](const ApiResult& r) {
        if (!r.ok()) return Say("封禁 " + who + " 失败：" + ApiProblemText(true, r));
        log_.Write(log_kind::kBan,
                   message.empty() ? "封禁 " + who : "封禁 " + who + ": " + message);
        roster_.MarkBanned(id, true);
        roster_.SaveIfChanged(std::time(nullptr));
        Say("已封禁 " + who);
        ShowRoster();
      });
}

void PlayersFeature::UnbanId(const std::string& userId) {
  // A running server keeps its list in memory and writes it back on its
  // own bans: the unban goes through the API, never into the file.
  if (running_()) return Unban(userId);
  if (!stoppedForFiles_()) return Say(kBanListBusy);
  // A stopped server keeps nothing in memory: its file is the list.
  std::string error;
  if (!roster_.UnbanInFile(userId, &error)) return Say("解除封禁 " + userId + " 失败：" + error);
  roster_.MarkBanned(userId, false);
  roster_.SaveIfChanged(std::time(nullptr));
  log_.Write(log_kind::kUnban, "解除封禁 " + userId + " (服务端未运行，已从封禁列表删除)");
  Say("已解除封禁 " + userId);
  ShowRoster();
}

// Works with or without a running server, as it only touches the roster keeper's whitelist. On an
// error nothing is saved or logged.
void PlayersFeature::AddToWhitelist(const RosterRow& row) {
  std::string error;
  if (!roster_.AddToWhitelist(row.userId, &error)) {
    return Say("加入白名单失败：" + error);
  }
  roster_.SaveIfChanged(std::time(nullptr));
  log_.Write(log_kind::kRoster, "加入白名单: " + WhoOf(row));
  Say("已加入白名单: " + WhoOf(row));
  ShowRoster();
}

// An empty note is passed on like any other text. The refresh comes last because it replaces the
// rows that `row` may point into.
void PlayersFeature::SetNote(const RosterRow& row, const std::string& note) {
  roster_.SetNote(row.userId, note);
  roster_.SaveIfChanged(std::time(nullptr));
  Say("已保存备注: " + WhoOf(row));
  ShowRoster();
}

// Exports the whole roster whatever the pane's filter shows: with 500 players held and 3 listed,
// the message still counts 500.
void PlayersFeature::ExportCsv(const std::string& path) {
  const int64_t now = std::time(nullptr);
  const std::string csv =
      RosterCsv(roster_.roster(), roster_.BanList(), roster_.Whitelist(), now, LocalUtcOffset(now));
  const FileWriteResult written = WriteFileReplacing(path, csv);
  Say(written.ok() ? "已导出 " + std::to_string(roster_.roster().size()) + " 名玩家到 " + path
                   : "导出失败：无法写入 " + path);
}

// Reads the file at every call, so no cached flag can differ from what is stored. A missing entry
// means off.
bool PlayersFeature::WhitelistOn() const {
  return ReadFlag(IniDocument::Load(ToolSettingsPath(context_.paths)), settings::kWhitelistEnabled,
                  false);
}

void PlayersFeature::SwitchWhitelist(bool on) {
  const std::string path = ToolSettingsPath(context_.paths);
  IniDocument ini = IniDocument::Load(path);
  WriteFlag(ini, settings::kWhitelistEnabled, on);
  // The message is written beside the switch, so the host finds it.
  if (!ini.Has(settings::kWhitelistMessage.section, settings::kWhitelistMessage.key)) {
    WriteText(ini, settings::kWhitelistMessage, kDefaultWhitelistMessage);
  }
  // The log gets a line only when the file was saved. The refresh further down runs in both cases
  // and sets the box from the file again.
  if (!ini.Save(path).ok()) {
    Say("无法保存设置文件 " + path + "，白名单开关未改变。");
  } else {
    log_.Write(log_kind::kRoster, on ? "白名单已开启" : "白名单已关闭");
    Say(on ? "白名单已开启：不在名单上的玩家会在下一次查看时被踢出。" : "白名单已关闭。");
  }
  ShowRoster();
  // Looks at once instead of waiting for the next timed look.
  if (on) Look();
}

void PlayersFeature::KickForWhitelist(const PlayerInfo& player) {
  const std::string message =
      ReadToolSetting(context_.paths, settings::kWhitelistMessage, kDefaultWhitelistMessage);
  const std::string id = player.userId;
  const std::string who = DescribePlayer(player);
  // The kick waits behind other requests: the host may have put the player
  // on the list, or switched the whitelist off, before its turn comes.
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  Request(
      "kick",
      [id, message, dropped, list = roster_.whitelistPath(),
       settingsPath = ToolSettingsPath(context_.paths)](ServerApi& api) {
        if (!ReadFlag(IniDocument::Load(settingsPath), settings::kWhitelistEnabled, false) ||
            !RosterKeeper::StillOffWhitelist(list, id)) {
          dropped->store(true);
          return ApiResult{};
        }
        return api.Kick(id, message);
      },
      [this, id, who, message, dropped](const ApiResult& r) {
        roster_.KickDone(id);
        if (r.ok() && !dropped->load())
          log_.Write(log_kind::kWhitelistKick, "不在白名单, 踢出 " + who + ": " + message);
      });
}

}  // namespace korvane
