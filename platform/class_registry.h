// The process-wide registry of window classes. Private to the port.
#ifndef PLATFORM_CLASS_REGISTRY_H_
#define PLATFORM_CLASS_REGISTRY_H_

#include <string>

#include "platform/message_queue.h"

namespace platform::internal {

struct WindowClass {
  WNDCLASSEXW settings;  // lpszClassName is not kept: it points at the caller's text.
  ATOM atom = 0;
};

// The class of that name; false when none is registered. Any thread.
bool LookupClass(const wchar_t* name, WindowClass* out);

}  // namespace platform::internal

#endif  // PLATFORM_CLASS_REGISTRY_H_
