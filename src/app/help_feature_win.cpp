#include "app/help_feature_win.h"

#include "common/app_paths.h"
#include "common/message_box.h"
#include "common/settings.h"
#include "korvane_version.h"
#include "platform/win_util.h"

namespace korvane {

std::string AboutText() {
  return std::string("Korvane 版本 " KORVANE_VERSION_TEXT "\n\n") + kLicenceLine;
}

std::string GuideMissingText(const std::string& guidePath) {
  return " 找不到使用说明: " + guidePath + " \n 请把发布包中的 " + kGuideFile +
         " 放回程序所在的文件夹 ";
}

void HelpFeature::ShowGuide() {
  const std::string guide = JoinPath(context_.paths.runDir, kGuideFile);
  if (GetFileAttributesW(Wide(guide).c_str()) != INVALID_FILE_ATTRIBUTES) {
    context_.shell.Open(guide, "", context_.paths.runDir, ShowMode::kNormal);
  } else {
    context_.view.ShowMessage(GuideMissingText(guide), kGuideMissingCaption, kMbIconError);
  }
}

void HelpFeature::ShowAbout() {
  context_.view.ShowMessage(AboutText(), kAboutCaption, kMbOk | kMbIconInformation);
}

// What a new host asks first is how friends get in: the footer label leads
// to the guide, where that section is.
void HelpFeature::ShowJoinGuide() { ShowGuide(); }

}  // namespace korvane
