/*
 * Implements a value bar, a slider built on it, and a circular variant. The setters store min, max
 * and value unchecked and only invalidate. Each paint first repairs the range, then computes the
 * filled rectangle relative to the control and draws a colour fill and/or a foreground image
 * placed by a dest/source modifier string. The slider paints the bar inside its padding, adds a
 * thumb, and turns pointer drags, releases and wheel steps into new values and value-change
 * notifications. The circular variant draws arcs whose sweep follows the value, with an optional
 * indicator picture loaded and rotated for the chosen direction.
 */
#include "controls/progress.h"

#include <cstdio>

#include "controls/circle_progress_painter.h"
#include "platform/utf8.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

std::wstring DestString(const platform::RECT& r) {
  // 96 characters hold the fixed text plus four full 32-bit integers with signs.
  wchar_t buffer[96];
  std::swprintf(buffer, 96, L"destscale='false' dest='%d,%d,%d,%d'", r.left, r.top, r.right,
                r.bottom);
  return buffer;
}

}  // namespace

// --- Progress ----------------------------------------------------------------

Progress::Progress() {
  text_style_ = DT_SINGLELINE | DT_CENTER;
  fixed_height_ = SharedResources::ScaleInt(12);
}

Progress::~Progress() = default;

void Progress::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal)
    return;
  horizontal_ = horizontal;
  Invalidate();
}

// No ordering against max_ or value_ is enforced here; painting repairs the range before it is
// used.
void Progress::SetMinValue(int32_t value) {
  min_ = value;
  Invalidate();
}

void Progress::SetMaxValue(int32_t value) {
  max_ = value;
  Invalidate();
}

void Progress::SetValue(double value) {
  value_ = value;
  Invalidate();
}

void Progress::SetStretchForeImage(bool stretch) {
  if (stretch_fore_ == stretch)
    return;
  stretch_fore_ = stretch;
  Invalidate();
}

void Progress::SetProgressImage(const std::wstring& image) {
  progress_image_.SetImageString(image);
  Invalidate();
}

void Progress::SetProgressColor(const std::wstring& color) {
  // The normalised string is compared, so setting the same colour again in another spelling does
  // not repaint.
  const std::wstring trimmed = attr::Colour(color);
  if (trimmed == progress_color_)
    return;
  progress_color_ = trimmed;
  Invalidate();
}

void Progress::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"hor")
    SetHorizontal(attr::Bool(value));
  else if (name == L"min")
    SetMinValue(attr::Int(value));
  else if (name == L"max")
    SetMaxValue(attr::Int(value));
  else if (name == L"value")
    SetValue(attr::Int(value));
  else if (name == L"progressimage")
    SetProgressImage(value);
  else if (name == L"isstretchfore")
    SetStretchForeImage(attr::Bool(value));
  else if (name == L"progresscolor")
    SetProgressColor(value);
  else
    LabelTemplate<Control>::SetAttribute(name, value);
}

void Progress::RepairRange() {
  // Only max and value are written back; min_ is kept as set.
  const ValueRange r = ui::RepairRange(Range());
  max_ = r.max;
  value_ = r.value;
}

platform::RECT Progress::GetProgressRect() {
  // The result is relative to the control's own top-left corner, not to pos_, which is why
  // painting adds pos_ back.
  return ProgressFill(horizontal_, pos_.right - pos_.left, pos_.bottom - pos_.top, Range());
}

void Progress::PaintStateImages(IRenderContext* context) {
  Control::PaintStateImages(context);
  // Painting rewrites max_ and value_, so values read after a paint can differ from the ones that
  // were set.
  RepairRange();
  const platform::RECT r = GetProgressRect();
  if (!progress_color_.empty()) {
    const uint32_t color = SharedResources::TextColor(progress_color_);
    // A colour that resolves to 0 draws no fill.
    if (color != 0) {
      platform::RECT fill = pos_;
      // Horizontal bars fill from the left edge up to the fill's right edge; vertical bars fill
      // from the fill's top down to the bottom edge, so they grow upward.
      if (horizontal_)
        fill.right = pos_.left + r.right;
      else
        fill.top = pos_.top + r.top;
      context->FillColor(fill, color, 255);
    }
  }
  if (!progress_image_.image_string().empty()) {
    std::wstring modify = DestString(r);
    // Without stretching, source equals dest, so the image is cut to the filled part instead of
    // being squeezed into it.
    if (!stretch_fore_) {
      wchar_t source[64];
      std::swprintf(source, 64, L" source='%d,%d,%d,%d'", r.left, r.top, r.right, r.bottom);
      modify += source;
    }
    DrawImage(context, &progress_image_, modify, -1);
  }
}

void Progress::ClearImages() {
  LabelTemplate<Control>::ClearImages();
  // The image string is kept; only the held picture is dropped.
  progress_image_.set_picture(nullptr);
}

// --- Slider ------------------------------------------------------------------

