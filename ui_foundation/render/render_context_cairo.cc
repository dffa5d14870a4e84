/*
 * Draws into one Cairo-backed bitmap through a DrawingContextRecord, which callers receive as an
 * HDC. Resize rebuilds the bitmap and reattaches the record to it, while DetachBitmap hands the
 * bitmap out and leaves the record unattached. Every drawing method works on dc_->cr, returns
 * quietly when that is null, and brackets its work with ScopedCairoState so translations, clips,
 * operators and antialias settings do not carry over to later calls. SaveState and RestoreState
 * keep a stack of save depths on top of the record's own save and restore. Each method may be
 * called only on the thread the thread checker is bound to.
 */
#include "ui_foundation/render/render_context_cairo.h"

#include <algorithm>
#include <cstring>

#include "platform/rect.h"
#include "ui_foundation/render/brush_cairo.h"
#include "ui_foundation/render/cairo_bitmap.h"
#include "ui_foundation/render/cairo_clip.h"
#include "ui_foundation/render/cairo_handles.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/cairo_shapes.h"
#include "ui_foundation/render/path_cairo.h"
#include "ui_foundation/render/stroke_style.h"
#include "ui_foundation/render/text_layout_cache.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

// A new surface holding the |width| x |height| area of |surface| at |x|, |y|.
CairoSurfacePtr CopyOfArea(cairo_surface_t* surface, int x, int y, int width, int height) {
  // Pixels are copied at full precision into a new ARGB32 surface; shifting the source by (-x, -y)
  // puts the area's top-left corner at (0,0).
  CairoSurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  CairoPtr cr(cairo_create(copy.get()));
  cairo_set_source_surface(cr.get(), surface, -x, -y);
  // SOURCE replaces each pixel, alpha included, instead of compositing over the empty copy.
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  return copy;
}

// Strokes are given on pixel centres at whole coordinates (a one-pixel line at
// x = 3 covers column 3); Cairo's pixel centres lie at half coordinates.
constexpr double kStrokeOffset = 0.5;

// Saves and restores the Cairo state around one drawing call.
class ScopedCairoState {
 public:
  // Restoring in the destructor undoes every state change on each early return from the drawing
  // method.
  explicit ScopedCairoState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~ScopedCairoState() { cairo_restore(cr_); }

 private:
  cairo_t* cr_;
};

}  // namespace

RenderContext_Cairo::RenderContext_Cairo()
    : bitmap_(std::make_unique<CairoBitmap>()),
      clip_(std::make_unique<CairoClip>()),
      dc_(std::make_unique<DrawingContextRecord>()),
      text_(std::make_unique<TextLayoutCache>()) {}

RenderContext_Cairo::~RenderContext_Cairo() = default;

HDC RenderContext_Cairo::DeviceContext() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return dc_.get();
}

// An unchanged size is a no-op that returns false; Clone depends on this when both sizes are zero.
bool RenderContext_Cairo::Resize(int width, int height, bool flip_bitmap) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (bitmap_->Width() == width && bitmap_->Height() == height)
    return false;
  // Unattached first, so the record never points at a handle that is being replaced while the
  // bitmap is rebuilt.
  dc_->Attach(nullptr);
  // With a present window set, the bitmap is built for that window and |flip_bitmap| is not used.
  const bool ok = present_to_ ? bitmap_->InitForWindow(present_to_, width, height)
                              : bitmap_->Init(dc_.get(), width, height, flip_bitmap);
  dc_->Attach(bitmap_->Handle());
  return ok;
}

void RenderContext_Cairo::SetPresentWindow(platform::HWND window) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  present_to_ = window;
}

void RenderContext_Cairo::ClearPixels() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  bitmap_->Clear();
}

std::unique_ptr<IRenderContext> RenderContext_Cairo::Clone() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  auto clone = std::make_unique<RenderContext_Cairo>();
  // The clone starts at the default size, so Resize returns true whenever this context has a
  // non-zero size and differs from that default; only then are the rows copied over whole, stride
  // by height.
  if (clone->Resize(Width(), Height())) {
    std::memcpy(clone->bitmap_->PixelBits(), PixelBits(),
                static_cast<size_t>(bitmap_->Stride()) * Height());
    clone->bitmap_->MarkDirty();
  }
  return clone;
}

// The record is unattached before the bitmap gives up its handle, so drawing calls after this find
// no surface.
HBITMAP RenderContext_Cairo::DetachBitmap() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  dc_->Attach(nullptr);
  return bitmap_->DetachBitmap();
}

