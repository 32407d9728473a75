/*
 * Maps each typed accessor onto IniDocument's Get and Set; writes change only the document in
 * memory until it is saved.
 */
#include "common/settings.h"

namespace korvane {

std::string ReadText(const IniDocument& ini, Setting setting, const std::string& fallback) {
  return ini.Get(setting.section, setting.key, fallback);
}

bool ReadFlag(const IniDocument& ini, Setting setting, bool fallback) {
  // Only an exact "1" is true; a present but different value gives false, whatever the fallback.
  return ini.Get(setting.section, setting.key, fallback ? "1" : "0") == "1";
}

void WriteText(IniDocument& ini, Setting setting, const std::string& value) {
  ini.Set(setting.section, setting.key, value);
}

void WriteFlag(IniDocument& ini, Setting setting, bool value) {
  ini.Set(setting.section, setting.key, value ? "1" : "0");
}

}  // namespace korvane
