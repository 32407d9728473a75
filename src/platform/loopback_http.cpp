#include "platform/loopback_http.h"

namespace korvane {

std::string LoopbackRequestHeaders(const LoopbackRequest& request) {
  std::string headers;
  if (!request.authorization.empty()) headers += "Authorization: " + request.authorization + "\r\n";
  if (!request.body.empty()) {
    headers += "Content-Type: application/json; charset=utf-8\r\n";
  } else if (request.method == "POST") {
    // A POST without a body carries no length of its own, and the game's
    // API (like many servers) then waits for one or refuses the request.
    headers += "Content-Length: 0\r\n";
  }
  return headers;
}

}  // namespace korvane
