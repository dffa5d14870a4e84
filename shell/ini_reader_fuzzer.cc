// Feeds arbitrary INI text to the reader, asking for a section and a key
// taken from the input itself so that matches happen.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "shell/ini_reader.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  // The first two bytes give the lengths of the names to look up.
  const size_t section_length = data[0] % 16;
  const size_t key_length = data[1] % 16;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::wstring section = platform::Utf8ToWide(rest.substr(0, section_length));
  const std::wstring key =
      platform::Utf8ToWide(rest.substr(std::min(rest.size(), section_length), key_length));
  for (const auto& [s, k] : {std::pair{section, key}, std::pair{std::wstring(L"dskm"),
                                                               std::wstring(L"uid")}}) {
    const std::wstring value = ReadIniValue(rest, s, k);
    if (value.size() > kMaxIniValueLength)
      std::abort();
  }
  return 0;
}
