#include "platform/winhttp_win.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/win_util.h"

namespace korvane {

namespace {

// Owns an HINTERNET of WinHTTP (session, connection or request).
class WinHttpHandle {
 public:
  WinHttpHandle() = default;
  explicit WinHttpHandle(HINTERNET h) : h_(h) {}
  ~WinHttpHandle() {
    if (h_) WinHttpCloseHandle(h_);
  }
  WinHttpHandle(WinHttpHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  WinHttpHandle& operator=(WinHttpHandle&& o) noexcept {
    if (this != &o) {
      if (h_) WinHttpCloseHandle(h_);
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;

  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_ = nullptr;
};

// A WinHTTP failure as the log words it (never with the request's headers).
// Until the request has gone out, any failure means nobody took the
// connection; after that, a timeout is a server that does not answer in time
// and anything else a connection lost on the way.
LoopbackResponse WinHttpFailure(const char* step, bool sent, DWORD error) {
  return Failed<LoopbackResponse>(
      sent && error == ERROR_WINHTTP_TIMEOUT ? ErrorCode::kTimeout : ErrorCode::kUnreachable,
      std::string("WinHTTP ") + step + " failed (" + std::to_string(error) + ")");
}

// One synchronous exchange, bounded by WinHTTP's own timeouts.
LoopbackResponse Exchange(const LoopbackRequest& request, int connectTimeoutMs,
                          int totalTimeoutMs) {
  const DWORD start = GetTickCount();
  // What is left of the whole bound, at least 1 ms (0 would mean "no limit"
  // to WinHTTP).
  auto left = [&] {
    const int spent = static_cast<int>(GetTickCount() - start);
    return totalTimeoutMs - spent > 1 ? totalTimeoutMs - spent : 1;
  };
  if (request.port <= 0 || request.port > 65535) {
    return Failed<LoopbackResponse>(ErrorCode::kUnreachable, "no API port");
  }

  // No proxy: a proxy set for the machine must never see the loopback API
  // or its password.
  WinHttpHandle session(WinHttpOpen(L"Korvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return WinHttpFailure("open", false, GetLastError());
  WinHttpSetTimeouts(session.get(), connectTimeoutMs, connectTimeoutMs, left(), left());
  WinHttpHandle connection(
      WinHttpConnect(session.get(), L"127.0.0.1", static_cast<INTERNET_PORT>(request.port), 0));
  if (!connection) return WinHttpFailure("connect", false, GetLastError());
  const std::wstring path = Wide(request.path);
  WinHttpHandle req(WinHttpOpenRequest(connection.get(), Wide(request.method).c_str(), path.c_str(),
                                       nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       0));
  if (!req) return WinHttpFailure("request", false, GetLastError());
  // A redirect would carry the password elsewhere; cookies and automatic
  // logons have no business here either.
  DWORD off = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
  WinHttpSetOption(req.get(), WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
  DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  WinHttpSetOption(req.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon);

  const std::wstring headers = Wide(LoopbackRequestHeaders(request));
  if (!WinHttpSendRequest(
          req.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
          headers.empty() ? 0 : static_cast<DWORD>(-1),
          request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data()),
          static_cast<DWORD>(request.body.size()), static_cast<DWORD>(request.body.size()), 0)) {
    return WinHttpFailure("send", false, GetLastError());
  }
  int receive = left();
  WinHttpSetOption(req.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receive, sizeof receive);
  if (!WinHttpReceiveResponse(req.get(), nullptr)) {
    return WinHttpFailure("receive", true, GetLastError());
  }

  LoopbackResponse r;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return WinHttpFailure("status", true, GetLastError());
  }
  // The API's answers are small; a body past 4 MiB is not one of them.
  constexpr size_t kMaxBody = 4u << 20;
  for (;;) {
    if (static_cast<int>(GetTickCount() - start) >= totalTimeoutMs) {
      return Failed<LoopbackResponse>(
          ErrorCode::kTimeout,
          "answer not complete within " + std::to_string(totalTimeoutMs) + " ms");
    }
    receive = left();
    WinHttpSetOption(req.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    char buf[8192];
    DWORD got = 0;
    if (!WinHttpReadData(req.get(), buf, sizeof buf, &got))
      return WinHttpFailure("read", true, GetLastError());
    if (got == 0) break;
    r.body.append(buf, got);
    if (r.body.size() > kMaxBody) {
      // Read as an answer that never completes, as before the limit.
      return Failed<LoopbackResponse>(
          ErrorCode::kTimeout, "answer larger than " + std::to_string(kMaxBody) + " bytes");
    }
  }
  r.status = static_cast<int>(status);
  return r;
}

// What the caller and the thread doing the exchange share; whoever leaves
// last frees it.
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  LoopbackResponse response;
};

}  // namespace

WinHttpLoopback::WinHttpLoopback(int connectTimeoutMs, int totalTimeoutMs)
    : connectTimeoutMs_(connectTimeoutMs), totalTimeoutMs_(totalTimeoutMs) {}

LoopbackResponse WinHttpLoopback::Send(const LoopbackRequest& request) {
  // The exchange runs on a thread of its own and the caller waits for it at
  // most the whole bound (and a little). WinHTTP's timeouts bound it on
  // Windows; Wine's WinHTTP does not apply the receive timeouts, and a hung
  // server would hold the caller for as long as it likes. An exchange given
  // up on finishes in the background and is dropped.
  auto pending = std::make_shared<Pending>();
  try {
    std::thread([pending, request, connect = connectTimeoutMs_, total = totalTimeoutMs_] {
      LoopbackResponse r = Exchange(request, connect, total);
      std::lock_guard<std::mutex> lock(pending->mutex);
      pending->response = std::move(r);
      pending->finished = true;
      pending->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return Exchange(request, connectTimeoutMs_, totalTimeoutMs_);
  }
  std::unique_lock<std::mutex> lock(pending->mutex);
  if (!pending->done.wait_for(lock, std::chrono::milliseconds(totalTimeoutMs_ + 250),
                              [&] { return pending->finished; })) {
    return Failed<LoopbackResponse>(
        ErrorCode::kTimeout, "no answer within " + std::to_string(totalTimeoutMs_) + " ms");
  }
  return std::move(pending->response);
}

}  // namespace korvane
