// The embedder side of the XEmbed protocol, for foreign windows (a browser's
// plug) placed inside one of our windows: the plug learns that it is embedded,
// whether our window is active, and when it has the keyboard focus, so keys
// reach it wherever the pointer rests. Without a display (headless backend)
// every call does nothing and returns false. UI thread.
#ifndef PLATFORM_XEMBED_H_
#define PLATFORM_XEMBED_H_

#include <cstdint>

#include "platform/win32_types.h"

namespace platform {

// Maps `plug` (already a child of `host`'s native window) and sends it the
// embedded notice and `host`'s activation.
bool XEmbedAttach(HWND host, uint64_t plug);
// Our window gained or lost the activation.
bool XEmbedSetActive(uint64_t plug, bool active);
// The embedded control gained or lost the focus; gaining it also moves the
// X input focus onto the plug.
bool XEmbedSetFocus(uint64_t plug, bool focus);

}  // namespace platform

#endif  // PLATFORM_XEMBED_H_
