// "显示密码": on Windows an edit box made with ES_PASSWORD keeps the input
// method off, so the reveal must give boxes without that style (where a
// Chinese password can be typed), keeping their text, place and tab order.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <vector>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/settings.h"
#include "driver.h"

namespace korvane::e2e {
namespace {

struct BoxLook {
  bool passwordStyle;
  wchar_t mask;
  RECT place;
  int previousId;  // the control before it in the tab (z) order
  std::string text;
};

BoxLook Look(Panel& panel, int id) {
  HWND box = Child(panel.main(), id);
  BoxLook look{};
  if (!box) return look;
  look.passwordStyle = (GetWindowLongW(box, GWL_STYLE) & ES_PASSWORD) != 0;
  look.mask = static_cast<wchar_t>(SendMessageW(box, EM_GETPASSWORDCHAR, 0, 0));
  GetWindowRect(box, &look.place);
  look.previousId = GetDlgCtrlID(GetWindow(box, GW_HWNDPREV));
  look.text = WindowText(box);
  return look;
}

TEST(PasswordReveal, TheToggleRecreatesBothBoxesWithoutThePasswordStyleAndKeepsTheirText) {
  RunDir run;
  Panel panel(run);
  const struct {
    int id;
    const char* text;
  } boxes[] = {{ids::kAdminPasswordBox, "管理员密码 Ab1"}, {ids::kJoinPasswordBox, "进服密码 Cd2"}};
  std::vector<BoxLook> before;
  for (const auto& b : boxes) {
    panel.SetText(b.id, b.text);
    before.push_back(Look(panel, b.id));
    EXPECT_TRUE(before.back().passwordStyle);
    EXPECT_NE(before.back().mask, 0);
  }
  ASSERT_FALSE(panel.Checked(ids::kShowPasswordsCheckbox));
  for (bool reveal : {true, false}) {
    SCOPED_TRACE(reveal ? "revealed" : "masked again");
    panel.Click(ids::kShowPasswordsCheckbox);
    ASSERT_TRUE(WaitUntil([&] { return panel.Checked(ids::kShowPasswordsCheckbox) == reveal; }));
    for (size_t i = 0; i < std::size(boxes); ++i) {
      ASSERT_TRUE(WaitUntil(
          [&] { return Look(panel, boxes[i].id).passwordStyle == !reveal; }));
      const BoxLook now = Look(panel, boxes[i].id);
      EXPECT_EQ(now.mask != 0, !reveal);
      EXPECT_EQ(now.text, boxes[i].text);
      EXPECT_TRUE(EqualRect(&now.place, &before[i].place));
      EXPECT_EQ(now.previousId, before[i].previousId);
    }
  }
  // The new boxes take typing, and what they hold is what gets saved.
  panel.Click(ids::kShowPasswordsCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return panel.Checked(ids::kShowPasswordsCheckbox); }));
  ASSERT_TRUE(WaitUntil([&] { return !Look(panel, ids::kAdminPasswordBox).passwordStyle; }));
  panel.SetText(ids::kAdminPasswordBox, "");
  panel.Type(ids::kAdminPasswordBox, "密钥9");
  EXPECT_EQ(panel.Text(ids::kAdminPasswordBox), "密钥9");
  ASSERT_TRUE(panel.Close());
  EXPECT_EQ(IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"))
                .Get(settings::kAdminPassword.section, settings::kAdminPassword.key, ""),
            "密钥9");
}

}  // namespace
}  // namespace korvane::e2e
