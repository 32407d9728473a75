#include "app/help_feature_win.h"

#include "common/app_paths.h"
#include "common/guide_files.h"
#include "guide_resources.h"
#include "common/message_box.h"
#include "common/settings.h"
#include "korvane_version.h"
#include "platform/win_util.h"

namespace korvane {

std::string AboutText() {
  return std::string("Korvane 版本 " KORVANE_VERSION_TEXT "\n\n") + kLicenceLine;
}

std::string GuideMissingText(const std::string& file) {
  return " 无法写出使用说明: " + file + " \n 请检查程序所在的文件夹是否可以写入，或把发布包中的 " +
         kGuidePage + " 放到程序旁边 ";
}

namespace {

// The guide's page and pictures as the program carries them (RCDATA).
std::vector<GuideFile> EmbeddedGuide() {
  std::vector<GuideFile> files;
  for (const GuideResource& resource : kGuideResources) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(resource.id), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) continue;
    files.push_back({resource.file, std::string(static_cast<const char*>(data),
                                                SizeofResource(nullptr, found))});
  }
  return files;
}

}  // namespace

void HelpFeature::ShowGuide() { OpenGuidePage(kGuidePage); }

void HelpFeature::OpenGuidePage(const char* page) {
  const std::string beside = JoinPath(context_.paths.runDir, page);
  if (GetFileAttributesW(Wide(beside).c_str()) != INVALID_FILE_ATTRIBUTES) {
    context_.shell.Open(beside, "", context_.paths.runDir, ShowMode::kNormal);
    return;
  }
  // The program runs alone: its own copy, refreshed when it is not the one
  // this program carries.
  const std::string folder = JoinPath(context_.paths.dataDir, kGuideFolder);
  const Status written = WriteGuideFiles(folder, EmbeddedGuide());
  if (!written) {
    context_.view.ShowMessage(GuideMissingText(written.detail), kGuideMissingCaption, kMbIconError);
    return;
  }
  context_.shell.Open(JoinPath(folder, page), "", folder, ShowMode::kNormal);
}

void HelpFeature::ShowAbout() {
  context_.view.ShowMessage(AboutText(), kAboutCaption, kMbOk | kMbIconInformation);
}

// What a new host asks first is how friends get in: the footer label leads
// to that section of the guide.
void HelpFeature::ShowJoinGuide() { OpenGuidePage(kJoinGuidePage); }

}  // namespace korvane
