/*
 * Implements the plain Layout, which sizes each visible child against the same padded area so
 * children overlap, and the attribute parsing and setters shared with the flow layouts.
 * PlaceByAlignment is also called by the flow layouts for floating children. Padding and child
 * margin are DPI-scaled when stored, and each setter asks the owning box, if set, to lay out
 * again. MeasureChildren reports the largest child plus its margins plus padding. PlaceChildren
 * places each child in the rect the box passes.
 */
#include "controls/layout.h"

#include <algorithm>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/layout_rules.h"
#include "ui_foundation/image_spec.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

int32_t Scale(int32_t n) { return SharedResources::ScaleInt(n); }

using layout_rules::ClampHeight;
using layout_rules::ClampWidth;

}  // namespace

Layout::Layout() = default;
Layout::~Layout() = default;

bool Layout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"padding") {
    platform::RECT r{0, 0, 0, 0};
    // Reads four numbers in left, top, right, bottom order, skipping one character after each, so
    // "1,2,3,4" gives {1, 2, 3, 4}.
    size_t pos = 0;
    int32_t* fields[] = {&r.left, &r.top, &r.right, &r.bottom};
    for (int32_t* field : fields) {
      *field = ReadLong(value, &pos, 10);
      if (pos < value.size())
        ++pos;
    }
    SetPadding(r, true);
    return true;
  }
  if (name == L"childmargin") {
    size_t pos = 0;
    SetChildMargin(ReadLong(value, &pos, 10));
    return true;
  }
  return false;
}

void Layout::SetPadding(platform::RECT padding, bool dpi_scale) {
  if (dpi_scale)
    padding = {Scale(padding.left), Scale(padding.top), Scale(padding.right), Scale(padding.bottom)};
  padding_ = padding;
  if (owner_)
    owner_->RequestLayout();
}

void Layout::SetChildMargin(int32_t margin) {
  child_margin_ = Scale(margin);
  if (owner_)
    owner_->RequestLayout();
}

// An auto-sized control without a max width that measures wider than the area is measured once
// more with its width fixed to the area, then set back to auto. For example, w 120 and a measure
// of 400 lead to a second measure at width 120, so text wraps.
platform::SIZE Layout::PlaceByAlignment(Control* control, const platform::RECT& rect) {
  if (!control->IsVisible())
    return {0, 0};
  const platform::RECT m = control->GetMargin();
  const platform::RECT inner{rect.left + m.left, rect.top + m.top, rect.right - m.right,
                             rect.bottom - m.bottom};
  const int32_t w = inner.right - inner.left;
  const int32_t h = inner.bottom - inner.top;
  platform::SIZE s = control->MeasureSize({w, h});
  if (control->GetFixedWidth() == kLengthAuto && control->GetFixedHeight() == kLengthAuto &&
      control->GetMaxWidth() == -1 && s.cx > std::max(w, 0)) {
    // Measured again at the available width, so that text wraps.
    control->SetFixedWidth(std::max(w, 0), false, w > 0);
    control->SetReEstimateSize(true);
    s = control->MeasureSize({w, h});
    control->SetFixedWidth(kLengthAuto, false, false);
    control->SetReEstimateSize(true);
  }
  // Stretch fills the area inside the margins, floored at 0.
  int32_t cx = s.cx == kLengthStretch ? std::max(w, 0) : s.cx;
  cx = ClampWidth(control, cx);
  int32_t cy = s.cy == kLengthStretch ? std::max(h, 0) : s.cy;
  cy = ClampHeight(control, cy);

  int32_t x0 = inner.left;
  // Centre example: inner left 10, right 110 and cx 40 give x0 = 10 + (110 - 40 - 10) / 2 = 40.
  if (control->GetHorAlign() == HorAlign::kRight)
    x0 = inner.right - cx;
  else if (control->GetHorAlign() == HorAlign::kCenter)
    x0 = inner.left + (inner.right - cx - inner.left) / 2;
  int32_t y0 = inner.top;
  if (control->GetVerAlign() == VerAlign::kBottom)
    y0 = inner.bottom - cy;
  else if (control->GetVerAlign() == VerAlign::kCenter)
    y0 = inner.top + (inner.bottom - cy - inner.top) / 2;
  const platform::RECT placed{x0, y0, x0 + cx, y0 + cy};
  control->SetPos(placed);
  return {placed.right - placed.left, placed.bottom - placed.top};
}

platform::SIZE Layout::PlaceChildren(const std::vector<Control*>& items,
                                     const platform::RECT& rect) {
  // The result is the largest placed width and the largest placed height, which may come from
  // different children.
  platform::SIZE used{0, 0};
  for (Control* child : items) {
    if (!child->IsVisible())
      continue;
    const platform::SIZE s = PlaceByAlignment(child, rect);
    used.cx = std::max(used.cx, s.cx);
    used.cy = std::max(used.cy, s.cy);
  }
  return used;
}

platform::SIZE Layout::MeasureChildren(const std::vector<Control*>& items,
                                       platform::SIZE available) {
  // With no visible child, each axis stays -9999 and then has padding added.
  platform::SIZE size{-9999, -9999};
  for (Control* child : items) {
    if (!child->IsVisible())
      continue;
    const platform::SIZE s = child->MeasureSize(available);
    const platform::RECT m = child->GetMargin();
    size.cx = std::max(size.cx, ClampWidth(child, s.cx) + m.left + m.right);
    size.cy = std::max(size.cy, ClampHeight(child, s.cy) + m.top + m.bottom);
  }
  size.cx += padding_.left + padding_.right;
  size.cy += padding_.top + padding_.bottom;
  return size;
}

}  // namespace ui
