// XEmbed messages go out on a connection of their own: they are one-way
// client messages and focus requests, so they need nothing of the backend's
// event loop, and the backend's connection stays the UI loop's alone.
#include "platform/xembed.h"

#include "platform/native_backend.h"
#include "platform/window.h"

#include <X11/Xlib.h>

#include <mutex>

#include "platform/x11/x11_backend_impl.h"
#include "platform/x11/x11_error_trap.h"

namespace platform {
namespace {

enum XEmbedMessage : long {
  kEmbeddedNotify = 0,
  kWindowActivate = 1,
  kWindowDeactivate = 2,
  kFocusIn = 4,
  kFocusOut = 5,
};
constexpr long kFocusCurrent = 0;
constexpr long kProtocolVersion = 0;

struct Connection {
  std::mutex mutex;
  Display* display = nullptr;
  Atom xembed = 0;
};

// Null without the X11 backend.
Connection* Open() {
  if (!dynamic_cast<x11::X11Backend*>(internal::CurrentBackend()))
    return nullptr;
  static Connection* connection = [] {
    auto* c = new Connection();
    c->display = XOpenDisplay(nullptr);
    if (c->display)
      x11::InstallErrorHandler(c->display);
    if (c->display)
      c->xembed = XInternAtom(c->display, "_XEMBED", False);
    return c;
  }();
  return connection->display ? connection : nullptr;
}

// The plug may go at any moment (the browser's thread closes it): errors about
// a vanished window reach the process's handler, which never treats them as
// fatal, so nothing here waits for them.
bool Send(Connection* c, ::Window plug, long message, long detail, long data1, long data2) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = plug;
  e.xclient.message_type = c->xembed;
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = message;
  e.xclient.data.l[2] = detail;
  e.xclient.data.l[3] = data1;
  e.xclient.data.l[4] = data2;
  bool sent = XSendEvent(c->display, plug, False, NoEventMask, &e) != 0;
  XFlush(c->display);
  return sent;
}

}  // namespace

bool XEmbedAttach(HWND host, uint64_t plug) {
  Connection* c = Open();
  uint64_t host_id = GetNativeWindowId(host);
  if (!c || !plug || !host_id)
    return false;
  std::lock_guard lock(c->mutex);
  auto xid = static_cast<::Window>(plug);
  XMapWindow(c->display, xid);
  XFlush(c->display);
  Send(c, xid, kEmbeddedNotify, 0, static_cast<long>(host_id), kProtocolVersion);
  bool active = GetActiveWindow() == host;
  Send(c, xid, active ? kWindowActivate : kWindowDeactivate, 0, 0, 0);
  return true;
}

bool XEmbedSetActive(uint64_t plug, bool active) {
  Connection* c = Open();
  if (!c || !plug)
    return false;
  std::lock_guard lock(c->mutex);
  return Send(c, static_cast<::Window>(plug), active ? kWindowActivate : kWindowDeactivate, 0, 0, 0);
}

bool XEmbedSetFocus(uint64_t plug, bool focus) {
  Connection* c = Open();
  if (!c || !plug)
    return false;
  std::lock_guard lock(c->mutex);
  auto xid = static_cast<::Window>(plug);
  if (focus) {
    XSetInputFocus(c->display, xid, RevertToParent, CurrentTime);
    XFlush(c->display);
    return Send(c, xid, kFocusIn, kFocusCurrent, 0, 0);
  }
  return Send(c, xid, kFocusOut, 0, 0, 0);
}

}  // namespace platform
