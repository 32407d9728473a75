// The user guide as Windows can show it: an HTML page with its pictures. The
// release zip has them beside the program; a program that runs alone carries
// them inside and writes them out on first use, into the data folder.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace korvane {

constexpr char kGuidePage[] = "使用说明.html";
// A page beside it that leads to the section on letting friends join.
constexpr char kJoinGuidePage[] = "让好友加入.html";
// Under the data folder, for a program that runs alone.
constexpr char kGuideFolder[] = "Guide";

struct GuideFile {
  std::string relativePath;  // "使用说明.html", "images/main-window.png"
  std::string bytes;
};

// Writes each file below `folder` whose bytes differ from what is there
// (a newer program brings a newer guide; an unchanged one is left alone),
// through a temporary file and a rename. Not ok, naming the file, when one
// cannot be written; the files before it are in place.
Status WriteGuideFiles(const std::string& folder, const std::vector<GuideFile>& files);

}  // namespace korvane
