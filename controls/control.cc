/*
 * Implements the geometry, layout requests and invalidation shared by all controls, and the
 * Control properties built on them. Any setter that may change a size climbs parents through
 * RequestAncestorLayout until it reaches a box fixed on both axes, marking auto-sized boxes to
 * re-estimate. Other setters only Invalidate, which maps the control's rectangle through the
 * scroll offset into the window. MeasureSize caches its estimate until re_estimate_ is set again.
 * Pixel lengths given to setters pass through Scale for the screen's DPI.
 */
#include "controls/control.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "controls/box.h"
#include "platform/message_queue.h"
#include "platform/rect.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

int32_t Scale(int32_t n) { return SharedResources::ScaleInt(n); }

platform::RECT ScaleEachSide(const platform::RECT& r) {
  return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
}

// The scroll offset of a control whose parent is |parent| and which floats
// when |is_float|.
platform::POINT ScrollOffsetUnder(const Box* parent, bool is_float) {
  if (!parent)
    return {0, 0};
  if (is_float && parent->GetChildScroll().vertical_range)
    return {0, 0};
  for (const Box* box = parent; box; box = box->GetParent()) {
    const Box::ChildScroll scroll = box->GetChildScroll();
    if (scroll.scrolls)
      return scroll.position;
  }
  return {0, 0};
}

}  // namespace

// --- PlaceHolder ---------------------------------------------------------

PlaceHolder::PlaceHolder() = default;
PlaceHolder::~PlaceHolder() = default;

void PlaceHolder::SetWindowAndParent(Window* window, Box* parent, bool init) {
  window_ = window;
  parent_ = parent;
  // Init runs only when asked and only once the control has a parent.
  if (init && parent_)
    Init();
}

// Returns the fixed lengths as they are, sentinels included.
platform::SIZE PlaceHolder::MeasureSize(platform::SIZE) {
  return {fixed_width_, fixed_height_};
}

platform::RECT PlaceHolder::GetPos(bool with_shadow) const {
  platform::RECT pos = pos_;
  // Without the shadow, the position is shifted back by the shadow corner so it is relative to the
  // visible frame.
  if (!with_shadow && window_ && window_->IsShadowAttached()) {
    const platform::RECT corner = window_->ShadowCorner();
    platform::OffsetRect(&pos, -corner.left, -corner.top);
  }
  return pos;
}

void PlaceHolder::SetPos(platform::RECT rect) { pos_ = rect; }

void PlaceHolder::RequestLayout() {
  // An auto-sized axis changes what the parent lays out, so only a fully fixed control can
  // relayout alone.
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto)
    RequestAncestorLayout();
  else
    RequestOwnLayout();
}

void PlaceHolder::RequestAncestorLayout() {
  re_estimate_ = true;
  if (window_ && window_->GetRoot()) {
    // Each auto-sized box on the way is marked to re-estimate. The first box fixed on both axes
    // lays itself out and ends the climb; if none is found, the root does.
    for (Box* box = parent_; box; box = box->GetParent()) {
      if (box->GetFixedWidth() != kLengthAuto && box->GetFixedHeight() != kLengthAuto) {
        box->RequestOwnLayout();
        return;
      }
      box->SetReEstimateSize(true);
    }
    window_->GetRoot()->RequestOwnLayout();
    return;
  }
  // Without a window or root, only the parent, or else the control itself, is asked.
  if (parent_)
    parent_->RequestOwnLayout();
  else
    RequestOwnLayout();
}

void PlaceHolder::RequestOwnLayout() {
  // Hidden controls neither relayout nor repaint.
  if (!IsVisible())
    return;
  re_estimate_ = true;
  arrange_pending_ = true;
  Invalidate();
  if (window_)
    window_->SetArrange(true);
}

