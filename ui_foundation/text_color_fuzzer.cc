// Reads arbitrary colour texts the way RegisterTextColor does, and compares
// ASCII texts with the C library's reader cut to 32 bits.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "ui_foundation/shared_resources.h"

namespace {

// Reads the digits as wcstoull does in base 16, then maps the result into 32 bits. Overflow, or a
// magnitude above 0xFFFFFFFF, saturates to 0xFFFFFFFF, and a negative magnitude that fits wraps
// around: "-1" gives 0xFFFFFFFF and "-10" gives 0xFFFFFFF0.
uint32_t Reference(const std::wstring& digits) {
  size_t i = 0;
  while (i < digits.size() && (digits[i] == L' ' || (digits[i] >= L'\t' && digits[i] <= L'\r')))
    ++i;
  bool negative = i < digits.size() && digits[i] == L'-';
  errno = 0;
  unsigned long long value = std::wcstoull(digits.c_str(), nullptr, 16);
  if (errno == ERANGE)
    return 0xFFFFFFFFu;
  // wcstoull has already negated a leading minus, so negating again recovers the magnitude.
  unsigned long long magnitude = negative ? 0ull - value : value;
  if (magnitude > 0xFFFFFFFFull)
    return 0xFFFFFFFFu;
  return negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::wstring text = platform::Utf8ToWide(bytes);
  uint32_t value = ui::SharedResources::ParseTextColor(text);

  // Resetting first means an empty text, which is expected to read back 0, cannot see the previous
  // input's colour.
  ui::SharedResources::RegisterTextColor(L"fuzz", L"#00000000");
  ui::SharedResources::RegisterTextColor(L"fuzz", text);
  uint32_t stored = ui::SharedResources::TextColor(L"fuzz");
  if (stored != (text.empty() ? 0u : value))
    __builtin_trap();

  bool ascii = true;
  for (unsigned char c : bytes)
    ascii = ascii && c < 0x80;
  if (ascii && !text.empty()) {
    // The first character is dropped unchecked; the comparison assumes the reader skips a leading
    // mark such as '#'.
    std::wstring digits = text.substr(1);
    digits = digits.substr(0, digits.find(L'\0'));  // The C reader stops there.
    if (value != Reference(digits))
      __builtin_trap();
  }
  return 0;
}
