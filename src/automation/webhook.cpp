#include "automation/webhook.h"

#include <nlohmann/json.hpp>

namespace korvane {
namespace {

// Byte length of the first `characters` UTF-8 characters (a broken byte
// counts as one, as the replacement it becomes).
size_t PrefixBytes(const std::string& text, size_t characters) {
  size_t at = 0;
  for (size_t n = 0; n < characters && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

}  // namespace

std::string WebhookPayload(const std::string& message) {
  nlohmann::json body;
  body["content"] = message.substr(0, PrefixBytes(message, kWebhookMaxCharacters));
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WebhookUrlForLog(const std::string& url) {
  size_t hostStart;
  if (url.compare(0, 8, "https://") == 0) {
    hostStart = 8;
  } else if (url.compare(0, 7, "http://") == 0) {
    hostStart = 7;
  } else {
    return std::string();
  }
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  std::string host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos
                                                                        : hostEnd - hostStart);
  // "user:password@host" hides a secret too.
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  if (host.empty()) return std::string();
  return url.substr(0, hostStart) + host + "/…";
}

}  // namespace korvane
