// Feeds arbitrary bytes to the language-file loader and looks up its lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui_foundation/language_table.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::LanguageTable table;
  table.LoadFromText(text);
  // Every id the table can hold comes from some line; look each piece up.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("=\n", start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::wstring id = platform::Utf8ToWide(text.substr(start, end - start));
    const std::wstring value = table.Text(id);
    if (value.size() > size)
      std::abort();
    start = end + 1;
  }
  if (!table.Text(L"").empty())
    std::abort();
  return 0;
}