void PlaceHolder::Invalidate() {
  if (!IsVisible())
    return;
  // The cache is marked dirty even without a window, so the next paint rebuilds it.
  cache_dirty_ = true;
  if (!window_)
    return;
  platform::RECT area = GetPos(true);
  const platform::POINT offset = ScrollOffsetUnder(parent_, float_);
  platform::OffsetRect(&area, -offset.x, -offset.y);
  window_->Invalidate(area);
}

void PlaceHolder::SetFloat(bool value) {
  if (float_ == value)
    return;
  float_ = value;
  RequestAncestorLayout();
}

void PlaceHolder::SetFixedWidth(int32_t width, bool arrange, bool dpi_scale) {
  // Negative widths other than the two sentinels are ignored. Only positive widths are scaled.
  // With arrange false the size is marked for re-estimation but no layout is requested.
  if (width < 0 && width != kLengthStretch && width != kLengthAuto)
    return;
  if (dpi_scale && width > 0)
    width = Scale(width);
  if (width == fixed_width_)
    return;
  fixed_width_ = width;
  if (arrange)
    RequestAncestorLayout();
  else
    re_estimate_ = true;
}

void PlaceHolder::SetFixedHeight(int32_t height, bool dpi_scale) {
  if (height < 0 && height != kLengthStretch && height != kLengthAuto)
    return;
  if (dpi_scale && height > 0)
    height = Scale(height);
  if (height == fixed_height_)
    return;
  fixed_height_ = height;
  RequestAncestorLayout();
}

namespace {

// Shared rule of the minimum and maximum setters.
void SetLimit(PlaceHolder* self, int32_t* field, int32_t value, bool reject_negative) {
  value = Scale(value);
  // The value is scaled before the comparison, so it is compared with the stored scaled value.
  // Maximums accept negative values.
  if ((reject_negative && value < 0) || value == *field)
    return;
  *field = value;
  // A floating control lays out on its own terms; others affect their parent.
  if (self->IsFloat())
    self->RequestLayout();
  else
    self->RequestAncestorLayout();
}

}  // namespace

void PlaceHolder::SetMinWidth(int32_t width) { SetLimit(this, &min_width_, width, true); }
void PlaceHolder::SetMinHeight(int32_t height) { SetLimit(this, &min_height_, height, true); }
void PlaceHolder::SetMaxWidth(int32_t width) { SetLimit(this, &max_width_, width, false); }
void PlaceHolder::SetMaxHeight(int32_t height) { SetLimit(this, &max_height_, height, false); }

// --- Control: geometry ---------------------------------------------------

Control::Control()
    : state_colors_(this), state_images_(this), animations_(this) {}

Control::~Control() {
  // Timers and animations bound to this control stop first.
  bk_animation_flag_.Cancel();
  // Cancelling the flags stops pending timers and image loads from reaching this control. The
  // window then forgets its pointer.
  image_loading_flag_.Cancel();
  if (window_)
    window_->ForgetControl(this);
}

platform::SIZE Control::MeasureSize(platform::SIZE available) {
  if (fixed_width_ != kLengthAuto && fixed_height_ != kLengthAuto)
    return {fixed_width_, fixed_height_};
  // The cached estimate holds until something sets re_estimate_.
  if (!re_estimate_)
    return estimated_size_;

  platform::SIZE image_size{kLengthAuto, kLengthAuto};
  if (ImageRecord* image = GetSizingImage()) {
    const platform::RECT& source = image->image_spec().source;
    // A source rectangle with all four sides set overrides both fixed lengths, even a fixed axis.
    // A 0,0,16,24 source gives a 16 x 24 control, scaled.
    if (source.left != -1 && source.top != -1 && source.right != -1 && source.bottom != -1) {
      // A source rectangle fixes the size, even along a fixed axis.
      SetFixedWidth(source.right - source.left, true, true);
      SetFixedHeight(source.bottom - source.top, true);
      return {fixed_width_, fixed_height_};
    }
    if (LoadImage(image)) {
      image_size = {Scale(image->picture()->width()), Scale(image->picture()->height())};
    }
  }
  // Cleared before text measuring, which may set it back when its result is not final.
  re_estimate_ = false;
  const platform::SIZE text = MeasureTextSize(available, &re_estimate_);
  platform::SIZE result{fixed_width_, fixed_height_};
  // Each auto axis takes the larger of image and text. With a 32 x 32 image and 80 x 20 text, that
  // gives 80 x 32.
  if (fixed_width_ == kLengthAuto)
    result.cx = std::max(image_size.cx, text.cx);
  if (fixed_height_ == kLengthAuto)
    result.cy = std::max(image_size.cy, text.cy);
  estimated_size_ = result;
  return result;
}

