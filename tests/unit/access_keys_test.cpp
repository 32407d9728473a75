// The rule the menu tables are checked against when the program is built.
#include <gtest/gtest.h>

#include <iterator>

#include "common/access_keys.h"

namespace korvane {
namespace {

struct Row {
  AccessKeyRole role;
  const wchar_t* text;
};

template <size_t N>
size_t Fault(const Row (&rows)[N]) {
  return FirstAccessKeyFault(
      rows, N, [](const Row& r) { return r.role; }, [](const Row& r) { return r.text; });
}

constexpr auto M = AccessKeyRole::kMenu;
constexpr auto I = AccessKeyRole::kItem;
constexpr auto S = AccessKeyRole::kNone;

TEST(AccessKeys, TheKeyIsTheLetterAfterTheAmpersand) {
  EXPECT_EQ(AccessKeyOf(L"计划任务(&K)"), L'K');
  EXPECT_EQ(AccessKeyOf(L"计划任务(&k)"), L'K');
  EXPECT_EQ(AccessKeyOf(L"R&&D (&X)"), L'X');
  EXPECT_EQ(AccessKeyOf(L"R&&D"), 0);
  EXPECT_EQ(AccessKeyOf(L"无"), 0);
}

TEST(AccessKeys, EachLetterStandsForOneEntryOfItsMenu) {
  const Row fine[] = {{M, L"服务端(&S)"}, {I, L"启动(&R)"},       {S, nullptr},
                      {I, L"更新(&U)"},   {M, L"设置(&O)"},       {I, L"托盘(&T)"},
                      {I, L"计划(&K)"},   {M, L"帮助(&H)"},       {I, L"关于(&R)"}};
  EXPECT_EQ(Fault(fine), std::size(fine));

  // The two items of the settings menu that once shared T.
  const Row sharedInMenu[] = {{M, L"设置(&O)"}, {I, L"最小化到托盘(&T)"}, {I, L"计划任务(&T)"}};
  EXPECT_EQ(Fault(sharedInMenu), 2u);
  // Case does not tell letters apart; a separator between them neither.
  const Row sharedAcrossCase[] = {{M, L"设置(&O)"}, {I, L"a(&t)"}, {S, nullptr}, {I, L"b(&T)"}};
  EXPECT_EQ(Fault(sharedAcrossCase), 3u);
  // Two menus of the bar with one letter, items between them.
  const Row sharedByMenus[] = {{M, L"服务端(&S)"}, {I, L"a(&A)"}, {M, L"存档(&S)"}};
  EXPECT_EQ(Fault(sharedByMenus), 2u);
  // An item without a letter.
  const Row missing[] = {{M, L"帮助(&H)"}, {I, L"使用说明"}};
  EXPECT_EQ(Fault(missing), 1u);
}

}  // namespace
}  // namespace korvane
