// A bounded HTTP(S) GET, and a POST of a small body. The Windows
// implementation uses WinINet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/result.h"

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

// ok() once a complete answer has arrived, whatever its status code;
// until then (and by default) no answer: kUnreachable, kTimeout,
// kCancelled or kBadAnswer (an answer that broke off or was too long), with
// what the system said in `detail`. The caller words the message.
struct HttpResponse : Status {
  HttpResponse() { code = ErrorCode::kUnreachable; }
  static HttpResponse Answer(int status, std::string body) {
    HttpResponse response;
    response.code = ErrorCode::kOk;
    response.status = status;
    response.body = std::move(body);
    return response;
  }

  int status = 0;    // HTTP status code
  std::string body;  // the body, whatever the status
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse Get(const HttpRequest& request) = 0;
  // Sends `body` (of `contentType`, e.g. "application/json") to the
  // request's address, under the same limits as Get. Clients that cannot
  // post say so in the answer.
  virtual HttpResponse Post(const HttpRequest& request, const std::string& body,
                            const std::string& contentType) {
    (void)request;
    (void)body;
    (void)contentType;
    return Failed<HttpResponse>(ErrorCode::kSystem, "不支持 POST");
  }
};

}  // namespace korvane
