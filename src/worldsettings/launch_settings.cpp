#include "worldsettings/launch_settings.h"

#include <algorithm>

#include "common/file_util.h"
#include "common/helpers.h"
#include "common/text.h"
#include "worldsettings/setting_value.h"
#include "worldsettings/settings_more_keys.h"

namespace korvane {

const LaunchKey* FindLaunchKey(const std::string& key) {
  for (const LaunchKey& k : kLaunchKeys) {
    if (EqualsIgnoringAsciiCase(key, k.key)) return &k;
  }
  return nullptr;
}

namespace {

const std::string& TypedValue(const LaunchValues& values, const std::string& key) {
  static const std::string none;
  if (EqualsIgnoringAsciiCase(key, "ServerName")) return values.serverName;
  if (EqualsIgnoringAsciiCase(key, "AdminPassword")) return values.adminPassword;
  if (EqualsIgnoringAsciiCase(key, "ServerPassword")) return values.joinPassword;
  if (EqualsIgnoringAsciiCase(key, "ServerPlayerMaxNum")) return values.maxPlayers;
  return none;
}

}  // namespace

std::string LaunchFileValue(const LaunchValues& values, const std::string& key) {
  const std::string& typed = TypedValue(values, key);
  // The game reads the limit as a number; -players= gets the same number.
  if (EqualsIgnoringAsciiCase(key, "ServerPlayerMaxNum")) return std::to_string(TextToNumber(typed));
  return QuotedText(typed);
}

LaunchFileText WithLaunchValues(const std::string& fileText, const LaunchValues& values) {
  for (const LaunchKey& k : kLaunchKeys) {
    const std::string why = ValueWriteProblem(TypedValue(values, k.key));
    if (!why.empty()) {
      return Failed<LaunchFileText>(ErrorCode::kCannotEncode,
                                    std::string("「") + k.box + "」" + why);
    }
  }
  std::vector<OptionSpan> spans;
  size_t listEnd = 0;
  if (LowerAscii(fileText).find("optionsettings") == std::string::npos) {
    // No list at all (a file of other sections, or notes): the game finds
    // none of the four there, so the section with them goes at the end and
    // every byte before it stays.
    LaunchFileText out;
    out.text = fileText;
    if (!out.text.empty() && out.text.back() != '\n') out.text += "\r\n";
    out.text += std::string(kWorldSettingsHeader) + "\r\nOptionSettings=(";
    for (const LaunchKey& k : kLaunchKeys) {
      if (&k != kLaunchKeys) out.text += ",";
      out.text += std::string(k.key) + "=" + LaunchFileValue(values, k.key);
    }
    out.text += ")\r\n";
    return out;
  }
  if (!ReadOptionSpans(fileText, &spans, &listEnd)) {
    return Failed<LaunchFileText>(
        ErrorCode::kCannotRead,
        "PalWorldSettings.ini 中没有能完整读取的 OptionSettings=(...) 设置行");
  }
  // Whether the list, up to its ")", already ends ready for one more element.
  size_t last = listEnd;
  while (last > 0 && (fileText[last - 1] == ' ' || fileText[last - 1] == '\t' ||
                      fileText[last - 1] == '\r' || fileText[last - 1] == '\n')) {
    --last;
  }
  bool needComma = last > 0 && fileText[last - 1] != ',' && fileText[last - 1] != '(';
  struct Edit {
    size_t begin, end;
    std::string text;
  };
  std::vector<Edit> edits;
  std::string appended;
  for (const LaunchKey& k : kLaunchKeys) {
    bool found = false;
    for (const OptionSpan& span : spans) {
      if (!EqualsIgnoringAsciiCase(span.key, k.key)) continue;
      found = true;
      // The key is kept as the file spells it; only what follows "=" changes.
      const size_t eq = fileText.find('=', span.begin);
      edits.push_back({eq + 1, span.end, LaunchFileValue(values, k.key)});
    }
    if (!found) {
      appended += (needComma ? "," : "") + std::string(k.key) + "=" + LaunchFileValue(values, k.key);
      needComma = true;
    }
  }
  LaunchFileText out;
  out.text = fileText;
  // The added keys first, just before the ")": every element lies before
  // it, so their places still hold; then the values from the end backwards.
  out.text.insert(listEnd, appended);
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
  for (const Edit& e : edits) out.text.replace(e.begin, e.end - e.begin, e.text);
  return out;
}

Status WriteLaunchValues(const std::string& serverDir, const LaunchValues& values) {
  EnsureWorldSettingsFile(serverDir);
  const std::string path = WorldSettingsPath(serverDir);
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) {
    return Failed(ErrorCode::kCannotRead,
                  "无法读取 PalWorldSettings.ini（文件被占用、无权限或不是文件）");
  }
  const LaunchFileText patched = WithLaunchValues(bytes, values);
  if (!patched.ok()) return patched;
  if (patched.text == bytes) return {};
  if (!WriteFileAtomically(path, patched.text)) {
    return Failed(ErrorCode::kCannotWrite,
                  "无法写入 PalWorldSettings.ini（文件只读或被其他程序占用）");
  }
  return {};
}

std::string LaunchRowNote(const LaunchKey& key) {
  return std::string("（由主界面的「") + key.box + "」设置，请在主界面修改；每次启动时写入本文件）";
}

void ShowLaunchValues(const LaunchValues& values, WorldSettings* settings) {
  for (const LaunchKey& k : kLaunchKeys) {
    // Every row of the key: a file that holds it twice keeps no stale copy.
    bool found = false;
    for (SettingRow& row : settings->rows) {
      if (!row.keyed || !EqualsIgnoringAsciiCase(DecodedValue(row.key), k.key)) continue;
      row.value = LaunchFileValue(values, k.key);
      row.fromMainWindow = true;
      found = true;
    }
    if (found) continue;
    SettingRow row;
    row.key = row.name = k.key;
    row.kind = kKindText;
    if (const MoreKeyInfo* info = FindMoreKeyInfo(k.key)) {
      row.name = info->name;
      row.description = info->description;
      row.kind = info->kind;
    }
    row.extra = true;
    row.value = LaunchFileValue(values, k.key);
    row.fromMainWindow = true;
    settings->rows.push_back(std::move(row));
  }
}

}  // namespace korvane
