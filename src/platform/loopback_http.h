// HTTP to a service on this machine: the game server's REST API. Only the
// loopback address 127.0.0.1 is ever asked, so nothing here takes a host.
#pragma once

#include <string>

namespace korvane {

struct LoopbackRequest {
  int port = 0;
  std::string method;         // "GET", "POST"
  std::string path;           // absolute, e.g. "/v1/api/info"
  std::string body;           // sent as application/json when not empty
  std::string authorization;  // the whole header value; never logged
};

struct LoopbackResponse {
  enum class Outcome {
    kAnswered,     // an answer arrived, whatever its status
    kUnreachable,  // no connection
    kTimeout,      // connected, but no complete answer within the bound
  };
  Outcome outcome = Outcome::kUnreachable;
  int status = 0;      // with kAnswered
  std::string body;    // with kAnswered
  std::string detail;  // why it failed, for the log
};

class LoopbackHttp {
 public:
  virtual ~LoopbackHttp() = default;
  virtual LoopbackResponse Send(const LoopbackRequest& request) = 0;
};

}  // namespace korvane
