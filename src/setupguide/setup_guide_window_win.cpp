/*
 * Builds the guide's window as five identical rows with two buttons below them, and passes clicks
 * on to the owner's callbacks. A control's id is its group's base id plus the step index: OnCreate
 * and Show count up from the base, and OnCommand subtracts it to get the index back. The window
 * keeps no step data; the rows are created empty and Show fills them from the array it is given.
 */
#include "setupguide/setup_guide_window_win.h"

#include "common/control_ids.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

constexpr ui::Frame kFrame{L"KorvaneSetupGuide", "开服向导",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {100, 60, 660, 560}};

constexpr int kRowTop = 56;
// A row uses 76 of these 82 pixels, its text label ending at y + 26 + 50. With five rows the
// bottom buttons start at 56 + 5 * 82 + 4 = 470.
constexpr int kRowPitch = 82;

constexpr COLORREF kDoneGreen = RGB(0x2E, 0x8B, 0x57);

const ui::ControlSpec kControls[] = {
    {ids::kSetupIntroLabel, "标签_说明", ui::Kind::kLabel,
     L"从空文件夹到好友加入，按顺序完成下面五步。每一步的按钮打开完成它的功能；"
     L"不需要的步骤可以勾选 “跳过”。回到本窗口时各步会重新检查。",
     16, 10, 612, 40, ui::kBlack, ui::kWhite, 12},
    {ids::kSetupRecheckButton, "按钮_重新检查", ui::Kind::kButton, L"重新检查", 376,
     kRowTop + kStepCount * kRowPitch + 4, 120, 30},
    {ids::kSetupCloseButton, "按钮_关闭", ui::Kind::kButton, L"关闭", 508,
     kRowTop + kStepCount * kRowPitch + 4, 120, 30},
};

COLORREF StateColour(StepState state) {
  switch (state) {
    case StepState::kDone: return kDoneGreen;
    case StepState::kMissing: return ui::kRed;
    case StepState::kSkipped: break;
  }
  return ui::kGrey;
}

}  // namespace

bool SetupGuideWindow::Create(HINSTANCE instance, HWND owner) {
  return CreateOwnedFrame(instance, owner, kFrame);
}

void SetupGuideWindow::OnCreate() {
  for (int i = 0; i < kStepCount; ++i) {
    const int y = kRowTop + i * kRowPitch;
    const ui::ControlSpec row[] = {
        {ids::kSetupTitleLabels + i, "标签_步骤", ui::Kind::kLabel, L"", 16, y, 300, 22, ui::kBlack,
         ui::kWhite, 13, false, ui::kLeft | ui::kVCenter},
        {ids::kSetupStateLabels + i, "标签_状态", ui::Kind::kLabel, L"", 420, y, 64, 22, ui::kWhite,
         ui::kGrey, 12, false, ui::kCenter | ui::kVCenter},
        {ids::kSetupSkipCheckboxes + i, "选择_跳过", ui::Kind::kCheckbox, L"跳过", 500, y, 64, 22},
        {ids::kSetupTextLabels + i, "标签_内容", ui::Kind::kLabel, L"", 16, y + 26, 470, 50,
         ui::kBlack, ui::kWhite, 11},
        {ids::kSetupActionButtons + i, "按钮_执行", ui::Kind::kButton, L"", 500, y + 30, 128, 30},
    };
    ui::CreateControls(handle(), row);
  }
  ui::CreateControls(handle(), kControls);
}

void SetupGuideWindow::Show(const std::array<SetupStep, kStepCount>& steps) {
  for (int i = 0; i < kStepCount; ++i) {
    const SetupStep& step = steps[static_cast<size_t>(i)];
    ui::SetText(Item(ids::kSetupTitleLabels + i), Wide(step.title));
    ui::SetText(Item(ids::kSetupStateLabels + i), Wide(StepStateText(step.state)));
    ui::RecolourControl(Item(ids::kSetupStateLabels + i), ui::kWhite, StateColour(step.state));
    ui::SetText(Item(ids::kSetupTextLabels + i), Wide(step.text));
    ui::SetText(Item(ids::kSetupActionButtons + i), Wide(step.action));
    // Setting the check by message raises no BN_CLICKED, so a refresh does not come back as a skip
    // event.
    SendMessageW(Item(ids::kSetupSkipCheckboxes + i), BM_SETCHECK,
                 step.state == StepState::kSkipped ? BST_CHECKED : BST_UNCHECKED, 0);
    // SetupSteps lets done win over the skip flag, so a finished step's box is unticked and
    // disabled.
    EnableWindow(Item(ids::kSetupSkipCheckboxes + i), step.state != StepState::kDone);
  }
}

void SetupGuideWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  Hold hold(*this);
  if (id >= ids::kSetupActionButtons && id < ids::kSetupActionButtons + kStepCount) {
    if (events_.action) events_.action(id - ids::kSetupActionButtons);
  } else if (id >= ids::kSetupSkipCheckboxes && id < ids::kSetupSkipCheckboxes + kStepCount) {
    const bool ticked = SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (events_.skip) events_.skip(id - ids::kSetupSkipCheckboxes, ticked);
  } else if (id == ids::kSetupRecheckButton) {
    if (events_.recheck) events_.recheck();
  } else if (id == ids::kSetupCloseButton) {
    // This goes straight to DestroyWindow, so OnClose is not asked as it is for WM_CLOSE.
    Destroy();
  }
}

// Coming back from the feature a button opened (the checks, the main
// window's boxes), the steps are looked at again.
bool SetupGuideWindow::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT*) {
  // Showing the window in Create activates it too, so the callback can run before Create has
  // returned. The high word of wParam holds the minimised flag and must stay out of the test.
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && events_.recheck) {
    events_.recheck();
  }
  // Returning false lets DefWindowProcW finish the activation, which sets the keyboard focus.
  return false;
}

}  // namespace korvane
