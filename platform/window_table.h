// The process-wide table of windows, by handle. Private to the port.
#ifndef PLATFORM_WINDOW_TABLE_H_
#define PLATFORM_WINDOW_TABLE_H_

#include <memory>
#include <thread>
#include <vector>

#include "platform/window_record.h"

namespace platform::internal {

// A fresh handle, never handed out before. Any thread.
HWND NewWindowHandle();

// Lookups return shared pointers so a window being destroyed on its thread
// stays readable by a caller that found it just before. Any thread.
std::shared_ptr<Window> FindWindow(HWND hwnd);
// As FindWindow, null for message-only windows.
std::shared_ptr<Window> FindNativeWindow(HWND hwnd);
std::vector<std::shared_ptr<Window>> WindowsOfThread(std::thread::id thread);
// Windows whose owner (GetParent) is `owner`, in creation order.
std::vector<std::shared_ptr<Window>> OwnedWindows(HWND owner);
bool AnyWindowOfClass(const std::wstring& class_name);

void AddWindow(const std::shared_ptr<Window>& window);
void RemoveWindow(HWND hwnd);

// Removes the windows of a thread that ended, without calling their procedures
// (the thread's objects are gone).
void ForgetWindowsOfThread(std::thread::id thread);

// Calls the window procedure of `window` on the current thread.
LRESULT CallProc(const std::shared_ptr<Window>& window, UINT message, WPARAM wparam,
                 LPARAM lparam);

}  // namespace platform::internal

#endif  // PLATFORM_WINDOW_TABLE_H_
