/*
 * Checks the numbers typed into the main window, first one box at a time and then together as they
 * stand before a start. Both checks return an empty string for good values and otherwise the
 * message to show. The check of a single box needs only its id and text; the one before a start
 * reads the boxes from a view and also compares the ports with a list of ports taken elsewhere.
 * The fixture begins with values that all pass, so a refusal comes from what the test itself
 * changed.
 */
#include "server/typed_values.h"

#include <gtest/gtest.h>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "server/launch_command.h"

namespace korvane {
namespace {

// The rows stand on both sides of the limits: 1024 and 65535 pass as a game port, 1023 and 65536
// do not. A number of twenty digits must be refused as out of range, not wrap round to one that
// fits.
TEST(TypedValues, EachBoxTakesOnlyItsRangeAndARefusalNamesTheBoxAndTheRange) {
  struct Case {
    int box;
    const char* text;
    bool ok;
    // Pieces looked for in the message, not the whole of it, so its other wording may change
    // freely.
    const char* named;  // for a refusal
    const char* range;
  } cases[] = {
      {ids::kMaxPlayersBox, "32", true, "", ""},
      {ids::kMaxPlayersBox, "1", true, "", ""},
      {ids::kMaxPlayersBox, " 8 ", true, "", ""},
      {ids::kMaxPlayersBox, "33", false, "「最大游戏人数」", "1 到 32"},
      {ids::kMaxPlayersBox, "999", false, "「最大游戏人数」", "1 到 32"},
      {ids::kMaxPlayersBox, "88", false, "「最大游戏人数」", "1 到 32"},
      {ids::kMaxPlayersBox, "0", false, "「最大游戏人数」", "1 到 32"},
      {ids::kMaxPlayersBox, "", false, "「最大游戏人数」", "1 到 32"},
      {ids::kMaxPlayersBox, "-4", false, "「最大游戏人数」", "1 到 32"},
      {ids::kMaxPlayersBox, "1-2", false, "「最大游戏人数」", "1 到 32"},
      {ids::kGamePortBox, "8211", true, "", ""},
      {ids::kGamePortBox, "1024", true, "", ""},
      {ids::kGamePortBox, "65535", true, "", ""},
      {ids::kGamePortBox, "80", false, "「开服游戏端口」", "1024 到 65535"},
      {ids::kGamePortBox, "1023", false, "「开服游戏端口」", "1024 到 65535"},
      {ids::kGamePortBox, "65536", false, "「开服游戏端口」", "1024 到 65535"},
      {ids::kGamePortBox, "99999999999999999999", false, "「开服游戏端口」", "1024 到 65535"},
      {ids::kQueryPortBox, "80", false, "「列表查询端口」", "1024 到 65535"},
      {ids::kTimedRestartMinutesBox, "1", true, "", ""},
      {ids::kTimedRestartMinutesBox, "0", false, "「自动间隔重启分钟数」", "1 到 35791"},
      {ids::kTimedBackupMinutesBox, "35791", true, "", ""},
      {ids::kTimedBackupMinutesBox, "35792", false, "「自动备份间隔分钟数」", "1 到 35791"},
      {ids::kServerNameBox, "anything", true, "", ""},  // no rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " \"" + c.text + "\"");
    const std::string refusal = CheckTypedValue(c.box, c.text);
    EXPECT_EQ(refusal.empty(), c.ok) << refusal;
    if (c.ok) continue;
    EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(c.range), std::string::npos) << refusal;
    // The value stays as typed, and the message shows it.
    EXPECT_NE(refusal.find(std::string("“") + c.text + "”"), std::string::npos) << refusal;
  }
}

class StartValuesTest : public ::testing::Test {
 protected:
  // Both timer checkboxes are ticked because their minutes are not checked otherwise.
  StartValuesTest() {
    view.SetText(ids::kMaxPlayersBox, "32");
    view.SetText(ids::kGamePortBox, "8211");
    view.SetText(ids::kQueryPortBox, "27015");
    view.SetText(ids::kTimedRestartMinutesBox, "120");
    view.SetText(ids::kTimedBackupMinutesBox, "10");
    view.SetChecked(ids::kTimedRestartCheckbox, true);
    view.SetChecked(ids::kTimedBackupCheckbox, true);
  }
  testing::FakeMainView view;
  // The names are part of the rule: a clash with one of these ports is reported under the name
  // given here.
  std::vector<NamedPort> others{{"配置开服设置中的 RESTAPIPort", 8212},
                                {"配置开服设置中的 RCONPort", 25575}};
};

TEST_F(StartValuesTest, GoodValuesPassAndTheFirstBadOneIsNamed) {
  EXPECT_EQ(CheckStartValues(view, others), "");
  view.SetText(ids::kQueryPortBox, "80");
  view.SetText(ids::kMaxPlayersBox, "999");
  // Both boxes are wrong now, yet the player count is named although the query port was spoiled
  // first: the order of the checks decides, not that of the edits.
  EXPECT_NE(CheckStartValues(view, others).find("「最大游戏人数」"), std::string::npos);
  view.SetText(ids::kMaxPlayersBox, "32");
  EXPECT_NE(CheckStartValues(view, others).find("「列表查询端口」"), std::string::npos);
}

TEST_F(StartValuesTest, MinutesCountOnlyWhileTheirCheckboxIsTicked) {
  view.SetText(ids::kTimedRestartMinutesBox, "0");
  view.SetText(ids::kTimedBackupMinutesBox, "");
  EXPECT_NE(CheckStartValues(view, others).find("「自动间隔重启分钟数」"), std::string::npos);
  // The 0 stays in the box; unticking alone takes it out of the check, and the empty backup
  // minutes are the next to be refused.
  view.SetChecked(ids::kTimedRestartCheckbox, false);
  EXPECT_NE(CheckStartValues(view, others).find("「自动备份间隔分钟数」"), std::string::npos);
  view.SetChecked(ids::kTimedBackupCheckbox, false);
  EXPECT_EQ(CheckStartValues(view, others), "");
}

TEST_F(StartValuesTest, EveryPortMustDifferFromTheOthers) {
  struct Case {
    const char* game;
    const char* query;
    const char* named;  // empty: no clash
  } cases[] = {
      {"8211", "27015", ""},
      {"27015", "27015", "「列表查询端口」"},
      {"8212", "27015", "RESTAPIPort"},
      {"8211", "25575", "RCONPort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game) + "/" + c.query);
    // Both ports are set in each row, so a clash from the row before cannot linger in the shared
    // view.
    view.SetText(ids::kGamePortBox, c.game);
    view.SetText(ids::kQueryPortBox, c.query);
    const std::string refusal = CheckStartValues(view, others);
    if (*c.named == 0) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
    }
  }
  // Equal ports name both boxes.
  view.SetText(ids::kGamePortBox, "9000");
  view.SetText(ids::kQueryPortBox, "9000");
  // The whole message is compared here: this check and the launch line's builder must refuse equal
  // ports in the same words.
  EXPECT_EQ(CheckStartValues(view, others), kLaunchPortsEqualRefused);
  // A port the server does not take (that part switched off) is no clash.
  view.SetText(ids::kGamePortBox, "8212");
  view.SetText(ids::kQueryPortBox, "27015");
  // The same 8212 was refused in the table above, where the list held it as RESTAPIPort; with an
  // empty list only the two boxes are compared with each other.
  EXPECT_EQ(CheckStartValues(view, {}), "");
}

}  // namespace
}  // namespace korvane
