// Posting notifications to the webhook off the window's thread: each post
// runs on a worker of its own, bounded in time; what became of it is
// collected by the window's thread (which alone writes the activity log).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korvane {

struct WebhookOutcome {
  bool ok = false;
  bool test = false;   // the window's "发送测试消息"
  std::string detail;  // why it failed; the address without its token
};

class WebhookNotifier {
 public:
  WebhookNotifier();
  ~WebhookNotifier();
  WebhookNotifier(const WebhookNotifier&) = delete;
  WebhookNotifier& operator=(const WebhookNotifier&) = delete;

  // Starts the post of `message` to `url` and returns at once.
  void Send(const std::string& url, const std::string& message, bool test = false);
  // Posts finished since the last call.
  std::vector<WebhookOutcome> TakeOutcomes();

  // The whole post, connect to last byte, is given up after this.
  static constexpr int kTimeoutMs = 10000;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace korvane
