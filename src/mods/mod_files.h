// File steps that switching, removing and installing mods share.
#pragma once

#include <string>

#include "common/file_util.h"

namespace korvane::mod_files {

// A Pak mod switched off: "x.pak.disabled" (and its .utoc/.ucas likewise).
inline constexpr char kDisabled[] = ".disabled";
// The files of one Pak mod: the .pak and, for mods built for the engine's
// newer container format, the .utoc/.ucas pair beside it.
inline const char* const kPakParts[] = {".pak", ".utoc", ".ucas"};

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
bool EndsWithIgnoringCase(const std::string& text, const std::string& tail);
std::string FileName(const std::string& path);
std::string ParentDir(const std::string& path);
// A rename another program may hold up for a moment (a virus scanner), tried
// again as the settings files' replace is.
bool RenameRetrying(const std::string& from, const std::string& to, const ReplacePolicy& policy);

}  // namespace korvane::mod_files
