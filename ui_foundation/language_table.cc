#include "ui_foundation/language_table.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/file_reader.h"
#include "platform/utf8.h"

namespace ui {

namespace {

// The loader reads lines into a buffer of this many bytes, terminator
// included; a longer line is read as several.
constexpr size_t kLineBuffer = 4096;

// U+0020 and every unit up to U+001D.
inline bool IsBlank(wchar_t c) {
  return c == L' ' || static_cast<uint32_t>(c) <= 0x1D;
}

std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

}  // namespace

bool LanguageTable::LoadFromFile(const std::string& path) noexcept {
  Clear();
  std::string bytes;
  if (platform::ReadWholeFile(path, kMaxFileSize, &bytes) != platform::ReadFileResult::kOk)
    return false;
  return LoadFromText(bytes);
}

bool LanguageTable::LoadFromText(std::string_view utf8) noexcept {
  Clear();
  try {
    while (!utf8.empty()) {
      size_t take = std::min(utf8.size(), kLineBuffer - 1);
      const size_t newline = utf8.substr(0, take).find('\n');
      if (newline != std::string_view::npos)
        take = newline + 1;
      AddLine(utf8.substr(0, take));
      utf8.remove_prefix(take);
    }
    return true;
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
}

void LanguageTable::AddLine(std::string_view raw) {
  // The line was read as a C string: it ends at a zero byte.
  raw = raw.substr(0, raw.find('\0'));
  const std::wstring decoded = platform::Utf8ToWide(raw);
  const std::wstring_view line = Trim(decoded);
  if (line.empty())
    return;
  // Pieces between runs of "="; an entry needs exactly two.
  std::wstring_view pieces[2];
  int count = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t start = line.find_first_not_of(L'=', pos);
    if (start == std::wstring_view::npos)
      break;
    size_t stop = line.find(L'=', start);
    if (stop == std::wstring_view::npos)
      stop = line.size();
    if (count == 2)
      return;
    pieces[count++] = line.substr(start, stop - start);
    pos = stop;
  }
  if (count != 2)
    return;
  const std::wstring_view id = Trim(pieces[0]);
  // Lines starting with ";" are comments, and no id may hold one.
  if (id.empty() || id.find(L';') != std::wstring_view::npos)
    return;
  entries_[std::wstring(id)] = std::wstring(Trim(pieces[1]));
}

std::wstring LanguageTable::Text(const std::wstring& id) const {
  if (id.empty())
    return std::wstring();
  const auto it = entries_.find(id);
  if (it == entries_.end())
    return std::wstring();
  const std::wstring& stored = it->second;
  std::wstring text;
  text.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == L'\\' && i + 1 < stored.size()) {
      if (stored[i + 1] == L'n') {
        text += L'\n';
        ++i;
        continue;
      }
      if (stored[i + 1] == L'r') {
        text += L'\r';
        ++i;
        continue;
      }
    }
    text += stored[i];
  }
  return text;
}

}  // namespace ui
