// Conversions at the engine boundary, shared by both processes' sides.
#ifndef BROWSER_RUNTIME_RUNTIME_STRINGS_H_
#define BROWSER_RUNTIME_RUNTIME_STRINGS_H_

#include <string>
#include <string_view>

#include "browser/runtime/cef_base.h"

namespace cef_runtime {

// Invalid input becomes U+FFFD.
std::string ToUtf8(const CefString& s);
CefString FromUtf8(std::string_view s);
inline CefString FromUtf8(const char* s) { return s ? FromUtf8(std::string_view(s)) : CefString(); }

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_RUNTIME_STRINGS_H_
