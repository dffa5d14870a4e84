// Where the pointer was last seen, in screen coordinates. Private to the port.
// Any thread: one atomic word, so readers never wait for the input thread.
#ifndef PLATFORM_POINTER_STATE_H_
#define PLATFORM_POINTER_STATE_H_

#include "platform/win32_types.h"

namespace platform::internal {

POINT CursorPosition();
void SetCursorPosition(POINT point);

}  // namespace platform::internal

#endif  // PLATFORM_POINTER_STATE_H_
