// The progress callback: erase reports step the bar, upload reports carry it from 21 to about
// 91 over the embedded image, and a stop request reaches the boot-loader host.
#include <gtest/gtest.h>

#include "bsl/bsl_progress.h"
#include "support/recording_front_end.h"
#include "update/update_procedures.h"
#include "update/updater_state.h"

namespace vesk::test {
namespace {

class ReportProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyBuildConfiguration(state_);
    state_.frontEnd = &ui_;
  }
  UpdaterState state_;
  RecordingFrontEnd ui_;
};

TEST_F(ReportProgressTest, EraseReportsStepTheBarByOne) {
  ui_.SetProgress(8);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ReportProgress(state_, 61, static_cast<uint32_t>(i), kProgressWorking, 'X'));
  }
  EXPECT_EQ(ui_.progress(), 13);
}

TEST_F(ReportProgressTest, UploadOfTheEmbeddedImageEndsAboutNinetyOne) {
  // 63442 characters of image text are reported every 512 characters and once at the end.
  state_.progressPosition = 21.0f;
  ui_.SetProgress(21);
  for (int i = 0; i < 125; ++i) {
    ReportProgress(state_, 63442, static_cast<uint32_t>(i) * 512, kProgressWorking, 'W');
  }
  EXPECT_EQ(ui_.progress(), 91);
  EXPECT_NEAR(state_.progressPosition, 90.6f, 0.01f);
  // Positions only rise, one step at a time at most.
  for (size_t i = 1; i < ui_.positions.size(); ++i) {
    EXPECT_LE(ui_.positions[i - 1], ui_.positions[i]);
    EXPECT_LE(ui_.positions[i] - ui_.positions[i - 1], 1);
  }
}

TEST_F(ReportProgressTest, OtherKindsLeaveTheBarAlone) {
  ui_.SetProgress(40);
  EXPECT_TRUE(ReportProgress(state_, 1, 1, kProgressDone, 'V'));
  EXPECT_EQ(ui_.progress(), 40);
}

TEST_F(ReportProgressTest, NeverPastOneHundred) {
  state_.progressPosition = 99.0f;
  state_.progressPerBlock = 5.0f;
  ReportProgress(state_, 1, 1, kProgressWorking, 'W');
  ui_.SetProgress(99);
  ReportProgress(state_, 1, 1, kProgressWorking, 'X');
  ReportProgress(state_, 1, 1, kProgressWorking, 'X');
  EXPECT_EQ(ui_.progress(), 100);
}

TEST_F(ReportProgressTest, StopRequestsReachTheHost) {
  EXPECT_TRUE(ReportProgress(state_, 1, 1, kProgressWorking, 'X'));
  ui_.keepGoing = false;
  EXPECT_FALSE(ReportProgress(state_, 1, 1, kProgressWorking, 'X'));
  ui_.keepGoing = true;
  state_.keepGoing = false;  // the window is closing
  EXPECT_FALSE(state_.progress.ReportProgress(1, 1, kProgressWorking, 'W'));
}

}  // namespace
}  // namespace vesk::test
