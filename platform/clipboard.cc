/*
 * Takes clipboard ownership through the backend first and stores the text under the mutex only on
 * success. The stored text is returned only while the backend still reports owning the clipboard.
 */
#include "platform/clipboard.h"

#include <mutex>

#include "platform/native_backend.h"
#include "platform/utf8.h"

namespace platform {

namespace {

std::mutex g_mutex;
std::wstring g_text;  // Under g_mutex.

}  // namespace

bool SetClipboardText(const std::wstring& text) {
  if (!internal::CurrentBackend()->OwnClipboard(WideToUtf8(text)))
    return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_text = text;
  return true;
}

std::wstring OwnClipboardText() {
  if (!internal::CurrentBackend()->OwnsClipboard())
    return std::wstring();
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_text;
}

}  // namespace platform
