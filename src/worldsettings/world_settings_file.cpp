#include "worldsettings/world_settings_file.h"

#include <algorithm>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/text.h"
#include "worldsettings/setting_value.h"
#include "worldsettings/settings_more_keys.h"

namespace korvane {
namespace {

constexpr char kListMarker[] = "OptionSettings=(";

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

// Where the key of an element ends: its first "=" outside quotes and
// parentheses, or npos. An unclosed quote runs to the end.
size_t KeyEnd(const std::string& raw) {
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quoted) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == '=' && depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// A key as written back: as it is when it cannot be mistaken for anything
// but a key, else quoted (only a damaged file gives such keys).
std::string KeyText(const std::string& key) {
  bool plain = key == TrimWhiteSpace(key);
  for (char c : key) {
    if (c == ',' || c == '(' || c == ')' || c == '"' || c == '=' || c == '\\') plain = false;
  }
  if (plain) return key;
  if (IsQuotedString(key)) return key;
  return QuotedText(DecodedValue(key));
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

std::string InstalledDefaultsPath(const std::string& serverDir) {
  return JoinPath(serverDir, kInstalledDefaultsFileName);
}

std::string SettingsSectionOf(const std::string& text) {
  // The header must start a line (after blanks); the section runs to the
  // next line that starts a section.
  size_t at = 0;
  while (true) {
    const size_t found = FindIgnoringCase(text.substr(at), kWorldSettingsHeader);
    if (found == std::string::npos) return {};
    const size_t begin = at + found;
    size_t lineStart = begin;
    while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) --lineStart;
    if (lineStart == 0 || text[lineStart - 1] == '\n') {
      size_t end = text.find('\n', begin);
      while (end != std::string::npos) {
        size_t next = end + 1;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
        if (next < text.size() && text[next] == '[') return text.substr(begin, end + 1 - begin);
        end = text.find('\n', end + 1);
      }
      return text.substr(begin);
    }
    at = begin + 1;
  }
}

InstalledDefaults ReadInstalledDefaults(const std::string& serverDir) {
  InstalledDefaults defaults;
  std::string bytes;
  if (!ReadWholeFile(InstalledDefaultsPath(serverDir), &bytes)) return defaults;
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  // A byte-order mark is the editor's, not the game's: the section starts
  // after it anyway.
  std::string section = SettingsSectionOf(bytes);
  ListReading how = ListReading::kExact;
  if (section.empty() || !ReadOptionSettings(section, &defaults.elements, &how) ||
      how != ListReading::kExact) {
    defaults.elements.clear();
    return defaults;
  }
  defaults.found = true;
  defaults.section = std::move(section);
  return defaults;
}

std::string FirstUseWorldSettings(const std::string& serverDir) {
  InstalledDefaults installed = ReadInstalledDefaults(serverDir);
  return installed.found ? installed.section : DefaultWorldSettings();
}

void EnsureWorldSettingsFile(const std::string& serverDir) {
  CreateDirectoryChain(WorldSettingsDir(serverDir));
  const std::string path = WorldSettingsPath(serverDir);
  std::error_code ec;
  if (!std::filesystem::exists(PathFromUtf8(path), ec) && !ec) {
    WriteFileAtomically(path, FirstUseWorldSettings(serverDir));
  }
  std::string bytes;
  // Only a file that was read and is next to empty is replaced; one that
  // cannot be read (locked, a directory) is not ours to overwrite.
  if (ReadWholeFile(path, &bytes, 64) && bytes.size() <= 10) {
    WriteFileAtomically(path, FirstUseWorldSettings(serverDir));
  }
}

bool ReadOptionSettings(const std::string& text, std::vector<OptionElement>* elements,
                        ListReading* reading) {
  elements->clear();
  if (reading) *reading = ListReading::kExact;
  const size_t marker = FindIgnoringCase(text, kListMarker);
  if (marker == std::string::npos) return false;
  const size_t from = marker + sizeof kListMarker - 1;
  std::vector<std::pair<size_t, size_t>> spans;
  // A lone "(" inside a bare text (a name ending in ":(") would hide the
  // list's end from the first two readings; the third counts only the
  // parentheses that open a value, so such a text does not cost every
  // setting of the file.
  ListReading how = ListReading::kExact;
  if (!CutList(text, from, true, Nesting::kEveryParenthesis, &spans)) {
    how = ListReading::kQuotesUnpaired;
    if (!CutList(text, from, false, Nesting::kEveryParenthesis, &spans)) {
      how = ListReading::kParenthesisUnclosed;
      if (!CutList(text, from, true, Nesting::kValueOpenings, &spans)) return false;
    }
  }
  if (reading) *reading = how;
  for (const auto& [begin, end] : spans) {
    OptionElement e;
    e.raw = text.substr(begin, end - begin);
    if (Blank(e.raw)) continue;
    const size_t eq = KeyEnd(e.raw);
    if (eq != std::string::npos) {
      // An element may start on a new line.
      e.key = TrimWhiteSpace(e.raw.substr(0, eq));
      e.value = e.raw.substr(eq + 1);
      e.keyed = true;
    } else {
      e.value = e.raw;
    }
    elements->push_back(std::move(e));
  }
  return true;
}

bool ReadOptionSpans(const std::string& text, std::vector<OptionSpan>* spans, size_t* listEnd) {
  spans->clear();
  const size_t marker = FindIgnoringCase(text, kListMarker);
  if (marker == std::string::npos) return false;
  const size_t from = marker + sizeof kListMarker - 1;
  std::vector<std::pair<size_t, size_t>> cut;
  if (!CutList(text, from, true, Nesting::kEveryParenthesis, &cut)) return false;
  *listEnd = cut.back().second;
  for (const auto& [begin, end] : cut) {
    const std::string raw = text.substr(begin, end - begin);
    if (Blank(raw)) continue;
    OptionSpan span;
    span.begin = begin;
    span.end = end;
    const size_t eq = KeyEnd(raw);
    if (eq != std::string::npos) span.key = DecodedValue(TrimWhiteSpace(raw.substr(0, eq)));
    spans->push_back(std::move(span));
  }
  return true;
}

void ApplyInstalledDefaults(const std::vector<OptionElement>& elements, WorldSettings* settings) {
  for (const OptionElement& e : elements) {
    const std::string key = DecodedValue(e.key);
    if (!e.keyed || key.empty()) continue;
    const std::string value = ValidUtf8(e.value);
    const int found = FindRowByKey(settings->rows, key);
    if (found >= 0) {
      SettingRow& r = settings->rows[static_cast<size_t>(found)];
      r.value = r.loadedValue = r.defaultValue = value;
      r.hasDefault = true;
      if (r.extra) r.element = TrimWhiteSpace(ValidUtf8(e.raw));
      continue;
    }
    SettingRow row;
    row.key = ValidUtf8(key);
    if (const MoreKeyInfo* info = FindMoreKeyInfo(key)) {
      row.name = info->name;
      row.description = info->description;
      row.kind = info->kind;
    } else {
      row.name = row.key;
      row.description = kExtraRowDescription;
      row.kind = kKindText;
    }
    row.value = row.loadedValue = row.defaultValue = value;
    row.hasDefault = true;
    row.extra = true;
    row.retired = IsRetiredKey(key);
    // A default file may spread its list over lines: the element is written
    // back on the one line of a saved file.
    row.element = TrimWhiteSpace(ValidUtf8(e.raw));
    settings->rows.push_back(std::move(row));
  }
}

bool ApplyOptionSettings(const std::vector<OptionElement>& elements, WorldSettings* settings) {
  bool changed = false;
  for (const OptionElement& e : elements) {
    const std::string value = ValidUtf8(e.value);
    const std::string key = DecodedValue(e.key);
    int row = -1;
    // Catalog rows come first, then the rows of the installed defaults that
    // the file has not given a value yet; other extras never match a key, so
    // a key written twice keeps both elements.
    for (size_t i = 0; e.keyed && !key.empty() && i < settings->rows.size(); ++i) {
      const SettingRow& r = settings->rows[i];
      const bool open = !r.extra || (r.hasDefault && !r.inFile);
      if (open && EqualsIgnoringAsciiCase(r.key, key)) {
        row = static_cast<int>(i);
        break;
      }
    }
    if (row >= 0) {
      SettingRow& r = settings->rows[static_cast<size_t>(row)];
      r.value = r.loadedValue = value;
      r.inFile = true;
      if (r.extra) {
        r.element = e.raw;
        r.keyed = true;
      }
      changed = changed || value != e.value;
      continue;
    }
    SettingRow extra;
    extra.key = extra.name = ValidUtf8(e.key);
    extra.description = kExtraRowDescription;
    extra.kind = kKindText;
    if (const MoreKeyInfo* info = e.keyed ? FindMoreKeyInfo(key) : nullptr) {
      extra.name = info->name;
      extra.description = info->description;
      extra.kind = info->kind;
    }
    extra.inFile = true;
    extra.retired = e.keyed && IsRetiredKey(key);
    extra.value = extra.loadedValue = value;
    extra.extra = true;
    extra.element = e.raw;
    extra.keyed = e.keyed;
    settings->rows.push_back(std::move(extra));
  }
  return !changed;
}

WorldSettingsLoad LoadWorldSettingsText(std::string bytes, WorldSettings* settings) {
  WorldSettingsLoad load;
  // The file is read as UTF-8 up to its first zero byte (a UTF-16 file thus
  // holds no list).
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  std::vector<OptionElement> elements;
  ListReading how = ListReading::kExact;
  if (!ReadOptionSettings(bytes, &elements, &how)) {
    load.complete = false;
    load.detail = zero != std::string::npos
                      ? "文件中有空字符（可能是 UTF-16 编码或已损坏），其后的内容无法读取，没有找到完整的 OptionSettings=(...) 设置行"
                      : "文件中没有完整的 OptionSettings=(...) 设置行（缺少开头或结尾的括号）";
    return load;
  }
  if (!ApplyOptionSettings(elements, settings)) {
    load.complete = false;
    load.detail = "部分设置值含有不是 UTF-8 的字节，已显示为“?”";
  }
  if (how == ListReading::kQuotesUnpaired) {
    load.complete = false;
    load.detail = "设置行中的双引号不成对，部分设置值的范围是推测的";
  } else if (how == ListReading::kParenthesisUnclosed) {
    load.complete = false;
    load.detail = "设置行中有未闭合的括号，部分设置值的范围是推测的";
  }
  return load;
}

WorldSettingsLoad LoadWorldSettings(const std::string& serverDir, WorldSettings* settings) {
  EnsureWorldSettingsFile(serverDir);
  const InstalledDefaults installed = ReadInstalledDefaults(serverDir);
  if (installed.found) ApplyInstalledDefaults(installed.elements, settings);
  std::string bytes;
  if (!ReadWholeFile(WorldSettingsPath(serverDir), &bytes)) {
    WorldSettingsLoad load;
    load.complete = false;
    load.detail = "无法读取 PalWorldSettings.ini（文件被占用、无权限或不是文件）";
    return load;
  }
  return LoadWorldSettingsText(std::move(bytes), settings);
}

std::string SavedValue(const SettingRow& row) {
  ValueRule rule;
  rule.alwaysQuoted = ContainsIgnoringCase(row.key, "ServerDescription") ||
                      ContainsIgnoringCase(row.key, "BanListURL") ||
                      ContainsIgnoringCase(row.key, "Region");
  rule.text = row.kind == kKindText;
  // A text of the catalog is a string to the game, so "(EU)" is quoted; a
  // number or choice row, or a key the catalog lacks, may hold a list.
  rule.tupleAllowed = row.extra || !rule.text;
  if (row.extra) rule.alwaysQuoted = false;
  rule.keyless = !row.keyed;
  return WrittenValue(row.value, rule);
}

std::string SavedElement(const SettingRow& row) {
  if (!row.extra) return row.key + "=" + SavedValue(row);
  if (row.value == row.loadedValue && IsSelfContained(row.element)) return row.element;
  if (!row.keyed) {
    // A blank element would vanish on the next read.
    return Blank(row.value) ? QuotedText(row.value) : SavedValue(row);
  }
  return KeyText(row.key) + "=" + SavedValue(row);
}

std::vector<std::string> ExtraElements(const WorldSettings& settings) {
  std::vector<std::string> out;
  for (const SettingRow& row : settings.rows) {
    if (row.extra) out.push_back(SavedElement(row));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> SettingsMeaning(const WorldSettings& settings) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const SettingRow& row : settings.rows) {
    out.push_back({row.keyed ? DecodedValue(row.key) + "=" : std::string(), DecodedValue(row.value)});
  }
  return out;
}

std::string WorldSettingsText(const WorldSettings& settings) {
  std::string text = std::string(kWorldSettingsHeader) + "\r\n" + kListMarker;
  bool first = true;
  for (const SettingRow& row : settings.rows) {
    // Today's game ignores a retired key; adding one to a file that lacks it
    // would only mislead the next reader of the file.
    if (row.retired && !row.inFile) continue;
    if (!first) text.push_back(',');
    first = false;
    text += SavedElement(row);
  }
  text.push_back(')');
  return text;
}

bool SaveWorldSettings(const WorldSettings& settings, const std::string& path) {
  return WriteFileAtomically(path, WorldSettingsText(settings));
}

bool KeepCopyBeside(const std::string& path, std::string* copyPath) {
  copyPath->clear();
  std::error_code ec;
  const std::filesystem::path file = PathFromUtf8(path);
  if (!std::filesystem::exists(file, ec) && !ec) return true;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  for (int n = 1; n < 1000; ++n) {
    const std::string name = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
    if (std::filesystem::exists(PathFromUtf8(name), ec) || ec) continue;
    if (!WriteFileAtomically(name, bytes)) return false;
    *copyPath = name;
    return true;
  }
  return false;
}

}  // namespace korvane
