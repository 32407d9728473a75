// 帮助: the user guide (an HTML page in the default browser) and the about box.
#pragma once

#include <string>

#include "app/context_win.h"

namespace korvane {

constexpr char kAboutCaption[] = "关于 Korvane";
constexpr char kLicenceLine[] = "许可: MIT License (免费使用、复制与修改)";

// The guide could not be written out of the program (the project has no
// public page to send the user to instead).
constexpr char kGuideMissingCaption[] = " Error";
std::string GuideMissingText(const std::string& file);

// The about box's text: name and version and the licence line. The project
// has no public address yet, so none is shown.
std::string AboutText();

class HelpFeature {
 public:
  explicit HelpFeature(const AppContext& context) : context_(context) {}

  // Opens 使用说明.html in the default browser: the page beside the program
  // (the release zip), else the one the program carries, written out into
  // the data folder with its pictures.
  void ShowGuide();
  void ShowAbout();
  // The guide at its section on letting friends join (让好友加入).
  void ShowJoinGuide();

 private:
  // One page of the guide (its file name), found as ShowGuide says.
  void OpenGuidePage(const char* page);
  const AppContext& context_;
};

}  // namespace korvane
