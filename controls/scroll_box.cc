/*
 * Lays out, scrolls, loads pictures for and paints a box whose children keep their full-size
 * content positions while painting and hit tests shift by the scroll position. SetPos places the
 * children through MeasureContent and then fits each bar with FitBar. FitBar lays the box out
 * again through SetPos whenever a bar's range appears or changes, and in_bar_processing_ marks
 * that nested pass. MeasureContent records in flow_ the visible children when they lie in one
 * sorted flow, and every change to the child list drops that record. SetScrollPos feeds
 * LoadImagesNear and PaintChildren, which both use ChildrenMeeting on flow_ to reach only the
 * children near the view.
 */
#include "controls/scroll_box.h"

#include <algorithm>
#include <cstdlib>

#include "controls/family_attributes.h"
#include "platform/rect.h"
#include "platform/window.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

// The first scrollable box painted in the process runs the picture pass once:
// before any scrolling nothing else has loaded its children's pictures.
bool g_first_paint = true;

// Strict overlap: rectangles that only share an edge (a.right == b.left == 10) do not meet.
bool Meets(const platform::RECT& a, const platform::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

ScrollableBox::ScrollableBox(std::unique_ptr<Layout> layout) : Box(std::move(layout)) {}

ScrollableBox::~ScrollableBox() = default;

// Only the layout padding is removed; the bars' room is not.
platform::RECT ScrollableBox::ContentArea() const {
  const platform::RECT padding = layout_->GetPadding();
  return {pos_.left + padding.left, pos_.top + padding.top, pos_.right - padding.right,
          pos_.bottom - padding.bottom};
}

void ScrollableBox::SetWindowAndParent(Window* window, Box* parent, bool init) {
  // The bars take this box, not |parent|, as their parent.
  if (vertical_)
    vertical_->SetWindowAndParent(window, this, init);
  if (horizontal_)
    horizontal_->SetWindowAndParent(window, this, init);
  Box::SetWindowAndParent(window, parent, init);
}

void ScrollableBox::SetMouseEnabled(bool enabled) {
  if (vertical_)
    vertical_->SetMouseEnabled(enabled);
  if (horizontal_)
    horizontal_->SetMouseEnabled(enabled);
  Box::SetMouseEnabled(enabled);
}

void ScrollableBox::EnableScrollBar(bool vertical, bool horizontal) {
  // A new bar starts hidden with range 0 and no parent, so it is not in the child list. It stays
  // hidden until FitBar gives it a range.
  auto make = [this](bool is_horizontal) {
    auto bar = std::make_unique<ScrollBar>();
    bar->SetVisible(false);
    bar->SetScrollRange(0);
    bar->SetOwner(this);
    bar->SetWindowAndParent(window_, nullptr, false);
    if (is_horizontal)
      bar->SetHorizontal(true);
    bar->SetAttribute(L"class", is_horizontal ? L"hscrollbar" : L"vscrollbar");
    return bar;
  };
  // Resetting destroys a bar, and an existing bar is kept as it is rather than rebuilt.
  if (!vertical)
    vertical_.reset();
  else if (!vertical_)
    vertical_ = make(false);
  if (!horizontal)
    horizontal_.reset();
  else if (!horizontal_)
    horizontal_ = make(true);
  // The next layout fits the new bars to the content.
  RequestLayout();
}

void ScrollableBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"vscrollbar") {
    // Passing whether the other bar exists leaves that bar as it is.
    EnableScrollBar(attr::Bool(value), horizontal_ != nullptr);
  } else if (name == L"vscrollbarstyle") {
    // The bar is created first so the pointer is non-null before its style text is applied.
    EnableScrollBar(true, horizontal_ != nullptr);
    vertical_->ApplyAttributeText(value);
  } else if (name == L"hscrollbar") {
    EnableScrollBar(vertical_ != nullptr, attr::Bool(value));
  } else if (name == L"hscrollbarstyle") {
    EnableScrollBar(vertical_ != nullptr, true);
    horizontal_->ApplyAttributeText(value);
  } else if (name == L"scrollbarpadding") {
    bar_padding_ = SharedResources::ScaleRect(attr::Rect(value));
  } else if (name == L"vscrollunit") {
    vertical_unit_ = SharedResources::ScaleInt(attr::Int(value));
  } else if (name == L"hscrollunit") {
    horizontal_unit_ = SharedResources::ScaleInt(attr::Int(value));
  } else if (name == L"scrollbarfloat") {
    bars_float_ = attr::Bool(value);
  } else if (name == L"defaultdisplayscrollbar") {
    default_display_ = attr::Bool(value);
  } else if (name == L"holdend") {
    hold_end_ = attr::Bool(value);
  } else {
    Box::SetAttribute(name, value);
  }
}

