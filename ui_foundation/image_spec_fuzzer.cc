// Throws arbitrary attribute strings at ParseImageSpec. Besides memory errors
// it checks that applying a string twice changes nothing more than once,
// since every key sets its field outright.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui_foundation/image_spec.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text =
      platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  ui::ImageSpec once;
  once.file = text;
  ui::ParseImageSpec(&once, text);
  ui::ImageSpec twice = once;
  ui::ParseImageSpec(&twice, text);
  if (!(once == twice))
    __builtin_trap();
  return 0;
}
