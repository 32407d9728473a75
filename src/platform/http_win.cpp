#include "platform/http_win.h"

#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win_util.h"

namespace korvane {
namespace {

// Big reads: a multi-megabyte download is a few dozen calls, not thousands.
constexpr DWORD kReadChunk = 64 * 1024;
// Extra time the watchdog grants beyond WinINet's own limits before it
// pulls the plug itself.
constexpr int kWatchdogSlackMs = 1000;

// Owns an HINTERNET (session, connection or request).
using InternetHandle = UniqueResource<HINTERNET, &InternetCloseHandle>;

// WinINet's connect timeout is not honoured everywhere (name resolution in
// particular is not bounded by it), so a blocking request could hang far
// longer than asked. The watchdog closes the request handle when its time
// is up; closing a handle is WinINet's documented way to cancel a blocking
// call on it from another thread. Wine's WinINet does not cancel that way:
// there its receive timeout ends the wait, and an answer that arrives after
// the watchdog fired is still refused as late.
class Watchdog {
 public:
  // `request` must outlive the watchdog; once the watchdog has closed the
  // handle, Stop (or the destructor, on any way out) lets go of it so that
  // it is never closed twice.
  Watchdog(InternetHandle& request, int timeoutMs)
      : request_(request),
        thread_([this, handle = request.get(), timeoutMs] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return stop_; })) {
            fired_ = true;
            InternetCloseHandle(handle);
          }
        }) {}
  ~Watchdog() { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Ends the watch; true when the watchdog had already closed the handle.
  bool Stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      wake_.notify_all();
      thread_.join();
      if (fired_) request_.release();
    }
    return fired_;
  }

 private:
  InternetHandle& request_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool fired_ = false;
  std::thread thread_;
};

std::string ErrorDescription(DWORD code) {
  switch (code) {
    case ERROR_INTERNET_TIMEOUT: return "等待回应超时";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return "无法解析服务器名称";
    case ERROR_INTERNET_CANNOT_CONNECT: return "无法连接到服务器";
    case ERROR_INTERNET_CONNECTION_ABORTED: return "连接被中断";
    case ERROR_INTERNET_CONNECTION_RESET: return "连接被重置";
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return "网址无效";
    case ERROR_INTERNET_OPERATION_CANCELLED: return "请求已取消";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return "服务器的回应无效";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return "安全连接失败";
    default: break;
  }
  // Texts of WinINet's own codes live in wininet.dll, not in the system table.
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                               FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"wininet.dll"), code, 0,
                           reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n > 0 && buffer) {
    text = Narrow(std::wstring(buffer, n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
      text.pop_back();
    }
  }
  if (buffer) LocalFree(buffer);
  return text.empty() ? "网络错误" : text;
}

HttpResponse Failure(ErrorCode code, std::string why) {
  return Failed<HttpResponse>(code, std::move(why));
}

// What kind of failure a system error code is.
ErrorCode KindOf(DWORD code) {
  switch (code) {
    case ERROR_INTERNET_TIMEOUT: return ErrorCode::kTimeout;
    case ERROR_INTERNET_OPERATION_CANCELLED: return ErrorCode::kCancelled;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET: return ErrorCode::kBadAnswer;
    default: return ErrorCode::kUnreachable;
  }
}

HttpResponse Failure(DWORD code) {
  return Failure(KindOf(code), ErrorDescription(code) + " (错误 " + std::to_string(code) + ")");
}

