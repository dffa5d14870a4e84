// The X11 backend: real windows on the X server named by DISPLAY.
#ifndef PLATFORM_X11_X11_BACKEND_H_
#define PLATFORM_X11_X11_BACKEND_H_

#include "platform/native_backend.h"

namespace platform::x11 {

// Connects to the display; null when there is none.
internal::NativeBackend* CreateX11Backend();

// Presents through shared memory when true (the default, where the server
// allows it), else through plain requests; tests use it to cover both.
void UseSharedMemoryForTesting(bool use);

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_BACKEND_H_
