/*
 * Shows the schedule settings as plain text and hands the whole set back through the edited event.
 * Create keeps the starting texts, OnCreate builds the controls and fills them, and OnCommand and
 * OnDestroy report what they hold when an edit ends. Nothing is parsed or saved here; that is left
 * to the event's receiver.
 */
#include "app/schedule_window_win.h"

#include "automation/schedule_settings.h"
#include "common/control_ids.h"
#include "common/wide_win.h"

namespace korvane {
namespace {

// There is no sizing border or maximize box, so the fixed control positions below are enough.
constexpr ui::Frame kFrame{L"KorvaneSchedule", "计划任务",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {60, 60, 430, 330}};

const ui::ControlSpec kGroup[] = {
    {ids::kScheduleGroup, "分组框_计划任务", ui::Kind::kGroupBox, L"无人值守", 8, 8, 398, 276},
};

// Captions left, boxes right; relative to the group box's place.
const ui::ControlSpec kInGroup[] = {
    {ids::kScheduleLabels + 0, "标签_计划重启", ui::Kind::kLabel, L"计划重启时间 (如 04:00,16:00)", 10,
     24, 200, 20},
    {ids::kScheduleRestartTimesBox, "编辑框_计划重启", ui::Kind::kTextBox, L"", 215, 22, 165, 22,
     ui::kBlack, ui::kLightGrey},
    {ids::kScheduleLabels + 1, "标签_内存上限", ui::Kind::kLabel, L"内存重启上限 GB (0 = 关闭)", 10, 56,
     200, 20},
    {ids::kScheduleMemoryGbBox, "编辑框_内存上限", ui::Kind::kTextBox, L"", 215, 54, 165, 22,
     ui::kBlack, ui::kLightGrey},
    {ids::kScheduleLabels + 2, "标签_内存次数", ui::Kind::kLabel, L"连续超过上限的检查次数", 10, 88, 200,
     20},
    {ids::kScheduleMemoryChecksBox, "编辑框_内存次数", ui::Kind::kNumberBox, L"", 215, 86, 165, 22,
     ui::kBlack, ui::kLightGrey},
    {ids::kScheduleLabels + 3, "标签_检查更新", ui::Kind::kLabel, L"运行中检查更新间隔 分钟 (0 = 关闭)", 10,
     120, 200, 20},
    {ids::kScheduleUpdateMinutesBox, "编辑框_检查更新", ui::Kind::kNumberBox, L"", 215, 118, 165, 22,
     ui::kBlack, ui::kLightGrey},
    {ids::kScheduleAlwaysValidateCheckbox, "选择框_总是校验", ui::Kind::kCheckbox,
     L"每次启动都运行更新并校验 (不比较版本)", 10, 150, 370, 20},
    {ids::kScheduleLabels + 4, "标签_Webhook", ui::Kind::kLabel, L"通知 Webhook 地址 (空 = 关闭)", 10,
     184, 200, 20},
    // The address carries the channel's token: masked like a password.
    {ids::kScheduleWebhookBox, "编辑框_Webhook", ui::Kind::kPasswordBox, L"", 215, 182, 165, 22,
     ui::kBlack, ui::kLightGrey},
    {ids::kScheduleTestWebhookButton, "按钮_发送测试消息", ui::Kind::kButton, L"发送测试消息", 215, 220,
     165, 26},
};

struct Field {
  int id;
  const char* key;
};
// Drives both the filling and the reading of the boxes, so a new text setting needs a row here.
// The checkbox is handled apart, since its value is a tick and not a text.
const Field kFields[] = {
    {ids::kScheduleRestartTimesBox, kKeyRestartTimes},
    {ids::kScheduleMemoryGbBox, kKeyRestartMemoryGb},
    {ids::kScheduleMemoryChecksBox, kKeyRestartMemoryChecks},
    {ids::kScheduleUpdateMinutesBox, kKeyUpdateCheckMinutes},
    {ids::kScheduleWebhookBox, kKeyWebhookUrl},
};

}  // namespace

bool ScheduleWindow::Create(HINSTANCE instance, HWND owner, const ScheduleTexts& texts) {
  // Must come before the frame is created, because OnCreate fills the boxes from it.
  initial_ = texts;
  return CreateOwnedFrame(instance, owner, kFrame);
}

void ScheduleWindow::OnCreate() {
  ui::CreateControls(handle(), kGroup);
  // The offset is the group box's corner: the restart times box at 215, 22 lands at 223, 30 in the
  // window.
  ui::CreateControls(handle(), kInGroup, 8, 8);
  for (const Field& field : kFields) {
    auto found = initial_.find(field.key);
    // A key missing from the texts leaves its box empty.
    ui::SetText(Item(field.id), Wide(found == initial_.end() ? "" : found->second));
  }
  auto always = initial_.find(kKeyAlwaysValidate);
  SendMessageW(Item(ids::kScheduleAlwaysValidateCheckbox), BM_SETCHECK,
               always != initial_.end() && always->second == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Collects all the settings, not just the edited one, so the receiver can treat the result as
// complete. The tick becomes "1" or "0", the form OnCreate reads.
ScheduleTexts ScheduleWindow::Texts() const {
  ScheduleTexts texts;
  for (const Field& field : kFields) texts[field.key] = Narrow(ui::GetText(Item(field.id)));
  texts[kKeyAlwaysValidate] =
      SendMessageW(Item(ids::kScheduleAlwaysValidateCheckbox), BM_GETCHECK, 0, 0) == BST_CHECKED
          ? "1"
          : "0";
  return texts;
}

void ScheduleWindow::OnCommand(int id, int code) {
  if (id == ids::kScheduleTestWebhookButton && code == BN_CLICKED) {
    // The address being typed counts.
    if (events_.edited) events_.edited(Texts());
    // Comes after the edited event, so the receiver already has the new address when it sends.
    if (events_.sendTestMessage) events_.sendTestMessage();
    return;
  }
  // Losing the focus reports even an unchanged box; the receiver has to compare.
  const bool leftBox = code == EN_KILLFOCUS && id != ids::kScheduleAlwaysValidateCheckbox;
  const bool ticked = code == BN_CLICKED && id == ids::kScheduleAlwaysValidateCheckbox;
  if ((leftBox || ticked) && events_.edited) events_.edited(Texts());
}

// A box still being edited may not have reported yet. The child controls outlive the parent's
// destroy message, so their texts can still be read here.
void ScheduleWindow::OnDestroy() {
  if (events_.edited) events_.edited(Texts());
}

}  // namespace korvane