// --- Layout ----------------------------------------------------------------

void ScrollableBox::SetPos(platform::RECT rect) {
  // Read before the layout changes the range: the view counts as at the end only with a non-zero
  // range and the position equal to it.
  const bool at_end = hold_end_ && vertical_ && vertical_->GetScrollRange() > 0 &&
                      vertical_->GetScrollPos() == vertical_->GetScrollRange();
  Control::SetPos(rect);
  const platform::SIZE required = MeasureContent(ContentArea());
  FitVerticalBar(pos_, required.cy);
  FitHorizontalBar(pos_, required.cx);
  // Pins to the new end. For example, range 100 at position 100 with two rows of 30 added gives
  // range 160 and position 160.
  if (at_end && vertical_ && vertical_->GetScrollRange() > 0)
    ScrollToBottom(false, false);
}

platform::SIZE ScrollableBox::MeasureContent(platform::RECT rect) {
  // Dropped first so an empty list, which returns early, leaves no stale flow.
  DropFlow();
  if (items_.empty())
    return {0, 0};
  // Non-floating bars that currently have a range take their width or height from the children's
  // room.
  if (!bars_float_) {
    if (vertical_ && vertical_->GetScrollRange() > 0)
      rect.right -= vertical_->GetFixedWidth();
    if (horizontal_ && horizontal_->GetScrollRange() > 0)
      rect.bottom -= horizontal_->GetFixedHeight();
  }
  const platform::SIZE required = layout_->PlaceChildren(items_, rect);
  // One flow: every visible child placed after the one before it along an axis.
  bool y = true, x = true;
  flow_.clear();
  for (Control* child : items_) {
    // A floating child rules out any flow.
    if (child->IsFloat()) {
      y = x = false;
      break;
    }
    if (!child->IsVisible())
      continue;
    if (!flow_.empty()) {
      const platform::RECT a = flow_.back()->GetPos(), b = child->GetPos();
      // y stays true while each visible child starts at or below the previous one's bottom. Rows
      // 30 high at tops 0, 30 and 60 keep it true, and their lefts (0) never reach the previous
      // right, so x turns false.
      y = y && b.top >= a.bottom;
      x = x && b.left >= a.right;
    }
    flow_.push_back(child);
  }
  flow_y_ = y;
  // With zero or one visible child both hold, and the y flow is chosen.
  flow_x_ = x && !y;
  // With no flow, painting and the picture pass walk all of items_.
  if (!flow_y_ && !flow_x_)
    flow_.clear();
  return required;
}

void ScrollableBox::FitVerticalBar(const platform::RECT& rect, int64_t required_height) {
  FitBar(vertical_.get(), rect, required_height);
}

void ScrollableBox::FitHorizontalBar(const platform::RECT& rect, int64_t required_width) {
  FitBar(horizontal_.get(), rect, required_width);
}

