// The per-thread message queue and the window calls it needs.
//
// Every thread that touches these calls gets a queue of its own on first use. A
// window belongs to the thread that created it: messages posted or sent to it from
// any thread are delivered on that thread, by its own PeekMessageW / GetMessageW /
// DispatchMessageW, as Win32 does. Message-only windows (parent HWND_MESSAGE) have
// no native window in any backend.
//
// Delivery order of PeekMessageW: sent messages first (delivered straight to their
// window procedure, never returned), then posted messages in FIFO order (WM_QUIT
// once the posted messages are drained), then messages of the backend (input),
// then WM_TIMER for due timers (synthesised, never queued twice).
//
// Waiting: MsgWaitForMultipleObjectsEx sleeps on the queue's eventfd and on every
// descriptor registered with WatchFd (the X connection of the X11 backend), so a
// post from another thread, input, and a due timer all wake it.
//
// All calls are thread-safe where Win32's are: PostMessageW, SendMessageW and
// PostQuitMessage may be called from any thread; the rest act on the calling
// thread's queue.
#ifndef PLATFORM_MESSAGE_QUEUE_H_
#define PLATFORM_MESSAGE_QUEUE_H_

#include <functional>

#include "platform/win32_types.h"

namespace platform {

// Window classes --------------------------------------------------------------

// Win32's field order. The icon, cursor, brush and menu fields are kept and
// handed back by GetClassInfoExW, so a class read and registered again under
// another name keeps them; the port itself does not use them.
struct WNDCLASSEXW {
  UINT cbSize = sizeof(WNDCLASSEXW);
  UINT style = 0;  // CS_* bits.
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  void* hInstance = nullptr;
  void* hIcon = nullptr;
  void* hCursor = nullptr;
  void* hbrBackground = nullptr;
  const wchar_t* lpszMenuName = nullptr;
  const wchar_t* lpszClassName = nullptr;
  void* hIconSm = nullptr;
};

constexpr UINT CS_DBLCLKS = 0x0008;

// Classes are process-wide; the instance is recorded, not used to tell
// classes apart.
// Returns 0 when a class of that name is already registered (last error
// ERROR_CLASS_ALREADY_EXISTS) or the procedure or name is missing
// (ERROR_INVALID_PARAMETER).
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
// Fails while windows of the class exist (ERROR_CLASS_HAS_WINDOWS) and for an
// unknown class (ERROR_CLASS_DOES_NOT_EXIST).
BOOL UnregisterClassW(const wchar_t* class_name, void* instance);
// Fills `wc` with the class's settings (lpszClassName is `class_name`) and
// returns its atom; 0 and ERROR_CLASS_DOES_NOT_EXIST for an unknown class.
BOOL GetClassInfoExW(void* instance, const wchar_t* class_name, WNDCLASSEXW* wc);

// Errors and time ---------------------------------------------------------------

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
// The calling thread's last error, set by the calls documented to set it.
DWORD GetLastError();
void SetLastError(DWORD error);
// Milliseconds of the monotonic clock (the clock of MSG::time), wrapping at 2^32.
DWORD GetTickCount();

// Windows ---------------------------------------------------------------------

// What WM_NCCREATE and WM_CREATE carry in lParam, in Win32's field order.
struct CREATESTRUCTW {
  void* lpCreateParams = nullptr;
  void* hInstance = nullptr;
  void* hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  DWORD style = 0;
  const wchar_t* lpszName = nullptr;
  const wchar_t* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Sends WM_NCCREATE and WM_CREATE (lParam points at the creation parameters' lpCreateParams
// through a CREATESTRUCTW-like record of the window module) before returning.
HWND CreateWindowExW(DWORD ex_style, const wchar_t* class_name, const wchar_t* title,
                     DWORD style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param);
// Sends WM_DESTROY then WM_NCDESTROY; the handle is invalid afterwards. Messages still
// queued for it are dropped. Only on the owning thread.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Messages --------------------------------------------------------------------

// Fails (returns 0) for a handle that is not a live window.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// On the owning thread calls the procedure at once; from another thread queues the
// message as sent and blocks, still delivering messages sent to the caller's own
// thread, until the owner has handled it. Returns 0 for a dead window.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// hwnd null: any window of this thread (and thread messages such as WM_QUIT).
// min/max 0/0: any message. Sent messages are always delivered first.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
// Blocks; returns 0 for WM_QUIT, 1 otherwise.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max);
// Posts WM_CHAR (WM_SYSCHAR with Alt) for the text the input method produced for
// a key press; returns 0 for other messages and keys without text.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// Blocks until a new message arrives in the queue.
BOOL WaitMessage();

// High word: the kinds (QS_*) that arrived since the last GetQueueStatus or peek;
// low word: the kinds present now. Masked by flags.
DWORD GetQueueStatus(UINT flags);

// Handles are not supported (count must be 0, else WAIT_FAILED). Returns WAIT_OBJECT_0 when input of
// wake_mask is available (with MWMO_INPUTAVAILABLE: any unread input, not only new),
// WAIT_TIMEOUT when the time-out passed. INFINITE waits without limit.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const void* handles, DWORD timeout_ms,
                                  DWORD wake_mask, DWORD flags);

// Timers ----------------------------------------------------------------------

// Starts or restarts (same window and id: new period) a timer; WM_TIMER carries the id
// in wParam. Periods below 10 ms are raised to 10 ms, as Win32 does. Returns the id,
// or 0 for a dead window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Message-filter hook -----------------------------------------------------------

// One hook per thread; returning true consumes the message. Returns the previous hook.
using MessageFilterHook = std::function<bool(MSG* msg, int code)>;
MessageFilterHook SetMessageFilterHook(MessageFilterHook hook);
// Calls the calling thread's hook; 0 when there is none or it did not consume.
BOOL CallMsgFilterW(MSG* msg, int code);

// Extra wake-up sources -------------------------------------------------------

// Registers a readable descriptor on the calling thread's queue; on_readable runs on
// this thread, inside waits and peeks, whenever the descriptor is readable; it may
// queue messages. Returns an id for UnwatchFd.
int WatchFd(int fd, std::function<void()> on_readable);
void UnwatchFd(int watch_id);

}  // namespace platform

#endif  // PLATFORM_MESSAGE_QUEUE_H_
