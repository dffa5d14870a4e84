// What the desktop publishes on the root window: the monitors, the work area,
// whether a window manager runs and what it supports. Every window placed,
// painted or shown asks for some of it, and each read is a round trip that
// waits behind whatever a busy compositor asked of the server before; so it
// is read once and kept until the root reports a change.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/thread_queue.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

void X11Backend::WatchDesktop() {
  XSelectInput(display_, root_, PropertyChangeMask);
  int error_base;
  if (XRRQueryExtension(display_, &randr_event_base_, &error_base)) {
    XRRSelectInput(display_, root_,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randr_event_base_ = -1;
  }
}

bool X11Backend::HandleDesktopEvent(XEvent& e) {
  if (randr_event_base_ >= 0 && (e.type == randr_event_base_ + RRScreenChangeNotify ||
                                 e.type == randr_event_base_ + RRNotify)) {
    XRRUpdateConfiguration(&e);
    ForgetDesktop();
    return true;
  }
  if (e.xany.window != root_)
    return false;
  if (e.type == PropertyNotify &&
      (e.xproperty.atom == workarea_ || e.xproperty.atom == supporting_ ||
       e.xproperty.atom == supported_))
    ForgetDesktop();
  return true;
}

void X11Backend::ForgetDesktop() {
  std::lock_guard<std::mutex> lock(desktop_mutex_);
  desktop_.valid = false;
  ++desktop_generation_;
}

X11Backend::DesktopState X11Backend::ReadDesktop() {
  DesktopState state;
  state.wm = ReadProperty(display_, root_, supporting_, XA_WINDOW, 1).count == 1;
  if (state.wm) {
    Property supported = ReadProperty(display_, root_, supported_, XA_ATOM, 1024);
    const auto* atoms = reinterpret_cast<const Atom*>(supported.data.get());
    state.restack = std::find(atoms, atoms + supported.count, restack_window_) !=
                    atoms + supported.count;
  }
  std::vector<internal::Monitor>& result = state.monitors;
  int count = 0;
  if (XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count)) {
    for (int i = 0; i < count; ++i) {
      RECT r{monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
             monitors[i].y + monitors[i].height};
      result.push_back({r, r, monitors[i].primary != 0});
    }
    XRRFreeMonitors(monitors);
  }
  if (result.empty()) {
    RECT r{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
    result.push_back({r, r, true});
  }
  if (std::none_of(result.begin(), result.end(), [](auto& m) { return m.primary; }))
    result[0].primary = true;
  // The work area the window manager publishes, met with each monitor.
  Property area = ReadProperty(display_, root_, workarea_, XA_CARDINAL, 4);
  if (area.count >= 4 && state.wm) {
    const long* v = area.longs();
    RECT work{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
              static_cast<int32_t>(v[0] + v[2]), static_cast<int32_t>(v[1] + v[3])};
    for (auto& m : result) {
      RECT r;
      if (IntersectRect(&r, m.bounds, work))
        m.work = r;
    }
  }
  return state;
}

X11Backend::DesktopState X11Backend::Desktop() {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(desktop_mutex_);
    // Changes reach us only while some thread reads the connection's events;
    // the age limit bounds how long a missed one can mislead us.
    if (desktop_.valid && internal::NowMs() < desktop_read_at_ + kDesktopMaxAgeMs)
      return desktop_;
    generation = desktop_generation_;
  }
  // Read without the lock: the replies may take a while.
  DesktopState state = ReadDesktop();
  state.valid = true;
  std::lock_guard<std::mutex> lock(desktop_mutex_);
  // A change reported meanwhile may have come after what we read.
  if (generation == desktop_generation_) {
    desktop_ = state;
    desktop_read_at_ = internal::NowMs();
  }
  return state;
}

bool X11Backend::HasWindowManager() { return Desktop().wm; }

std::vector<internal::Monitor> X11Backend::Monitors() { return Desktop().monitors; }

}  // namespace platform::x11
