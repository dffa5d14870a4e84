// What a backend does for the port. Private to the port.
#ifndef PLATFORM_NATIVE_BACKEND_H_
#define PLATFORM_NATIVE_BACKEND_H_

#include <memory>

#include "platform/backend.h"
#include "platform/thread_queue.h"

namespace platform::internal {

class NativeBackend {
 public:
  virtual ~NativeBackend() = default;

  // Gives `window` its native part (not called for message-only windows).
  // False when the native window could not be made.
  virtual bool CreateNative(Window* window, int x, int y, int width, int height) = 0;
  virtual void DestroyNative(Window* window) = 0;
  virtual POINT CursorPos() = 0;
  // Turns a key message into WM_CHAR; false when it produced none.
  virtual bool Translate(const MSG& /*msg*/) { return false; }
};

// The backend chosen at start-up (headless unless InitializeBackend said otherwise).
NativeBackend* CurrentBackend();

}  // namespace platform::internal

#endif  // PLATFORM_NATIVE_BACKEND_H_
