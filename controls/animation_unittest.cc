/*
 * Tests drive the timer manager and animation players through a manual clock: timers with repeat
 * counts and cancellation through a WeakCallbackFlag, the switch between fast ticking and one slow
 * platform timer, delivery through the platform message queue on a real clock, the curve
 * parameters of AnimationPlayer, and a control's hot and alpha fades. Each test moves time only by
 * calling Advance, and expects every callback that falls due to run inside that call, so the
 * expected values can be read straight off the elapsed milliseconds.
 */
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "controls/animation_player.h"
#include "controls/animation_set.h"
#include "controls/control.h"
#include "controls/test_clock.h"
#include "controls/timer_manager.h"
#include "gtest/gtest.h"
#include "platform/message_queue.h"
#include "task_runtime/weak_callback.h"

namespace ui {
namespace {

using test::ManualClock;

// Every test gets a fresh manual clock; nothing moves unless a test advances it.
class AnimationTest : public ::testing::Test {
 protected:
  void Advance(int ms) { clock_.Advance(ms); }

  test::ManualTimers clock_;
  // Initialised from clock_, which is declared above it and so is already constructed.
  TimerManager* timers_ = clock_.timers();
};

// Repeats 0 and 1 both give one firing; 2 and 3 give that many. Eight steps of 10 ms (80 ms) cover
// the longest case, so each case's timer has run out before its |fired| counter leaves scope.
TEST_F(AnimationTest, TimersFireAsOftenAsTheirRepeatCountSays) {
  nbase::WeakCallbackFlag flag;
  struct Case {
    int repeat;
    int expected;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
  for (const Case& c : cases) {
    int fired = 0;
    // All cases share one flag; the callback holds a reference to the loop's local counter.
    timers_->ScheduleTimer(&flag, [&fired] { ++fired; }, 10, c.repeat);
    for (int i = 0; i < 8; ++i)
      Advance(10);
    EXPECT_EQ(fired, c.expected) << "repeat " << c.repeat;
  }

  // A repeat count of -1 fires on every 10 ms step: 20 steps give 20 calls.
  int forever = 0;
  timers_->ScheduleTimer(&flag, [&forever] { ++forever; }, 10, -1);
  for (int i = 0; i < 20; ++i)
    Advance(10);
  EXPECT_EQ(forever, 20);
  // Cancelling the flag stops the endless timer: the next step adds nothing, and with no timer
  // left the platform timer is stopped (period 0).
  flag.Cancel();
  Advance(10);
  EXPECT_EQ(forever, 20);
  EXPECT_EQ(timers_->pending_count(), 0u);
  EXPECT_EQ(timers_->platform_period_ms(), 0);
}

// A timer due in 5000 ms: the first tick is fast, then the manager waits on one long platform
// timer.
TEST_F(AnimationTest, LongWaitSwitchesToOneSlowPlatformTimer) {
  nbase::WeakCallbackFlag flag;
  int fired = 0;
  timers_->ScheduleTimer(&flag, [&fired] { ++fired; }, 5000, 1);
  EXPECT_EQ(timers_->platform_period_ms(), kFastTickMs);
  EXPECT_TRUE(timers_->fast_ticking());
  Advance(16);
  // 5000 - 16 = 4984 ms remain; the expected period is that plus 2.
  EXPECT_EQ(timers_->platform_period_ms(), 4984 + 2);
  EXPECT_FALSE(timers_->fast_ticking());
  // Something due soon brings the fast ticking back.
  timers_->ScheduleTimer(&flag, [] {}, 100, 1);
  EXPECT_EQ(timers_->platform_period_ms(), kFastTickMs);
  Advance(100);
  // After the 100 ms timer is done, 5000 - 16 - 100 = 4884 ms remain, so the period is 4884 + 2.
  EXPECT_EQ(timers_->platform_period_ms(), 4884 + 2);
  Advance(4884);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timers_->platform_period_ms(), 0);
}

TEST_F(AnimationTest, TicksArriveThroughTheHiddenWindow) {
  // The real clock and the real tick thread: a timer of 30 ms fires from the
  // message queue of this thread.
  struct SteadyClockBack : TimerClock {
    // A frequency of 1000 counts per second makes Counter a count of milliseconds.
    int64_t Frequency() const override { return 1000; }
    int64_t Counter() const override {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    }
  };
  timers_->SetClock(std::make_unique<SteadyClockBack>());
  nbase::WeakCallbackFlag flag;
  bool fired = false;
  timers_->ScheduleTimer(&flag, [&fired] { fired = true; }, 30, 1);
  // Bounds the wait at five seconds so a tick that never arrives fails the test instead of hanging
  // it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  platform::MSG msg;
  while (!fired && std::chrono::steady_clock::now() < deadline) {
    // Pumps this thread's queue; sleeps 2 ms only when it is empty.
    if (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE))
      platform::DispatchMessageW(&msg);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(fired);
  // Hands the manager a manual clock again, started at the fixture clock's current time.
  timers_->SetClock(std::make_unique<ManualClock>(clock_.now()));
}

TEST_F(AnimationTest, CurveParametersFollowTheRatiosAndFactors) {
  AnimationPlayer scroll;
  scroll.SetStartValue(0);
  scroll.SetEndValue(30);
  scroll.SetSpeedUpRatio(0);
  scroll.SetSpeedDownRatio(0.5);
  scroll.SetDecelerationFactor(-0.012);
  std::vector<int> values;
  scroll.SetCallback([&values](int v) { values.push_back(v); });
  scroll.Start();
  // With no accelerating phase, a 30-unit move and these factors, the expected duration is 57 ms
  // and the cruise speed 0.684.
  EXPECT_EQ(scroll.GetTotalMillSeconds(), 57);
  EXPECT_NEAR(scroll.cruise_speed(), 0.684, 1e-9);
  // 160 ms is well past the 57 ms run; the values must rise strictly and stop exactly at the end
  // value.
  for (int i = 0; i < 10; ++i)
    Advance(16);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 30);
  EXPECT_FALSE(scroll.IsPlaying());
  for (size_t i = 1; i < values.size(); ++i)
    EXPECT_GT(values[i], values[i - 1]);