// Does nothing for a missing bar.
void ScrollableBox::FitBar(ScrollBar* bar, const platform::RECT& rect, int64_t required) {
  if (!bar)
    return;
  const bool vertical = bar == vertical_.get();
  const platform::RECT padding = layout_->GetPadding();
  // The bar's place: the right edge (vertical) or the bottom edge, less the
  // bar padding.
  platform::RECT place;
  if (vertical) {
    place = {rect.right - bar_padding_.right - bar->GetFixedWidth(), rect.top + bar_padding_.top,
             rect.right - bar_padding_.right, rect.bottom - bar_padding_.bottom};
  } else {
    place = {rect.left + bar_padding_.left, rect.bottom - bar_padding_.bottom - bar->GetFixedHeight(),
             rect.right - bar_padding_.right, rect.bottom - bar_padding_.bottom};
  }
  // For example, 20 rows of 30 in a box 200 high with no padding: required 600, visible 200,
  // overflow 400, which becomes the range.
  const int64_t visible = vertical ? (rect.bottom - rect.top) - padding.top - padding.bottom
                                   : (rect.right - rect.left) - padding.left - padding.right;
  const int64_t overflow = required - visible;
  // In the nested SetPos, the bar now has a range and in_bar_processing_ is set, so the bar gets
  // placed in the branch below.
  if (overflow > 0 && bar->GetScrollRange() == 0) {
    // The bar appears and may take room from the content: lay out again.
    bar->SetScrollRange(overflow);
    bar->SetScrollPos(0);
    in_bar_processing_ = true;
    SetPos(pos_);
    in_bar_processing_ = false;
    return;
  }
  if (bar->GetScrollRange() == 0)
    return;
  // In the nested pass overflow may be zero or negative, which is why llabs is used.
  if (overflow > 0 || in_bar_processing_) {
    bar->SetPos(place);
    if (bar->GetScrollRange() == overflow)
      return;
    const int64_t old_position = bar->GetScrollPos();
    bar->SetScrollRange(std::llabs(overflow));
    if (bar->GetScrollRange() == 0)
      bar->SetScrollPos(0);
    // Layout is redone only when the new range pulled the position down.
    if (bar->GetScrollPos() >= old_position)
      return;
    SetPos(pos_);
    return;
  }
  // The content fits: no range, which hides the bar.
  bar->SetScrollPos(0);
  bar->SetScrollRange(0);
  SetPos(pos_);
}

// --- Scroll position -------------------------------------------------------

platform::SIZE ScrollableBox::GetScrollPos() const {
  platform::SIZE p{0, 0};
  // A position counts only while its bar has a range, and it is narrowed to int32.
  if (horizontal_ && horizontal_->GetScrollRange() > 0)
    p.cx = static_cast<int32_t>(horizontal_->GetScrollPos());
  if (vertical_ && vertical_->GetScrollRange() > 0)
    p.cy = static_cast<int32_t>(vertical_->GetScrollPos());
  return p;
}

platform::SIZE ScrollableBox::GetScrollRange() const {
  platform::SIZE r{0, 0};
  if (horizontal_)
    r.cx = static_cast<int32_t>(horizontal_->GetScrollRange());
  if (vertical_)
    r.cy = static_cast<int32_t>(vertical_->GetScrollRange());
  return r;
}

Box::ChildScroll ScrollableBox::GetChildScroll() const {
  ChildScroll scroll;
  const bool v = vertical_ && vertical_->GetScrollRange() > 0;
  const bool h = horizontal_ && horizontal_->GetScrollRange() > 0;
  scroll.scrolls = v || h;
  scroll.vertical_range = v;
  const platform::SIZE p = GetScrollPos();
  scroll.position = {p.cx, p.cy};
  return scroll;
}

int64_t ScrollableBox::GetScrollTargetY() const {
  // A line step in flight reports where it will stop, so further steps can build on it.
  return scroll_animation_.IsPlaying() ? scroll_animation_.GetEndValue() : GetScrollPos().cy;
}

void ScrollableBox::SetScrollPosY(int64_t y) {
  // Clamped to int32 first, so a large value cannot wrap in the SIZE field.
  SetScrollPos({GetScrollPos().cx, static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))});
}

void ScrollableBox::SetScrollPosX(int64_t x) {
  SetScrollPos({static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), GetScrollPos().cy});
}

void ScrollableBox::SetScrollPos(platform::SIZE position) {
  int64_t y = position.cy;
  const int64_t range_y = vertical_ ? vertical_->GetScrollRange() : 0;
  // Out-of-range positions stop the line-step animation, so it does not keep pushing against the
  // edge.
  if (y < 0) {
    scroll_animation_.Stop();
    y = 0;
  } else if (y > range_y) {
    scroll_animation_.Stop();
    y = range_y;
  }
  const platform::SIZE old = GetScrollPos();
  // Only bars with a range take the position, and the horizontal value is passed to its bar as
  // given.
  if (vertical_ && vertical_->GetScrollRange() > 0)
    vertical_->SetScrollPos(y);
  if (horizontal_ && horizontal_->GetScrollRange() > 0)
    horizontal_->SetScrollPos(position.cx);
  const platform::SIZE now = GetScrollPos();
  // When nothing moved, there is no picture pass, repaint or kEventScrollChange.
  if (now.cx == old.cx && now.cy == old.cy)
    return;
  // Moves with equal cy, horizontal ones included, count as down.
  LoadImagesNear(now, old, now.cy >= old.cy);
  Invalidate();
  SendEvent(kEventScrollChange);
}

