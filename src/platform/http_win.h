// HttpClient over WinINet: HTTP and HTTPS GET (and POST of a small body), never answered from the
// cache, with bounded waits and a bounded body.
#pragma once

#include "platform/http.h"

namespace korvane {

class WinInetHttpClient : public HttpClient {
 public:
  // `userAgent` is sent as the User-Agent header.
  explicit WinInetHttpClient(std::string userAgent = "Korvane/1.0");
  HttpResponse Get(const HttpRequest& request) override;
  HttpResponse Post(const HttpRequest& request, const std::string& body,
                    const std::string& contentType) override;

 private:
  // `verb` "GET" or "POST"; `body` and `headers` are sent as given.
  HttpResponse Send(const wchar_t* verb, const HttpRequest& request, const std::string& body,
                    const std::wstring& headers);

  std::string userAgent_;
};

}  // namespace korvane
