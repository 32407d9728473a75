#include "app/players_feature_win.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/server_api_access_win.h"
#include "app/ui_events_win.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

constexpr int kDefaultPollSeconds = 30;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Who(const PlayerRow& player) {
  return (player.name.empty() ? player.account : player.name) + " (" + player.userId + ")";
}

std::string WithMessage(const std::string& text, const std::string& message) {
  return message.empty() ? text : text + ": " + message;
}

}  // namespace

// The 30 s look runs on a timer of a message-only window of its own, so it
// goes on whether or not any window is open.
class PlayersFeature::PollTimer : public ui::Window {
 public:
  static constexpr UINT kMsgCheckStopped = WM_APP + 20;

  PollTimer(HINSTANCE instance, int periodMs, std::function<void()> tick,
            std::function<void()> checkStopped)
      : tick_(std::move(tick)), checkStopped_(std::move(checkStopped)) {
    static constexpr ui::Frame kFrame{L"KorvanePlayersPoll", "", WS_OVERLAPPED, {0, 0, 0, 0}};
    if (CreateFrame(instance, HWND_MESSAGE, kFrame)) {
      SetTimer(handle(), ids::kPlayersPollTimer, static_cast<UINT>(periodMs), nullptr);
    }
  }

 private:
  void OnTimer(UINT_PTR timerId) override {
    if (timerId == ids::kPlayersPollTimer) tick_();
  }
  void OnDestroy() override { KillTimer(handle(), ids::kPlayersPollTimer); }
  bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kMsgCheckStopped) return false;
    checkStopped_();
    *result = 0;
    return true;
  }

  std::function<void()> tick_;
  std::function<void()> checkStopped_;
};

PlayersFeature::PlayersFeature(const AppContext& context, const AppServices& services,
                               std::function<bool()> running,
                               std::function<bool()> stoppedForFiles)
    : context_(context),
      log_(services.log),
      api_(services.api),
      running_(std::move(running)),
      stoppedForFiles_(std::move(stoppedForFiles)),
      roster_(MakeRosterPaths(context.paths.dataDir, context.paths.serverDir),
              [this](const char* kind, const std::string& text) { log_.Write(kind, text); }),
      worker_(std::make_unique<ApiWorker>(context.instance, services.api.Factory())) {
  const int64_t now = std::time(nullptr);
  roster_.Open(now, LocalUtcOffset(now));
  // Read, not written when missing: the file's first-run layout stays as it was.
  int seconds = std::atoi(ReadText(IniDocument::Load(ToolSettingsPath(context.paths)),
                                   settings::kPlayersPollSeconds,
                                   std::to_string(kDefaultPollSeconds))
                              .c_str());
  if (seconds < 1 || seconds > 3600) seconds = kDefaultPollSeconds;
  pollTimer_ = std::make_unique<PollTimer>(
      context.instance, seconds * 1000, [this] { Look(); },
      [this] {
        if (running_()) return;
        startedHere_ = false;
        NotRunning();
      });
}