void ScrollableBox::DropFlow() {
  // flow_ holds raw pointers into the child list, so it must not be used across list changes until
  // the next layout rebuilds it.
  flow_y_ = flow_x_ = false;
  flow_.clear();
}

bool ScrollableBox::Add(std::unique_ptr<Control> control) {
  DropFlow();
  return Box::Add(std::move(control));
}

bool ScrollableBox::AddAt(std::unique_ptr<Control> control, size_t index) {
  DropFlow();
  return Box::AddAt(std::move(control), index);
}

bool ScrollableBox::Remove(Control* control) {
  DropFlow();
  return Box::Remove(control);
}

bool ScrollableBox::RemoveAt(size_t index) {
  DropFlow();
  return Box::RemoveAt(index);
}

void ScrollableBox::RemoveAll() {
  DropFlow();
  Box::RemoveAll();
}

std::pair<size_t, size_t> ScrollableBox::ChildrenMeeting(const platform::RECT& band) const {
  // Sorted along the flow: the first child that ends after the band's start,
  // up to the first that starts at or past its end.
  const bool y = flow_y_;
  const int band_start = y ? band.top : band.left;
  const int band_end = y ? band.bottom : band.right;
  // partition_point needs flow_ sorted along the axis, which MeasureContent ensures. For rows of
  // 30 at tops 0, 30 and so on and a band from 95 to 295: first is row 3 (bottom 120 > 95), last
  // is row 10 (top 300 ≥ 295), giving 7 rows.
  auto first = std::partition_point(flow_.begin(), flow_.end(), [&](const Control* c) {
    return (y ? c->GetPos().bottom : c->GetPos().right) <= band_start;
  });
  auto last = std::partition_point(first, flow_.end(), [&](const Control* c) {
    return (y ? c->GetPos().top : c->GetPos().left) < band_end;
  });
  return {static_cast<size_t>(first - flow_.begin()), static_cast<size_t>(last - flow_.begin())};
}

platform::RECT ScrollableBox::ImageBand(platform::SIZE scroll) const {
  // The band is in content coordinates, like the children's positions, and is widened along y
  // only. For example, pos_ 0..200 at scroll 900 gives 170..1830, so row 0 (0..30) lets go of its
  // picture.
  platform::RECT band = pos_;
  platform::OffsetRect(&band, scroll.cx + render_offset_.x, scroll.cy + render_offset_.y);
  band.top -= kImageBand;
  band.bottom += kImageBand;
  return band;
}

void ScrollableBox::LoadImagesNear(platform::SIZE scroll, platform::SIZE previous, bool down) {
  const platform::RECT band = ImageBand(scroll);
  // Children holding pictures lie in the band of the previous position: the
  // last pass dropped the others, and painting loads only what is in view.
  const platform::RECT old_band = ImageBand(previous);
  auto visit = [&](Control* child) {
    // Hidden and floating children keep whatever they hold.
    if (!child->IsVisible() || child->IsFloat())
      return;
    if (Meets(child->GetPos(), band))
      child->LoadImageFromCache();
    else
      child->UnloadImage();
  };
  if (flow_y_ || flow_x_) {
    // Children outside both the old and the new band kept their state: only
    // those meeting either can change. Two ranges of the flow, merged when
    // they touch.
    auto [a1, b1] = ChildrenMeeting(old_band);
    auto [a2, b2] = ChildrenMeeting(band);
    std::vector<std::pair<size_t, size_t>> ranges;
    // The ranges are kept apart when the old one is empty or they do not touch. Touching ranges
    // (b1 == a2) merge into one.
    if (a1 >= b1 || b1 < a2 || b2 < a1) {
      if (a1 < b1)
        ranges.push_back({a1, b1});
      ranges.push_back({a2, b2});
    } else {
      ranges.push_back({std::min(a1, a2), std::max(b1, b2)});
    }
    // Sorted so the forward walk follows flow order and the reverse walk runs against it.
    std::sort(ranges.begin(), ranges.end());
    const std::vector<Control*> flow = flow_;  // Loading may not change it, but be safe.
    if (down) {
      for (const auto& [first, last] : ranges) {
        for (size_t i = first; i < last; ++i)
          visit(flow[i]);
      }
    } else {
      for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        for (size_t i = r->second; i > r->first; --i)
          visit(flow[i - 1]);
      }
    }
    return;
  }
  // Without a flow, every child is visited, through a copy of the list.
  if (down) {
    for (Control* child : std::vector<Control*>(items_))
      visit(child);
  } else {
    const std::vector<Control*> children(items_.rbegin(), items_.rend());
    for (Control* child : children)
      visit(child);
  }
}

