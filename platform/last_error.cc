/*
 * Keeps a last-error code for each thread and gives a millisecond tick count from the monotonic
 * clock.
 */
#include <time.h>

#include "platform/message_queue.h"

namespace platform {

namespace {
// Each thread starts with ERROR_SUCCESS and sees only its own code.
thread_local DWORD g_last_error = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return g_last_error; }

void SetLastError(DWORD error) { g_last_error = error; }

DWORD GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 2 s and 500000000 ns give 2500 ms.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  return static_cast<DWORD>(ms);
}

}  // namespace platform
