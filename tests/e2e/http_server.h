// A tiny HTTP server on 127.0.0.1 inside the test process, standing in for
// the web services the panel asks. It listens on a free port, answers each
// path with a canned response and records every request it received.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::e2e {

struct CannedResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  int delayMs = 0;                  // wait this long before answering
  bool closeWithoutAnswer = false;  // read the request, then hang up
  // The Content-Length sent: -1 for the body's size; a larger value makes
  // a truncated answer, a negative value below -1 sends none.
  long long contentLength = -1;
};

struct ReceivedRequest {
  std::string requestLine;           // e.g. "GET /ip HTTP/1.0"
  std::string method, path, version;
  std::vector<std::string> headers;  // "Name: value", as received
  std::string body;                  // as many bytes as Content-Length announced (POST)
  // The value of a header (name without regard to case), or "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

class HttpServer {
 public:
  HttpServer();   // listens on 127.0.0.1 with a port chosen by the system
  ~HttpServer();  // stops listening, cuts waits short, joins every thread
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool listening() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"

  // What to answer for a path (without the query); other paths get a 404.
  void Serve(const std::string& path, CannedResponse response);
  std::vector<ReceivedRequest> Requests() const;
  size_t RequestCount(const std::string& path) const;

 private:
  void AcceptLoop();
  void Answer(uintptr_t client);
  bool WaitStopped(int ms);  // true when the server is stopping

  uintptr_t listener_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
  std::map<std::string, CannedResponse> responses_;
  std::vector<ReceivedRequest> requests_;
  std::vector<uintptr_t> clients_;  // open connections, closed at shutdown
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace korvane::e2e
