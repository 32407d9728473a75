// LoopbackHttp over WinHTTP: non-interactive, no proxy, 127.0.0.1 only,
// bounded (about 2 s to connect, 5 s for the whole exchange).
#pragma once

#include "platform/loopback_http.h"

namespace korvane {

class WinHttpLoopback : public LoopbackHttp {
 public:
  explicit WinHttpLoopback(int connectTimeoutMs = 2000, int totalTimeoutMs = 5000);
  LoopbackResponse Send(const LoopbackRequest& request) override;

 private:
  int connectTimeoutMs_;
  int totalTimeoutMs_;
};

}  // namespace korvane
