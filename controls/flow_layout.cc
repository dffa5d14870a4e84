// HLayout and VLayout: one engine over a main axis (along the flow) and a
// cross axis.
#include <algorithm>

#include "controls/control.h"
#include "controls/layout.h"
#include "controls/layout_rules.h"

namespace ui {

namespace {

// Axis maps "main" (along the flow) and "cross" onto width and height, so that PlaceFlow and
// MeasureFlow serve both orientations. Horizontal means main is x or cx and cross is y or cy;
// vertical swaps them.
class Axis {
 public:
  explicit Axis(bool horizontal) : horizontal_(horizontal) {}

  int32_t Main(platform::SIZE s) const { return horizontal_ ? s.cx : s.cy; }
  int32_t Cross(platform::SIZE s) const { return horizontal_ ? s.cy : s.cx; }
  platform::SIZE Size(int32_t main, int32_t cross) const {
    return horizontal_ ? platform::SIZE{main, cross} : platform::SIZE{cross, main};
  }
  int32_t MainLead(const platform::RECT& r) const { return horizontal_ ? r.left : r.top; }
  int32_t MainTrail(const platform::RECT& r) const { return horizontal_ ? r.right : r.bottom; }
  int32_t CrossLead(const platform::RECT& r) const { return horizontal_ ? r.top : r.left; }
  int32_t CrossTrail(const platform::RECT& r) const { return horizontal_ ? r.bottom : r.right; }
  // Takes the lead and trail coordinates per axis and returns them in left, top, right, bottom
  // order. For example, a vertical Rect(10, 0, 30, 50) gives {0, 10, 50, 30}.
  platform::RECT Rect(int32_t main0, int32_t cross0, int32_t main1, int32_t cross1) const {
    return horizontal_ ? platform::RECT{main0, cross0, main1, cross1}
                       : platform::RECT{cross0, main0, cross1, main1};
  }
  int32_t ClampMain(const Control* c, int32_t v) const {
    return horizontal_ ? layout_rules::ClampWidth(c, v) : layout_rules::ClampHeight(c, v);
  }
  int32_t ClampCross(const Control* c, int32_t v) const {
    return horizontal_ ? layout_rules::ClampHeight(c, v) : layout_rules::ClampWidth(c, v);
  }
  // 0 lead (top, left), 1 centre, 2 trail (bottom, right).
  int CrossAlign(const Control* c) const {
    return horizontal_ ? static_cast<int>(c->GetVerAlign()) : static_cast<int>(c->GetHorAlign());
  }

