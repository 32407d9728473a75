/*
 * Carries requests to the running server through one client and settles which password that client
 * sends. The ApiSession constructor makes the client only when the API is enabled and a password
 * is set; without one, Call fails at once and sends nothing. After a 401, Call can switch to a
 * client with the other password, which then serves the later calls too.
 */
#include "server/server_api_access.h"

#include <utility>

#include "server/activity_log.h"
#include "server/server_api_client.h"

namespace korvane {

std::string DescribeApiFailure(const ApiResult& r) {
  std::string text;
  switch (r.code) {
    case ErrorCode::kOk: text = "ok"; break;
    case ErrorCode::kUnauthorized: text = "密码被拒绝"; break;
    case ErrorCode::kHttpStatus: text = "服务端返回错误"; break;
    case ErrorCode::kUnreachable: text = "无法连接"; break;
    case ErrorCode::kTimeout: text = "超时"; break;
    case ErrorCode::kBadAnswer: text = "无法读取回答"; break;
    default: text = "出错"; break;  // codes no request gives
  }
  if (r.status != 0) text += " (HTTP " + std::to_string(r.status) + ")";
  if (!r.detail.empty()) text += ": " + r.detail;
  return text;
}

ServerApiFactory MakeServerApiFactory(LoopbackHttp& http) {
  return [&http](int port, const std::string& password) -> std::unique_ptr<ServerApi> {
    // Given as both of the client's passwords, so that the client's own
    // fallback tries nothing else: an empty password is never sent.
    return std::make_unique<ServerApiClient>(http, port, ApiCredentials{password, password});
  };
}

bool ApiLacksPassword(const ServerApiSettings& settings, const std::string& windowPassword) {
  return settings.enabled && settings.adminPassword.empty() && windowPassword.empty();
}

ApiSession::ApiSession(ServerApiFactory factory, ServerApiSettings settings,
                       std::string windowPassword, ActivityLog* log)
    : factory_(std::move(factory)), port_(settings.port), log_(log) {
  // Done before the early returns and before windowPassword is moved from, so both passwords are
  // registered even when no client is made.
  if (log_) {
    log_->AddSecret(settings.adminPassword);
    log_->AddSecret(windowPassword);
  }
  if (!settings.enabled || !factory_) return;
  if (ApiLacksPassword(settings, windowPassword)) {
    lacksPassword_ = true;
    return;
  }
  std::string first = settings.adminPassword.empty() ? windowPassword : settings.adminPassword;
  // With file password A and window password B, A goes first and B waits in other_. With no file
  // password, B goes first and nothing is left to fall back on.
  if (!settings.adminPassword.empty() && windowPassword != settings.adminPassword) {
    other_ = std::move(windowPassword);
  }
  api_ = factory_(port_, first);
}

ApiResult ApiSession::Call(const char* what,
                           const std::function<ApiResult(ServerApi&)>& request) {
  if (!api_) {
    return lacksPassword_ ? Failed<ApiResult>(ErrorCode::kUnauthorized, "AdminPassword 为空")
                          : Failed<ApiResult>(ErrorCode::kUnreachable);
  }
  // The request may run twice, so it must be repeatable.
  ApiResult r = request(*api_);
  if (r.code == ErrorCode::kUnauthorized && !other_.empty()) {
    // The file and the launch line disagree (one edited while the server
    // ran): the server uses whichever it started with.
    std::unique_ptr<ServerApi> retry = factory_(port_, other_);
    // Cleared before the second try, so a session falls back at most once, even if this password
    // is refused too.
    other_.clear();
    if (retry) {
      api_ = std::move(retry);
      r = request(*api_);
    }
  }
  // Only the final result is logged: a 401 cured by the other password leaves no entry.
  if (!r.ok() && log_) log_->Write(log_kind::kApiError, std::string(what) + ": " + DescribeApiFailure(r));
  return r;
}

}  // namespace korvane
