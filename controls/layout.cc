#include "controls/layout.h"

#include <algorithm>

#include "controls/box.h"
#include "controls/control.h"
#include "ui_foundation/image_spec.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

int32_t Scale(int32_t n) { return SharedResources::ScaleInt(n); }

// Width limited by the minimum, and by the maximum when that is 0 or more.
int32_t ClampWidth(const Control* c, int32_t cx) {
  cx = std::max(cx, c->GetMinWidth());
  if (c->GetMaxWidth() >= 0)
    cx = std::min(cx, c->GetMaxWidth());
  return cx;
}

// A maximum height always applies.
int32_t ClampHeight(const Control* c, int32_t cy) {
  return std::min(std::max(cy, c->GetMinHeight()), c->GetMaxHeight());
}

}  // namespace

Layout::Layout() = default;
Layout::~Layout() = default;

bool Layout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"padding") {
    platform::RECT r{0, 0, 0, 0};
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
  int32_t cx = s.cx == kLengthStretch ? std::max(w, 0) : s.cx;
  cx = ClampWidth(control, cx);
  int32_t cy = s.cy == kLengthStretch ? std::max(h, 0) : s.cy;
  cy = ClampHeight(control, cy);

  int32_t x0 = inner.left;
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

// --- HLayout --------------------------------------------------------------

platform::SIZE HLayout::PlaceChildren(const std::vector<Control*>& items,
                                      const platform::RECT& rect) {
  const int32_t W = rect.right - rect.left;
  const int32_t H = rect.bottom - rect.top;
  // Pass 1: sum the fixed widths and count the stretch children.
  int32_t fixed = 0;
  int32_t stretch = 0;
  int32_t n = 0;
  for (Control* child : items) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++n;
    const platform::SIZE s = child->MeasureSize({W, H});
    const platform::RECT m = child->GetMargin();
    if (s.cx == kLengthStretch) {
      ++stretch;
      fixed += m.left + m.right;
    } else {
      fixed += m.left + ClampWidth(child, s.cx) + m.right;
    }
  }
  if (n > 0)
    fixed += (n - 1) * child_margin_;
  const int32_t each = stretch > 0 ? std::max((W - fixed) / stretch, 0) : 0;
  int32_t rest = W - stretch * each - fixed;

  // Pass 2: place the row.
  int32_t x = rect.left;
  int32_t remaining = W;
  int32_t used = 0;
  int32_t tallest = 0;
  for (Control* child : items) {
    if (!child->IsVisible())
      continue;
    if (child->IsFloat()) {
      PlaceByAlignment(child, rect);
      continue;
    }
    const platform::RECT m = child->GetMargin();
    remaining -= m.left;
    const platform::SIZE s = child->MeasureSize({remaining, H});
    int32_t cx = s.cx;
    if (cx == kLengthStretch) {
      cx = each;
      if (rest > 0) {
        ++cx;
        --rest;
      }
    }
    cx = ClampWidth(child, cx);
    int32_t cy = s.cy == kLengthStretch ? H - m.top - m.bottom : s.cy;
    cy = ClampHeight(child, std::max(cy, 0));
    int32_t y0 = rect.top + m.top;
    if (child->GetVerAlign() == VerAlign::kBottom)
      y0 = rect.bottom - m.bottom - cy;
    else if (child->GetVerAlign() == VerAlign::kCenter)
      y0 = rect.top + (H + m.top - m.bottom - cy) / 2;
    const int32_t x0 = x + m.left;
    child->SetPos({x0, y0, x0 + cx, y0 + cy});
    x += m.left + cx + m.right + child_margin_;
    used += m.left + cx + m.right;
    remaining -= cx + m.right + child_margin_;
    tallest = std::max(tallest, cy);
  }
  return {used + (n > 0 ? (n - 1) * child_margin_ : 0), tallest};
}

