// A control's fade animations: opacity, hot state, width, height and the four
// slides, played forwards to appear or hover and backwards to disappear or
// leave. Owned by the control; its players die with it.
#ifndef CONTROLS_ANIMATION_SET_H_
#define CONTROLS_ANIMATION_SET_H_

#include <map>
#include <memory>

#include "controls/animation_player.h"

namespace ui {

class Control;

enum class AnimationKind {
  kAlpha = 1,
  kHeight = 2,
  kWidth = 3,
  kHot = 4,
  kSlideFromLeft = 5,
  kSlideFromRight = 6,
  kSlideFromTop = 7,
  kSlideFromBottom = 8,
};

class AnimationSet {
 public:
  explicit AnimationSet(Control* owner);
  AnimationSet(const AnimationSet&) = delete;
  AnimationSet& operator=(const AnimationSet&) = delete;
  ~AnimationSet();

  // Each creates the kind's player afresh when on and destroys it when off.
  // The alpha fade also sets the control's alpha to 0 (on) or 255 (off).
  void SetFadeAlpha(bool on);
  void SetFadeHot(bool on);
  void SetFadeWidth(bool on);
  void SetFadeHeight(bool on);
  void SetFadeInOutX(bool on, bool from_right);
  void SetFadeInOutY(bool on, bool from_bottom);

  // Shows the control, then plays the appearing kinds forwards.
  void Appear();
  // Plays the appearing kinds backwards and hides the control at their end;
  // without any, hides it at once.
  void Disappear();
  void MouseEnter();
  void MouseLeave();

  AnimationPlayer* Find(AnimationKind kind) const;

 private:
  AnimationPlayer* Make(AnimationKind kind);

  Control* owner_;
  std::map<AnimationKind, std::unique_ptr<AnimationPlayer>> players_;
};

}  // namespace ui

#endif  // CONTROLS_ANIMATION_SET_H_
