// The backup store's own settings in the tool's settings file
// (PaLWorld_Tools.ini), section [存档备份设置].
#pragma once

#include "common/ini.h"

namespace korvane {

constexpr char kBackupSettingsSection[] = "存档备份设置";
constexpr char kKeepAutoPointsKey[] = "Keep_Auto_Points";
constexpr char kKeepDaysKey[] = "Keep_Days";
constexpr char kSkipGameBackupsKey[] = "Skip_Game_Backups";
constexpr char kFullCopyHoursKey[] = "Full_Copy_Hours";

struct BackupSettings {
  // Periodic points kept; the oldest beyond this many are removed after
  // each new periodic point. 0 sets no limit by count.
  int keepAutoPoints = 144;
  // Periodic points older than this many days are removed; 0 keeps them.
  int keepDays = 0;
  // Leave the game's own rolling backups (SaveGames\0\<world>\backup) out
  // of new points.
  bool skipGameBackups = true;
  // At least this often (hours) a point copies every file instead of
  // sharing the unchanged ones with the point before; 0 never forces it.
  int fullCopyHours = 24;
  bool operator==(const BackupSettings& o) const {
    return keepAutoPoints == o.keepAutoPoints && keepDays == o.keepDays &&
           skipGameBackups == o.skipGameBackups && fullCopyHours == o.fullCopyHours;
  }
};

// Missing keys give the defaults; numbers are read with the edit-box rule
// and a negative or unreadable number gives the default too, so a
// hand-edited file can never ask for every point to be removed.
BackupSettings LoadBackupSettings(const IniDocument& ini);
void StoreBackupSettings(const BackupSettings& settings, IniDocument* ini);

}  // namespace korvane
