
#include <deque>
#include <mutex>
#include "platform/x11/x11_error_trap.h"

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

int Record(Display* display, XErrorEvent* error) {
  std::lock_guard<std::mutex> lock(g_mu);
  Errors().push_back(Recorded{display, error->serial});
  if (Errors().size() > kKept)
    Errors().pop_front();
  return 0;
}

}  // namespace

void InstallErrorHandler() {
  static const bool installed = [] {
    XSetErrorHandler(Record);
    return true;
  }();
  (void)installed;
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