void SetTimeouts(HINTERNET h, const HttpRequest& request) {
  DWORD connect = static_cast<DWORD>(std::max(request.connectTimeoutMs, 1));
  DWORD receive = static_cast<DWORD>(std::max(request.readTimeoutMs, 1));
  // Failures are ignored: a handle kind that does not take an option keeps
  // the one inherited from its parent.
  InternetSetOptionW(h, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(h, INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof receive);
  InternetSetOptionW(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
  InternetSetOptionW(h, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

// The Content-Length header, or 0 when absent or unreadable.
uint64_t ContentLength(HINTERNET request) {
  wchar_t buffer[32] = {};
  DWORD size = sizeof buffer;
  if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, buffer, &size, nullptr)) return 0;
  uint64_t value = 0;
  for (const wchar_t* p = buffer; *p >= L'0' && *p <= L'9'; ++p) {
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(*p - L'0');
  }
  return value;
}

// Sends the request and reads the answer. A failure here may be the
// watchdog's doing; the caller asks it.
HttpResponse Exchange(HINTERNET handle, const HttpRequest& request, const std::string& body,
                      const std::wstring& headers, Watchdog& watchdog) {
  const BOOL sent = HttpSendRequestW(
      handle, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
      body.empty() ? nullptr : const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));
  const DWORD sendError = sent ? 0 : GetLastError();
  if (request.totalTimeoutMs <= 0) watchdog.Stop();
  if (!sent) return Failure(sendError);

  HttpResponse response;
  DWORD status = 0;
  DWORD size = sizeof status;
  // A connection closed before any status line is no answer (Wine's WinINet
  // lets such a request "succeed" without a status).
  if (!HttpQueryInfoW(handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                      nullptr) ||
      status == 0) {
    return Failure(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  }
  response.status = static_cast<int>(status);
  const uint64_t total = ContentLength(handle);
  if (total > request.maxBodyBytes) {
    return Failure(ErrorCode::kBadAnswer, "回应过长 (" + std::to_string(total) + " 字节)");
  }
  // Room for the announced body plus the last read's spare, so that a big
  // download is never copied while it grows.
  if (total > 0) response.body.reserve(static_cast<size_t>(total) + kReadChunk + 1);

  for (;;) {
    const size_t at = response.body.size();
    // One byte beyond the limit is enough to know the body is too long.
    const size_t left = request.maxBodyBytes - at;
    const DWORD want = left < kReadChunk ? static_cast<DWORD>(left + 1) : kReadChunk;
    response.body.resize(at + want);
    DWORD got = 0;
    const BOOL read = InternetReadFile(handle, &response.body[at], want, &got);
    const DWORD readError = read ? 0 : GetLastError();
    response.body.resize(at + got);
    if (!read) return Failure(readError);
    if (got == 0) break;
    if (response.body.size() > request.maxBodyBytes) {
      return Failure(ErrorCode::kBadAnswer, "回应过长 (超过 " + std::to_string(request.maxBodyBytes) + " 字节)");
    }
    if (request.progress && !request.progress(response.body.size(), total)) {
      return Failure(ErrorCode::kCancelled, ErrorDescription(ERROR_INTERNET_OPERATION_CANCELLED));
    }
  }
  if (total > 0 && response.body.size() < total) {
    return Failure(ErrorCode::kBadAnswer, "回应不完整 (" + std::to_string(response.body.size()) + " / " +
                            std::to_string(total) + " 字节)");
  }
  response.code = ErrorCode::kOk;
  return response;
}

}  // namespace

WinInetHttpClient::WinInetHttpClient(std::string userAgent) : userAgent_(std::move(userAgent)) {}

HttpResponse WinInetHttpClient::Get(const HttpRequest& request) {
  return Send(L"GET", request, "", L"");
}

HttpResponse WinInetHttpClient::Post(const HttpRequest& request, const std::string& body,
                                     const std::string& contentType) {
  return Send(L"POST", request, body, L"Content-Type: " + Wide(contentType) + L"\r\n");
}

HttpResponse WinInetHttpClient::Send(const wchar_t* verb, const HttpRequest& request,
                                     const std::string& body, const std::wstring& headers) {
  const std::string& url = request.url;
  const std::wstring wideUrl = Wide(url);

  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  // Non-zero lengths with null buffers: the parts point into wideUrl.
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts)) {
    return Failure(ErrorCode::kUnreachable, "网址无效");
  }
  const bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if ((!https && parts.nScheme != INTERNET_SCHEME_HTTP) || parts.dwHostNameLength == 0) {
    return Failure(ErrorCode::kUnreachable, "网址无效");
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  InternetHandle session(
      InternetOpenW(Wide(userAgent_).c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return Failure(GetLastError());
  SetTimeouts(session.get(), request);

  InternetHandle connection(InternetConnectW(session.get(), host.c_str(), parts.nPort, nullptr,
                                             nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return Failure(GetLastError());
  SetTimeouts(connection.get(), request);

  DWORD flags = INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH;
  if (request.noCache) flags |= INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (https) flags |= INTERNET_FLAG_SECURE;
  const std::wstring accept = Wide(request.accept);
  const wchar_t* acceptTypes[] = {accept.c_str(), nullptr};
  InternetHandle handle(HttpOpenRequestW(connection.get(), verb, path.c_str(),
                                         request.http10 ? L"HTTP/1.0" : nullptr, nullptr,
                                         request.accept.empty() ? nullptr : acceptTypes, flags, 0));
  if (!handle) return Failure(GetLastError());
  SetTimeouts(handle.get(), request);

  // Until the headers are in, only the watchdog bounds name resolution and
  // connecting; with a total limit it also bounds the body.
  const int watchMs = request.totalTimeoutMs > 0
                          ? request.totalTimeoutMs
                          : std::max(request.connectTimeoutMs, 1) +
                                std::max(request.readTimeoutMs, 1) + kWatchdogSlackMs;
  const HINTERNET raw = handle.get();
  Watchdog watchdog(handle, watchMs);
  HttpResponse response = Exchange(raw, request, body, headers, watchdog);
  if (watchdog.Stop()) return Failure(ErrorCode::kTimeout, ErrorDescription(ERROR_INTERNET_TIMEOUT));
  return response;
}

}  // namespace korvane
