// HttpClient over WinINet: HTTP and HTTPS GET, never answered from the
// cache, with bounded waits and a bounded body.
#pragma once

#include "platform/http.h"

namespace korvane {

class WinInetHttpClient : public HttpClient {
 public:
  // `userAgent` is sent as the User-Agent header.
  explicit WinInetHttpClient(std::string userAgent = "Korvane/1.0");
  HttpResponse Get(const HttpRequest& request) override;

 private:
  std::string userAgent_;
};

}  // namespace korvane