Slider::Slider() { text_style_ = DT_SINGLELINE | DT_CENTER; }

Slider::~Slider() = default;

void Slider::SetThumbSize(platform::SIZE size) {
  thumb_width_ = SharedResources::ScaleInt(size.cx);
  thumb_height_ = SharedResources::ScaleInt(size.cy);
}

void Slider::SetProgressBarPadding(platform::RECT padding) {
  bar_padding_ = SharedResources::ScaleRect(padding);
  // An auto-sized dimension depends on the padding, so ancestors must lay out again; with fixed
  // sizes a repaint is enough.
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto)
    RequestAncestorLayout();
  else
    Invalidate();
}

void Slider::SetAttribute(const std::wstring& name, const std::wstring& value) {
  static const struct {
    const wchar_t* name;
    ControlState state;
  } kThumbs[] = {{L"thumbnormalimage", ControlState::kNormal},
                 {L"thumbhotimage", ControlState::kHot},
                 {L"thumbpushedimage", ControlState::kPushed},
                 {L"thumbdisabledimage", ControlState::kDisabled}};
  for (const auto& t : kThumbs) {
    if (name == t.name) {
      thumb_images_[t.state].SetImageString(value);
      Invalidate();
      return;
    }
  }
  if (name == L"step")
    step_ = attr::Int(value);
  else if (name == L"thumbsize")
    SetThumbSize(attr::Size(value));
  else if (name == L"progressbarpadding")
    SetProgressBarPadding(attr::Rect(value));
  else
    Progress::SetAttribute(name, value);
}

platform::RECT Slider::GetProgressRect() {
  return SliderFill(horizontal_, pos_.right - pos_.left, pos_.bottom - pos_.top, Range(),
                    thumb_width_, thumb_height_);
}

platform::RECT Slider::GetThumbRect() const {
  return SliderThumb(horizontal_, pos_, Range(), thumb_width_, thumb_height_);
}

double Slider::ValueAt(platform::POINT p) const {
  return SliderValueAt(horizontal_, pos_, Range(), thumb_width_, thumb_height_, p.x, p.y);
}

void Slider::PaintStateImages(IRenderContext* context) {
  // pos_ is shrunk only while the bar is drawn, so the base state images and the fill land inside
  // the padding. It is restored before the thumb is placed on the full rectangle.
  const platform::RECT saved = pos_;
  pos_.left += bar_padding_.left;
  pos_.top += bar_padding_.top;
  pos_.right -= bar_padding_.right;
  pos_.bottom -= bar_padding_.bottom;
  Progress::PaintStateImages(context);
  pos_ = saved;
  // The thumb rectangle is in pos_ coordinates and is made relative to the control because the
  // dest modifier is relative.
  platform::RECT thumb = GetThumbRect();
  thumb.left -= pos_.left;
  thumb.right -= pos_.left;
  thumb.top -= pos_.top;
  thumb.bottom -= pos_.top;
  const std::wstring modify = DestString(thumb);
  // FIXME: hot and disabled thumb pictures are kept but not drawn; the
  // design leaves open when they should show.
  if (IsMousePressed() && !thumb_images_[ControlState::kPushed].image_string().empty() &&
      DrawImage(context, &thumb_images_[ControlState::kPushed], modify))
    return;
  // Reached when not pressed, when there is no pushed picture, or when drawing it fails.
  if (!thumb_images_[ControlState::kNormal].image_string().empty())
    DrawImage(context, &thumb_images_[ControlState::kNormal], modify);
}

void Slider::ClearImages() {
  Progress::ClearImages();
  for (auto& [state, record] : thumb_images_)
    record.set_picture(nullptr);
}

void Slider::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  if (!IsMouseEnabled() && IsMouseEvent(type)) {
    if (parent_)
      parent_->DispatchEvent(args);
    else
      Progress::HandleEvent(args);
    return;
  }
  // The scroll offset puts the pointer into the same coordinates as pos_ and the thumb rectangle.
  const platform::POINT offset = GetScrollOffset();
  const platform::POINT p{args->mouse_point.x + offset.x, args->mouse_point.y + offset.y};
  switch (type) {
    case kEventInternalDoubleClick:
    case kEventMouseButtonDown:
    case kEventPointDown: {
      // Pressing starts a drag only on the thumb; a press elsewhere on the track still sets the
      // value on release.
      const platform::RECT thumb = GetThumbRect();
      if (IsEnabled() && p.x >= thumb.left && p.x < thumb.right && p.y >= thumb.top &&
          p.y < thumb.bottom)
        SetMousePressed(true);
      return;
    }
    case kEventMouseMove:
    case kEventPointMove:
      if (IsMousePressed()) {
        // Dragging updates the value without notifying; only release and the wheel raise value
        // change.
        value_ = ValueAt(p);
        Invalidate();
      }
      return;
    case kEventMouseButtonUp:
    case kEventPointUp:
      if (IsMousePressed())
        SetMousePressed(false);
      // The value comes from the release point whether or not the press was on the thumb, so a
      // click on the track jumps there.
      if (IsEnabled()) {
        value_ = ValueAt(p);
        Invalidate();
        if (window_)
          window_->NotifyControl(this, kEventValueChange);
      }
      return;
    case kEventMouseScrollWheel: {
      // A delta of 0 counts as downward and subtracts one step.
      const int delta = static_cast<int>(static_cast<intptr_t>(args->w_param));
      // Not clamped here: painting repairs the range.
      value_ += delta < 1 ? -step_ : step_;
      Invalidate();
      if (window_)
        window_->NotifyControl(this, kEventValueChange);
      return;
    }
    case kEventInternalMenu:
      return;
    default:
      Progress::HandleEvent(args);
      return;
  }
}

