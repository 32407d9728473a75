// At the prefix's DPI (the suite runs at 96 and 144; 120 by hand through the
// subset script's dpi argument), no control of any window covers another's
// text and no text is cut.
#include <gtest/gtest.h>

#include "address/join_address_window_win.h"
#include "common/control_ids.h"
#include "driver.h"
#include "layout.h"

namespace korvane::e2e {
namespace {

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += f + "\n";
  return text;
}

TEST(LayoutDpi, NoControlCoversAnotherOrCutsItsTextInAnyWindow) {
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  {
    SCOPED_TRACE("main window");
    const std::vector<std::string> faults = LayoutFaults(run, panel.main());
    EXPECT_TRUE(faults.empty()) << Joined(faults);
  }
  struct Opened {
    int command;  // the main window's menu item
    std::string title;
    const wchar_t* className;
  } windows[] = {
      {ids::kMenuJoinAddress, kJoinWindowTitle, L"KorvaneJoinAddress"},
      {ids::kMenuBackupManager, "数据存档管理", L"KorvaneBackupManager"},
      {ids::kMenuWorldSettings, "世界属性设置 <更改后保存重启服务端生效>",
       L"KorvaneWorldSettingsWindow"},
      {ids::kMenuSchedule, "计划任务", L"KorvaneSchedule"},
      {ids::kMenuPlayers, "在线玩家", L"KorvanePlayers"},
      {ids::kMenuMods, "模组管理", L"KorvaneMods"},
      {ids::kMenuActivityLog, "运行日志", L"KorvaneActivityLog"},
      {ids::kMenuConnectionChecks, "联机诊断", L"KorvaneConnectionChecks"},
  };
  for (const Opened& w : windows) {
    SCOPED_TRACE(w.title);
    PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(w.command, 0), 0);
    HWND window = WaitForWindow(panel.pid(), w.title, w.className, 20000);
    ASSERT_TRUE(window);
    const std::vector<std::string> faults = LayoutFaults(run, window);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window); }, 10000));
  }
  ASSERT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
