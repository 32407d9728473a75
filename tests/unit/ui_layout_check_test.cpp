/*
 * Hands FindLayoutFaults lists of controls with fixed rectangles and expects an exact number of
 * faults, each holding a given fragment of text. A second test sends two controls through
 * FormatLayoutReport and ParseLayoutReport and compares fields of what comes back. Both build
 * their input with Control, so a case states little more than the geometry that matters to it.
 */
#include "ui/layout_check.h"

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

LayoutControl Control(int id, LayoutRect rect, std::vector<LayoutRect> pieces,
                      LayoutKind kind = LayoutKind::kOther) {
  LayoutControl c;
  c.id = id;
  c.className = "Static";
  c.kind = kind;
  c.rect = rect;
  c.area = rect;
  c.pieces = std::move(pieces);
  c.text = "文字";
  return c;
}

// The main window's faults as they were: a minute box over the 分 after the
// gap of a checkbox's caption, a caption wider than its label.
TEST(LayoutCheck, FindsCoveredAndCutTextsAndNothingElse) {
  LayoutControl checkbox = Control(1, {150, 146, 178, 30}, {{167, 153, 48, 16}, {263, 153, 48, 16}});
  checkbox.area = {167, 146, 161, 30};
  // Spans x 238 to 270. The checkbox's first piece ends at 167 + 48 = 215 and its second starts at
  // 263, so the box hides 7 pixels of it; a second piece at 275 leaves the box wholly in the gap.
  const LayoutControl minutes = Control(2, {238, 150, 32, 20}, {{244, 152, 20, 15}});
  const LayoutControl group = Control(3, {8, 128, 664, 56}, {{16, 128, 60, 16}}, LayoutKind::kGroup);
  const LayoutControl wide = Control(4, {24, 214, 96, 16}, {{24, 214, 100, 16}});
  LayoutControl hidden = Control(5, {160, 150, 300, 20}, {{160, 150, 400, 20}});
  // Its text is wider than its rectangle, 400 against 300, so a visible one would add a fault of
  // its own.
  hidden.visible = false;

  struct Case {
    const char* name;
    // Listed front to back: a control can cover the text only of those after it.
    std::vector<LayoutControl> controls;
    std::vector<std::string> expectedParts;  // one per fault
  } cases[] = {
      {"box over the text after the gap", {minutes, checkbox, group},
       {"2 Static \"文字\" covers the text of 1 Static"}},
      {"box inside the gap only",
       {minutes, Control(1, {150, 146, 178, 30}, {{167, 153, 48, 16}, {275, 153, 48, 16}}), group},
       {}},
      // Above the box, the checkbox would hide the box's own text.
      {"the order of the controls counts", {checkbox, minutes},
       {"1 Static \"文字\" covers the text of 2 Static"}},
      {"text wider than its label", {wide}, {"4 Static \"文字\": text cut"}},
      {"a group's frame covers nothing, its caption can be covered",
       {Control(6, {10, 120, 40, 20}, {}), group},
       {"6 Static \"文字\" covers the text of 3 Static"}},
      {"hidden controls are left out", {hidden, wide}, {"text cut"}},
      {"touching edges do not overlap",
       {Control(8, {10, 0, 10, 10}, {}), Control(7, {0, 0, 10, 10}, {{0, 0, 10, 10}})},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> faults = FindLayoutFaults(c.controls);
    // A wrong count must stop the test here, since the loop below indexes expectedParts by fault.
    ASSERT_EQ(faults.size(), c.expectedParts.size()) << (faults.empty() ? "" : faults[0]);
    for (size_t i = 0; i < faults.size(); ++i) {
      EXPECT_NE(faults[i].find(c.expectedParts[i]), std::string::npos) << faults[i];
    }
  }
}

TEST(LayoutCheck, AReportReadsBackAsWritten) {
  LayoutControl c = Control(1050, {8, 410, 664, 28}, {{100, 416, 300, 16}, {420, 416, 40, 16}});
  c.className = "Button";
  c.kind = LayoutKind::kGroup;
  c.visible = false;
  c.area = {9, 411, 662, 26};
  c.text = "好友怎样加入\t(两行)\n第二行";
  const std::vector<LayoutControl> back = ParseLayoutReport(FormatLayoutReport({c, Control(2, {}, {})}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].id, 1050);
  EXPECT_EQ(back[0].className, "Button");
  EXPECT_EQ(back[0].kind, LayoutKind::kGroup);
  EXPECT_FALSE(back[0].visible);
  EXPECT_EQ(back[0].area.width, 662);
  // The tab and the line break each come back as a single space.
  EXPECT_EQ(back[0].text, "好友怎样加入 (两行) 第二行");
  ASSERT_EQ(back[0].pieces.size(), 2u);
  EXPECT_EQ(back[0].pieces[1].x, 420);
  EXPECT_EQ(back[0].pieces[1].height, 16);
  EXPECT_TRUE(back[1].pieces.empty());
}

}  // namespace
}  // namespace korvane::ui
