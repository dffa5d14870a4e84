// Desktop rules both backends share, decided here so that the headless tests
// cover them and a backend only carries them out. Private to the port; each
// call runs on the thread that owns the windows concerned.
#ifndef PLATFORM_DESKTOP_POLICY_H_
#define PLATFORM_DESKTOP_POLICY_H_

#include "platform/window_record.h"

namespace platform::internal {

// Restacks `window` (`after` as for NativeBackend::Restack), then keeps its
// owned windows above it.
void Restack(Window* window, HWND after);
// Owned windows stay right above their owner, in creation order.
void KeepOwnedAbove(Window* owner);
// Windows placed right below `window` go back there after a window manager
// stacked it as it pleased (as it does when it maps it).
void KeepPlacedBelow(Window* window);

// The work area of the monitor at (or nearest to) a point.
RECT WorkAreaAt(POINT point);
// The top-left corner for a popup of `size` wanted at `at`, moved so that it
// stays on the work area of the monitor at `at`.
POINT KeepOnWorkArea(POINT at, SIZE size);

}  // namespace platform::internal

#endif  // PLATFORM_DESKTOP_POLICY_H_