void Control::SetPos(platform::RECT rect) {
  assert(thread_checker_.CalledOnValidThread());
  // An inverted rectangle collapses to zero width or height instead of being refused.
  if (rect.right < rect.left)
    rect.right = rect.left;
  if (rect.bottom < rect.top)
    rect.bottom = rect.top;
  if (rect == pos_) {
    arrange_pending_ = false;
    return;
  }
  platform::RECT old = pos_;
  // An empty old position is treated as the new one, so the first placement invalidates only the
  // new area.
  if (platform::IsRectEmpty(old))
    old = rect;
  pos_ = rect;
  if (!window_)
    return;
  // resizing_ keeps a resize handler that moves the control again from raising a nested resize.
  // The weak flag covers a handler that deletes it.
  if (!resizing_) {
    std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
    resizing_ = true;
    EventArgs args;
    args.type = kEventResize;
    args.sender = this;
    args.timestamp = platform::GetTickCount();
    args.mouse_point = window_->LastMousePos();
    DispatchEvent(&args);
    if (alive.expired())
      return;
    resizing_ = false;
  }
  arrange_pending_ = false;

  platform::RECT area;
  // Both old and new areas are repainted, shifted by the scroll offset. Each ancestor clips the
  // area, and a clip that leaves nothing means no repaint at all.
  platform::UnionRect(&area, old, pos_);
  const platform::POINT offset = GetScrollOffset();
  platform::OffsetRect(&area, -offset.x, -offset.y);
  for (Box* box = parent_; box; box = box->GetParent()) {
    if (!platform::IntersectRect(&area, area, box->GetPos(true)))
      return;
  }
  if (window_)
    window_->Invalidate(area);
}

platform::POINT Control::GetScrollOffset() const { return ScrollOffsetUnder(parent_, float_); }

bool Control::IsPointInScrolled(platform::POINT point) const {
  const platform::POINT offset = GetScrollOffset();
  // The point is moved into content coordinates, because pos_ ignores scrolling.
  point.x += offset.x;
  point.y += offset.y;
  return platform::PtInRect(pos_, point);
}

void Control::SetMargin(platform::RECT margin, bool dpi_scale) {
  if (dpi_scale)
    margin = ScaleEachSide(margin);
  if (margin == margin_)
    return;
  margin_ = margin;
  RequestAncestorLayout();
}

platform::SIZE Control::MeasureTextSize(platform::SIZE, bool*) { return {0, 0}; }

ImageRecord* Control::GetSizingImage() {
  if (!bk_image_.image_spec().file.empty())
    return &bk_image_;
  return state_images_.SizingImage();
}

Control* Control::FindControl(const FindControlTest& test, void* data, uint32_t flags,
                              platform::POINT) {
  if ((flags & kFindVisible) && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled())
    return nullptr;
  if (flags & kFindHitTest) {
    const auto* point = static_cast<const platform::POINT*>(data);
    if (!mouse_enabled_ || !point || !platform::PtInRect(pos_, *point))
      return nullptr;
  }
  // With no test nothing is found, even when every filter passes. A hit test reads data as a
  // POINT.
  return test ? test(this, data) : nullptr;
}

// --- Control: tooltip, data, visibility ----------------------------------

