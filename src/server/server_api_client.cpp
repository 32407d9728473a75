#include "server/server_api_client.h"

#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "common/text.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

using Json = nlohmann::json;

namespace {

// Strips one outer pair and leaves inner characters alone. The size test keeps a lone quote from
// counting as both the opening and the closing one.
std::string Unquoted(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// A JSON answer as an object, or false. Never throws: a server that answers
// rubbish must not take the program down.
bool ParseObject(const std::string& body, Json* out) {
  // With exceptions off, malformed text gives a discarded value, which is not an object either, so
  // the one test below covers both cases.
  Json j = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return false;
  *out = std::move(j);
  return true;
}

// The visit in TakeFields picks among the Take overloads by the member's pointer type. The string
// and double versions win over the template, which leaves it int and int64_t.
void Take(const Json& value, std::string* out) {
  if (value.is_string()) *out = value.get<std::string>();
}

void Take(const Json& value, double* out) {
  if (value.is_number()) *out = value.get<double>();
}

// Whole numbers; a float the server sends for a count is rounded.
template <typename Int>
void Take(const Json& value, Int* out) {
  if (!value.is_number()) return;
  // Asking for an integer directly would cut the fraction: 59.6 must become 60, not 59.
  if (value.is_number_float()) {
    *out = static_cast<Int>(std::llround(value.get<double>()));
  } else {
    *out = value.get<Int>();
  }
}

// Where one key of an answer goes; a key that is missing or of another type
// leaves its member as it was.
struct Field {
  const char* key;
  // Points into the struct being filled, so a Field must not outlive it.
  std::variant<std::string*, double*, int*, int64_t*> member;
};

void TakeFields(const Json& object, const std::vector<Field>& fields) {
  for (const Field& field : fields) {
    auto it = object.find(field.key);
    if (it == object.end()) continue;
    std::visit([&](auto* member) { Take(*it, member); }, field.member);
  }
}

// The text of one running setting as the server wrote it.
std::string SettingText(const Json& value) {
  // Returned directly because dump would put JSON quotes around the text.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Dumped(const Json& j) {
  // Invalid UTF-8 in a message becomes U+FFFD rather than an exception.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Separates "no answer" from "an answer with a bad status". A transport failure keeps its own code
// and leaves status at 0. 401 gets a code of its own because Call retries on exactly that one.
ApiResult Classified(const LoopbackResponse& response) {
  ApiResult r;
  if (!response.ok()) {
    r.code = response.code;
    r.detail = response.detail;
    return r;
  }
  r.status = response.status;
  if (r.status >= 200 && r.status < 300) {
    r.code = ErrorCode::kOk;
  } else if (r.status == 401) {
    r.code = ErrorCode::kUnauthorized;
    r.detail = "HTTP 401: the admin password was refused";
  } else {
    r.code = ErrorCode::kHttpStatus;
    r.detail = "HTTP " + std::to_string(r.status);
  }
  return r;
}

}  // namespace

// Unreadable settings text, or a key missing from it, leaves the endpoint's default for that
// member.
ApiEndpoint ApiEndpointFromWorldSettings(const std::string& settingsText) {
  ApiEndpoint endpoint;
  std::vector<OptionElement> elements;
  if (!ReadOptionSettings(settingsText, &elements)) return endpoint;
  // A later duplicate wins, as in the game's reading of the list.
  for (const OptionElement& e : elements) {
    const std::string key = TrimWhiteSpace(e.key);
    const std::string value = TrimWhiteSpace(e.value);
    if (EqualsIgnoringAsciiCase(key, "RESTAPIEnabled")) {
      endpoint.enabled = EqualsIgnoringAsciiCase(Unquoted(value), "True");
    } else if (EqualsIgnoringAsciiCase(key, "RESTAPIPort")) {
      const std::string digits = Unquoted(value);
      char* end = nullptr;
      // The whole text must be a number from 1 to 65535. "8212x" stops at the x, "70000" is out of
      // range and an empty value leaves end null, so all three fall back to kDefaultApiPort.
      const long port = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
      endpoint.port = (end && *end == '\0' && port > 0 && port <= 65535) ? static_cast<int>(port)
                                                                         : kDefaultApiPort;
    } else if (EqualsIgnoringAsciiCase(key, "AdminPassword")) {
      endpoint.adminPassword = Unquoted(value);
    }
  }
  return endpoint;
}

std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three bytes, four characters each: 4 bytes give (4 + 2) / 3 * 4 =
  // 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter for bytes from 0x80 up, as in UTF-8 passwords: a signed char would extend
    // its sign over the higher bits. "Man" packs to 0x4D616E, splits into 19, 22, 5 and 46, and
    // comes out as "TWFu".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t left = bytes.size() - i;
  // One or two leftover bytes are padded with zero bits and the group is filled up with '=': "Ma"
  // gives "TWE=" and "M" gives "TQ==".
  if (left > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The receiver splits at the first colon, so a password may itself contain colons.
std::string BasicAuthorization(const std::string& password) {
  return "Basic " + Base64(std::string(kApiUser) + ":" + password);
}

namespace {

// Reads one answer into a fresh T: `fill` takes what it knows from the JSON
// object and says whether the answer has the expected shape. `*out` is
// changed only for a readable answer.
template <typename T, typename Fill>
bool ParseAnswer(const std::string& body, T* out, Fill fill) {
  Json j;
  if (!ParseObject(body, &j)) return false;
  // Members the answer does not mention end up at the struct's defaults, not at what the caller
  // held before.
  T value{};
  if (!fill(j, value)) return false;
  *out = std::move(value);
  return true;
}

// The keys of each answer object, as the server spells them.
std::vector<Field> FieldsOf(ServerInfo& info) {
  return {{"version", &info.version},
          {"servername", &info.serverName},
          {"description", &info.description},
          {"worldguid", &info.worldGuid}};
}

std::vector<Field> FieldsOf(ServerMetrics& m) {
  return {{"serverfps", &m.serverFps},
          {"currentplayernum", &m.currentPlayers},
          {"serverframetime", &m.serverFrameTimeMs},
          {"maxplayernum", &m.maxPlayers},
          {"uptime", &m.uptimeSeconds},
          {"days", &m.days}};
}

// Lookup is case-sensitive and the server mixes spellings (accountName, location_x), so these keys
// must stay exactly as they are.
std::vector<Field> FieldsOf(PlayerInfo& p) {
  return {{"name", &p.name},
          {"accountName", &p.accountName},
          {"playerId", &p.playerId},
          {"userId", &p.userId},
          {"ip", &p.ip},
          {"ping", &p.ping},
          {"location_x", &p.locationX},
          {"location_y", &p.locationY},
          {"level", &p.level},
          {"building_count", &p.buildingCount}};
}

// An answer that is one object of fields.
template <typename T>
bool ParseFields(const std::string& body, T* out) {
  // Accepts whatever object arrives: even {} succeeds and yields a struct of defaults.
  return ParseAnswer(body, out, [](const Json& j, T& value) {
    TakeFields(j, FieldsOf(value));
    return true;
  });
}

}  // namespace

bool ParseServerInfo(const std::string& body, ServerInfo* out) { return ParseFields(body, out); }

bool ParsePlayers(const std::string& body, std::vector<PlayerInfo>* out) {
  return ParseAnswer(body, out, [](const Json& j, std::vector<PlayerInfo>& players) {
    auto list = j.find("players");
    if (list == j.end() || !list->is_array()) return false;
    for (const Json& p : *list) {
      if (!p.is_object()) continue;
      PlayerInfo player;
      TakeFields(p, FieldsOf(player));
      // A playerId sent as a number (a loading player's -1) is kept as its
      // text: taken for missing, it would lose the player's loading state.
      auto id = p.find("playerId");
      if (id != p.end() && id->is_number_integer()) player.playerId = id->dump();
      players.push_back(std::move(player));
    }
    return true;
  });
}

bool ParseMetrics(const std::string& body, ServerMetrics* out) { return ParseFields(body, out); }

namespace {

// The first string member of `object` among `names`, or empty.
std::string FirstText(const Json& object, std::initializer_list<const char*> names) {
  // The order of names is their priority. A member that is not a string is passed over, but an
  // empty string ends the search.
  for (const char* name : names) {
    auto it = object.find(name);
    if (it != object.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// The game's answer is large (every actor of the world) and its layout is
// not documented: players are found wherever they stand, by their fields.
void CollectGuilds(const Json& node, std::vector<PlayerGuild>* out, int depth) {
  // Bounds the recursion, since the nesting is up to the server. The root is depth 0, so levels 0
  // to 16 are examined.
  if (depth > 16) return;
  if (node.is_object()) {
    PlayerGuild found;
    found.userId = FirstText(node, {"userId", "userid", "user_id", "UserId"});
    found.playerId = FirstText(node, {"playerId", "playerid", "player_id", "PlayerId"});
    found.guild = FirstText(node, {"guildName", "guildname", "guild_name", "GuildName"});
    auto guild = node.find("guild");
    // The guild may also be a nested object with its own name; it is consulted only when the node
    // has no flat guild name.
    if (found.guild.empty() && guild != node.end() && guild->is_object()) {
      found.guild = FirstText(*guild, {"name", "guildName", "guild_name"});
    }
    // One of the two ids is enough, but a player without a guild name is left out.
    if ((!found.userId.empty() || !found.playerId.empty()) && !found.guild.empty()) {
      out->push_back(std::move(found));
    }
  }
  if (node.is_object() || node.is_array()) {
    // Children of a matched object are searched too, so the result has one entry per matching
    // object, not per player.
    for (const Json& child : node) CollectGuilds(child, out, depth + 1);
  }
}

}  // namespace

bool ParseGameDataGuilds(const std::string& body, std::vector<PlayerGuild>* out) {
  Json j = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  // An array is accepted at the root here, unlike in ParseObject. Finding no guilds still counts
  // as success.
  if (!j.is_object() && !j.is_array()) return false;
  std::vector<PlayerGuild> guilds;
  CollectGuilds(j, &guilds, 0);
  *out = std::move(guilds);
  return true;
}

bool ParseRunningSettings(const std::string& body, std::vector<RunningSetting>* out) {
  return ParseAnswer(body, out, [](const Json& j, std::vector<RunningSetting>& settings) {
    // The JSON library keeps object keys sorted by default, so settings come out in key order
    // rather than in the order sent.
    for (auto it = j.begin(); it != j.end(); ++it) {
      settings.push_back({it.key(), SettingText(it.value())});
    }
    return true;
  });
}

bool IsLoadingPlayerId(const std::string& playerId) {
  if (playerId.empty()) return false;
  // A negative id (-1 and the like) stands for no player yet, as the zeros do.
  if (playerId[0] == '-') return true;
  for (char c : playerId) {
    if (c != '0') return false;
  }
  return true;
}

ServerApiClient::ServerApiClient(LoopbackHttp& http, int port, ApiCredentials credentials)
    : http_(http), port_(port), credentials_(std::move(credentials)) {}

void ServerApiClient::SetCredentials(ApiCredentials credentials) {
  credentials_ = std::move(credentials);
  // The remembered choice belonged to the old pair; keeping it could put the wrong new password
  // first.
  accepted_ = Accepted::kNone;
}

ApiResult ServerApiClient::Call(const char* method, const char* route, const std::string& body,
                                std::string* answer) {
  // Until a password has been accepted, the file's goes first unless it is empty. After that the
  // accepted one leads, whichever it was.
  const bool windowFirst = accepted_ == Accepted::kWindow ||
                           (accepted_ == Accepted::kNone && credentials_.filePassword.empty());
  const std::string& first = windowFirst ? credentials_.windowPassword : credentials_.filePassword;
  const std::string& second = windowFirst ? credentials_.filePassword : credentials_.windowPassword;

  LoopbackRequest request{port_, method, std::string(kApiBasePath) + route, body,
                          BasicAuthorization(first)};
  LoopbackResponse response = http_.Send(request);
  ApiResult result = Classified(response);
  bool usedWindow = windowFirst;
  // Only a 401 leads to a second send. After a timeout the server may already have acted, and
  // repeating could, for instance, announce a message twice.
  if (result.code == ErrorCode::kUnauthorized && second != first) {
    request.authorization = BasicAuthorization(second);
    response = http_.Send(request);
    result = Classified(response);
    usedWindow = !windowFirst;
  }
  // Any answer but a 401 means the password was taken: the next call starts
  // with it and needs one try.
  if (result.code == ErrorCode::kOk || result.code == ErrorCode::kHttpStatus) {
    accepted_ = usedWindow ? Accepted::kWindow : Accepted::kFile;
  }
  if (result.ok() && answer) *answer = std::move(response.body);
  return result;
}

template <typename T>
ApiResult ServerApiClient::Get(const char* route, bool (*parse)(const std::string&, T*), T* out) {
  std::string answer;
  ApiResult result = Call("GET", route, std::string(), &answer);
  // Parsing runs only on a 2xx body. On kBadAnswer the result still carries the HTTP status, which
  // shows that the server did answer.
  if (result.ok() && !parse(answer, out)) {
    result.code = ErrorCode::kBadAnswer;
    result.detail = std::string("unreadable answer to ") + route;
  }
  return result;
}

ApiResult ServerApiClient::Info(ServerInfo& out) { return Get("info", ParseServerInfo, &out); }

ApiResult ServerApiClient::Players(std::vector<PlayerInfo>& out) {
  return Get("players", ParsePlayers, &out);
}

ApiResult ServerApiClient::Metrics(ServerMetrics& out) {
  return Get("metrics", ParseMetrics, &out);
}

ApiResult ServerApiClient::Settings(std::vector<RunningSetting>& out) {
  return Get("settings", ParseRunningSettings, &out);
}

// Building the body as JSON escapes quotes and line breaks in the message. The null answer pointer
// means the reply's body is dropped.
ApiResult ServerApiClient::Announce(const std::string& message) {
  return Call("POST", "announce", Dumped({{"message", message}}), nullptr);
}

ApiResult ServerApiClient::Save() { return Call("POST", "save", std::string(), nullptr); }

ApiResult ServerApiClient::Shutdown(int waitSeconds, const std::string& message) {
  // A negative wait is sent as 0, so -5 asks for a shutdown without delay.
  return Call("POST", "shutdown",
              Dumped({{"waittime", waitSeconds < 0 ? 0 : waitSeconds}, {"message", message}}),
              nullptr);
}

ApiResult ServerApiClient::Stop() { return Call("POST", "stop", std::string(), nullptr); }

ApiResult ServerApiClient::Kick(const std::string& userId, const std::string& message) {
  // Requests spell this key "userid", while the players answer read above uses "userId".
  return Call("POST", "kick", Dumped({{"userid", userId}, {"message", message}}), nullptr);
}

ApiResult ServerApiClient::Ban(const std::string& userId, const std::string& message) {
  return Call("POST", "ban", Dumped({{"userid", userId}, {"message", message}}), nullptr);
}

ApiResult ServerApiClient::Unban(const std::string& userId) {
  return Call("POST", "unban", Dumped({{"userid", userId}}), nullptr);
}

// Replaces the base class's fixed 404 with a real request. A server without the route yields
// kHttpStatus, and `out` is then left alone, whereas the base version clears it.
ApiResult ServerApiClient::GameData(std::vector<PlayerGuild>& out) {
  return Get("game-data", ParseGameDataGuilds, &out);
}

}  // namespace korvane
