/*
 * Keeps the process-wide backend in atomics; until InitializeBackend picks one, the first use
 * installs the headless backend.
 */
#include "platform/backend.h"

#include <atomic>

#include "platform/headless/headless_backend.h"
#include "platform/native_backend.h"
#include "platform/x11/x11_backend.h"

namespace platform {

namespace {

std::atomic<internal::NativeBackend*> g_backend{nullptr};
std::atomic<Backend> g_kind{Backend::kHeadless};

}  // namespace

namespace internal {

NativeBackend* CurrentBackend() {
  NativeBackend* backend = g_backend.load();
  if (!backend) {
    NativeBackend* fresh = headless::HeadlessBackend::Get();
    // On failure, backend receives the value another thread stored, so every caller gets the same
    // backend.
    if (g_backend.compare_exchange_strong(backend, fresh))
      backend = fresh;
  }
  return backend;
}

}  // namespace internal

void PrepareBackend(Backend backend) {
  if (backend == Backend::kX11)
    x11::PrepareX11Process();
}

bool InitializeBackend(Backend backend) {
  internal::NativeBackend* chosen = nullptr;
  if (backend == Backend::kHeadless) {
    chosen = headless::HeadlessBackend::Get();
  } else {
    // The static local creates the X11 backend at most once; if creation fails, it stays null and
    // every later call returns false.
    static internal::NativeBackend* x11 = x11::CreateX11Backend();
    chosen = x11;
  }
  if (!chosen)
    return false;
  g_backend.store(chosen);
  g_kind.store(backend);
  return true;
}

Backend CurrentBackendKind() { return g_kind.load(); }

}  // namespace platform
