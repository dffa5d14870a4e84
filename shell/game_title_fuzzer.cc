// Feeds arbitrary game URLs to the title rule and arbitrary bytes to the
// percent decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/game_title.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string decoded = PercentDecodeBytes(bytes);
  if (decoded.size() > bytes.size())
    std::abort();
  const std::wstring url = platform::Utf8ToWide(bytes);
  const std::optional<std::wstring> title = MakeGameWindowTitle(url);
  if (title.has_value() != (url.find(L'|') != std::wstring::npos))
    std::abort();
  if (title && title->size() > 2 * url.size() + 1)
    std::abort();
  return 0;
}
