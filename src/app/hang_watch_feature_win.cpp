#include "app/hang_watch_feature_win.h"

#include "app/server_api_access_win.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "ui/window_win.h"

namespace korvane {
namespace {

constexpr UINT_PTR kLookTimer = 1;

int ReadSetting(const AppContext& context, Setting setting, int (*parse)(const std::string&)) {
  // Read, not written when missing: the file's first-run layout stays.
  return parse(ReadText(IniDocument::Load(ToolSettingsPath(context.paths)), setting, ""));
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
      worker_(std::make_unique<ApiWorker>(context.instance)) {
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
  const ServerApiSettings settings = services_.api.Settings();
  if (!watching || !settings.enabled) return Judge(false, 0, false);
  const uint32_t server = server_.serverPid();
  lookPending_ = true;
  worker_->Post(settings, context_.view.Text(ids::kAdminPasswordBox),
                [this, server](ApiSession& session) -> ApiWorker::Continuation {
                  ServerInfo info;
                  // Any answer counts as alive: a refused password is no hang.
                  const ApiResult result =
                      session.Call("info", [&](ServerApi& api) { return api.Info(info); });
                  const bool answered = result.ok() || result.status != 0;
                  return [this, server, answered] {
                    lookPending_ = false;
                    // The server may have been stopped or restarted meanwhile.
                    const bool still = server_.running() && !server_.operationInProgress() &&
                                       server_.serverPid() == server;
                    Judge(still, server, answered);
                  };
                });
}

void HangWatchFeature::Judge(bool watching, uint32_t server, bool answered) {
  if (watch_.OnLook(watching, server, answered, context_.clock.Now())) {
    server_.endHung(watch_.HungText());
  }
}

}  // namespace korvane