  // The max total time caps a computed duration.
  AnimationPlayer jump;
  jump.SetStartValue(0);
  jump.SetEndValue(100000);
  jump.SetSpeedUpRatio(0.3);
  jump.SetSpeedDownRatio(0.7);
  jump.SetAccelerationFactor(0.003);
  jump.SetMaxTotalMillSeconds(650);
  jump.Start();
  EXPECT_EQ(jump.GetTotalMillSeconds(), 650);
  jump.Stop();

  // Without a value callback it still ends, and says so.
  bool ended = false;
  // No value callback is set; only the completion callback reports the end, 10 ms after the 50 ms
  // total.
  AnimationPlayer silent;
  silent.SetStartValue(0);
  silent.SetEndValue(10);
  silent.SetTotalMillSeconds(50);
  silent.SetSpeedUpRatio(0.5);
  silent.SetSpeedDownRatio(0.5);
  silent.SetCompleteCallback([&ended] { ended = true; });
  silent.Start();
  Advance(60);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(silent.IsPlaying());

  bool completed = false;
  // Equal start and end values: Start completes at once, with no time passing.
  AnimationPlayer still;
  still.SetStartValue(100);
  still.SetEndValue(100);
  still.SetCompleteCallback([&completed] { completed = true; });
  still.Start();
  EXPECT_TRUE(completed);
  EXPECT_FALSE(still.IsPlaying());
}

TEST_F(AnimationTest, HotFadeRisesOverItsTimeAndTurnsBackWithoutAJump) {
  Control control;
  control.SetStateColor(ControlState::kHot, L"white");  // Switches the hot fade on.
  ASSERT_NE(control.GetAnimationSet().Find(AnimationKind::kHot), nullptr);
  control.SendEvent(kEventMouseEnter);
  EXPECT_EQ(control.GetState(), ControlState::kHot);
  EXPECT_EQ(control.GetHotAlpha(), 0);
  // 255 / 18750 * 5625 comes to 76.5; the control shows 76.
  Advance(75);
  // End of the accelerating phase: a1 * 75^2 with a1 = 255 / (0.3 * 250^2).
  EXPECT_EQ(control.GetHotAlpha(), 76);

  // Leaving keeps the current alpha of 76 and fades down from it rather than starting at 255.
  control.SendEvent(kEventMouseLeave);
  EXPECT_EQ(control.GetState(), ControlState::kNormal);
  EXPECT_EQ(control.GetHotAlpha(), 76);
  int last = 76;
  // 20 steps of 16 ms (320 ms) reach 0, each step falling by no more than 40.
  for (int i = 0; i < 20; ++i) {
    Advance(16);
    EXPECT_LE(control.GetHotAlpha(), last);
    EXPECT_GE(control.GetHotAlpha(), last - 40) << "step " << i;
    last = control.GetHotAlpha();
  }
  EXPECT_EQ(control.GetHotAlpha(), 0);

  // A fresh enter rises over the full 250 ms to 255.
  control.SendEvent(kEventMouseEnter);
  Advance(250);
  EXPECT_EQ(control.GetHotAlpha(), 255);
}

TEST_F(AnimationTest, FadeAlphaHidesUntilAppearAndDisappearHidesAtTheEnd) {
  Control control;
  // Switching the alpha fade on sets the alpha to 0 at once.
  control.ApplyAttributeText(L"fadealpha=\"true\"");
  EXPECT_EQ(control.GetAlpha(), 0);
  control.SetFadeVisible(true);
  EXPECT_TRUE(control.IsVisible());
  Advance(125);
  EXPECT_GT(control.GetAlpha(), 0);
  EXPECT_LT(control.GetAlpha(), 255);
  Advance(125);
  EXPECT_EQ(control.GetAlpha(), 255);

  // Disappear keeps the control visible while the alpha falls, and hides it only once 0 is
  // reached.
  control.SetFadeVisible(false);
  EXPECT_TRUE(control.IsVisible());
  Advance(125);
  EXPECT_TRUE(control.IsVisible());
  EXPECT_LT(control.GetAlpha(), 255);
  Advance(125);
  EXPECT_EQ(control.GetAlpha(), 0);
  EXPECT_FALSE(control.IsVisible());

  // Without any appearing fade, hiding happens at once.
  Control plain;
  plain.SetFadeVisible(false);
  EXPECT_FALSE(plain.IsVisible());
}

// The control is destroyed mid-fade; later ticks must not reach it, and no timer stays pending.
TEST_F(AnimationTest, DestroyingAControlCancelsItsAnimation) {
  auto control = std::make_unique<Control>();
  control->ApplyAttributeText(L"fadealpha=\"true\"");
  control->SetFadeVisible(true);
  Advance(16);
  control.reset();
  Advance(16);
  Advance(300);
  EXPECT_EQ(timers_->pending_count(), 0u);
}

}  // namespace
}  // namespace ui
