// Choosing the backend of the port, once per process, before the first window.
#ifndef PLATFORM_BACKEND_H_
#define PLATFORM_BACKEND_H_

namespace platform {

enum class Backend {
  kHeadless,  // In-memory windows; tests inject input and read what was presented.
  kX11,       // Real windows on the X server named by DISPLAY.
};

// Returns false (and keeps the current backend) when the backend cannot start,
// e.g. no X server, or when windows already exist.
bool InitializeBackend(Backend backend);
// The process-wide part of InitializeBackend, which must come before the
// process starts other threads that may use the same libraries (Xlib's
// threads, the locale); no connection yet. InitializeBackend does it too.
void PrepareBackend(Backend backend);
Backend CurrentBackendKind();

}  // namespace platform

#endif  // PLATFORM_BACKEND_H_
