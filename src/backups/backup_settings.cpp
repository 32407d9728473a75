/*
 * Converts the backup settings between the ini document and BackupSettings, replacing a missing,
 * digitless or negative number with its default on loading.
 */
#include "backups/backup_settings.h"

#include <limits>
#include <string>

#include "common/helpers.h"
#include "common/text.h"

namespace korvane {
namespace {

// Whether the text holds a digit, ASCII or full-width (U+FF10..U+FF19,
// which the edit-box rule reads as digits too).
bool HasDigit(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] >= '0' && utf8[i] <= '9') return true;
    // U+FF10 to U+FF19 are EF BC 90 to EF BC 99 in UTF-8; the casts matter because a signed char
    // never equals 0xEF.
    if (i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xEF &&
        static_cast<unsigned char>(utf8[i + 1]) == 0xBC &&
        static_cast<unsigned char>(utf8[i + 2]) >= 0x90 &&
        static_cast<unsigned char>(utf8[i + 2]) <= 0x99) {
      return true;
    }
  }
  return false;
}

int ReadCount(const IniDocument& ini, const char* key, int fallback) {
  const std::string text = TrimBlanks(ini.Get(kBackupSettingsSection, key, ""));
  // A missing key reads as empty text and stops here too, so it is not mistaken for an explicit 0,
  // which has its own meaning.
  if (!HasDigit(text)) return fallback;
  const int64_t n = TextToNumber(text);
  if (n < 0) return fallback;
  // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping, perhaps to a
  // negative count.
  return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                             : static_cast<int>(n);
}

}  // namespace

BackupSettings LoadBackupSettings(const IniDocument& ini) {
  BackupSettings s;
  s.keepAutoPoints = ReadCount(ini, kKeepAutoPointsKey, s.keepAutoPoints);
  s.keepDays = ReadCount(ini, kKeepDaysKey, s.keepDays);
  // The literal 1 repeats the struct's default of true and must change with it; -1 also gives
  // true.
  s.skipGameBackups = ReadCount(ini, kSkipGameBackupsKey, 1) != 0;
  s.fullCopyHours = ReadCount(ini, kFullCopyHoursKey, s.fullCopyHours);
  return s;
}

// Changes only the document; saving it is left to the caller.
void StoreBackupSettings(const BackupSettings& settings, IniDocument* ini) {
  ini->Set(kBackupSettingsSection, kKeepAutoPointsKey, std::to_string(settings.keepAutoPoints));
  ini->Set(kBackupSettingsSection, kKeepDaysKey, std::to_string(settings.keepDays));
  ini->Set(kBackupSettingsSection, kSkipGameBackupsKey, settings.skipGameBackups ? "1" : "0");
  ini->Set(kBackupSettingsSection, kFullCopyHoursKey, std::to_string(settings.fullCopyHours));
}

}  // namespace korvane