// The status line's tooltip. A static control lets the mouse through to
// its parent, so the tool is the main window's area under the line.
void PlayersFeature::AddStatusTip() {
  if (tooltip_) return;
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, context_.mainWindow, nullptr,
                             context_.instance, nullptr);
  HWND label = GetDlgItem(context_.mainWindow, ids::kServerStatusLabel);
  if (tooltip_ && label) {
    std::wstring text = Wide(statusTip_);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = context_.mainWindow;
    tool.uId = ids::kServerStatusLabel;
    GetWindowRect(label, &tool.rect);
    MapWindowPoints(nullptr, context_.mainWindow, reinterpret_cast<POINT*>(&tool.rect), 2);
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

PlayersFeature::~PlayersFeature() {
  worker_.reset();
  // The panel closes: whoever is online leaves the roster's count now.
  roster_.CloseSessions(std::time(nullptr));
  if (tooltip_) DestroyWindow(tooltip_);
}

// Kicking and banning differ only in the request and its words.
struct PlayersFeature::Removal {
  const char* what;  // the request's name
  ApiResult (ServerApi::*request)(const std::string& userId, const std::string& message);
  const char* logKind;
  const char* verb;  // "踢出 "
  const char* done;  // "已踢出 "
};

PlayersActions PlayersFeature::Actions() {
  PlayersActions actions;
  actions.refresh = [this] { Look(); };
  static const Removal kKick{"kick", &ServerApi::Kick, log_kind::kKick, "踢出 ", "已踢出 "};
  static const Removal kBan{"ban", &ServerApi::Ban, log_kind::kBan, "封禁 ", "已封禁 "};
  actions.kick = [this](const PlayerRow& p, const std::string& m) { Remove(kKick, p, m); };
  actions.ban = [this](const PlayerRow& p, const std::string& m) { Remove(kBan, p, m); };
  actions.unban = [this](const std::string& userId) { UnbanId(userId); };
  actions.broadcast = [this](const std::string& m) { Broadcast(m); };
  actions.roster = RosterPaneActions();
  return actions;
}

void PlayersFeature::OpenWindow() {
  if (window_ && window_->IsOpen()) return window_->BringToFront();
  // A closed window's handlers have all returned (a ban question is modal
  // to it), so it can go.
  window_ = std::make_unique<PlayersWindow>(Actions());
  window_->Create(context_.instance, context_.mainWindow);
  ShowRoster();
}

void PlayersFeature::Look() {
  if (!running_()) return NotRunning();
  if (lookPending_) return;  // the last look is still on its way
  const ServerApiTarget target = api_.Target();
  log_.AddSecret(target.settings.adminPassword);
  log_.AddSecret(target.windowPassword);
  if (!target.settings.enabled) {
    Snapshot off;
    return OnSnapshot(off);
  }
  // The game refuses every call while no password is set: none is made,
  // and the window says why (once in the log).
  if (ApiLacksPassword(target)) {
    if (!toldNoPassword_) log_.Write(log_kind::kApiError, kApiNeedsPasswordText);
    toldNoPassword_ = true;
    if (window_ && window_->IsOpen()) window_->ShowProblem(kApiNeedsPasswordText);
    SetStatusTip("");
    return;
  }
  toldNoPassword_ = false;
  lookPending_ = true;
  worker_->Post(target, [this](ApiSession& session) {
    auto found = std::make_shared<Snapshot>();
    found->enabled = true;
    found->result =
        session.Call("players", [&](ServerApi& api) { return api.Players(found->players); });
    if (found->result.ok()) {
      found->metricsOk =
          session.Call("metrics", [&](ServerApi& api) { return api.Metrics(found->metrics); })
              .ok();
      ServerInfo info;
      if (session.Call("info", [&](ServerApi& api) { return api.Info(info); }).ok()) {
        found->version = info.version;
      }
      // The guilds come from the game-data endpoint, which only a server
      // started with -enable-gamedata-api offers: its 404 means "not used",
      // not an error worth a log line every few seconds.
      session.Call("game-data", [&](ServerApi& api) {
        ApiResult r = api.GameData(found->guilds);
        if (r.code == ErrorCode::kHttpStatus && r.status == 404) {
          found->guilds.clear();
          return ApiResult{};
        }
        return r;
      });
    }
    return [this, found] {
      lookPending_ = false;
      OnSnapshot(*found);
    };
  });
}

void PlayersFeature::OnSnapshot(const Snapshot& snapshot) {
  const bool open = window_ && window_->IsOpen();
  apiEnabled_ = snapshot.enabled;
  lastMetrics_.reset();
  if (snapshot.enabled && snapshot.result.ok() && snapshot.metricsOk) lastMetrics_ = snapshot.metrics;
  if (!snapshot.enabled || !snapshot.result.ok()) {
    // One line in the window, never a box: this repeats every few seconds.
    // The watch keeps its list: a failed look says nothing of who left.
    if (open) window_->ShowProblem(ApiProblemText(snapshot.enabled, snapshot.result));
    SetStatusTip("");
    return;
  }
  if (startedHere_) watch_.StartedHere();
  startedHere_ = false;
  const PlayerChanges changes = watch_.Seen(snapshot.players);
  for (const PlayerInfo& p : changes.joined) {
    log_.Write(log_kind::kPlayerJoined, "加入: " + DescribePlayer(p));
  }
  for (const PlayerInfo& p : changes.left) {
    log_.Write(log_kind::kPlayerLeft, "离开: " + DescribePlayer(p));
  }
  for (const PlayerInfo& p :
       roster_.Seen(snapshot.players, std::time(nullptr), WhitelistOn())) {
    KickForWhitelist(p);
  }
  if (open) {
    window_->ShowProblem("");
    window_->ShowPlayers(PlayerRows(snapshot.players, snapshot.guilds));
    window_->ShowFigures(snapshot.metricsOk ? FiguresText(snapshot.metrics, snapshot.version)
                                            : "");
  }
  SetStatusTip(snapshot.metricsOk ? StatusTipText(snapshot.metrics) : "");
  if (open) ShowRoster();
}

void PlayersFeature::ServerStopped() {
  // A start or stop reports its end before the start button shows the new
  // state, so the look at that state waits until the report has returned.
  if (pollTimer_ && pollTimer_->handle()) {
    PostMessageW(pollTimer_->handle(), PollTimer::kMsgCheckStopped, 0, 0);
  }
}

void PlayersFeature::NotRunning() {
  lastMetrics_.reset();
  watch_.Reset();
  roster_.CloseSessions(std::time(nullptr));
  SetStatusTip("");
  if (window_ && window_->IsOpen()) {
    window_->ShowProblem("服务端未运行：启动服务端后，这里显示在线玩家。");
    ShowRoster();
  }
}

void PlayersFeature::SetStatusTip(const std::string& text) {
  if (text == statusTip_) return;
  statusTip_ = text;
  RecordUiEvent("status-tip|" + text);
  if (!tooltip_) return;
  std::wstring wide = Wide(text);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = context_.mainWindow;
  tool.uId = ids::kServerStatusLabel;
  tool.lpszText = wide.data();
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void PlayersFeature::Say(const std::string& text) {
  if (window_ && window_->IsOpen()) window_->ShowActionResult(text);
}

void PlayersFeature::Request(const char* what, std::function<ApiResult(ServerApi&)> request,
                             std::function<void(const ApiResult&)> done) {
  if (!running_()) return Say("服务端未运行。");
  const ServerApiTarget target = api_.Target();
  log_.AddSecret(target.settings.adminPassword);
  log_.AddSecret(target.windowPassword);
  if (!target.settings.enabled) return Say(ApiProblemText(false, ApiResult{}));
  std::string name = what;
  worker_->Post(target,
                [this, name, request = std::move(request), done = std::move(done)](
                    ApiSession& session) -> ApiWorker::Continuation {
                  const ApiResult result = session.Call(name.c_str(), request);
                  return [this, name, result, done] {
                    if (!result.ok()) {
                      log_.Write(log_kind::kApiError, name + ": " + DescribeApiFailure(result));
                    }
                    done(result);
                  };
                });
}

void PlayersFeature::Remove(const Removal& removal, const PlayerRow& player,
                            const std::string& message) {
  const std::string who = Who(player);
  Request(
      removal.what,
      [request = removal.request, id = player.userId, message](ServerApi& api) {
        return (api.*request)(id, message);
      },
      [this, removal, who, message, id = player.userId](const ApiResult& r) {
        if (!r.ok()) return Say(removal.verb + who + " 失败：" + ApiProblemText(true, r));
        log_.Write(removal.logKind, WithMessage(removal.verb + who, message));
        if (removal.request == &ServerApi::Ban) {
          roster_.MarkBanned(id, true);
          roster_.SaveIfChanged(std::time(nullptr));
        }
        Say(removal.done + who);
        Look();
      });
}

void PlayersFeature::Unban(const std::string& userId) {
  Request(
      "unban", [userId](ServerApi& api) { return api.Unban(userId); },
      [this, userId](const ApiResult& r) {
        if (!r.ok()) return Say("解除封禁 " + userId + " 失败：" + ApiProblemText(true, r));
        log_.Write(log_kind::kUnban, "解除封禁 " + userId);
        roster_.MarkBanned(userId, false);
        roster_.SaveIfChanged(std::time(nullptr));
        Say("已解除封禁 " + userId);
        ShowRoster();
      });
}

void PlayersFeature::Broadcast(const std::string& message) {
  Request(
      "announce",
      [this, message](ServerApi& api) {
        // On the worker: at most one message a second, however fast the
        // button is pressed (the jobs run one after another). The second
        // counts from the last one's answer, when the server surely had it.
        const int64_t wait = pacer_.WaitBefore(SteadyMs());
        if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        const ApiResult result = api.Announce(message);
        pacer_.Sent(SteadyMs());
        return result;
      },
      [this, message](const ApiResult& r) {
        if (!r.ok()) return Say("广播失败：" + ApiProblemText(true, r));
        log_.Write(log_kind::kBroadcast, "广播: " + message);
        Say("已广播: " + message);
      });
}

}  // namespace korvane
