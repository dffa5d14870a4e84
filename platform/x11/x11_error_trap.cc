#include "platform/x11/x11_error_trap.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace platform::x11 {

namespace {

struct Recorded {
  Display* display;
  unsigned long serial;
};

// Recent errors; old ones fall off, as nobody asks about them any more.
constexpr size_t kKept = 256;
std::mutex g_mu;
std::deque<Recorded>& Errors() {
  static auto* errors = new std::deque<Recorded>();
  return *errors;
}
std::vector<Display*>& Own() {
  static auto* own = new std::vector<Display*>();
  return *own;
}
// Xlib's own handler exits on any error: it is never called.
XErrorHandler g_default = nullptr;
// The last other handler found in our place.
XErrorHandler g_displaced = nullptr;

int Record(Display* display, XErrorEvent* error) {
  XErrorHandler forward = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (std::find(Own().begin(), Own().end(), display) == Own().end())
      forward = g_displaced;
    if (!forward) {
      Errors().push_back(Recorded{display, error->serial});
      if (Errors().size() > kKept)
        Errors().pop_front();
    }
  }
  return forward ? forward(display, error) : 0;
}

}  // namespace

void InstallErrorHandler(Display* own) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (own && std::find(Own().begin(), Own().end(), own) == Own().end())
    Own().push_back(own);
  if (!g_default) {
    // Whatever came before us (a toolkit started first) is kept as well.
    XErrorHandler before = XSetErrorHandler(nullptr);
    g_default = XSetErrorHandler(Record);
    if (before != g_default)
      g_displaced = before;
    return;
  }
  XErrorHandler previous = XSetErrorHandler(Record);
  if (previous != Record && previous != g_default)
    g_displaced = previous;
}

unsigned long ArmErrorTrap(Display* display) {
  InstallErrorHandler(display);
  return NextRequest(display);
}

bool RequestFailed(Display* display, unsigned long serial) {
  std::lock_guard<std::mutex> lock(g_mu);
  for (const Recorded& e : Errors()) {
    if (e.display == display && e.serial == serial)
      return true;
  }
  return false;
}

void IssueFailingRequest(Display* display, ::Window unmapped) {
  XSetInputFocus(display, unmapped, RevertToParent, CurrentTime);
}

}  // namespace platform::x11