// --- CircleProgress ----------------------------------------------------------

CircleProgress::CircleProgress() = default;
CircleProgress::~CircleProgress() = default;

void CircleProgress::SetCircular(bool circular) {
  circular_ = circular;
  Invalidate();
}

void CircleProgress::SetCircleWidth(int width) {
  circle_width_ = width;
  Invalidate();
}

void CircleProgress::SetClockwise(bool clockwise) {
  if (clockwise_ == clockwise)
    return;
  clockwise_ = clockwise;
  if (indicator_) {
    // The picture is turned a quarter one way or the other from its file: a
    // change of direction is half a turn, done by loading it turned anew.
    const std::wstring path = indicator_path_;
    // Clearing the path makes SetIndicator reload instead of returning early on the unchanged
    // path.
    indicator_path_.clear();
    SetIndicator(path);
  }
  Invalidate();
}

void CircleProgress::SetIndicator(const std::wstring& path) {
  if (path == indicator_path_)
    return;
  indicator_path_ = path;
  indicator_.reset();
  // Candidates are tried in order: the path as given, under the resource directory, and, when the
  // window has a resource folder, under root plus folder and under the folder alone. The first
  // that decodes wins.
  std::vector<std::wstring> candidates{path};
  const std::wstring& root = SharedResources::ResourceDirectory();
  candidates.push_back(root + path);
  if (window_ && !window_->WindowResourceFolder().empty()) {
    candidates.push_back(root + window_->WindowResourceFolder() + path);
    candidates.push_back(window_->WindowResourceFolder() + path);
  }
  for (const std::wstring& candidate : candidates) {
    if (candidate.empty())
      continue;
    DecodedImage decoded;
    if (!DecodeImageFile(platform::WideToUtf8(candidate), &decoded))
      continue;
    // One quarter turn for clockwise and three for counter-clockwise. If no candidate decodes,
    // indicator_ stays null but the path is kept, so setting the same path again does not retry.
    RotateQuarterTurns(&decoded, clockwise_ ? 1 : 3);
    indicator_ = ImageInfo::FromDecodedImage(decoded, candidate);
    break;
  }
  Invalidate();
}

IBitmap* CircleProgress::GetIndicator() const {
  return indicator_ ? indicator_->Frame(0) : nullptr;
}

void CircleProgress::SetAttribute(const std::wstring& name, const std::wstring& value) {
  auto color = [&value] { return SharedResources::TextColor(attr::Colour(value)); };
  if (name == L"circular")
    SetCircular(attr::Bool(value));
  else if (name == L"circlewidth")
    SetCircleWidth(attr::Int(value));
  else if (name == L"indicator")
    SetIndicator(value);
  else if (name == L"clockwise")
    SetClockwise(attr::Bool(value));
  else if (name == L"bgcolor")
    background_ = color();
  else if (name == L"fgcolor")
    foreground_ = color();
  else if (name == L"gradientcolor")
    gradient_ = color();
  else
    Progress::SetAttribute(name, value);
}

void CircleProgress::PaintStateImages(IRenderContext* context) {
  Progress::PaintStateImages(context);
  if (!circular_)
    return;
  CircleArcs arcs;
  arcs.pos = pos_;
  arcs.circle_width = circle_width_;
  IBitmap* indicator = GetIndicator();
  // The arcs are inset by the indicator's width when one is loaded, otherwise by the circle width.
  arcs.inset = indicator ? indicator->Width() : circle_width_;
  arcs.background = background_;
  arcs.foreground = foreground_;
  arcs.gradient = gradient_;
  const ValueRange r = Range();
  // Range is read after the base paint has repaired it. For example, min 0, max 100 and value 25
  // give 90 degrees clockwise or -90 counter-clockwise.
  arcs.sweep = (clockwise_ ? 1 : -1) * 360.0 * (r.value - r.min) / (r.max - r.min);
  arcs.indicator = indicator;
  PaintCircleArcs(context, arcs);
}

void CircleProgress::ClearImages() {
  Progress::ClearImages();
  indicator_.reset();
  // Clearing the path lets the same path load again on the next SetIndicator.
  indicator_path_.clear();
}

}  // namespace ui
