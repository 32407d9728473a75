/*
 * Checks that saved world settings are stable: the input is loaded and saved, then that text goes
 * through the same two steps and is compared.
 */
#include <string>

#include "fuzz_targets.h"
#include "worldsettings/world_settings_file.h"

namespace korvane::fuzz {

int WorldSettingsInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  WorldSettings first;
  // The outcome is ignored because arbitrary input may read incompletely; only the reload must be
  // complete.
  LoadWorldSettingsText(text, &first);
  const std::string saved = WorldSettingsText(first);

  WorldSettings second;
  const WorldSettingsLoad reload = LoadWorldSettingsText(saved, &second);
  if (!reload.complete) Violation("world_settings", "a saved file did not read completely");
  if (SettingsMeaning(second) != SettingsMeaning(first)) {
    Violation("world_settings", "load(save(x)) means something else than x");
  }
  if (WorldSettingsText(second) != saved) {
    Violation("world_settings", "save(load(save(x))) differs from save(x)");
  }
  return 0;
}

}  // namespace korvane::fuzz
