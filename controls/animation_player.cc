/*
 * Plays one integer along a time curve. Play completes the curve's parameters, reads the timer
 * manager's clock, runs one Step at once and then schedules Step on a timer; each Step turns
 * counter ticks into elapsed milliseconds, asks GetCurrentValue for the value at that time and
 * reports changes until the end value is reached, when Finish runs the complete callback. Start,
 * Continue and Reverse all end in Play; Continue and Reverse turn direction through Exchange,
 * whose resume value Play maps back to a time with TimeOfValue. AnimationPlayer supplies the
 * accelerate, cruise and decelerate curve and derives whichever of total time and factors was left
 * open.
 */
#include "controls/animation_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "controls/timer_manager.h"

namespace ui {

AnimationPlayerBase::AnimationPlayerBase() = default;

AnimationPlayerBase::~AnimationPlayerBase() { timer_flag_.Cancel(); }

void AnimationPlayerBase::Init() {
  timer_flag_.Cancel();
  start_value_ = 0;
  end_value_ = 0;
  current_value_ = 0;
  // -1 marks the total time as unknown, so CompleteParameters derives it.
  total_ms_ = -1;
  elapsed_ms_ = 0;
  step_ms_ = 0;
  reset_on_reverse_ = false;
  playing_ = false;
  reversed_ = false;
  value_callback_ = nullptr;
  complete_callback_ = nullptr;
  last_counter_ = 0;
  frequency_ = 0;
  resume_ = false;
}

void AnimationPlayerBase::Start() {
  timer_flag_.Cancel();
  elapsed_ms_ = 0;
  reversed_ = false;
  resume_ = false;
  Play();
}

void AnimationPlayerBase::Stop() { timer_flag_.Cancel(); }

void AnimationPlayerBase::Exchange() {
  // Where the value stands now; Play resumes the turned curve there.
  resume_value_ = current_value_;
  // A player that never ran keeps resume_ false; its mirrored time below is then the whole total,
  // so Play reaches the new end value at its first step. With a total of 250 ms and 100 ms
  // elapsed, 150 ms are mirrored.
  resume_ = playing_ || elapsed_ms_ > 0;
  std::swap(start_value_, end_value_);
  current_value_ = start_value_;
  elapsed_ms_ = std::max(total_ms_ - elapsed_ms_, 0.0);
}

double AnimationPlayerBase::TimeOfValue(int value) {
  // The curve is monotonic: the earliest time at which it reaches |value|.
  const bool rising = start_value_ < end_value_;
  // Each probe sets elapsed_ms_, so it is left at the last probe; Play assigns the result back.
  auto reached = [&](double t) {
    elapsed_ms_ = t;
    const int v = GetCurrentValue();
    return rising ? v >= value : v <= value;
  };
  double low = 0;
  double high = std::max(total_ms_, 0);
  if (reached(low))
    return low;
  // Halves the bracket until it is under 0.01 ms: a 250 ms curve needs 15 rounds, as 250 / 2^15 is
  // about 0.0076; 40 bounds the loop.
  for (int i = 0; i < 40 && high - low > 0.01; ++i) {
    const double mid = (low + high) / 2;
    if (reached(mid))
      high = mid;
    else
      low = mid;
  }
  // high only ever moves to times that reach the value, so this is the earliest such time within
  // the tolerance.
  return high;
}

void AnimationPlayerBase::Continue() {
  timer_flag_.Cancel();
  // An unreversed player keeps its curve and carries on along it.
  if (reversed_)
    Exchange();
  reversed_ = false;
  Play();
  // Reset-on-reverse is used up by the next Continue or Reverse, whichever comes first.
  reset_on_reverse_ = false;
}

void AnimationPlayerBase::Reverse() {
  timer_flag_.Cancel();
  // Reversing an already reversed player keeps its curve and elapsed time.
  if (!reversed_) {
    Exchange();
    // Plays the turned curve from its beginning, the old end value, instead of from where the
    // value stands.
    if (reset_on_reverse_) {
      resume_ = false;
      elapsed_ms_ = 0;
    }
  }
  reversed_ = true;
  Play();
  reset_on_reverse_ = false;
}

void AnimationPlayerBase::Play() {
  CompleteParameters();
  if (resume_) {
    // Mirroring the elapsed time is exact only for a symmetric curve; turning
    // round where the value stands keeps it from jumping.
    resume_ = false;
    elapsed_ms_ = TimeOfValue(resume_value_);
    current_value_ = resume_value_;
  }
  TimerManager* timers = TimerManager::GetInstance();
  frequency_ = timers->clock().Frequency();
  // Step measures from this counter, so the time spent stopped is not counted.
  last_counter_ = timers->clock().Counter();
  playing_ = true;
  if (start_value_ == end_value_) {
    Finish();
    return;
  }
  // One interval per unit of value by integer division, at least 1 ms: 250 ms over 255 units gives
  // 0, raised to 1.
  step_ms_ = std::max(total_ms_ / std::abs(end_value_ - start_value_), 1);
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  // A callback in this first step may destroy or finish the player, so the timer is scheduled only
  // while it lives and still plays.
  Step();
  if (alive.expired() || !playing_)
    return;
  timers->ScheduleTimer(&timer_flag_, [this] { Step(); }, step_ms_, -1);
}

void AnimationPlayerBase::Step() {
  const int64_t now = TimerManager::GetInstance()->clock().Counter();
  if (frequency_ > 0)
    elapsed_ms_ += static_cast<double>(now - last_counter_) * 1000.0 / frequency_;
  last_counter_ = now;
  const int value = GetCurrentValue();
  const bool reached = (start_value_ < end_value_ && value >= end_value_) ||
                       (end_value_ < start_value_ && value <= end_value_);
  if (reached) {
    // A player without a value callback finishes too, so that its complete
    // callback runs and its timer stops.
    current_value_ = end_value_;
    std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
    if (value_callback_) {
      // Copied first, so a callback that replaces or clears value_callback_ does not destroy the
      // function while it runs.
      ValueCallback callback = value_callback_;
      callback(end_value_);
      if (alive.expired())
        return;
    }
    Finish();
    return;
  }
  // An unchanged value is not reported again.
  if (value_callback_ && value != current_value_) {
    current_value_ = value;
    ValueCallback callback = value_callback_;
    callback(value);
    return;
  }
  current_value_ = value;
}

void AnimationPlayerBase::Finish() {
  timer_flag_.Cancel();
  playing_ = false;
  if (complete_callback_) {
    CompleteCallback callback = complete_callback_;
    callback();
  }
}

AnimationPlayer::AnimationPlayer() = default;
AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::Init() {
  AnimationPlayerBase::Init();
  speed_up_ratio_ = 0;
  speed_down_ratio_ = 0;
  accelerate_end_ms_ = 0;
  cruise_speed_ = 0;
  cruise_ms_ = 0;
  decelerate_ms_ = 0;
  speed_up_factor_ = 0;
  speed_down_factor_ = 0;
  decelerate_start_speed_ = 0;
  max_total_ms_ = 1000000;
}

void AnimationPlayer::Play() { AnimationPlayerBase::Play(); }

void AnimationPlayer::CompleteParameters() {
  const double s = std::abs(end_value_ - start_value_);
  const double r1 = speed_up_ratio_;
  const double r2 = speed_down_ratio_;
  if (r1 == 0 && r2 == 0) {
    // Uniform speed. A computed total time needs a cruise speed, which no
    // setter gives: without one the animation jumps to its end.
    if (total_ms_ == -1) {
      total_ms_ = cruise_speed_ > 0 ? static_cast<int>(s / cruise_speed_) : 0;
      cruise_ms_ = total_ms_;
    } else {
      // 255 units over 250 ms give a cruise speed of 1.02 units per ms.
      cruise_speed_ = total_ms_ > 0 ? s / total_ms_ : 0;
      cruise_ms_ = total_ms_;
    }
    return;
  }
  double a1 = speed_up_factor_;
  double a2 = speed_down_factor_;
  double e = 0;
  // The factor the ratios leave open, from a known total time.
  auto factor_from_total = [&] {
    const double T = total_ms_;
    if (T <= 0)
      return;
    // Solves the total distance s = a1 T^2 (r1^2 + r1 r2 + 2 r1 (1 - r1 - r2)) for the factor: s
    // 255, T 250, r1 0.3 and r2 0.7 give a1 = 255 / (0.3 * 62500) = 0.0136.
    if (r1 == 0)
      a2 = -s / (((1 - r1 - r2) * 2 * r2 + r2 * r2 + r2 * r1) * T * T);
    else
      a1 = s / (((1 - r1 - r2) * 2 * r1 + r1 * r1 + r2 * r1) * T * T);
  };
  // The other factor and the cruise acceleration product e.
  auto derive = [&] {
    // The speed at the end of acceleration, 2 a1 r1 T, is the cruise speed 2 e T; a2 = -e / r2
    // brings it to zero over the deceleration time.
    if (a1 != 0 && r1 != 0) {
      e = a1 * r1;
      if (r2 != 0)
        a2 = -e / r2;
    } else {
      e = (a2 != 0 && r2 != 0) ? -r2 * a2 : 0;
      if (r1 != 0)
        a1 = -r2 * a2 / r1;
    }
  };
  if (total_ms_ != -1) {
    factor_from_total();
    derive();
  } else {
    derive();
    // The total distance over T^2, so T = sqrt(s / denominator): a1 0.00084, r1 0.3 and r2 0.7
    // give 0.000252, and 100 units take 629 ms.
    const double denominator = a1 * r1 * r1 + (1 - r1 - r2) * 2 * e - a2 * r2 * r2;
    total_ms_ = denominator > 0 ? static_cast<int>(std::sqrt(s / denominator)) : 0;
    if (total_ms_ > max_total_ms_) {
      total_ms_ = max_total_ms_;
      // The factor is recomputed from the capped time so that the curve still covers the whole
      // distance.
      factor_from_total();
      derive();
    }
  }
  speed_up_factor_ = a1;
  speed_down_factor_ = a2;
  const double T = total_ms_;
  accelerate_end_ms_ = T * r1;
  cruise_speed_ = decelerate_start_speed_ = 2 * e * T;
  decelerate_ms_ = T * r2;
  cruise_ms_ = T - T * r1 - T * r2;
}

int AnimationPlayer::GetCurrentValue() {
  const double T = total_ms_;
  const double t = elapsed_ms_;
  // Also covers a zero total time, which yields the end value at once.
  if (t >= T)
    return end_value_;
  const double t1 = accelerate_end_ms_;
  const double tc = cruise_ms_;
  const double v = cruise_speed_;
  double d;
  if (speed_up_ratio_ == 0 && speed_down_ratio_ == 0) {
    d = v * t;
  } else if (t <= t1) {
    d = speed_up_factor_ * t * t;
  } else if (t <= t1 + tc) {
    d = (t - t1) * v + speed_up_factor_ * t1 * t1;
  } else {
    // Time spent decelerating; the distance adds the cruise speed times u and a2 u^2 to the first
    // two phases.
    const double u = t - t1 - tc;
    d = speed_up_factor_ * t1 * t1 + v * tc + speed_down_factor_ * u * u +
        decelerate_start_speed_ * u;
  }
  // Truncated toward zero, then applied by direction: 37.9 units from a start of 100 towards 0
  // give 63.
  const int delta = static_cast<int>(d);
  return start_value_ < end_value_ ? start_value_ + delta : start_value_ - delta;
}

}  // namespace ui
