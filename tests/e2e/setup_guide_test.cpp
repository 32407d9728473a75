// 开服向导: opened by itself at the first start in an empty folder (and not
// afterwards) and from 帮助; each step says done or what is missing, can be
// skipped, and its button runs the panel's own feature.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/control_ids.h"
#include "driver.h"

namespace korvane::e2e {
namespace {

const char kGuideTitle[] = "开服向导";
const wchar_t kGuideClass[] = L"KorvaneSetupGuide";

// Panels of this test open the guide by themselves, as a host's would.
struct FirstStartGuideOn {
  FirstStartGuideOn() { SetFirstStartGuide(true); }
  ~FirstStartGuideOn() { SetFirstStartGuide(false); }
  FirstStartGuideOn(const FirstStartGuideOn&) = delete;
  FirstStartGuideOn& operator=(const FirstStartGuideOn&) = delete;
};

std::string State(HWND guide, int step) {
  return WindowText(Child(guide, ids::kSetupStateLabels + step));
}
std::string StepText(HWND guide, int step) {
  return WindowText(Child(guide, ids::kSetupTextLabels + step));
}

TEST(SetupGuide, OpensAtTheFirstStartInAnEmptyFolderAndNotAfterwards) {
  FirstStartGuideOn on;
  RunDir run;
  {
    Panel panel(run);
    HWND guide = WaitForWindow(panel.pid(), kGuideTitle, kGuideClass);
    ASSERT_TRUE(guide);
    EXPECT_EQ(GetWindow(guide, GW_OWNER), panel.main());
    // Install, name and passwords, ports and firewall, router, join address.
    EXPECT_EQ(WindowText(Child(guide, ids::kSetupTitleLabels + 0)), "1. 安装服务端");
    EXPECT_EQ(State(guide, 0), "未完成");
    EXPECT_NE(StepText(guide, 0).find("尚未安装"), std::string::npos) << StepText(guide, 0);
    EXPECT_EQ(WindowText(Child(guide, ids::kSetupActionButtons + 0)), "安装服务端");
    EXPECT_EQ(State(guide, 2), "未完成");
    EXPECT_NE(StepText(guide, 2).find("尚未检查"), std::string::npos) << StepText(guide, 2);
    EXPECT_NE(StepText(guide, 3).find("UDP 8211"), std::string::npos) << StepText(guide, 3);
    EXPECT_EQ(State(guide, 4), "未完成");

    // The name and passwords come from the main window, and follow it.
    panel.SetText(ids::kServerNameBox, "");
    Click(guide, ids::kSetupRecheckButton);
    EXPECT_TRUE(WaitUntil([&] { return StepText(guide, 1).find("服务器名字为空") != std::string::npos; }))
        << StepText(guide, 1);
    panel.SetText(ids::kServerNameBox, "好友服");
    panel.SetText(ids::kAdminPasswordBox, "adm");
    Click(guide, ids::kSetupRecheckButton);
    EXPECT_TRUE(WaitUntil([&] { return State(guide, 1) == "已完成"; })) << StepText(guide, 1);

    // A step can be skipped.
    Click(guide, ids::kSetupSkipCheckboxes + 3);
    EXPECT_TRUE(WaitUntil([&] { return State(guide, 3) == "已跳过"; }));
    SaveScreenshot("setup-guide", guide);

    // Ports and firewall: the button runs the connection checks, and the
    // step reads their result once back in the guide.
    Click(guide, ids::kSetupActionButtons + 2);
    HWND checks = WaitForWindow(panel.pid(), "联机诊断", L"KorvaneConnectionChecks");
    ASSERT_TRUE(checks);
    PostMessageW(checks, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(checks); }));
    Click(guide, ids::kSetupRecheckButton);
    EXPECT_TRUE(WaitUntil([&] { return StepText(guide, 2).find("尚未检查") == std::string::npos; }))
        << StepText(guide, 2);

    Click(guide, ids::kSetupCloseButton);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(guide); }));
    ASSERT_TRUE(panel.Close());
  }
  // The next start of the same folder: not again by itself, but from 帮助.
  Panel again(run);
  EXPECT_FALSE(WaitForWindow(again.pid(), kGuideTitle, kGuideClass, 3000));
  PostMessageW(again.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuSetupGuide, 0), 0);
  HWND guide = WaitForWindow(again.pid(), kGuideTitle, kGuideClass);
  ASSERT_TRUE(guide);
  PostMessageW(guide, WM_CLOSE, 0, 0);
  EXPECT_TRUE(again.Close());
}

}  // namespace
}  // namespace korvane::e2e