// --- Painting and hit tests ------------------------------------------------

void ScrollableBox::PaintChildren(IRenderContext* context, const platform::RECT& dirty) {
  platform::RECT unused;
  // Nothing is painted when the dirty area misses the box.
  if (!platform::IntersectRect(&unused, dirty, pos_))
    return;
  const platform::SIZE scroll = GetScrollPos();
  if (g_first_paint) {
    g_first_paint = false;
    // The same position is passed twice, so both bands coincide and only the children around the
    // current view are visited.
    LoadImagesNear(scroll, scroll, true);
  }
  const platform::RECT area = ContentArea();
  platform::RECT child_dirty;
  // The dirty area is clipped to the content and shifted into content coordinates, so it can be
  // compared with the children's positions. When it misses the content, only floating children are
  // painted.
  const bool meets = platform::IntersectRect(&child_dirty, dirty, area);
  platform::OffsetRect(&child_dirty, scroll.cx + render_offset_.x, scroll.cy + render_offset_.y);
  last_painted_ = 0;
  // Floating children are painted unscrolled, in list order with the others.
  auto paint_scrolled = [&](Control* child) {
    // The origin is restored before the state, in reverse order of the changes.
    context->SaveState();
    if (clip_)
      context->SetClip(area);
    const platform::POINT old = context->OffsetOrigin(scroll.cx, scroll.cy);
    child->Paint(context, child_dirty);
    context->SetOrigin(old.x, old.y);
    context->RestoreState();
    ++last_painted_;
  };
  if ((flow_y_ || flow_x_) && meets) {
    // The flow exists only without floating children, so none are skipped here. A child hidden
    // since the layout stays in flow_, which is why visibility is checked.
    auto [first, last] = ChildrenMeeting(child_dirty);
    for (size_t i = first; i < last; ++i) {
      if (flow_[i]->IsVisible())
        paint_scrolled(flow_[i]);
    }
  } else {
    for (Control* child : items_) {
      if (!child->IsVisible())
        continue;
      if (child->IsFloat()) {
        child->Paint(context, dirty);
        ++last_painted_;
      } else if (meets) {
        paint_scrolled(child);
      }
    }
  }
  // The bars are painted last, above the children, with the unshifted dirty area.
  if (horizontal_ && horizontal_->IsVisible())
    horizontal_->Paint(context, dirty);
  if (vertical_ && vertical_->IsVisible())
    vertical_->Paint(context, dirty);
}

Control* ScrollableBox::FindControl(const FindControlTest& test, void* data, uint32_t flags,
                                    platform::POINT scroll_pos) {
  if ((flags & kFindVisible) && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled())
    return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  if (hit_test) {
    const auto* point = static_cast<const platform::POINT*>(data);
    // With kFindHitTest, data is a point, and points outside the box match nothing.
    if (!point || !platform::PtInRect(pos_, *point))
      return nullptr;
  }
  auto try_bars = [&]() -> Control* {
    if (vertical_) {
      if (Control* found = vertical_->FindControl(test, data, flags))
        return found;
    }
    if (horizontal_) {
      if (Control* found = horizontal_->FindControl(test, data, flags))
        return found;
    }
    return nullptr;
  };
  // The bars are tried first, so they win over children beneath them.
  if (!mouse_child_) {
    if (Control* found = try_bars())
      return found;
    // Without mouse_child_ the children are never searched, and only the box itself is tested.
    return Control::FindControl(test, data, flags, scroll_pos);
  }
  if (Control* found = try_bars())
    return found;
  const platform::SIZE scroll = GetScrollPos();
  // Children are tested with this box's scroll position, so a hit at y = 10 scrolled by 95 lands
  // on the row at content y 105.
  return Box::FindControl(test, data, flags, {scroll.cx, scroll.cy});
}

void ScrollableBox::ClearImages() {
  Box::ClearImages();
  // The bars are not in the child list, so they are cleared here.
  if (vertical_)
    vertical_->ClearImages();
  if (horizontal_)
    horizontal_->ClearImages();
}

}  // namespace ui
