// Notifications to a chat service's incoming webhook: a POST of
// {"content": "..."}, the shape Discord-style webhooks take.
#pragma once

#include <string>

namespace korvane {

// Longest "content" such services accept, in characters.
constexpr size_t kWebhookMaxCharacters = 2000;

// The JSON body for `message` (UTF-8). A longer message is cut to
// kWebhookMaxCharacters characters, never inside a character; bytes that are
// no UTF-8 become U+FFFD instead of making the body invalid JSON.
std::string WebhookPayload(const std::string& message);

// The address without its secret for logs: a webhook address carries its
// token in the path (".../api/webhooks/<id>/<token>"), and whoever holds it
// can post to the channel. Gives "https://host/…", or "" when the text is
// no http(s) address.
std::string WebhookUrlForLog(const std::string& url);

}  // namespace korvane