platform::SIZE HLayout::MeasureChildren(const std::vector<Control*>& items,
                                        platform::SIZE available) {
  platform::SIZE size{0, 0};
  int32_t n = 0;
  for (Control* child : items) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++n;
    const platform::SIZE s = child->MeasureSize(available);
    const platform::RECT m = child->GetMargin();
    size.cx += ClampWidth(child, s.cx) + m.left + m.right;
    size.cy = std::max(size.cy, ClampHeight(child, s.cy) + m.top + m.bottom);
  }
  if (n >= 2)
    size.cx += (n - 1) * child_margin_;
  size.cx += padding_.left + padding_.right;
  size.cy += padding_.top + padding_.bottom;
  return size;
}

// --- VLayout --------------------------------------------------------------

platform::SIZE VLayout::PlaceChildren(const std::vector<Control*>& items,
                                      const platform::RECT& rect) {
  const int32_t W = rect.right - rect.left;
  const int32_t H = rect.bottom - rect.top;
  // Pass 1: sum the fixed heights and count the stretch children.
  int32_t fixed = 0;
  int32_t stretch = 0;
  int32_t n = 0;
  for (Control* child : items) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++n;
    const platform::SIZE s = child->MeasureSize({W, H});
    const platform::RECT m = child->GetMargin();
    if (s.cy == kLengthStretch) {
      ++stretch;
      fixed += m.top + m.bottom;
    } else {
      fixed += m.top + ClampHeight(child, s.cy) + m.bottom;
    }
  }
  if (n > 0)
    fixed += (n - 1) * child_margin_;
  const int32_t each = stretch > 0 ? std::max((H - fixed) / stretch, 0) : 0;
  int32_t rest = H - stretch * each - fixed;

  // Pass 2: place the column.
  int32_t y = rect.top;
  int32_t remaining = H;
  int32_t used = 0;
  int32_t widest = 0;
  for (Control* child : items) {
    if (!child->IsVisible())
      continue;
    if (child->IsFloat()) {
      PlaceByAlignment(child, rect);
      continue;
    }
    const platform::RECT m = child->GetMargin();
    remaining -= m.top;
    const platform::SIZE s = child->MeasureSize({W, remaining});
    int32_t cy = s.cy;
    if (cy == kLengthStretch) {
      cy = each;
      if (rest > 0) {
        ++cy;
        --rest;
      }
    }
    cy = ClampHeight(child, cy);
    int32_t cx = s.cx == kLengthStretch ? W - m.left - m.right : s.cx;
    cx = ClampWidth(child, std::max(cx, 0));
    int32_t x0 = rect.left + m.left;
    if (child->GetHorAlign() == HorAlign::kRight)
      x0 = rect.right - m.right - cx;
    else if (child->GetHorAlign() == HorAlign::kCenter)
      x0 = rect.left + (W + m.left - m.right - cx) / 2;
    const int32_t y0 = y + m.top;
    child->SetPos({x0, y0, x0 + cx, y0 + cy});
    y += m.top + cy + m.bottom + child_margin_;
    used += m.top + cy + m.bottom;
    remaining -= cy + m.bottom + child_margin_;
    widest = std::max(widest, cx);
  }
  return {widest, used + (n > 0 ? (n - 1) * child_margin_ : 0)};
}

platform::SIZE VLayout::MeasureChildren(const std::vector<Control*>& items,
                                        platform::SIZE available) {
  platform::SIZE size{0, 0};
  int32_t n = 0;
  for (Control* child : items) {
    if (!child->IsVisible() || child->IsFloat())
      continue;
    ++n;
    const platform::SIZE s = child->MeasureSize(available);
    const platform::RECT m = child->GetMargin();
    size.cx = std::max(size.cx, ClampWidth(child, s.cx) + m.left + m.right);
    size.cy += ClampHeight(child, s.cy) + m.top + m.bottom;
  }
  if (n >= 2)
    size.cy += (n - 1) * child_margin_;
  size.cx += padding_.left + padding_.right;
  size.cy += padding_.top + padding_.bottom;
  return size;
}

}  // namespace ui
