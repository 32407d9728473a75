#include <cstdio>

#include "common/file_util.h"

namespace korvane {

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace korvane
