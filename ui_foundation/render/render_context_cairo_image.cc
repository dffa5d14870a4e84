// Nine-grid image drawing. Scaled pieces, and whole nine-grids whose pieces
// all draw the same way, are prepared once at their destination size and
// kept with the bitmap, so that repainting a window costs plain blits.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rect.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/render_context_cairo.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

using platform::RECT;
using platform::RectHeight;
using platform::RectWidth;

bool Intersects(const RECT& a, const RECT& b) {
  RECT overlap;
  return platform::IntersectRect(&overlap, a, b);
}

std::string RectKey(const RECT& r) {
  char text[64];
  const int n = std::snprintf(text, sizeof(text), "%d,%d,%d,%d", r.left, r.top, r.right,
                              r.bottom);
  return std::string(text, static_cast<size_t>(n));
}

enum class MiddleMode { kStretch, kTileBoth, kTileX, kTileY };

struct Piece {
  RECT dest;
  RECT source;
  bool middle = false;
};

// A standalone copy of |source| (inside the bitmap) scaled to width x height;
// edges are padded so that pixels outside |source| never bleed in.
cairo_surface_t* ScaledCopy(BitmapRecord* bitmap, const RECT& source, int width,
                            int height) {
  cairo_surface_t* piece =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, RectWidth(source), RectHeight(source));
  cairo_surface_flush(bitmap->surface);
  const uint8_t* from = bitmap->Pixels();
  const int from_stride = bitmap->Width() * 4;
  uint8_t* to = cairo_image_surface_get_data(piece);
  const int to_stride = cairo_image_surface_get_stride(piece);
  for (int y = 0; y < RectHeight(source); ++y)
    std::memcpy(to + static_cast<size_t>(y) * to_stride,
                from + static_cast<size_t>(source.top + y) * from_stride + source.left * 4,
                static_cast<size_t>(RectWidth(source)) * 4);
  cairo_surface_mark_dirty(piece);
  if (RectWidth(source) == width && RectHeight(source) == height)
    return piece;
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(scaled);
  cairo_scale(cr, static_cast<double>(width) / RectWidth(source),
              static_cast<double>(height) / RectHeight(source));
  cairo_set_source_surface(cr, piece, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(piece);
  return scaled;
}

// The piece at the given size, kept with the bitmap when |keep|; otherwise a
// new surface that |*made| receives and the caller destroys.
cairo_surface_t* PreparedPiece(BitmapRecord* bitmap, const RECT& source, int width,
                               int height, bool keep, cairo_surface_t** made) {
  std::string key = "p";
  key += RectKey(source);
  key += ':';
  key += std::to_string(width);
  key += 'x';
  key += std::to_string(height);
  if (DerivedSurface* found = bitmap->FindDerived(key))
    return found->surface;
  cairo_surface_t* surface = ScaledCopy(bitmap, source, width, height);
  if (!keep)
    return *made = surface;
  return bitmap->AddDerived(std::move(key), surface, false)->surface;
}

