// 帮助: the user guide beside the program and the about box.
#pragma once

#include <string>

#include "app/context_win.h"

namespace korvane {

// The guide's file name, beside Korvane.exe in the release zip.
constexpr char kGuideFile[] = "使用说明.md";
constexpr char kAboutCaption[] = "关于 Korvane";
constexpr char kLicenceLine[] = "许可: MIT License (免费使用、复制与修改)";

// The about box's text: name and version, the licence line, the project's
// address.
std::string AboutText();

class HelpFeature {
 public:
  explicit HelpFeature(const AppContext& context) : context_(context) {}

  // Opens 使用说明.md beside the program, or the project's page when the
  // file is not there.
  void ShowGuide();
  void ShowAbout();
  void OpenShopPage();

 private:
  const AppContext& context_;
};

}  // namespace korvane
