#include "app/schedule_webhook_win.h"

#include <mutex>
#include <thread>

#include "automation/webhook.h"
#include "platform/http_win.h"

namespace korvane {

// Workers hold the shared part, so a post still running when the panel
// closes touches nothing that is gone; its outcome is simply not read.
struct WebhookNotifier::Shared {
  WinInetHttpClient http{"Korvane/1.0"};
  std::mutex mutex;
  std::vector<WebhookOutcome> outcomes;
};

WebhookNotifier::WebhookNotifier() : shared_(std::make_shared<Shared>()) {}
WebhookNotifier::~WebhookNotifier() = default;

void WebhookNotifier::Send(const std::string& url, const std::string& message, bool test) {
  std::thread([shared = shared_, url, body = WebhookPayload(message), test] {
    HttpRequest request;
    request.url = url;
    request.connectTimeoutMs = 5000;
    request.readTimeoutMs = 5000;
    request.totalTimeoutMs = kTimeoutMs;
    request.accept = "application/json";
    HttpResponse response = shared->http.Post(request, body, "application/json");
    WebhookOutcome outcome;
    outcome.test = test;
    // Chat services answer 200 or 204; anything else was refused.
    outcome.ok = response.ok() && response.status >= 200 && response.status < 300;
    // The address is named without its token: that must stay out of the log.
    if (!response.ok()) {
      outcome.detail = "访问 " + WebhookUrlForLog(url) + " 失败: " + response.detail;
    } else if (!outcome.ok) {
      outcome.detail = WebhookUrlForLog(url) + " 答复 HTTP " + std::to_string(response.status);
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->outcomes.push_back(std::move(outcome));
  }).detach();
}

std::vector<WebhookOutcome> WebhookNotifier::TakeOutcomes() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  std::vector<WebhookOutcome> taken;
  taken.swap(shared_->outcomes);
  return taken;
}

}  // namespace korvane
