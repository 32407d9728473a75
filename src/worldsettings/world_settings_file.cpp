#include "worldsettings/world_settings_file.h"

#include <algorithm>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/text.h"

namespace korvane {
namespace {

constexpr char kListMarker[] = "OptionSettings=(";
constexpr char kFullWidthComma[] = "，";

// Every setting of the built-in default file, in its order.
// The ban-list address is spliced in between the two halves.
constexpr char kDefaultElementsHead[] =
    "Difficulty=None,RandomizerType=None,RandomizerSeed=\"\",DayTimeSpeedRate=1.000000,"
    "NightTimeSpeedRate=1.000000,ExpRate=1.000000,PalCaptureRate=1.000000,"
    "PalSpawnNumRate=1.000000,PalDamageRateAttack=1.000000,"
    "PalDamageRateDefense=1.000000,PlayerDamageRateAttack=1.000000,"
    "PlayerDamageRateDefense=1.000000,PlayerStomachDecreaceRate=1.000000,"
    "PlayerStaminaDecreaceRate=1.000000,PlayerAutoHPRegeneRate=1.000000,"
    "PlayerAutoHpRegeneRateInSleep=1.000000,PalStomachDecreaceRate=1.000000,"
    "PalStaminaDecreaceRate=1.000000,PalAutoHPRegeneRate=1.000000,"
    "PalAutoHpRegeneRateInSleep=1.000000,BuildObjectHpRate=1.000000,"
    "BuildObjectDamageRate=1.000000,BuildObjectDeteriorationDamageRate=1.000000,"
    "CollectionDropRate=1.000000,CollectionObjectHpRate=1.000000,"
    "CollectionObjectRespawnSpeedRate=1.000000,EnemyDropItemRate=1.000000,"
    "DeathPenalty=All,bEnablePlayerToPlayerDamage=False,bEnableFriendlyFire=False,"
    "bEnableInvaderEnemy=True,bActiveUNKO=False,bEnableAimAssistPad=True,"
    "bEnableAimAssistKeyboard=False,DropItemMaxNum=3000,DropItemMaxNum_UNKO=100,"
    "BaseCampMaxNum=128,BaseCampWorkerMaxNum=15,DropItemAliveMaxHours=1.000000,"
    "bAutoResetGuildNoOnlinePlayers=False,"
    "AutoResetGuildTimeNoOnlinePlayers=72.000000,GuildPlayerMaxNum=20,"
    "BaseCampMaxNumInGuild=4,PalEggDefaultHatchingTime=72.000000,"
    "WorkSpeedRate=1.000000,AutoSaveSpan=30.000000,bIsMultiplay=False,bIsPvP=False,"
    "bHardcore=False,bPalLost=False,bCanPickupOtherGuildDeathPenaltyDrop=False,"
    "bEnableNonLoginPenalty=True,bEnableFastTravel=True,"
    "bIsStartLocationSelectByMap=True,bExistPlayerAfterLogout=False,"
    "bEnableDefenseOtherGuildPlayer=False,bInvisibleOtherGuildBaseCampAreaFX=False,"
    "bBuildAreaLimit=False,ItemWeightRate=1.000000,CoopPlayerMaxNum=4,"
    "ServerPlayerMaxNum=32,ServerName=\"Default Palworld Server\",ServerDescription=\"\","
    "AdminPassword=\"\",ServerPassword=\"\",PublicPort=8211,PublicIP=\"\","
    "RCONEnabled=False,RCONPort=25575,Region=\"\",bUseAuth=True,BanListURL=\"";
constexpr char kDefaultElementsTail[] =
    "\","
    "RESTAPIEnabled=False,RESTAPIPort=8212,bShowPlayerList=False,"
    "ChatPostLimitPerMinute=10,AllowConnectPlatform=Steam,bIsUseBackupSaveData=True,"
    "LogFormatType=Text,SupplyDropSpan=180,EnablePredatorBossPal=True,"
    "MaxBuildingLimitNum=0,ServerReplicatePawnCullDistance=15000.000000";

size_t FindIgnoringCase(const std::string& text, const std::string& needle) {
  auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
  return it == text.end() ? std::string::npos : static_cast<size_t>(it - text.begin());
}

bool ContainsIgnoringCase(const std::string& text, const std::string& needle) {
  return FindIgnoringCase(text, needle) != std::string::npos;
}

bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Which "(" open a nesting level that only its matching ")" closes.
enum class Nesting {
  kEveryParenthesis,  // also "(EU)" inside a bare text
  kValueOpenings,     // only a "(" that starts a value (after "=", "(" or ",")
};

// Whether the last character before `at` that is not a blank is one after
// which a parenthesised value starts.
bool StartsValue(const std::string& text, size_t from, size_t at) {
  while (at > from && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
  if (at == from) return true;
  const char before = text[at - 1];
  return before == '=' || before == '(' || before == ',';
}

// Cuts the list that starts at `from` into element spans; false when its
// closing ")" is never reached.
bool CutList(const std::string& text, size_t from, bool honourQuotes, Nesting nesting,
             std::vector<std::pair<size_t, size_t>>* spans) {
  spans->clear();
  size_t start = from;
  int depth = 0;
  bool quoted = false;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') {
        ++i;  // an escaped character never ends the string
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"' && honourQuotes) {
      quoted = true;
    } else if (c == '(') {
      if (nesting == Nesting::kEveryParenthesis || StartsValue(text, from, i)) ++depth;
    } else if (c == ')') {
      if (depth == 0) {
        spans->push_back({start, i});
        return true;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      spans->push_back({start, i});
      start = i + 1;
    }
  }
  spans->clear();
  return false;
}

// Valid UTF-8 sequences are kept; every other byte becomes "?".
std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t need = 0;
    char32_t v = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      v = c & 0x07;
    }
    bool ok = need > 0;
    for (size_t k = 1; ok && k <= need; ++k) {
      if (i + k >= s.size()) {
        ok = false;
        break;
      }
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      ok = (t & 0xC0) == 0x80;
      v = (v << 6) | (t & 0x3F);
    }
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (ok && v >= minimum[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
      out.append(s, i, need + 1);
      i += need + 1;
    } else {
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string WorldSettingsDir(const std::string& serverDir) {
  return JoinPath(serverDir, "Pal\\Saved\\Config\\WindowsServer\\");
}

std::string WorldSettingsPath(const std::string& serverDir) {
  return WorldSettingsDir(serverDir) + kWorldSettingsFileName;
}

const std::string& DefaultWorldSettings() {
  static const std::string text =
      std::string("; This configuration file is a sample of the default server settings.\r\n"
                  "; Changes to this file will NOT be reflected on the server.\r\n"
                  "; To change the server settings, modify "
                  "Pal/Saved/Config/WindowsServer/PalWorldSettings.ini.\r\n") +
      kWorldSettingsHeader + "\r\n" + kListMarker + kDefaultElementsHead + kDefaultBanListUrl +
      kDefaultElementsTail + ")\r\n\r\n\r\n";
  return text;
}

void EnsureWorldSettingsFile(const std::string& serverDir) {
  CreateDirectoryChain(WorldSettingsDir(serverDir));
  const std::string path = WorldSettingsPath(serverDir);
  std::error_code ec;
  if (!std::filesystem::exists(PathFromUtf8(path), ec) && !ec) {
    WriteFileAtomically(path, DefaultWorldSettings());
  }
  std::string bytes;
  // Only a file that was read and is next to empty is replaced; one that
  // cannot be read (locked, a directory) is not ours to overwrite.
  if (ReadWholeFile(path, &bytes, 64) && bytes.size() <= 10) {
    WriteFileAtomically(path, DefaultWorldSettings());
  }
}

bool ReadOptionSettings(const std::string& text, std::vector<OptionElement>* elements) {
  elements->clear();
  const size_t marker = FindIgnoringCase(text, kListMarker);
  if (marker == std::string::npos) return false;
  const size_t from = marker + sizeof kListMarker - 1;
  std::vector<std::pair<size_t, size_t>> spans;
  // A lone "(" inside a bare text (a name ending in ":(") would hide the
  // list's end from the first two readings; the third counts only the
  // parentheses that open a value, so such a text does not cost every
  // setting of the file.
  if (!CutList(text, from, true, Nesting::kEveryParenthesis, &spans) &&
      !CutList(text, from, false, Nesting::kEveryParenthesis, &spans) &&
      !CutList(text, from, true, Nesting::kValueOpenings, &spans)) {
    return false;
  }
  for (const auto& [begin, end] : spans) {
    OptionElement e;
    e.raw = text.substr(begin, end - begin);
    if (Blank(e.raw)) continue;
    const size_t eq = e.raw.find('=');
    if (eq != std::string::npos) {
      e.key = e.raw.substr(0, eq);
      e.value = e.raw.substr(eq + 1);
    } else {
      e.value = e.raw;
    }
    elements->push_back(std::move(e));
  }
  return true;
}

void ApplyOptionSettings(const std::vector<OptionElement>& elements, WorldSettings* settings) {
  for (const OptionElement& e : elements) {
    const int row = FindRowByKey(settings->rows, e.key);
    if (row >= 0) {
      settings->rows[static_cast<size_t>(row)].value = ValidUtf8(e.value);
    } else {
      settings->extras.push_back(e.raw);
    }
  }
}

void LoadWorldSettings(const std::string& serverDir, WorldSettings* settings) {
  EnsureWorldSettingsFile(serverDir);
  std::string bytes;
  if (!ReadWholeFile(WorldSettingsPath(serverDir), &bytes)) return;
  // The file is read as UTF-8 up to its first zero byte (a UTF-16 file thus
  // holds no list).
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  std::vector<OptionElement> elements;
  if (ReadOptionSettings(bytes, &elements)) ApplyOptionSettings(elements, settings);
}

std::string SavedValue(const SettingRow& row) {
  std::string value = row.value;
  const bool quoted = ContainsIgnoringCase(row.key, "ServerDescription") ||
                      ContainsIgnoringCase(row.key, "BanListURL") ||
                      ContainsIgnoringCase(row.key, "Region");
  if (!quoted) {
    std::string out;
    for (char c : value) {
      if (c == ',') {
        out += kFullWidthComma;
      } else {
        out.push_back(c);
      }
    }
    return out;
  }
  if (value.empty() || value.front() != '"') value.insert(value.begin(), '"');
  if (value.back() != '"') value.push_back('"');
  if (std::count(value.begin(), value.end(), '"') == 1) value.push_back('"');
  return value;
}

std::string WorldSettingsText(const WorldSettings& settings) {
  std::string text = std::string(kWorldSettingsHeader) + "\r\n" + kListMarker;
  bool first = true;
  for (const SettingRow& row : settings.rows) {
    if (!first) text.push_back(',');
    first = false;
    text += row.key + "=" + SavedValue(row);
  }
  for (const std::string& extra : settings.extras) {
    if (!first) text.push_back(',');
    first = false;
    text += extra;
  }
  text.push_back(')');
  return text;
}

bool SaveWorldSettings(const WorldSettings& settings, const std::string& path) {
  return WriteFileAtomically(path, WorldSettingsText(settings));
}

}  // namespace korvane
