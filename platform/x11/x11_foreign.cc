// Windows of other clients (an embedded browser's) placed into ours; the
// future home of the embedding protocol.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

namespace {

bool Exists(Display* display, uint64_t id) {
  XWindowAttributes attrs;
  return XGetWindowAttributes(display, static_cast<::Window>(id), &attrs) != 0;
}

}  // namespace

uint64_t X11Backend::NativeId(internal::Window* w) {
  X11Window* x = Of(w);
  // Another client given the id may ask the server about the window before
  // the server has made it: the server orders no requests across clients.
  // An embedded page's window would then find no parent and show as a
  // window of its own.
  if (!x->known_to_server) {
    XSync(display_, False);
    x->known_to_server = true;
  }
  return x->xid.get();
}

bool X11Backend::ForeignPos(uint64_t id, int x, int y, int cx, int cy, UINT flags) {
  if (!Exists(display_, id))
    return false;
  auto xid = static_cast<::Window>(id);
  if (!(flags & SWP_NOMOVE))
    XMoveWindow(display_, xid, x, y);
  if (!(flags & SWP_NOSIZE))
    XResizeWindow(display_, xid, std::max(1, cx), std::max(1, cy));
  if (flags & SWP_SHOWWINDOW)
    XMapWindow(display_, xid);
  if (flags & SWP_HIDEWINDOW)
    XUnmapWindow(display_, xid);
  XFlush(display_);
  return true;
}

bool X11Backend::ForeignShow(uint64_t id, bool show) {
  if (!Exists(display_, id))
    return false;
  if (show)
    XMapWindow(display_, static_cast<::Window>(id));
  else
    XUnmapWindow(display_, static_cast<::Window>(id));
  XFlush(display_);
  return true;
}

bool X11Backend::ForeignParent(uint64_t id, internal::Window* parent, int x, int y) {
  if (!Exists(display_, id))
    return false;
  XReparentWindow(display_, static_cast<::Window>(id), Of(parent)->xid.get(), x, y);
  XFlush(display_);
  return true;
}

}  // namespace platform::x11
