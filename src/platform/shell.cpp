/*
 * Builds the command line as text only; nothing is started here.
 */
#include "platform/shell.h"

namespace korvane {

std::string ExplorerSelectCommand(const std::string& path) {
  return "explorer.exe /select,\"" + path + "\"";
}

}  // namespace korvane
