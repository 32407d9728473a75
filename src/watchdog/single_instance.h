// One panel per folder: the name of the mutex that the first panel started
// in a folder holds, so a second one in the same folder knows to step back.
#pragma once

#include <string>

namespace korvane {

// The folder's full path, with its letters already folded to one case by
// the caller (the system's own upper-casing, which knows every script), is
// reduced further here: '/' and '\' are one separator, a trailing separator
// is dropped and ASCII letters are folded, so "C:\Panel\" and "c:/panel"
// name one folder. The result is a session-local object name that holds no
// backslash after its namespace and stays short for any path length.
std::string InstanceMutexName(const std::string& foldedRunDir);

// The same reduction of a folder path, for comparing the folder of another
// running panel with ours.
std::string FoldedFolderKey(const std::string& foldedPath);

}  // namespace korvane
