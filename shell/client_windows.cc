/*
 * Converts page text to wide text only after a strict UTF-8 check, and builds the ShowMessageBox
 * page function. That function converts its parameter text where it runs, posts the toast to the
 * UI thread through a weak callback bound to the owner, and answers the page with the fixed
 * success reply at once, before the toast shows.
 */
#include "shell/client_windows.h"

#include <utility>

#include "platform/utf8.h"
#include "task_runtime/thread_registry.h"
#include "window_addons/toast.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra;
    unsigned min;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // n - i counts the lead byte and what follows it, so n - i <= extra means a continuation byte
    // is missing: for "\xE6\x9A", i is 0, n is 2 and extra is 2, so the sequence is cut short.
    if (n - i <= extra)
      return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Catches overlong forms the lead ranges let through (E0 80 80 builds 0, below 0x800), values
    // past U+10FFFF from an F4 lead, and the UTF-16 surrogate range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::wstring PageTextToWide(const std::string& utf8) {
  return IsValidUtf8(utf8) ? platform::Utf8ToWide(utf8) : std::wstring();
}

nim_comp::NativeFunction MakeShowMessageBox(ui::Window* owner) {
  auto show = owner->MakeWeakCallback(
      [owner](const std::wstring& text) { nim_comp::Toast::Open(text, owner->GetHWND()); });
  return [show](const std::string& params, const nim_comp::NativeReply& reply) {
    std::wstring text = PageTextToWide(params);
    nbase::ThreadRegistry::PostTask(nbase::kUiThreadId,
                                    [show, text = std::move(text)] { show(text); });
    reply(false, kShowMessageBoxReply);
  };
}
