// The world settings the editor knows: for each, the key as the game's file
// spells it, a Chinese name and description, the kind of value (which picks
// the editing control) and the value shown when the file lacks the key.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace korvane {

// Kinds of value (the text of the kind column).
constexpr char kKindText[] = "文本";
constexpr char kKindNumber[] = "数值";
constexpr char kKindChoice[] = "选择";

// The address of the game's ban list, as the catalog and the built-in
// default file both give it.
constexpr char kDefaultBanListUrl[] = "https://b.palworldgame.com/api/banlist.txt";

struct CatalogRow {
  const char* key;          // source key in the file, unique within the catalog
  const char* name;         // display name
  const char* description;  // shown in the editor's description box
  const char* kind;         // kKindText, kKindNumber or kKindChoice
  const char* value;        // raw text after "=" when the file lacks the key
};

constexpr size_t kCatalogSize = 79;
const std::array<CatalogRow, kCatalogSize>& SettingsCatalog();

// The five columns of the settings list. A width of 0 hides the column, so
// only the display name and the value show.
struct CatalogColumn {
  const char* title;
  int width;  // design pixels
};
constexpr int kColumnKey = 0;
constexpr int kColumnName = 1;
constexpr int kColumnDescription = 2;
constexpr int kColumnKind = 3;
constexpr int kColumnValue = 4;
constexpr CatalogColumn kCatalogColumns[5] = {
    {"项目源名字", 0}, {"项目名", 380}, {"注释说明", 0}, {"值类型", 0}, {"设置值", 280},
};

// Description of a row for a key of the file that the catalog lacks.
constexpr char kExtraRowDescription[] = "游戏新增设置（未收录于目录）";

// One row of the editor's working list: the catalog's texts and the value,
// which is the only cell that changes. After the catalog rows come the keys
// of the file that have no catalog row (`extra`), named by their key.
struct SettingRow {
  std::string key, name, description, kind, value;
  bool extra = false;
  // The value as loaded: an extra row whose value still equals it is written
  // back as `element`, its exact text in the file.
  std::string loadedValue;
  std::string element;
  bool keyed = true;  // the element has a "=" (an extra without one is kept too)
  // The user's file holds the key (a row that only the catalog or the
  // installed default file gave is false).
  bool inFile = false;
  // The game no longer reads the key: written only when the file had it.
  bool retired = false;
  // The installed server's default for the key (DefaultPalWorldSettings.ini).
  bool hasDefault = false;
  std::string defaultValue;
  // Set in the main window (server name, passwords, player limit): shown
  // here, changed only there.
  bool fromMainWindow = false;
  // Cell by column index (kColumn*).
  const std::string& Cell(int column) const;
};

// The catalog as a fresh working list, in catalog order.
std::vector<SettingRow> CatalogRows();

// The row whose key equals `key` without regard to ASCII letter case, or -1
// (catalog rows come first, so a catalog key finds its catalog row).
int FindRowByKey(const std::vector<SettingRow>& rows, const std::string& key);

}  // namespace korvane
