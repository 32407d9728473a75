// A bounded HTTP(S) GET. The Windows implementation uses WinINet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

struct HttpRequest {
  std::string url;                // http:// or https:// address
  int connectTimeoutMs = 5000;    // to connect
  int readTimeoutMs = 5000;       // for each read
  int totalTimeoutMs = 0;         // the whole request; 0: only the limits above
  size_t maxBodyBytes = 8 * 1024; // a longer body fails the request
  bool http10 = false;            // send an HTTP/1.0 request
  bool noCache = true;            // never answer from a cache
  std::string accept = "*/*";
  // Called after each piece of the body with the bytes so far and the total
  // announced by the server (0 when unknown). Returning false cancels.
  std::function<bool(uint64_t received, uint64_t total)> progress;
};

struct HttpResponse {
  bool ok = false;        // a complete answer arrived (any status code)
  int status = 0;         // HTTP status code
  std::string body;       // the body, whatever the status
  std::string error;      // why it failed, for the user
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse Get(const HttpRequest& request) = 0;
};

}  // namespace korvane
