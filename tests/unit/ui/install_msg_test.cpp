/*
 * Checks the please-wait window shown during an install: its texts, its shorter height when
 * animation is off, and how PleaseWaitWindow opens it once, paints it, ignores a close request and
 * removes it on Unload.
 */
#include "ui/install_msg.h"

#include <gtest/gtest.h>

#include "fake/test_context.h"

namespace nyx {
namespace {

using test::TestRun;

TEST(InstallMSG, NamesTheProgramAndIsShorterWithoutAnimation) {
  // Runs once with animation and once without; the load copies the flag into State.NoAnimation and
  // drops the height from 1800 to 1575.
  for (bool animationOff : {false, true}) {
    TestRun run;
    run.ctx.Language = Language::English;
    run.ctx.Settings.Name = "Acme Paint";
    run.ctx.Flags.AnimationOff = animationOff;
    const ui::Form f = ui::LoadInstallMSG(run.ctx);
    EXPECT_EQ(f.caption, "Installing Acme Paint");
    EXPECT_EQ(f["lblInstallMsg"].text, "Installing Acme Paint.  Please wait...");
    EXPECT_EQ(f.height, animationOff ? 1575 : 1800);
    EXPECT_EQ(run.ctx.State.NoAnimation, animationOff);
    EXPECT_TRUE(f.hourglass);
    EXPECT_FALSE(f.controlBox);
  }
}

TEST(InstallMSG, StaysOpenWithoutWaitingUntilItsCallerUnloadsIt) {
  TestRun run;
  run.ctx.Language = Language::English;
  run.ctx.Settings.Name = "App";
  ui::PleaseWaitWindow wait;
  wait.Show(run.ctx);
  ASSERT_NE(run.host.Find("InstallMSG"), nullptr);
  EXPECT_TRUE(run.host.Find("InstallMSG")->visible);
  EXPECT_EQ(run.host.doEventsCalls, 1) << "the window paints before the install starts";
  EXPECT_TRUE(wait.Loaded());
  wait.Show(run.ctx);
  EXPECT_EQ(run.host.shown.size(), 1u) << "a second Show keeps the one window";
  run.host.Find("InstallMSG")->events->onCloseRequest();
  EXPECT_NE(run.host.Find("InstallMSG"), nullptr) << "the user cannot close it";
  wait.Unload(run.ctx);
  EXPECT_EQ(run.host.Find("InstallMSG"), nullptr);
  EXPECT_FALSE(wait.Loaded());
  // A second Unload, after the window is already gone, must pass without failing.
  wait.Unload(run.ctx);
}

}  // namespace
}  // namespace nyx
