// The in-memory backend: windows without a display, for deterministic tests.
#ifndef PLATFORM_HEADLESS_HEADLESS_BACKEND_H_
#define PLATFORM_HEADLESS_HEADLESS_BACKEND_H_

#include <mutex>

#include "platform/native_backend.h"

namespace platform::headless {

class HeadlessBackend : public internal::NativeBackend {
 public:
  static HeadlessBackend* Get();

  bool CreateNative(internal::Window* window, int x, int y, int width, int height) override;
  void DestroyNative(internal::Window* window) override;
  POINT CursorPos() override;

 private:
  std::mutex mu_;
  POINT cursor_;
};

}  // namespace platform::headless

#endif  // PLATFORM_HEADLESS_HEADLESS_BACKEND_H_