std::wstring Control::GetToolTipText() const {
  // Literal text wins; an id is looked up only while the literal text is empty.
  if (tooltip_text_.empty() && !tooltip_text_id_.empty())
    return SharedResources::LanguageText(tooltip_text_id_);
  return tooltip_text_;
}

std::string Control::GetToolTipTextUtf8() const { return platform::WideToUtf8(GetToolTipText()); }

void Control::SetToolTipText(const std::wstring& text) {
  std::wstring value = text;
  // Each "<n>" becomes CRLF, and the search resumes after the inserted pair. "a<n>b<n>" becomes
  // "a\r\nb\r\n".
  for (size_t pos = value.find(L"<n>"); pos != std::wstring::npos;
       pos = value.find(L"<n>", pos + 2)) {
    value.replace(pos, 3, L"\r\n");
  }
  tooltip_text_ = value;
  Invalidate();
}

void Control::SetToolTipTextUtf8(const std::string& text) {
  const std::wstring wide = platform::Utf8ToWide(text);
  // An empty or unconvertible string clears the tooltip and repaints.
  if (wide.empty()) {
    tooltip_text_.clear();
    Invalidate();
    return;
  }
  if (wide == tooltip_text_)
    return;
  SetToolTipText(wide);
}

void Control::SetToolTipTextId(const std::wstring& id) {
  if (id == tooltip_text_id_)
    return;
  tooltip_text_id_ = id;
  Invalidate();
}

void Control::SetToolTipTextIdUtf8(const std::string& id) {
  SetToolTipTextId(platform::Utf8ToWide(id));
}

// Stored scaled; no repaint is needed.
void Control::SetToolTipWidth(int32_t width) { tooltip_width_ = Scale(width); }

std::string Control::GetDataIdUtf8() const { return platform::WideToUtf8(data_id_); }
void Control::SetDataIdUtf8(const std::string& id) { data_id_ = platform::Utf8ToWide(id); }

void Control::SetFadeVisible(bool visible) {
  if (visible)
    animations_.Appear();
  else
    animations_.Disappear();
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible)
    return;
  const bool was_visible = IsVisible();
  // Focus is dropped on any change, and hiding also takes window focus away from this control.
  focused_ = false;
  visible_ = visible;
  if (!visible && window_ && window_->FocusControl() == this)
    window_->SetFocusControl(nullptr);
  // Layout is requested only when IsVisible's result actually changes.
  if (was_visible != IsVisible())
    RequestAncestorLayout();
  // An animated background, meaning more than one frame, stops while hidden.
  if (!IsVisible() && bk_image_.FrameCount() > 1) {
    StopBkAnimation();
    Invalidate();
  }
}

void Control::SetInnerVisible(bool visible) {
  // Unlike SetVisible, this neither compares nor requests layout.
  inner_visible_ = visible;
  if (!visible && window_ && window_->FocusControl() == this)
    window_->SetFocusControl(nullptr);
  if (!IsVisible() && bk_image_.FrameCount() > 1)
    StopBkAnimation();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  // Enabling always returns to normal with no hot highlight, whatever state was held before
  // disabling.
  if (enabled) {
    state_ = ControlState::kNormal;
    hot_alpha_ = 0;
  } else {
    state_ = ControlState::kDisabled;
  }
  Invalidate();
}

void Control::SetFocus() {
  // Controls marked no-focus, or not yet in a window, never take focus.
  if (no_focus_ || !window_)
    return;
  window_->SetFocusControl(this);
}

// --- Control: state, colours and images -----------------------------------

void Control::SetState(ControlState state) {
  // Applied and repainted even when unchanged.
  state_ = state;
  Invalidate();
}

std::wstring Control::GetStateColor(ControlState state) const { return state_colors_.Get(state); }

void Control::SetStateColor(ControlState state, const std::wstring& color) {
  if (state_colors_.Get(state) == color)
    return;
  if (state == ControlState::kHot)
    animations_.SetFadeHot(true);
  state_colors_.Set(state, color);
  Invalidate();
}

