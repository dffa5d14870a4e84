// X errors of the backend's connection. They are answers about windows that
// went away (foreign ones above all) and are never fatal; each is recorded with
// the serial of the request that caused it, so that a caller asks whether its
// own request failed, not whether any error came meanwhile. Private to the
// X11 backend; any thread.
//
// The handler is process-wide, and a toolkit started later in the process
// (the browser's) puts its own over it. Arming a trap puts ours back on top;
// the displaced handler still gets the errors of connections that are not
// ours, so that toolkit's own traps keep working.
#ifndef PLATFORM_X11_X11_ERROR_TRAP_H_
#define PLATFORM_X11_X11_ERROR_TRAP_H_

#include <X11/Xlib.h>

namespace platform::x11 {

// Makes the recording handler the current one, and `own` (when given) one of
// our connections, whose errors stay ours alone.
void InstallErrorHandler(Display* own = nullptr);

// The serial of the next request on `display`, with the recording handler in
// place: issue the request, XSync, then ask RequestFailed.
unsigned long ArmErrorTrap(Display* display);

// Whether the request numbered `serial` (NextRequest before issuing it) on
// `display` failed. Call after an XSync that covers the request.
bool RequestFailed(Display* display, unsigned long serial);

// Test hook: a request that fails with BadMatch (focus on an unmapped window),
// issued without waiting, as a window manager's timing can make ours fail.
void IssueFailingRequest(Display* display, ::Window unmapped);

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_ERROR_TRAP_H_
