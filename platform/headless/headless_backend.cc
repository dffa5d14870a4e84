#include "platform/headless/headless_backend.h"

namespace platform::headless {

HeadlessBackend* HeadlessBackend::Get() {
  static auto* backend = new HeadlessBackend();
  return backend;
}

bool HeadlessBackend::CreateNative(internal::Window* window, int, int, int, int) {
  window->native = std::make_unique<internal::NativeWindow>();
  return true;
}

void HeadlessBackend::DestroyNative(internal::Window* window) { window->native.reset(); }

POINT HeadlessBackend::CursorPos() {
  std::lock_guard<std::mutex> lock(mu_);
  return cursor_;
}

}  // namespace platform::headless