std::wstring Control::GetStateImage(ControlState state) const {
  // Of has no const overload, so the table is cast for this read.
  return const_cast<StateImageTable&>(state_images_)
      .Of(StateImageKind::kBackground)
      .GetString(state);
}

void Control::SetStateImage(ControlState state, const std::wstring& image) {
  // A hot image turns on hot fading. Background images may size the control, hence the layout
  // request on auto axes.
  if (state == ControlState::kHot)
    animations_.SetFadeHot(true);
  state_images_.SetImage(StateImageKind::kBackground, state, image);
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto)
    RequestAncestorLayout();
  else
    Invalidate();
}

std::wstring Control::GetForeStateImage(ControlState state) const {
  return const_cast<StateImageTable&>(state_images_).Of(StateImageKind::kFore).GetString(state);
}

void Control::SetForeStateImage(ControlState state, const std::wstring& image) {
  if (state == ControlState::kHot)
    animations_.SetFadeHot(true);
  state_images_.SetImage(StateImageKind::kFore, state, image);
  Invalidate();
}

void Control::SetBkColor(const std::wstring& color) {
  if (bk_color_ == color)
    return;
  bk_color_ = color;
  Invalidate();
}

void Control::SetBkColor2(const std::wstring& color) {
  if (bk_color2_ == color)
    return;
  bk_color2_ = color;
  Invalidate();
}

void Control::SetBkImage(const std::wstring& image) {
  // A playing animation stops before the image changes, so the old frames are not left running.
  if (bk_image_.playing()) {
    StopBkAnimation();
    Invalidate();
  }
  bk_image_.SetImageString(image);
  // A nonzero play count marks the new background as animated.
  animate_bk_ = bk_image_.image_spec().play_count != 0;
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto)
    RequestAncestorLayout();
  else
    Invalidate();
}

void Control::SetBorderColor(const std::wstring& color) {
  if (border_color_ == color)
    return;
  border_color_ = color;
  Invalidate();
}

void Control::SetBorderSize(int32_t size) {
  size = Scale(size);
  // A uniform size always clears the per-side sizes, but repaints only when the uniform size
  // changes.
  border_sizes_ = {0, 0, 0, 0};
  if (border_size_ != size) {
    border_size_ = size;
    Invalidate();
  }
}

void Control::SetBorderSizes(platform::RECT sizes) {
  // All four sides are scaled; the Set*BorderSize setters below change one side each.
  border_sizes_ = ScaleEachSide(sizes);
  Invalidate();
}

void Control::SetLeftBorderSize(int32_t size) {
  border_sizes_.left = Scale(size);
  Invalidate();
}
void Control::SetTopBorderSize(int32_t size) {
  border_sizes_.top = Scale(size);
  Invalidate();
}
void Control::SetRightBorderSize(int32_t size) {
  border_sizes_.right = Scale(size);
  Invalidate();
}
void Control::SetBottomBorderSize(int32_t size) {
  border_sizes_.bottom = Scale(size);
  Invalidate();
}

void Control::SetBorderRound(platform::SIZE round) {
  // Both corner radii are scaled.
  border_round_ = {Scale(round.cx), Scale(round.cy)};
  Invalidate();
}

void Control::SetAlpha(int32_t alpha) {
  if (alpha_ == alpha)
    return;
  alpha_ = alpha;
  Invalidate();
}

void Control::SetHotAlpha(int32_t alpha) {
  // Applied without comparing, since fades set it on every step.
  hot_alpha_ = alpha;
  Invalidate();
}

void Control::SetRenderOffset(platform::POINT offset) {
  // Offsets are stored as given, unscaled.
  render_offset_ = offset;
  Invalidate();
}

void Control::SetRenderOffsetX(int32_t x) {
  render_offset_.x = x;
  Invalidate();
}

void Control::SetRenderOffsetY(int32_t y) {
  render_offset_.y = y;
  Invalidate();
}

}  // namespace ui
