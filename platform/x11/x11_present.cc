// Presenting: the program's premultiplied BGRA surface goes into a backing
// pixmap of the window (through shared memory where the server allows it,
// straight from the surface when it lives there, see x11_shm.cc) and from
// there onto the window; exposures are repaired from the pixmap. Also the
// window's bounding and input shapes.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/thread_queue.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

using internal::Window;

namespace {

// Scales a premultiplied pixel by a constant alpha, rounding each channel to
// the nearest (x * alpha / 255), two channels at a time.
uint32_t Scale(uint32_t p, uint32_t alpha) {
  auto two = [alpha](uint32_t lanes) {
    uint32_t t = lanes * alpha + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  };
  return two(p & 0x00FF00FFu) | (two((p >> 8) & 0x00FF00FFu) << 8);
}

// Copies the dirty part of the surface into `dst` (rows of `dst_stride` bytes,
// the dirty rectangle's origin at `dst`).
void CopyRows(const uint8_t* bgra, int stride, const RECT& dirty, uint8_t* dst, int dst_stride,
              bool scale, uint8_t alpha) {
  int dw = RectWidth(dirty);
  for (int y = dirty.top; y < dirty.bottom; ++y) {
    const auto* src =
        reinterpret_cast<const uint32_t*>(bgra + static_cast<size_t>(y) * stride) + dirty.left;
    auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y - dirty.top) * dst_stride);
    if (!scale) {
      std::memcpy(out, src, static_cast<size_t>(dw) * 4);
      continue;
    }
    if (alpha == 0) {
      std::memset(out, 0, static_cast<size_t>(dw) * 4);
      continue;
    }
    for (int i = 0; i < dw; ++i)
      out[i] = Scale(src[i], alpha);
  }
}

std::vector<XRectangle> Rectangles(const std::vector<RECT>& spans) {
  std::vector<XRectangle> out;
  for (const RECT& r : spans) {
    out.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                             static_cast<unsigned short>(RectWidth(r)),
                             static_cast<unsigned short>(RectHeight(r))});
  }
  return out;
}

}  // namespace