uint8_t* RenderContext_Cairo::PixelBits() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return bitmap_->PixelBits();
}

int RenderContext_Cairo::Width() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return bitmap_->Width();
}

int RenderContext_Cairo::Height() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return bitmap_->Height();
}

void RenderContext_Cairo::ZeroAlpha(const platform::RECT& rect, uint8_t alpha) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  bitmap_->ZeroAlpha(rect, alpha);
}

void RenderContext_Cairo::RepairAlpha(const platform::RECT& rect,
                                      const platform::RECT& shadow_padding,
                                      uint8_t alpha) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  bitmap_->RepairAlpha(rect, shadow_padding, alpha);
}

bool RenderContext_Cairo::IsTransparent() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return transparent_;
}

// Returns the old value so a caller can put it back afterwards.
bool RenderContext_Cairo::SetTransparent(bool transparent) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const bool previous = transparent_;
  transparent_ = transparent;
  return previous;
}

void RenderContext_Cairo::SaveState() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  saved_states_.push_back(dc_->Save());
}

// An empty stack does nothing. Otherwise it keeps restoring until the record's depth falls below
// the recorded value or a restore fails, which also unwinds saves made after the matching
// SaveState.
void RenderContext_Cairo::RestoreState() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (saved_states_.empty())
    return;
  const int depth = saved_states_.back();
  saved_states_.pop_back();
  while (dc_->SaveDepth() >= depth && dc_->Restore()) {
  }
}

// For example, from origin (10,5), OffsetOrigin(3,-2) moves it to (13,3) and returns (10,5).
platform::POINT RenderContext_Cairo::OffsetOrigin(int dx, int dy) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const platform::POINT previous = dc_->Origin();
  dc_->SetOrigin(previous.x + dx, previous.y + dy);
  return previous;
}

platform::POINT RenderContext_Cairo::SetOrigin(int x, int y) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const platform::POINT previous = dc_->Origin();
  dc_->SetOrigin(x, y);
  return previous;
}

platform::POINT RenderContext_Cairo::Origin() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  return dc_->Origin();
}

void RenderContext_Cairo::SetClip(const platform::RECT& rect) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  clip_->CreateClip(dc_.get(), rect);
}

void RenderContext_Cairo::SetRoundClip(const platform::RECT& rect, int corner_width,
                                       int corner_height) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  clip_->CreateRoundClip(dc_.get(), rect, corner_width, corner_height);
}

void RenderContext_Cairo::ClearClip() {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  clip_->ClearClip(dc_.get());
}

// Only SRCCOPY is handled; other operations, a missing source or a missing surface return false.
// An empty size returns true and copies nothing.
bool RenderContext_Cairo::CopyFrom(int x, int y, int width, int height, HDC source,
                                   int source_x, int source_y,
                                   uint32_t raster_operation) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (raster_operation != SRCCOPY || !source || !source->cr || !dc_->cr)
    return false;
  if (width <= 0 || height <= 0)
    return true;
  const platform::POINT so = source->Origin();
  // Source rectangle in the source's pixels, cut to the source surface; what
  // lies outside has nothing to copy and leaves the destination alone.
  int sx = source_x - so.x, sy = source_y - so.y;
  // Example: a source 100 wide at origin (0,0), source_x = -10 and width 30 give sx = -10, left =
  // 0 and right = 20. The 10 columns before the surface are skipped, and dx below becomes x + 10,
  // so the destination under them stays as it was.
  int left = std::max(sx, 0), top = std::max(sy, 0);
  int right = std::min(sx + width, source->bitmap->Width());
  int bottom = std::min(sy + height, source->bitmap->Height());
  if (left >= right || top >= bottom)
    return true;
  cairo_surface_t* surface = source->bitmap->surface;
  // Cairo cannot read and write one surface in one operation.
  CairoSurfacePtr snapshot;
  // When copying within one surface, only the area that is read is snapshotted, and it is drawn
  // from that snapshot's own (0,0).
  if (source == dc_.get())
    snapshot = CopyOfArea(surface, left, top, right - left, bottom - top);
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  const double dx = x + (left - sx), dy = y + (top - sy);
  if (snapshot)
    cairo_set_source_surface(cr, snapshot.get(), dx, dy);
  else
    cairo_set_source_surface(cr, surface, dx - left, dy - top);
  // NEAREST copies pixels as they are without smoothing, and SOURCE overwrites the destination,
  // alpha included, instead of blending.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, dx, dy, right - left, bottom - top);
  cairo_fill(cr);
  return true;
}