 private:
  bool horizontal_;
};

// Only visible, non-floating children take a place in the flow. Visible floating ones are placed
// separately over the whole rect.
bool Flows(const Control* c) { return c->IsVisible() && !c->IsFloat(); }

// Runs two passes over |items|: first the fixed length and the stretch count, then placement in
// order. Returns the main length used by the flowing children (margins and gaps included) and the
// thickest cross size without margins.
platform::SIZE PlaceFlow(const Axis& axis, const std::vector<Control*>& items,
                         const platform::RECT& rect, int32_t child_margin) {
  const platform::SIZE area{rect.right - rect.left, rect.bottom - rect.top};
  const int32_t length = axis.Main(area);
  const int32_t breadth = axis.Cross(area);

  // Pass 1: sum what the fixed children take and count the stretch ones.
  int32_t fixed = 0;
  int32_t stretch = 0;
  int32_t n = 0;
  for (Control* child : items) {
    if (!Flows(child))
      continue;
    ++n;
    const platform::RECT m = child->GetMargin();
    // Pass 1 measures against the whole area, but pass 2 measures against what is left, so a child
    // whose size depends on the space offered can get a length here that differs from the one it
    // is placed with.
    const int32_t main = axis.Main(child->MeasureSize(area));
    // Margins are counted for stretch children too; only their own length is left to the share.
    fixed += axis.MainLead(m) + axis.MainTrail(m);
    if (main == kLengthStretch)
      ++stretch;
    else
      fixed += axis.ClampMain(child, main);
  }
  if (n > 0)
    fixed += (n - 1) * child_margin;
  // The free length is split evenly and floored at 0. For example, length 100, fixed 30 and three
  // stretch children give each = 23 and rest = 100 - 69 - 30 = 1, so the first stretch child gets
  // 24.
  const int32_t each = stretch > 0 ? std::max((length - fixed) / stretch, 0) : 0;
  // When fixed exceeds length, rest is negative and no stretch child gets an extra pixel.
  int32_t rest = length - stretch * each - fixed;

  // Pass 2: place them in order; the first stretch children take the
  // remainder pixel by pixel.
  int32_t at = axis.MainLead(rect);
  // The main length still offered to the next child; it is reduced by the lead margin before
  // measuring and by the rest of the span afterwards.
  int32_t remaining = length;
  int32_t used = 0;
  int32_t thickest = 0;
  for (Control* child : items) {
    if (!child->IsVisible())
      continue;
    if (child->IsFloat()) {
      // Floating children are placed by alignment in the whole rect and do not move |at|.
      Layout::PlaceByAlignment(child, rect);
      continue;
    }
    const platform::RECT m = child->GetMargin();
    remaining -= axis.MainLead(m);
    const platform::SIZE s = child->MeasureSize(axis.Size(remaining, breadth));
    int32_t main = axis.Main(s);
    if (main == kLengthStretch) {
      main = each;
      if (rest > 0) {
        ++main;
        --rest;
      }
    }
    // The clamp also applies to the stretch share, so min and max sizes can leave part of the
    // length free or push later children past the end.
    main = axis.ClampMain(child, main);
    int32_t cross = axis.Cross(s);
    // A stretch cross size fills the breadth less both cross margins.
    if (cross == kLengthStretch)
      cross = breadth - axis.CrossLead(m) - axis.CrossTrail(m);
    cross = axis.ClampCross(child, std::max(cross, 0));

    int32_t cross0 = axis.CrossLead(rect) + axis.CrossLead(m);
    // For alignment 1 (centre), breadth 50, lead margin 4, trail margin 0 and cross 20 give cross0
    // = lead + (50 + 4 - 0 - 20) / 2 = lead + 17.
    if (axis.CrossAlign(child) == 2)
      cross0 = axis.CrossTrail(rect) - axis.CrossTrail(m) - cross;
    else if (axis.CrossAlign(child) == 1)
      cross0 = axis.CrossLead(rect) + (breadth + axis.CrossLead(m) - axis.CrossTrail(m) - cross) / 2;
    const int32_t main0 = at + axis.MainLead(m);
    child->SetPos(axis.Rect(main0, cross0, main0 + main, cross0 + cross));

    // The span includes both margins; |at| then moves past it plus one gap.
    const int32_t span = axis.MainLead(m) + main + axis.MainTrail(m);
    at += span + child_margin;
    used += span;
    remaining -= main + axis.MainTrail(m) + child_margin;
    thickest = std::max(thickest, cross);
  }
  return axis.Size(used + (n > 0 ? (n - 1) * child_margin : 0), thickest);
}

// Sums the clamped main lengths plus margins, and takes the largest clamped cross size plus
// margins, over the flowing children. Adds one gap between each pair of neighbours, then padding
// on all four sides.
platform::SIZE MeasureFlow(const Axis& axis, const std::vector<Control*>& items,
                           platform::SIZE available, int32_t child_margin,
                           const platform::RECT& padding) {
  int32_t main_total = 0;
  int32_t cross_max = 0;
  int32_t n = 0;
  for (Control* child : items) {
    if (!Flows(child))
      continue;
    ++n;
    const platform::SIZE s = child->MeasureSize(available);
    const platform::RECT m = child->GetMargin();
    main_total += axis.ClampMain(child, axis.Main(s)) + axis.MainLead(m) + axis.MainTrail(m);
    cross_max = std::max(cross_max, axis.ClampCross(child, axis.Cross(s)) + axis.CrossLead(m) +
                                        axis.CrossTrail(m));
  }
  if (n >= 2)
    main_total += (n - 1) * child_margin;
  platform::SIZE size = axis.Size(main_total, cross_max);
  // Padding is in x and y, so it is added after the axis values are turned back into a SIZE.
  size.cx += padding.left + padding.right;
  size.cy += padding.top + padding.bottom;
  return size;
}

}  // namespace

platform::SIZE HLayout::PlaceChildren(const std::vector<Control*>& items,
                                      const platform::RECT& rect) {
  // Padding is not passed here because |rect| already excludes it.
  return PlaceFlow(Axis(true), items, rect, child_margin_);
}

platform::SIZE HLayout::MeasureChildren(const std::vector<Control*>& items,
                                        platform::SIZE available) {
  return MeasureFlow(Axis(true), items, available, child_margin_, padding_);
}

platform::SIZE VLayout::PlaceChildren(const std::vector<Control*>& items,
                                      const platform::RECT& rect) {
  return PlaceFlow(Axis(false), items, rect, child_margin_);
}

platform::SIZE VLayout::MeasureChildren(const std::vector<Control*>& items,
                                        platform::SIZE available) {
  return MeasureFlow(Axis(false), items, available, child_margin_, padding_);
}

}  // namespace ui
