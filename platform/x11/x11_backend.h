// The X11 backend: real windows on the X server named by DISPLAY. Private to
// the port; no X11 type appears here.
#ifndef PLATFORM_X11_X11_BACKEND_H_
#define PLATFORM_X11_X11_BACKEND_H_

#include "platform/native_backend.h"

namespace platform::x11 {

// Xlib's threads and the locale, once per process; CreateX11Backend calls it.
void PrepareX11Process();
// Connects to the display; null when there is none.
internal::NativeBackend* CreateX11Backend();

// Tests. Presents go through shared memory when true (the default, where the
// server allows it), else through plain requests, so both paths are covered.
void UseSharedMemoryForTesting(bool use);
// Presents that went through shared memory so far.
int SharedMemoryPresentsForTesting();
// Of those, the presents read straight from surface memory (no copy).
int SurfaceMemoryPresentsForTesting();
// The next shared-memory attach is checked with an unrelated failing request
// in flight, as a window manager's timing can arrange.
void FailNextAttachCheckForTesting();
// Shared-memory segments attached to the server now.
int AttachedSegmentsForTesting();

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_BACKEND_H_
