/*
 * Keeps one AnimationPlayer per animation kind for its owning control and points each player's
 * value callback at a property of that control: alpha, hot alpha, fixed width or height, or render
 * offset. The SetFade methods create or remove a kind's player; Appear plays the appearing kinds
 * forwards, Disappear reverses them and hides the control when a player completes, and the mouse
 * methods drive the hot kind the same way.
 */
#include "controls/animation_set.h"

#include "controls/control.h"

namespace ui {

namespace {

// The kinds Appear and Disappear drive; kHot is left out, as the mouse methods move it.
constexpr AnimationKind kAppearing[] = {
    AnimationKind::kAlpha,          AnimationKind::kWidth,         AnimationKind::kHeight,
    AnimationKind::kSlideFromLeft,  AnimationKind::kSlideFromRight, AnimationKind::kSlideFromTop,
    AnimationKind::kSlideFromBottom};

}  // namespace

AnimationSet::AnimationSet(Control* owner) : owner_(owner) {}
AnimationSet::~AnimationSet() = default;

AnimationPlayer* AnimationSet::Find(AnimationKind kind) const {
  auto it = players_.find(kind);
  return it == players_.end() ? nullptr : it->second.get();
}

AnimationPlayer* AnimationSet::Make(AnimationKind kind) {
  auto player = std::make_unique<AnimationPlayer>();
  // Ratios adding to 1 leave no cruise phase: 30% of the time accelerating, 70% decelerating.
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  AnimationPlayer* raw = player.get();
  // Replaces an earlier player of this kind, whose destruction cancels its steps.
  players_[kind] = std::move(player);
  return raw;
}

void AnimationSet::SetFadeAlpha(bool on) {
  if (!on) {
    players_.erase(AnimationKind::kAlpha);
    // Without the fade the control is fully opaque again.
    owner_->SetAlpha(255);
    return;
  }
  AnimationPlayer* player = Make(AnimationKind::kAlpha);
  player->SetStartValue(0);
  player->SetEndValue(255);
  player->SetTotalMillSeconds(250);
  Control* owner = owner_;
  player->SetCallback(owner->MakeWeakCallback([owner](int value) { owner->SetAlpha(value); }));
  // Transparent until Appear plays the fade in.
  owner_->SetAlpha(0);
}

void AnimationSet::SetFadeHot(bool on) {
  if (!on) {
    players_.erase(AnimationKind::kHot);
    return;
  }
  AnimationPlayer* player = Make(AnimationKind::kHot);
  player->SetStartValue(0);
  player->SetEndValue(255);
  player->SetTotalMillSeconds(250);
  Control* owner = owner_;
  player->SetCallback(owner->MakeWeakCallback([owner](int value) { owner->SetHotAlpha(value); }));
}

void AnimationSet::SetFadeWidth(bool on) {
  if (!on) {
    players_.erase(AnimationKind::kWidth);
    return;
  }
  // Measured against a very large available size; the width it asks for becomes the end value.
  const int width = owner_->MeasureSize({999999, 999999}).cx;
  AnimationPlayer* player = Make(AnimationKind::kWidth);
  player->SetStartValue(0);
  player->SetEndValue(width);
  // With no total time given, the time follows from the factor: sqrt(width / 0.000252) ms, 629 ms
  // for 100 units.
  player->SetAccelerationFactor(0.00084);
  Control* owner = owner_;
  player->SetCallback(
      owner->MakeWeakCallback([owner](int value) { owner->SetFixedWidth(value, true, false); }));
}

void AnimationSet::SetFadeHeight(bool on) {
  if (!on) {
    players_.erase(AnimationKind::kHeight);
    return;
  }
  const int height = owner_->MeasureSize({999999, 999999}).cy;
  AnimationPlayer* player = Make(AnimationKind::kHeight);
  player->SetStartValue(0);
  player->SetEndValue(height);
  player->SetAccelerationFactor(0.00084);
  Control* owner = owner_;
  player->SetCallback(
      owner->MakeWeakCallback([owner](int value) { owner->SetFixedHeight(value, false); }));
}

void AnimationSet::SetFadeInOutX(bool on, bool from_right) {
  const AnimationKind kind = from_right ? AnimationKind::kSlideFromRight : AnimationKind::kSlideFromLeft;
  if (!on) {
    players_.erase(kind);
    return;
  }
  int distance = owner_->MeasureSize({999999, 999999}).cx;
  // A control that measures to nothing still slides, by 100 units.
  if (distance < 1)
    distance = 100;
  AnimationPlayer* player = Make(kind);
  player->SetStartValue(from_right ? -distance : distance);
  player->SetEndValue(0);
  // With these ratios the total time is sqrt(distance / (0.006 * 0.3)): 235 ms for a distance of
  // 100.
  player->SetAccelerationFactor(0.006);
  Control* owner = owner_;
  player->SetCallback(
      owner->MakeWeakCallback([owner](int value) { owner->SetRenderOffsetX(value); }));
}

void AnimationSet::SetFadeInOutY(bool on, bool from_bottom) {
  const AnimationKind kind =
      from_bottom ? AnimationKind::kSlideFromBottom : AnimationKind::kSlideFromTop;
  if (!on) {
    players_.erase(kind);
    return;
  }
  int distance = owner_->MeasureSize({999999, 999999}).cy;
  if (distance < 1)
    distance = 100;
  AnimationPlayer* player = Make(kind);
  player->SetStartValue(from_bottom ? -distance : distance);
  player->SetEndValue(0);
  player->SetAccelerationFactor(0.006);
  Control* owner = owner_;
  player->SetCallback(
      owner->MakeWeakCallback([owner](int value) { owner->SetRenderOffsetY(value); }));
}

void AnimationSet::Appear() {
  owner_->SetVisible(true);
  for (AnimationKind kind : kAppearing) {
    if (AnimationPlayer* player = Find(kind)) {
      // Clears the hide a Disappear in progress set, so turning round does not hide the control
      // when the player finishes.
      player->SetCompleteCallback(nullptr);
      player->Continue();
    }
  }
}

void AnimationSet::Disappear() {
  bool any = false;
  Control* owner = owner_;
  for (AnimationKind kind : kAppearing) {
    if (AnimationPlayer* player = Find(kind)) {
      any = true;
      // Every player hides the control on completing, so with several kinds the first to finish
      // hides it.
      player->SetCompleteCallback(owner->MakeWeakCallback([owner] { owner->SetVisible(false); }));
      player->Reverse();
    }
  }
  // With no appearing animation the control is hidden at once.
  if (!any)
    owner_->SetVisible(false);
}

void AnimationSet::MouseEnter() {
  // Continues from where the hot fade stands, so a quick leave and enter turns it round without a
  // jump.
  if (AnimationPlayer* player = Find(AnimationKind::kHot))
    player->Continue();
}

void AnimationSet::MouseLeave() {
  if (AnimationPlayer* player = Find(AnimationKind::kHot))
    player->Reverse();
}

}  // namespace ui
