// The form of a path the Win32 file calls take past MAX_PATH (260
// characters), Windows side of the folder walks.
#pragma once

#include <string>

namespace korvane::folder_platform {

// `path` made absolute and normalised (GetFullPathNameW: "/" to "\", "." and
// ".." resolved, against the current folder when relative), then given the
// "\\?\" prefix ("\\?\UNC\server\share\..." for a share). A path already
// in that form, or a device path ("\\.\"), is left as it is. With the
// prefix, Windows passes the name to the file system without its length
// check, whatever the manifest or the system's long-path setting says.
std::wstring LongPath(const std::string& path);

}  // namespace korvane::folder_platform
