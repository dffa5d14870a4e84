// X errors of the backend's connection. They are answers about windows that
// went away (foreign ones above all) and are never fatal; each is recorded with
// the serial of the request that caused it, so that a caller asks whether its
// own request failed, not whether any error came meanwhile. Private to the
// X11 backend; any thread.
#ifndef PLATFORM_X11_X11_ERROR_TRAP_H_
#define PLATFORM_X11_X11_ERROR_TRAP_H_

#include <X11/Xlib.h>

namespace platform::x11 {

// Installs the recording handler (once per process).
void InstallErrorHandler();

// Whether the request numbered `serial` (NextRequest before issuing it) on
// `display` failed. Call after an XSync that covers the request.
bool RequestFailed(Display* display, unsigned long serial);

// Test hook: a request that fails with BadMatch (focus on an unmapped window),
// issued without waiting, as a window manager's timing can make ours fail.
void IssueFailingRequest(Display* display, ::Window unmapped);

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_ERROR_TRAP_H_
