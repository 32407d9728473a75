// One update restart per Steam build: a build that will not install does not
// restart the server at every check.
#include <gtest/gtest.h>

#include "update/update_restart.h"

namespace korvane {
namespace {

using Outcome = UpdateRestartPolicy::Outcome;

TEST(UpdateRestart, ABuildThatWillNotInstallRestartsTheServerOnce) {
  UpdateRestartPolicy policy;
  EXPECT_FALSE(policy.ShouldRestart("200", "200"));  // up to date
  EXPECT_EQ(policy.Confirm("200"), Outcome::kNone);  // nothing awaited

  ASSERT_TRUE(policy.ShouldRestart("201", "200"));
  policy.RestartBegan("201");
  EXPECT_EQ(policy.Confirm("200"), Outcome::kFailed);  // SteamCMD failed
  EXPECT_EQ(policy.Confirm("200"), Outcome::kNone);    // reported once
  // Every later check (every 30 minutes) finds the same build: no restart.
  for (int check = 0; check < 5; ++check) EXPECT_FALSE(policy.ShouldRestart("201", "200"));

  // A newer build gets its one restart, which takes.
  ASSERT_TRUE(policy.ShouldRestart("202", "200"));
  policy.RestartBegan("202");
  EXPECT_EQ(policy.Confirm("202"), Outcome::kInstalled);
  EXPECT_FALSE(policy.ShouldRestart("202", "202"));
}

TEST(UpdateRestart, APersonOrARestartThatNeverBeganLetsTheBuildBeTriedAgain) {
  UpdateRestartPolicy policy;
  policy.RestartBegan("201");
  EXPECT_EQ(policy.Confirm(std::nullopt), Outcome::kFailed);  // no manifest after it
  EXPECT_FALSE(policy.ShouldRestart("201", "200"));
  policy.PersonActed();
  EXPECT_TRUE(policy.ShouldRestart("201", "200"));

  policy.RestartBegan("201");
  policy.RestartNotBegun();
  EXPECT_TRUE(policy.ShouldRestart("201", "200"));
}

}  // namespace
}  // namespace korvane
