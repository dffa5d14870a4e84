// Drives one integer from a start to an end value over time, along an
// accelerate - cruise - decelerate curve, reporting each new value. Steps run
// from the timer manager on the UI thread; destroying a player cancels them.
#ifndef CONTROLS_ANIMATION_PLAYER_H_
#define CONTROLS_ANIMATION_PLAYER_H_

#include <cstdint>
#include <functional>

#include "task_runtime/weak_callback.h"

namespace ui {

class AnimationPlayerBase : public virtual nbase::SupportWeakCallback {
 public:
  using ValueCallback = std::function<void(int)>;
  using CompleteCallback = std::function<void()>;

  AnimationPlayerBase();
  ~AnimationPlayerBase() override;

  // Every field back to its initial value (the callbacks included).
  virtual void Init();
  // From the start value, forwards.
  virtual void Start();
  // Halts where it is.
  virtual void Stop();
  // Plays forwards from where it is (turning round when reversed).
  virtual void Continue();
  // Plays backwards from where it is (from the end with reset-on-reverse).
  virtual void Reverse();
  virtual void Play();
  virtual int GetCurrentValue() = 0;

  void SetStartValue(int value) { start_value_ = value; }
  int GetStartValue() const { return start_value_; }
  void SetEndValue(int value) { end_value_ = value; }
  int GetEndValue() const { return end_value_; }
  void SetTotalMillSeconds(int ms) { total_ms_ = ms; }
  int GetTotalMillSeconds() const { return total_ms_; }
  void SetCallback(ValueCallback callback) { value_callback_ = std::move(callback); }
  void SetCompleteCallback(CompleteCallback callback) { complete_callback_ = std::move(callback); }
  void SetResetOnReverse(bool value) { reset_on_reverse_ = value; }
  bool IsPlaying() const { return playing_; }
  bool IsReversed() const { return reversed_; }
  int current_value() const { return current_value_; }
  double elapsed_ms() const { return elapsed_ms_; }
  int step_interval_ms() const { return step_ms_; }

 protected:
  // Completes the curve's parameters before playing.
  virtual void CompleteParameters() {}
  void Step();
  void Finish();
  // Turns the direction round: start and end exchanged.
  void Exchange();
  // The time at which the current curve reaches |value|.
  double TimeOfValue(int value);

  int start_value_ = 0;
  int end_value_ = 0;
  int current_value_ = 0;
  int total_ms_ = -1;
  double elapsed_ms_ = 0;
  int step_ms_ = 0;
  bool reset_on_reverse_ = false;
  bool playing_ = false;
  bool reversed_ = false;
  ValueCallback value_callback_;
  CompleteCallback complete_callback_;
  int64_t last_counter_ = 0;
  int64_t frequency_ = 0;
  nbase::WeakCallbackFlag timer_flag_;
  // Set by a turn of direction: the next Play starts where the value was.
  bool resume_ = false;
  int resume_value_ = 0;
};

class AnimationPlayer : public AnimationPlayerBase {
 public:
  AnimationPlayer();
  ~AnimationPlayer() override;

  void Init() override;
  void Play() override;
  int GetCurrentValue() override;

  // a1: the accelerating distance is a1 * t^2.
  void SetAccelerationFactor(double a1) { speed_up_factor_ = a1; }
  // a2 (negative): the decelerating distance is v * t + a2 * t^2.
  void SetDecelerationFactor(double a2) { speed_down_factor_ = a2; }
  void SetSpeedUpRatio(double ratio) { speed_up_ratio_ = ratio; }
  void SetSpeedDownRatio(double ratio) { speed_down_ratio_ = ratio; }
  void SetMaxTotalMillSeconds(int ms) { max_total_ms_ = ms; }
  double cruise_speed() const { return cruise_speed_; }

 protected:
  void CompleteParameters() override;

 private:
  double speed_up_ratio_ = 0;
  double speed_down_ratio_ = 0;
  double accelerate_end_ms_ = 0;
  double cruise_speed_ = 0;
  double cruise_ms_ = 0;
  double decelerate_ms_ = 0;
  double speed_up_factor_ = 0;
  double speed_down_factor_ = 0;
  double decelerate_start_speed_ = 0;
  int max_total_ms_ = 1000000;
};

}  // namespace ui

#endif  // CONTROLS_ANIMATION_PLAYER_H_
