/*
 * Paints a control's background colour and its images for the current interaction state. Both
 * painters ask the owning control for the paint rectangle, whether a hot animation is registered
 * and the hot alpha, and images are drawn through the owner's DrawImage. While a hot animation
 * exists, normal and hot are blended by that alpha. Otherwise a state without its own colour or
 * image falls back from pushed to hot to normal, and from disabled to normal. StateImageTable
 * holds one StateImages per image kind, each indexed by state value.
 */
#include "controls/state_tables.h"

#include <algorithm>

#include "controls/animation_set.h"
#include "controls/control.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

// A state never set reads as an empty string, which every caller treats as no colour.
std::wstring StateColorTable::Get(ControlState state) const {
  auto it = colors_.find(state);
  return it == colors_.end() ? std::wstring() : it->second;
}

void StateColorTable::Paint(IRenderContext* context, ControlState state) {
  const platform::RECT& rect = owner_->GetPaintRect();
  const bool hot_fade = owner_->GetAnimationSet().Find(AnimationKind::kHot) != nullptr;
  // Blending applies only when a hot colour exists; without one, the fallbacks below paint normal
  // for the hot state.
  if (hot_fade && (state == ControlState::kNormal || state == ControlState::kHot) &&
      HasHotColor()) {
    const std::wstring normal = Get(ControlState::kNormal);
    if (!normal.empty())
      context->FillColor(rect, SharedResources::TextColor(normal), 255);
    // Hot is laid over opaque normal at the animation's alpha, capped at 255; at 0 only normal
    // shows.
    const int hot_alpha = owner_->GetHotAlpha();
    if (hot_alpha > 0) {
      context->FillColor(rect, SharedResources::TextColor(Get(ControlState::kHot)),
                         static_cast<uint8_t>(std::min(hot_alpha, 255)));
    }
    return;
  }
  // The checks run in sequence, so a pushed state with neither a pushed nor a hot colour ends at
  // normal.
  if (state == ControlState::kPushed && Get(state).empty())
    state = ControlState::kHot;
  if (state == ControlState::kHot && Get(state).empty())
    state = ControlState::kNormal;
  if (state == ControlState::kDisabled && Get(state).empty())
    state = ControlState::kNormal;
  const std::wstring color = Get(state);
  if (!color.empty())
    context->FillColor(rect, SharedResources::TextColor(color), 255);
}

bool StateImages::IsEmpty() const {
  for (const ImageRecord& record : images_) {
    if (!record.image_string().empty())
      return false;
  }
  return true;
}

bool StateImages::Paint(IRenderContext* context, ControlState state) {
  if (IsEmpty())
    return false;
  const bool hot_fade = owner_->GetAnimationSet().Find(AnimationKind::kHot) != nullptr;
  if (hot_fade && (state == ControlState::kNormal || state == ControlState::kHot)) {
    ImageRecord& normal = Get(ControlState::kNormal);
    ImageRecord& hot = Get(ControlState::kHot);
    const int hot_alpha = owner_->GetHotAlpha();
    // With the same image string and corner, one draw uses a fade interpolated between the two:
    // normal fade 100, hot fade 255 and alpha 128 give h≈0.502 and fade 49.8 + 128.0, truncated to
    // 177.
    if (!normal.image_string().empty() && normal.image_string() == hot.image_string() &&
        normal.image_spec().corner == hot.image_spec().corner) {
      const double h = hot_alpha / 255.0;
      const int fade = static_cast<int>((1 - h) * normal.image_spec().fade +
                                        h * hot.image_spec().fade);
      return owner_->DrawImage(context, &hot, std::wstring(), fade);
    }
    // Otherwise normal is drawn and hot is drawn over it, scaled by alpha: fade 255 at alpha 128
    // gives 128. True is returned once the overlay is drawn, whatever the normal draw returned.
    const bool drawn = owner_->DrawImage(context, &normal);
    if (hot_alpha > 0 && !hot.image_spec().file.empty()) {
      owner_->DrawImage(context, &hot, std::wstring(), hot.image_spec().fade * hot_alpha / 255);
      return true;
    }
    return drawn;
  }
  int fade = -1;
  if (state == ControlState::kPushed && GetString(state).empty()) {
    // A press without its own image shows the hot one at full strength.
    state = ControlState::kHot;
    fade = 255;
  }
  if (state == ControlState::kHot && GetString(state).empty()) {
    // Reset so that the 255 set by the pushed fallback does not apply to the normal image.
    state = ControlState::kNormal;
    fade = -1;
  }
  if (state == ControlState::kDisabled && GetString(state).empty())
    state = ControlState::kNormal;
  return owner_->DrawImage(context, &Get(state), std::wstring(), fade);
}

void StateImages::ClearPictures() {
  for (ImageRecord& record : images_)
    record.set_picture(nullptr);
}

// StateImages has only a constructor taking the owner, so each of the four kinds must be built
// explicitly.
StateImageTable::StateImageTable(Control* owner)
    : kinds_{StateImages(owner), StateImages(owner), StateImages(owner), StateImages(owner)} {}

void StateImageTable::SetImage(StateImageKind kind, ControlState state, const std::wstring& image) {
  Get(kind, state).SetImageString(image);
}

bool StateImageTable::HasHotImage() {
  for (StateImages& images : kinds_) {
    if (images.HasHotImage())
      return true;
  }
  return false;
}

bool StateImageTable::Paint(IRenderContext* context, StateImageKind kind, ControlState state) {
  return Of(kind).Paint(context, state);
}

ImageRecord* StateImageTable::SizingImage() {
  StateImages& background = Of(StateImageKind::kBackground);
  for (ControlState state : {ControlState::kNormal, ControlState::kHot, ControlState::kPushed,
                             ControlState::kDisabled}) {
    ImageRecord& record = background.Get(state);
    // Only a record with a file counts here; an image string alone is not enough.
    if (!record.image_spec().file.empty())
      return &record;
  }
  return nullptr;
}

void StateImageTable::ClearPictures() {
  for (StateImages& images : kinds_)
    images.ClearPictures();
}

}  // namespace ui
