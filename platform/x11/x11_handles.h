// Owners for X resources, so that every one is freed on every path. Private to
// the X11 backend.
#ifndef PLATFORM_X11_X11_HANDLES_H_
#define PLATFORM_X11_X11_HANDLES_H_

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <memory>
#include <utility>

namespace platform::x11 {

// A server resource (an id or a GC) freed by Free(display, handle).
template <typename Handle, auto Free>
class XOwned {
 public:
  XOwned() = default;
  XOwned(Display* display, Handle handle) : display_(display), handle_(handle) {}
  XOwned(XOwned&& other) noexcept
      : display_(other.display_), handle_(std::exchange(other.handle_, Handle{})) {}
  XOwned& operator=(XOwned&& other) noexcept {
    if (this != &other) {
      reset();
      display_ = other.display_;
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }
  ~XOwned() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }
  void reset() {
    if (handle_ != Handle{})
      Free(display_, handle_);
    handle_ = Handle{};
  }

 private:
  Display* display_ = nullptr;
  Handle handle_{};
};

using OwnedWindow = XOwned<::Window, &XDestroyWindow>;
using OwnedPixmap = XOwned<Pixmap, &XFreePixmap>;
using OwnedGC = XOwned<GC, &XFreeGC>;
using OwnedCursor = XOwned<Cursor, &XFreeCursor>;
using OwnedColormap = XOwned<Colormap, &XFreeColormap>;
using OwnedRegion = XOwned<XserverRegion, &XFixesDestroyRegion>;

// Client-side memory of Xlib.
struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};
template <typename T>
using XMemory = std::unique_ptr<T, XFreeDeleter>;

struct XImageDeleter {
  void operator()(XImage* image) const {
    image->data = nullptr;  // Pixels are always owned elsewhere.
    XDestroyImage(image);
  }
};
using OwnedImage = std::unique_ptr<XImage, XImageDeleter>;

struct XICDeleter {
  void operator()(XIC ic) const { XDestroyIC(ic); }
};
using OwnedIC = std::unique_ptr<std::remove_pointer_t<XIC>, XICDeleter>;

struct XIMDeleter {
  void operator()(XIM im) const { XCloseIM(im); }
};
using OwnedIM = std::unique_ptr<std::remove_pointer_t<XIM>, XIMDeleter>;

// A window property of 32-bit items (longs on the client side) or atoms;
// `count` items, none when the property is missing or of another type.
struct Property {
  XMemory<unsigned char> data;
  unsigned long count = 0;
  const long* longs() const { return reinterpret_cast<const long*>(data.get()); }
};
inline Property ReadProperty(Display* display, ::Window xid, Atom name, Atom type,
                             long max_items) {
  Atom actual;
  int format;
  unsigned long after;
  unsigned char* raw = nullptr;
  Property property;
  int status = XGetWindowProperty(display, xid, name, 0, max_items, False, type, &actual, &format,
                                  &property.count, &after, &raw);
  property.data.reset(raw);
  if (status != Success || !property.data)
    property.count = 0;
  return property;
}

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_HANDLES_H_
