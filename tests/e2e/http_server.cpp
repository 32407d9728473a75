/*
 * Runs a small HTTP server on the loopback address that gives prepared answers and logs what it
 * was asked. The constructor opens the listener and starts an accepting thread, which hands each
 * connection to a worker thread of its own; the worker reads one request, logs it, looks up the
 * answer by path and closes. The answers, the log, the list of open connections and the stop flag
 * are shared under one mutex. An answer has to be registered before its request arrives, or the
 * client gets a 404. The destructor wakes and joins the threads, so none outlives the object.
 */
#include "http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cctype>

namespace korvane::e2e {
namespace {

// WSAStartup is reference counted; one for the life of the test process.
struct WinsockInit {
  WinsockInit() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  // The carriage return is stripped at the end only. If b finds a character then e does too, so
  // testing b alone is enough.
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// send may take fewer bytes than offered, so this loops until all are gone; it returns false once
// the connection fails or is shut down.
bool SendAll(SOCKET s, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    int chunk = static_cast<int>(std::min<size_t>(bytes.size() - at, 1 << 20));
    int n = send(s, bytes.data() + at, chunk, 0);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

ReceivedRequest Parse(const std::string& head) {
  ReceivedRequest request;
  size_t at = 0;
  bool first = true;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at, end - at);
    // After the last line this lands past the end of head, which ends the loop.
    at = end + 2;
    if (first) {
      request.requestLine = line;
      size_t a = line.find(' ');
      // If the first space is missing, b becomes npos as well and the three parts stay empty;
      // requestLine still holds the raw text.
      size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (a != std::string::npos && b != std::string::npos) {
        request.method = line.substr(0, a);
        request.path = line.substr(a + 1, b - a - 1);
        request.version = line.substr(b + 1);
      }
      first = false;
    } else if (!line.empty()) {
      request.headers.push_back(line);
    }
  }
  return request;
}

}  // namespace

// Names match without regard to case, and the first match wins. A missing header and an empty one
// both give "", so use HasHeader to tell them apart.
std::string ReceivedRequest::Header(const std::string& name) const {
  const std::string wanted = Lower(name);
  for (const std::string& line : headers) {
    size_t colon = line.find(':');
    if (colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == wanted) {
      return Trim(line.substr(colon + 1));
    }
  }
  return "";
}

bool ReceivedRequest::HasHeader(const std::string& name) const {
  const std::string wanted = Lower(name);
  return std::any_of(headers.begin(), headers.end(), [&](const std::string& line) {
    size_t colon = line.find(':');
    return colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == wanted;
  });
}

HttpServer::HttpServer() : listener_(INVALID_SOCKET) {
  // A function-local static is initialised once, even if several servers are constructed at the
  // same time.
  static WinsockInit init;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // On failure no thread is started and listener_ stays INVALID_SOCKET, which the destructor copes
  // with.
  if (s == INVALID_SOCKET) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  int size = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, SOMAXCONN) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    closesocket(s);
    return;
  }
  // Both fields are set before the thread starts, because AcceptLoop reads listener_ without a
  // lock.
  listener_ = s;
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the listener closes: when accept then fails, AcceptLoop finds stop_ true and
    // returns instead of trying again.
    stop_ = true;
    // Wakes threads blocked in recv or send on these connections.
    for (uintptr_t c : clients_) shutdown(static_cast<SOCKET>(c), SD_BOTH);
  }
  stopping_.notify_all();
  if (listener_ != INVALID_SOCKET) closesocket(static_cast<SOCKET>(listener_));
  // Joined without holding mutex_, since the acceptor and the workers each need it to finish.
  if (acceptor_.joinable()) acceptor_.join();
  // No new workers start once the acceptor has ended.
  for (std::thread& t : workers_) t.join();
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::Serve(const std::string& path, CannedResponse response) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an earlier answer for the same path; later lookups get the new one.
  responses_[path] = std::move(response);
}

std::vector<ReceivedRequest> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, because workers may append to the log as soon as the lock is released.
  return requests_;
}

