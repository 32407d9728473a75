#include <windows.h>

#include "common/file_util.h"

namespace korvane {

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH: the rename is on disk before we report success.
  return MoveFileExW(PathFromUtf8(from).c_str(), PathFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace korvane
