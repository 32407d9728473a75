// HTTP to a service on this machine: the game server's REST API. Only the
// loopback address 127.0.0.1 is ever asked, so nothing here takes a host.
#pragma once

#include <string>

#include "common/result.h"

namespace korvane {

struct LoopbackRequest {
  int port = 0;
  std::string method;         // "GET", "POST"
  std::string path;           // absolute, e.g. "/v1/api/info"
  std::string body;           // sent as application/json when not empty
  std::string authorization;  // the whole header value; never logged
};

// Ok when an answer arrived, whatever its status; otherwise kUnreachable (no
// connection) or kTimeout (connected, but no complete answer within the
// bound), with the detail for the log.
struct LoopbackResponse : Status {
  int status = 0;    // when ok
  std::string body;  // when ok
};

// The request's headers beyond the host's, each ending in CR LF: the
// authorization, the JSON body's type, and an explicit zero length for a
// POST without a body.
std::string LoopbackRequestHeaders(const LoopbackRequest& request);

class LoopbackHttp {
 public:
  virtual ~LoopbackHttp() = default;
  virtual LoopbackResponse Send(const LoopbackRequest& request) = 0;
};

}  // namespace korvane
