// 帮助: the user guide beside the program and the about box.
#pragma once

#include <string>

#include "app/context_win.h"

namespace korvane {

// The guide's file name, beside Korvane.exe in the release zip.
constexpr char kGuideFile[] = "使用说明.md";
constexpr char kAboutCaption[] = "关于 Korvane";
constexpr char kLicenceLine[] = "许可: MIT License (免费使用、复制与修改)";

// The guide is missing beside the program (the project has no public page
// to send the user to instead).
constexpr char kGuideMissingCaption[] = " Error";
std::string GuideMissingText(const std::string& guidePath);

// The about box's text: name and version and the licence line. The project
// has no public address yet, so none is shown.
std::string AboutText();

class HelpFeature {
 public:
  explicit HelpFeature(const AppContext& context) : context_(context) {}

  // Opens 使用说明.md beside the program, or says where it was looked for.
  void ShowGuide();
  void ShowAbout();
  // The guide, for its section on letting friends join (让好友加入).
  void ShowJoinGuide();

 private:
  const AppContext& context_;
};

}  // namespace korvane
