/*
 * Keeps registered window classes by name under one mutex and answers the Win32-style class calls
 * from that map, reporting failures through SetLastError.
 */
#include "platform/class_registry.h"

#include <map>
#include <mutex>

#include "platform/window_table.h"

namespace platform {

namespace internal {

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::wstring, WindowClass> classes;
  // Atoms start at 0xC000 and rise once per registration, so an atom is never reused after
  // unregistering.
  ATOM next_atom = 0xC000;
};

Registry& R() {
  // Allocated on first use and never destroyed.
  static auto* registry = new Registry();
  return *registry;
}

}  // namespace

bool LookupClass(const wchar_t* name, WindowClass* out) {
  if (!name)
    return false;
  std::lock_guard<std::mutex> lock(R().mu);
  auto it = R().classes.find(name);
  if (it == R().classes.end())
    return false;
  *out = it->second;
  return true;
}

}  // namespace internal

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& r = internal::R();
  std::lock_guard<std::mutex> lock(r.mu);
  if (r.classes.count(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  internal::WindowClass cls{*wc, r.next_atom++};
  // The map key holds the name, so the stored copy drops the pointer into the caller's text.
  cls.settings.lpszClassName = nullptr;
  r.classes[wc->lpszClassName] = cls;
  return cls.atom;
}

BOOL UnregisterClassW(const wchar_t* class_name, void* /*instance*/) {
  if (!class_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Win32 refuses while windows of the class exist.
  if (internal::AnyWindowOfClass(class_name)) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return 0;
  }
  auto& r = internal::R();
  std::lock_guard<std::mutex> lock(r.mu);
  if (!r.classes.erase(class_name)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return 0;
  }
  return 1;
}

BOOL GetClassInfoExW(void* /*instance*/, const wchar_t* class_name, WNDCLASSEXW* wc) {
  internal::WindowClass cls;
  if (!wc || !internal::LookupClass(class_name, &cls)) {
    // A null output is an invalid parameter; any other failure means the class is unknown.
    SetLastError(wc ? ERROR_CLASS_DOES_NOT_EXIST : ERROR_INVALID_PARAMETER);
    return 0;
  }
  *wc = cls.settings;
  // The caller's own name pointer is handed back, because the stored copy holds none.
  wc->cbSize = sizeof(WNDCLASSEXW);
  wc->lpszClassName = class_name;
  return cls.atom;
}

}  // namespace platform