bool RenderContext_Cairo::BlendFrom(int x, int y, int width, int height, HDC source,
                                    int source_x, int source_y, int source_width,
                                    int source_height, uint8_t alpha) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!source || !source->cr || !dc_->cr || width <= 0 || height <= 0 ||
      source_width <= 0 || source_height <= 0) {
    return false;
  }
  const platform::POINT so = source->Origin();
  const int sx = source_x - so.x, sy = source_y - so.y;
  // As with the Win32 blend, the source rectangle must lie in the source.
  if (sx < 0 || sy < 0 || sx + source_width > source->bitmap->Width() ||
      sy + source_height > source->bitmap->Height()) {
    return false;
  }
  cairo_surface_t* surface = source->bitmap->surface;
  CairoSurfacePtr snapshot;
  if (source == dc_.get())
    snapshot = CopyOfArea(surface, sx, sy, source_width, source_height);
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  // The clip limits painting to the destination rectangle, since cairo_paint would otherwise cover
  // the whole surface.
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // Scales the source to fit: a 50 x 50 source into a 100 x 100 destination gives a factor of 2 on
  // both axes.
  cairo_scale(cr, static_cast<double>(width) / source_width,
              static_cast<double>(height) / source_height);
  if (snapshot)
    cairo_set_source_surface(cr, snapshot.get(), 0, 0);
  else
    cairo_set_source_surface(cr, surface, -sx, -sy);
  // PAD repeats the edge pixels beyond the source rectangle, so the smoothing filter does not
  // blend transparent pixels into the edges.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Composites with the default OVER operator, with |alpha| 0 to 255 as overall opacity: 128 is
  // about 0.5.
  cairo_paint_with_alpha(cr, alpha / 255.0);
  return true;
}

void RenderContext_Cairo::FillColor(const platform::RECT& rect,
                                    const std::wstring& color_name, uint8_t fade) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // An empty name draws nothing; otherwise the name is looked up as a shared text colour and
  // filled like a plain colour.
  if (!color_name.empty())
    FillColor(rect, SharedResources::TextColor(color_name), fade);
}

void RenderContext_Cairo::FillGradient(const platform::RECT& rect, uint32_t top_color,
                                       uint32_t bottom_color, uint8_t fade) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr || platform::IsRectEmpty(rect))
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  // Only the top colour is faded; the bottom colour is used as given.
  const uint32_t top = FadeColor(top_color, fade);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, rect.top, 0, rect.bottom);
  // Colours are 0xAARRGGBB. For example 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255,
  // about 0.50.
  cairo_pattern_add_color_stop_rgba(gradient, 0, ((top >> 16) & 0xFF) / 255.0,
                                    ((top >> 8) & 0xFF) / 255.0, (top & 0xFF) / 255.0,
                                    (top >> 24) / 255.0);
  cairo_pattern_add_color_stop_rgba(
      gradient, 1, ((bottom_color >> 16) & 0xFF) / 255.0, ((bottom_color >> 8) & 0xFF) / 255.0,
      (bottom_color & 0xFF) / 255.0, (bottom_color >> 24) / 255.0);
  // The gradient runs in user space from rect.top to rect.bottom, so its stops line up with the
  // rectangle's own edges.
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr, gradient);
  // With antialiasing off, the integer rectangle fills whole pixels with no soft edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, rect.left, rect.top, platform::RectWidth(rect), platform::RectHeight(rect));
  cairo_fill(cr);
  // The context holds its own reference to the pattern while it is the source, so releasing this
  // one after the fill is enough.
  cairo_pattern_destroy(gradient);
}

void RenderContext_Cairo::FillColor(const platform::RECT& rect, uint32_t color,
                                    uint8_t fade) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr || platform::IsRectEmpty(rect))
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  SetSourceColor(cr, FadeColor(color, fade));
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, rect.left, rect.top, platform::RectWidth(rect), platform::RectHeight(rect));
  cairo_fill(cr);
}

void RenderContext_Cairo::DrawLine(const IPen* pen, int x1, int y1, int x2, int y2) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr || !pen)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  // Moves onto pixel centres before any path is built, so the stroke's whole-number coordinates
  // land on whole pixels.
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  ApplyStrokeStyle(cr, *pen);
  SetSourceColor(cr, pen->Color());
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
}