// Compares the path as sent, query included: a request for "/ip?x=1" is not counted under "/ip".
size_t HttpServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(),
                                           [&](const ReceivedRequest& r) { return r.path == path; }));
}

// Returns true as soon as the server is stopping and false once ms have passed. The lock is
// released during the wait, so other workers carry on.
bool HttpServer::WaitStopped(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stopping_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void HttpServer::AcceptLoop() {
  for (;;) {
    SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection accepted just as the server stops is closed here, as the destructor has already
    // gone through clients_ and would not wake its worker.
    if (client == INVALID_SOCKET || stop_) {
      if (client != INVALID_SOCKET) closesocket(client);
      if (stop_) return;
      continue;
    }
    clients_.push_back(client);
    workers_.emplace_back([this, client] { Answer(client); });
  }
}

void HttpServer::Answer(uintptr_t clientId) {
  const SOCKET client = static_cast<SOCKET>(clientId);
  std::string head;
  char buffer[4096];
  // The whole head is searched after each read because the blank line may be split between two
  // reads. The size limit ends the loop for a peer that never sends one.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
    int n = recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
    // A TLS handshake record: this server speaks plain HTTP only, so it
    // hangs up at once rather than leave the client waiting for a reply.
    if (static_cast<unsigned char>(head[0]) == 0x16) break;
  }
  size_t end = head.find("\r\n\r\n");
  // Without a complete head nothing is logged or answered, and the connection goes straight to the
  // shutdown below.
  if (end != std::string::npos) {
    ReceivedRequest request = Parse(head.substr(0, end));
    // A posted body: what arrived after the head, then the rest of what
    // Content-Length announced (at most 1 MB).
    const long long announced = std::atoll(request.Header("Content-Length").c_str());
    // A missing or unreadable Content-Length converts to 0, so no body is read for it.
    if (announced > 0 && announced <= 1024 * 1024) {
      request.body = head.substr(end + 4);
      while (request.body.size() < static_cast<size_t>(announced)) {
        int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.body.append(buffer, static_cast<size_t>(n));
      }
      // Cuts off anything received beyond the announced length; a body that ended early keeps its
      // shorter size.
      request.body.resize(std::min(request.body.size(), static_cast<size_t>(announced)));
    }
    std::string path = request.path.substr(0, request.path.find('?'));
    CannedResponse response;
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Logged before any delay or hang-up, so requests that get no answer are counted too.
      requests_.push_back(request);
      auto it = responses_.find(path);
      if (it != responses_.end()) {
        // Copied under the lock, so that the delay and the sending can run without it while Serve
        // changes the table.
        response = it->second;
        known = true;
      }
    }
    if (!known) {
      response.status = 404;
      response.body = "not found";
    }
    const bool stopping = response.delayMs > 0 && WaitStopped(response.delayMs);
    if (!stopping && !response.closeWithoutAnswer) {
      // With a 5 byte body, -1 announces 5, 50 announces 50, and -2 leaves the header out so that
      // the close marks the end.
      long long length = response.contentLength == -1
                             ? static_cast<long long>(response.body.size())
                             : response.contentLength;
      std::string out = "HTTP/1.0 " + std::to_string(response.status) + " " +
                        Reason(response.status) + "\r\nContent-Type: " + response.contentType +
                        "\r\nConnection: close\r\n";
      if (length >= 0) out += "Content-Length: " + std::to_string(length) + "\r\n";
      out += "\r\n" + response.body;
      SendAll(client, out);
    }
  }
  shutdown(client, SD_SEND);
  // Let the peer read everything before the socket goes: drain until it
  // closes, or a few seconds at most.
  DWORD drainMs = 5000;
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&drainMs),
             sizeof drainMs);
  while (recv(client, buffer, sizeof buffer, 0) > 0) {
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Removed before the socket is closed, and under the same lock: the system may reuse the handle
  // value, and the destructor would then shut down a stranger's socket.
  clients_.erase(std::remove(clients_.begin(), clients_.end(), clientId), clients_.end());
  closesocket(client);
}

}  // namespace korvane::e2e