// Clicks land inside the window region, or nowhere for click-through windows.
void X11Backend::ApplyInputShape(Window* w) {
  ::Window xid = Of(w)->xid.get();
  if (w->ex_style & WS_EX_TRANSPARENT) {
    OwnedRegion empty(display_, XFixesCreateRegion(display_, nullptr, 0));
    XFixesSetWindowShapeRegion(display_, xid, ShapeInput, 0, 0, empty.get());
  } else if (w->has_region) {
    std::vector<XRectangle> rects = Rectangles(w->region);
    XShapeCombineRectangles(display_, xid, ShapeInput, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(display_, xid, ShapeInput, 0, 0, None, ShapeSet);
  }
}

void X11Backend::ApplyRegion(Window* w) {
  X11Window* x = Of(w);
  x->alpha_shaped = false;
  x->alpha_rows.clear();
  if (w->has_region) {
    std::vector<XRectangle> rects = Rectangles(w->region);
    XShapeCombineRectangles(display_, x->xid.get(), ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(display_, x->xid.get(), ShapeBounding, 0, 0, None, ShapeSet);
  }
  ApplyInputShape(w);
  XFlush(display_);
}

bool X11Backend::CompositorRunning() {
  uint64_t now = internal::NowMs();
  if (now >= compositor_checked_ + 500) {
    compositor_checked_ = now;
    compositor_ = XGetSelectionOwner(display_, compositor_selection_) != None;
  }
  return compositor_;
}

// Without a compositor nothing blends a layered window over what is below,
// so its transparent parts would show black: they are cut out of the window
// instead (at half coverage), the way shaped windows were made before
// compositors. A window region, when set, decides the shape instead.
void X11Backend::ShapeByAlpha(Window* w, const uint8_t* bgra, int width, int height, int stride,
                              const RECT& dirty, uint8_t alpha) {
  X11Window* x = Of(w);
  ::Window xid = x->xid.get();
  bool want = x->depth == 32 && !w->has_region && !CompositorRunning();
  if (!want) {
    if (x->alpha_shaped) {
      x->alpha_shaped = false;
      x->alpha_rows.clear();
      if (!w->has_region)
        XShapeCombineMask(display_, xid, ShapeBounding, 0, 0, None, ShapeSet);
    }
    return;
  }
  if (!x->alpha_shaped || x->alpha_rows.size() != static_cast<size_t>(height) ||
      x->alpha_width != width) {
    // Unknown rows: none match, so every row presented now is shaped.
    x->alpha_rows.assign(static_cast<size_t>(height), {{-1, -1}});
    x->alpha_width = width;
  }
  x->alpha_shaped = true;
  // A pixel is solid when its alpha scaled by `alpha` reaches half: the
  // least such alpha, found once (256: none is).
  uint32_t least = 256;
  for (int a = 255; a >= 0 && (a * alpha) / 255 >= 128; --a)
    least = static_cast<uint32_t>(a);
  // Whole rows of the dirty band, and only rows that changed: reshaping
  // exposes the window again, which must not shape it once more.
  int changed_top = -1, changed_bottom = -1;
  std::vector<std::pair<int, int>> runs;
  for (int y = dirty.top; y < dirty.bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bgra + static_cast<size_t>(y) * stride);
    runs.clear();
    // Nothing is solid while the window is faded out.
    for (int i = 0; least < 256 && i < width;) {
      while (i < width && (row[i] >> 24) < least)
        ++i;
      int start = i;
      while (i < width && (row[i] >> 24) >= least)
        ++i;
      if (i > start)
        runs.emplace_back(start, i);
    }
    if (runs == x->alpha_rows[y])
      continue;
    if (changed_top < 0)
      changed_top = y;
    changed_bottom = y + 1;
    x->alpha_rows[y] = runs;
  }
  if (changed_top < 0)
    return;
  std::vector<XRectangle> spans;
  for (int y = changed_top; y < changed_bottom; ++y) {
    for (const auto& run : x->alpha_rows[y]) {
      spans.push_back(XRectangle{static_cast<short>(run.first), static_cast<short>(y),
                                 static_cast<unsigned short>(run.second - run.first), 1});
    }
  }
  XRectangle band{0, static_cast<short>(changed_top), static_cast<unsigned short>(width),
                  static_cast<unsigned short>(changed_bottom - changed_top)};
  XShapeCombineRectangles(display_, xid, ShapeBounding, 0, 0, &band, 1, ShapeSubtract, Unsorted);
  XShapeCombineRectangles(display_, xid, ShapeBounding, 0, 0, spans.data(),
                          static_cast<int>(spans.size()), ShapeUnion, YXSorted);
}

bool X11Backend::Present(Window* w, const uint8_t* bgra, int width, int height, int stride,
                         const RECT& requested, uint8_t alpha) {
  X11Window* x = Of(w);
  RECT dirty = requested;
  if (!x->backing || x->backing_width != width || x->backing_height != height) {
    // A fresh pixmap holds nothing yet: it takes the whole surface.
    x->backing = OwnedPixmap(display_, XCreatePixmap(display_, x->xid.get(), width, height,
                                                     static_cast<unsigned>(x->depth)));
    x->backing_width = width;
    x->backing_height = height;
    dirty = RECT{0, 0, width, height};
  }
  int dw = RectWidth(dirty);
  int dh = RectHeight(dirty);
  bool scale = x->depth == 32 && !ApplyOpacity(x, alpha) && alpha != 255;
  ShapeByAlpha(w, bgra, width, height, stride, dirty, alpha);
  Pixmap target = x->backing.get();
  GC gc = x->gc.get();
  ShmImage* own = nullptr;
  if (!scale) {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    auto it = surfaces_.find(bgra);
    if (it != surfaces_.end() && stride == width * 4 && FitImage(it->second.get(), x, width, height))
      own = it->second.get();
  }
  if (own) {
    // The surface is in the segment already: the server reads it there.
    // BeginPaint waits for this put's completion before the program paints on.
    own->in_flight = true;
    XShmPutImage(display_, target, gc, own->image.get(), dirty.left, dirty.top, dirty.left,
                 dirty.top, dw, dh, True);
    x->put_from = own->segment.shmseg;
    ++shm_presents;
    ++surface_presents;
    // A fade's transfer image has done its work: handed back, not kept.
    ReleaseShm(x);
  } else if (scale && alpha == 0) {
    // Fully faded out: nothing to transfer.
    XSetForeground(display_, gc, 0);
    XFillRectangle(display_, target, gc, dirty.left, dirty.top, static_cast<unsigned>(dw),
                   static_cast<unsigned>(dh));
  } else if (XImage* shared = ShmImageFor(x, width, height)) {
    // The server reads the segment after the request: the previous frame's
    // put must be done before this one writes over it.
    if (x->shm->in_flight)
      AwaitShm(x->shm.get());
    auto* base = reinterpret_cast<uint8_t*>(shared->data) +
                 static_cast<size_t>(dirty.top) * shared->bytes_per_line + dirty.left * 4;
    CopyRows(bgra, stride, dirty, base, shared->bytes_per_line, scale, alpha);
    // Its completion comes back as an event, mostly long before the next frame.
    x->shm->in_flight = true;
    XShmPutImage(display_, target, gc, shared, dirty.left, dirty.top, dirty.left, dirty.top, dw,
                 dh, True);
    ++shm_presents;
  } else {
    auto rows = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(dw) * dh);
    CopyRows(bgra, stride, dirty, reinterpret_cast<uint8_t*>(rows.get()), dw * 4, scale, alpha);
    OwnedImage plain(XCreateImage(display_, x->visual, static_cast<unsigned>(x->depth), ZPixmap,
                                  0, reinterpret_cast<char*>(rows.get()), dw, dh, 32, dw * 4));
    if (!plain)
      return false;
    XPutImage(display_, target, gc, plain.get(), 0, 0, dirty.left, dirty.top, dw, dh);
  }
  XCopyArea(display_, target, x->xid.get(), gc, dirty.left, dirty.top, dw, dh, dirty.left,
            dirty.top);
  XFlush(display_);
  return true;
}