// |rect| is used as two end points, (left, top) to (right, bottom), not as a box; widths below 1
// are drawn as 1.
void RenderContext_Cairo::DrawLine(const platform::RECT& rect, int width,
                                   uint32_t color) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, std::max(width, 1));
  // Both end pixels belong to the line.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  SetSourceColor(cr, color);
  cairo_move_to(cr, rect.left, rect.top);
  cairo_line_to(cr, rect.right, rect.bottom);
  cairo_stroke(cr);
}

void RenderContext_Cairo::DrawBezier(const IPen* pen, int x1, int y1, int x2, int y2,
                                     int x3, int y3, int x4, int y4) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr || !pen)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  ApplyStrokeStyle(cr, *pen);
  SetSourceColor(cr, pen->Color());
  cairo_move_to(cr, x1, y1);
  cairo_curve_to(cr, x2, y2, x3, y3, x4, y4);
  cairo_stroke(cr);
}

// Strokes through the centres of the edge pixels, so a 1-wide outline of (0,0)-(10,10) covers
// columns 0 and 10 as well as rows 0 and 10; the miter join keeps the corners square.
void RenderContext_Cairo::DrawRect(const platform::RECT& rect, int width, uint32_t color) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, std::max(width, 1));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  SetSourceColor(cr, color);
  cairo_rectangle(cr, rect.left, rect.top, platform::RectWidth(rect), platform::RectHeight(rect));
  cairo_stroke(cr);
}

void RenderContext_Cairo::DrawRoundRect(const platform::RECT& rect,
                                        const platform::SIZE& round_size, int width,
                                        uint32_t color) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  // Antialiasing stays at the context's setting here, unlike DrawRect, so the rounded corners are
  // drawn smooth.
  cairo_set_line_width(cr, std::max(width, 1));
  SetSourceColor(cr, color);
  // The path is cleared before the shape is added, so nothing left from earlier path calls is
  // stroked along with it.
  cairo_new_path(cr);
  AddRoundRectPath(cr, rect.left, rect.top, platform::RectWidth(rect), platform::RectHeight(rect),
                   round_size.cx, round_size.cy);
  cairo_stroke(cr);
}

void RenderContext_Cairo::DrawEllipse(const platform::RECT& rect, int width,
                                      uint32_t color) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  cairo_set_line_width(cr, std::max(width, 1));
  SetSourceColor(cr, color);
  cairo_new_path(cr);
  AddEllipsePath(cr, rect.left, rect.top, platform::RectWidth(rect), platform::RectHeight(rect));
  cairo_stroke(cr);
}

void RenderContext_Cairo::FillEllipse(const platform::RECT& rect, uint32_t color) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr)
    return;
  // No half-pixel offset, unlike the stroked shapes, because a fill covers areas, not pixel
  // centres.
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  SetSourceColor(cr, color);
  cairo_new_path(cr);
  AddEllipsePath(cr, rect.left, rect.top, platform::RectWidth(rect), platform::RectHeight(rect));
  cairo_fill(cr);
}

void RenderContext_Cairo::DrawPath(const IPath* path, const IPen* pen) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const auto* cairo_path = dynamic_cast<const Path_Cairo*>(path);
  // A path from another IPath type, a missing pen or a missing surface draws nothing.
  if (!dc_->cr || !cairo_path || !pen)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  // The offset must come before AppendTo so the path itself is shifted onto pixel centres.
  cairo_translate(cr, kStrokeOffset, kStrokeOffset);
  cairo_path->AppendTo(cr);
  ApplyStrokeStyle(cr, *pen);
  SetSourceColor(cr, pen->Color());
  cairo_stroke(cr);
}

void RenderContext_Cairo::FillPath(const IPath* path, const IBrush* brush) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  const auto* cairo_path = dynamic_cast<const Path_Cairo*>(path);
  if (!dc_->cr || !cairo_path || !brush)
    return;
  cairo_t* cr = dc_->cr.get();
  ScopedCairoState state(cr);
  // AppendTo also sets the path's fill rule, which cairo_fill then uses.
  cairo_path->AppendTo(cr);
  IBitmap* texture = brush->Bitmap();
  if (texture && texture->Handle()) {
    // The texture is tiled from user-space (0,0), not from the path's corner, so neighbouring
    // fills with the same brush line up.
    cairo_set_source_surface(cr, texture->Handle()->surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  } else {
    SetSourceColor(cr, brush->Color());
  }
  cairo_fill(cr);
}

}  // namespace ui