// Draws |surface| at its size at (x, y), limited to |dest|, repeated when
// |repeat|; blended with |fade| or copied.
void Blit(cairo_t* cr, cairo_surface_t* surface, double x, double y, const RECT& dest,
          bool repeat, bool blend, uint8_t fade) {
  cairo_save(cr);
  cairo_set_source_surface(cr, surface, x, y);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  if (repeat)
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_rectangle(cr, dest.left, dest.top, RectWidth(dest), RectHeight(dest));
  if (blend && fade < 255) {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, fade / 255.0);
  } else {
    cairo_set_operator(cr, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

struct NineGrid {
  BitmapRecord* bitmap;
  MiddleMode mode;
  Piece pieces[9];
  int count = 0;
};

bool InBitmap(const RECT& r, const BitmapRecord* bitmap) {
  return r.left >= 0 && r.top >= 0 && r.right <= bitmap->Width() &&
         r.bottom <= bitmap->Height();
}

// The pieces that have something to draw, middle first, then the borders in
// drawing order.
void CollectPieces(const RECT& dest, const RECT& source, const RECT& dest_corners,
                   const RECT& source_corners, NineGrid* grid) {
  const RECT& dc = dest_corners;
  const RECT& sc = source_corners;
  auto add = [&](RECT d, RECT s, bool middle) {
    if (platform::IsRectEmpty(d) || platform::IsRectEmpty(s) || !InBitmap(s, grid->bitmap))
      return;
    grid->pieces[grid->count++] = Piece{d, s, middle};
  };
  const int dl = dest.left + dc.left, dt = dest.top + dc.top;
  const int dr = dest.right - dc.right, db = dest.bottom - dc.bottom;
  const int sl = source.left + sc.left, st = source.top + sc.top;
  const int sr = source.right - sc.right, sb = source.bottom - sc.bottom;
  add({dl, dt, dr, db}, {sl, st, sr, sb}, true);
  if (sc.left > 0 && sc.top > 0)
    add({dest.left, dest.top, dl, dt}, {source.left, source.top, sl, st}, false);
  if (sc.top > 0)
    add({dl, dest.top, dr, dt}, {sl, source.top, sr, st}, false);
  if (sc.right > 0 && sc.top > 0)
    add({dr, dest.top, dest.right, dt}, {sr, source.top, source.right, st}, false);
  if (sc.left > 0)
    add({dest.left, dt, dl, db}, {source.left, st, sl, sb}, false);
  if (sc.right > 0)
    add({dr, dt, dest.right, db}, {sr, st, source.right, sb}, false);
  if (sc.left > 0 && sc.bottom > 0)
    add({dest.left, db, dl, dest.bottom}, {source.left, sb, sl, source.bottom}, false);
  if (sc.bottom > 0)
    add({dl, db, dr, dest.bottom}, {sl, sb, sr, source.bottom}, false);
  if (sc.right > 0 && sc.bottom > 0)
    add({dr, db, dest.right, dest.bottom}, {sr, sb, source.right, source.bottom}, false);
}

// Whether the piece is blended under the blit rule. Tiles are never scaled,
// so a tiled axis counts as unscaled.
bool PieceBlends(const Piece& p, MiddleMode mode, bool always_blend) {
  if (always_blend)
    return true;
  bool same_width = RectWidth(p.source) == RectWidth(p.dest);
  bool same_height = RectHeight(p.source) == RectHeight(p.dest);
  if (p.middle && (mode == MiddleMode::kTileBoth || mode == MiddleMode::kTileX))
    same_width = true;
  if (p.middle && (mode == MiddleMode::kTileBoth || mode == MiddleMode::kTileY))
    same_height = true;
  return same_width && same_height;
}

// Draws one piece into |cr| with |offset_x|, |offset_y| added to its
// destination. Scaled pieces are kept with the bitmap when |keep|.
void DrawPiece(cairo_t* cr, BitmapRecord* bitmap, const Piece& p, MiddleMode mode,
               bool blend, uint8_t fade, int offset_x, int offset_y, bool keep) {
  cairo_surface_t* made = nullptr;
  RECT dest = p.dest;
  platform::OffsetRect(&dest, offset_x, offset_y);
  if (p.middle && mode != MiddleMode::kStretch) {
    // A tile is the middle source at its size, stretched along an untiled axis.
    const int tile_w = mode == MiddleMode::kTileY ? RectWidth(p.dest) : RectWidth(p.source);
    const int tile_h = mode == MiddleMode::kTileX ? RectHeight(p.dest) : RectHeight(p.source);
    cairo_surface_t* tile = PreparedPiece(bitmap, p.source, tile_w, tile_h, keep, &made);
    Blit(cr, tile, dest.left, dest.top, dest, true, blend, fade);
  } else if (RectWidth(p.source) == RectWidth(p.dest) &&
             RectHeight(p.source) == RectHeight(p.dest)) {
    Blit(cr, bitmap->surface, dest.left - p.source.left, dest.top - p.source.top, dest,
         false, blend, fade);
  } else {
    cairo_surface_t* scaled =
        PreparedPiece(bitmap, p.source, RectWidth(p.dest), RectHeight(p.dest), keep, &made);
    Blit(cr, scaled, dest.left, dest.top, dest, false, blend, fade);
  }
  if (made)
    cairo_surface_destroy(made);
}

}  // namespace

void RenderContext_Cairo::DrawImage(const RECT& paint_rect, IBitmap* bitmap,
                                    bool has_alpha_channel, const RECT& dest_rect,
                                    const RECT& source_rect, const RECT& corners,
                                    uint8_t fade, bool tile_x, bool tile_y) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!dc_->cr || !bitmap || !bitmap->Handle() || !Intersects(dest_rect, paint_rect))
    return;
  NineGrid grid;
  grid.bitmap = bitmap->Handle();
  grid.mode = tile_x && tile_y ? MiddleMode::kTileBoth
              : tile_x         ? MiddleMode::kTileX
              : tile_y         ? MiddleMode::kTileY
                               : MiddleMode::kStretch;
  // Destination corners follow the DPI rule; source corners are pixels of
  // the image and decide which pieces exist.
  const RECT dest_corners = SharedResources::ScaleRect(corners);
  CollectPieces(dest_rect, source_rect, dest_corners, corners, &grid);
  if (grid.count == 0)
    return;
  const bool always_blend = transparent_ || has_alpha_channel || fade < 255;
  cairo_t* cr = dc_->cr.get();

  // A blended piece with nothing in it changes nothing: the middle of a
  // shadow's frame. Left out, it is neither drawn nor held at its size.
  int kept = 0;
  for (int i = 0; i < grid.count; ++i) {
    const Piece& p = grid.pieces[i];
    if (!p.middle || !PieceBlends(p, grid.mode, always_blend) || !grid.bitmap->IsClear(p.source))
      grid.pieces[kept++] = p;
  }
  const bool left_out = kept < grid.count;
  grid.count = kept;
  if (grid.count == 0)
    return;

  // One prepared picture can stand for all pieces when they do not overlap,
  // all are to be drawn, and each would be drawn the same way: all blended,
  // or an opaque source (where blending and copying agree) at full strength.
  // A picture of the whole would hold the left-out part too.
  bool whole = !left_out && dest_corners.left >= 0 && dest_corners.top >= 0 &&
               dest_corners.right >= 0 && dest_corners.bottom >= 0 &&
               dest_corners.left + dest_corners.right <= RectWidth(dest_rect) &&
               dest_corners.top + dest_corners.bottom <= RectHeight(dest_rect);
  bool all_blend = true;
  for (int i = 0; i < grid.count && whole; ++i) {
    whole = Intersects(grid.pieces[i].dest, paint_rect);
    all_blend = all_blend && PieceBlends(grid.pieces[i], grid.mode, always_blend);
  }
  if (whole && !all_blend)
    whole = fade == 255 && grid.bitmap->IsOpaque(source_rect);
  // Pieces at their own size are drawn straight from the picture (a picture
  // drawn at its size, say): a composed copy would hold its pixels twice.
  bool all_unscaled = true;
  for (int i = 0; i < grid.count && whole && all_unscaled; ++i) {
    const Piece& p = grid.pieces[i];
    all_unscaled = !(p.middle && grid.mode != MiddleMode::kStretch) &&
                   RectWidth(p.source) == RectWidth(p.dest) &&
                   RectHeight(p.source) == RectHeight(p.dest);
  }
  whole = whole && !all_unscaled;
  if (whole) {
    std::string key = "n";
    key += RectKey(source_rect);
    key += ':';
    key += RectKey(corners);
    key += ':';
    key += RectKey(dest_corners);
    key += ':';
    key += std::to_string(RectWidth(dest_rect));
    key += 'x';
    key += std::to_string(RectHeight(dest_rect));
    key += ':';
    key += std::to_string(static_cast<int>(grid.mode));
    DerivedSurface* composed = grid.bitmap->FindDerived(key);
    if (!composed) {
      cairo_surface_t* surface =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, RectWidth(dest_rect),
                                     RectHeight(dest_rect));
      cairo_t* build = cairo_create(surface);
      int covered = 0;
      for (int i = 0; i < grid.count; ++i) {
        const Piece& p = grid.pieces[i];
        // The pieces live on in the composed picture only.
        DrawPiece(build, grid.bitmap, p, grid.mode, false, 255, -dest_rect.left,
                  -dest_rect.top, false);
        covered += RectWidth(p.dest) * RectHeight(p.dest);
      }
      cairo_destroy(build);
      // Fully covered by an opaque source: the picture can simply be copied.
      const bool opaque = !all_blend && covered == RectWidth(dest_rect) * RectHeight(dest_rect);
      composed = grid.bitmap->AddDerived(std::move(key), surface, opaque);
    }
    Blit(cr, composed->surface, dest_rect.left, dest_rect.top, dest_rect, false,
         !composed->opaque, fade);
    return;
  }

  for (int i = 0; i < grid.count; ++i) {
    const Piece& p = grid.pieces[i];
    if (!Intersects(p.dest, paint_rect))
      continue;
    DrawPiece(cr, grid.bitmap, p, grid.mode, PieceBlends(p, grid.mode, always_blend), fade,
              0, 0, true);
  }
}

}  // namespace ui