// A compositor applies a constant alpha as the window's opacity while it
// composites: a fade then sends no pixels. Without one the pixels are scaled
// instead, and an opacity left behind is taken back so that a compositor
// started later does not apply it on top.
bool X11Backend::ApplyOpacity(X11Window* x, uint8_t alpha) {
  bool composited = x->depth == 32 && CompositorRunning();
  uint8_t want = composited ? alpha : 255;
  if (want != x->opacity) {
    if (want == 255) {
      XDeleteProperty(display_, x->xid.get(), opacity_);
    } else {
      unsigned long value = 0x01010101ul * want;
      XChangeProperty(display_, x->xid.get(), opacity_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&value), 1);
    }
    x->opacity = want;
  }
  return composited;
}

bool X11Backend::SetOpacity(Window* w, uint8_t alpha) {
  X11Window* x = Of(w);
  if (!x->backing || !ApplyOpacity(x, alpha))
    return false;
  XFlush(display_);
  return true;
}

bool X11Backend::RepairFromBacking(Window* w, const RECT& area) {
  X11Window* x = Of(w);
  if (!x->backing)
    return false;
  RECT have{0, 0, x->backing_width, x->backing_height};
  RECT part;
  if (IntersectRect(&part, area, have)) {
    XCopyArea(display_, x->backing.get(), x->xid.get(), x->gc.get(), part.left, part.top,
              RectWidth(part), RectHeight(part), part.left, part.top);
    XFlush(display_);
  }
  RECT client = internal::ClientRectOf(*w);
  return have.right >= client.right && have.bottom >= client.bottom;
}

}  // namespace platform::x11
