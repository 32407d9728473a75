#include "app/hang_watch_feature_win.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "app/server_api_access_win.h"
#include "common/file_util.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "ui/window_win.h"

namespace korvane {
namespace {

constexpr UINT_PTR kLookTimer = 1;
// Tests only: the stale limit and the wait after a save request, in
// seconds, in place of minutes (as KORVANE_UPDATE_CHECK_SECONDS does for the
// update check).
constexpr wchar_t kSaveWatchSecondsVariable[] = L"KORVANE_SAVE_WATCH_SECONDS";

int64_t SaveWatchSecondsForTests() {
  wchar_t seconds[16] = {};
  if (GetEnvironmentVariableW(kSaveWatchSecondsVariable, seconds, 16) == 0) return 0;
  return std::wcstol(seconds, nullptr, 10);
}

int ReadSetting(const AppContext& context, Setting setting, int (*parse)(const std::string&)) {
  // Read, not written when missing: the file's first-run layout stays.
  return parse(ReadText(IniDocument::Load(ToolSettingsPath(context.paths)), setting, ""));
}

// Seconds of the system's file time (since 1601, so never 0 for a real
// file): now, and the newest write of any Level.sav under the save folder
// (0 when there is none). Not std::filesystem's clock: libstdc++ counts it
// from 2174, so every time of today is negative.
int64_t FileTimeSeconds(const FILETIME& time) {
  ULARGE_INTEGER t;
  t.LowPart = time.dwLowDateTime;
  t.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(t.QuadPart / 10000000);
}

int64_t NowFileSeconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FileTimeSeconds(now);
}

int64_t NewestLevelSav(const std::string& saveGames) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int64_t newest = 0;
  for (fs::recursive_directory_iterator it(PathFromUtf8(saveGames), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename() != L"Level.sav") continue;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(it->path().c_str(), GetFileExInfoStandard, &data)) {
      newest = std::max(newest, FileTimeSeconds(data.ftLastWriteTime));
    }
  }
  return newest;
}

}  // namespace

// The looks run on a timer of a message-only window of their own, whatever
// windows are open.
class HangWatchFeature::LookTimer : public ui::Window {
 public:
  LookTimer(HINSTANCE instance, int periodMs, std::function<void()> tick) : tick_(std::move(tick)) {
    static constexpr ui::Frame kFrame{L"KorvaneHangWatch", "", WS_OVERLAPPED, {0, 0, 0, 0}};
    if (CreateFrame(instance, HWND_MESSAGE, kFrame)) {
      SetTimer(handle(), kLookTimer, static_cast<UINT>(periodMs), nullptr);
    }
  }

 private:
  void OnTimer(UINT_PTR timerId) override {
    if (timerId == kLookTimer) tick_();
  }
  void OnDestroy() override { KillTimer(handle(), kLookTimer); }

  std::function<void()> tick_;
};

HangWatchFeature::HangWatchFeature(const AppContext& context, const AppServices& services,
                                   HangWatchServer server)
    : context_(context),
      services_(services),
      server_(std::move(server)),
      watch_(ReadSetting(context, settings::kHangChecks, ParseHangChecks)),
      worker_(std::make_unique<ApiWorker>(context.instance, services.api.Factory())) {
  restartOnStaleSave_ = ReadFlag(IniDocument::Load(ToolSettingsPath(context.paths)),
                                 settings::kRestartOnStaleSave, false);
  if (SaveWatchSecondsForTests() > 0) saveWatch_.SetSaveWaitSeconds(SaveWatchSecondsForTests());
  const int seconds = ReadSetting(context, settings::kHangCheckSeconds, ParseHangCheckSeconds);
  timer_ = std::make_unique<LookTimer>(context.instance, seconds * 1000, [this] { Look(); });
}

HangWatchFeature::~HangWatchFeature() {
  timer_.reset();
  worker_.reset();  // waits for a look in hand
}

void HangWatchFeature::Look() {
  // One look at a time: a silent server holds each for the client's time limit.
  if (lookPending_) return;
  const bool watching = server_.running() && !server_.operationInProgress();
  const ServerApiTarget target = services_.api.Target();
  // Without a password the API answers nothing useful: no looks, and no
  // silence taken for a hang.
  if (!watching || !target.settings.enabled || ApiLacksPassword(target)) {
    JudgeSave(false, false);
    return Judge(false, 0, false);
  }
  const uint32_t server = server_.serverPid();
  lookPending_ = true;
  worker_->Post(target, [this, server](ApiSession& session) -> ApiWorker::Continuation {
                  ServerInfo info;
                  // Any answer counts as alive: a refused password is no hang.
                  const ApiResult result =
                      session.Call("info", [&](ServerApi& api) { return api.Info(info); });
                  const bool answered = result.ok() || result.status != 0;
                  std::vector<PlayerInfo> players;
                  const bool online =
                      result.ok() &&
                      session.Call("players", [&](ServerApi& api) { return api.Players(players); })
                          .ok() &&
                      !players.empty();
                  return [this, server, answered, online] {
                    lookPending_ = false;
                    // The server may have been stopped or restarted meanwhile.
                    const bool still = server_.running() && !server_.operationInProgress() &&
                                       server_.serverPid() == server;
                    Judge(still, server, answered);
                    JudgeSave(still, online);
                  };
                });
}

void HangWatchFeature::Judge(bool watching, uint32_t server, bool answered) {
  if (watch_.OnLook(watching, server, answered, context_.clock.Now())) {
    server_.endHung(watch_.HungText());
  }
}

}  // namespace korvane

namespace korvane {

void HangWatchFeature::JudgeSave(bool watching, bool playersOnline) {
  const std::string saveGames = context_.paths.serverDir + "Pal\\Saved\\SaveGames";
  const int64_t now = NowFileSeconds();
  const int64_t written = watching && playersOnline ? NewestLevelSav(saveGames) : 0;
  std::string worldText;
  (void)ReadWholeFile(context_.paths.serverDir + "Pal\\Saved\\Config\\WindowsServer\\PalWorldSettings.ini",
                      &worldText);
  const int64_t forTests = SaveWatchSecondsForTests();
  const int64_t limit =
      forTests > 0 ? forTests : StaleSaveLimitSeconds(AutoSaveSpanSeconds(worldText));
  switch (saveWatch_.OnLook(watching, playersOnline, now, written, limit)) {
    case SaveWatch::Action::kNone: return;
    case SaveWatch::Action::kAskSave: {
      services_.log.Write(log_kind::kSaved, "Level.sav 已 " + std::to_string((now - written) / 60) +
                                                " 分钟未更新 (玩家在线), 请求服务端保存");
      worker_->Post(services_.api.Target(), [](ApiSession& session) -> ApiWorker::Continuation {
                      session.Call("save", [](ServerApi& api) { return api.Save(); });
                      return [] {};
                    });
      return;
    }
    case SaveWatch::Action::kStale: {
      const std::string text = "玩家在线时 Level.sav 已 " + std::to_string((now - written) / 60) +
                               " 分钟未更新, 请求保存后 1 分钟内仍未写入" +
                               (restartOnStaleSave_ ? ", 平稳重启服务端" : "");
      services_.log.Write(log_kind::kSaveStale, text);
      if (restartOnStaleSave_) server_.restart("存档停止写入: 平稳重启");
      return;
    }
  }
}

}  // namespace korvane
