#include "shell/ini_reader.h"

#include <locale.h>
#include <wctype.h>

#include <cstdio>
#include <memory>

#include "platform/utf8.h"

namespace {

inline bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Case folding by Unicode, whatever locale the process runs in.
locale_t UnicodeLocale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i])
      continue;
    const auto ua = static_cast<uint32_t>(a[i]);
    const auto ub = static_cast<uint32_t>(b[i]);
    if (ua > 0x10FFFF || ub > 0x10FFFF ||
        towlower_l(static_cast<wint_t>(ua), UnicodeLocale()) !=
            towlower_l(static_cast<wint_t>(ub), UnicodeLocale())) {
      return false;
    }
  }
  return true;
}

std::wstring_view Unquote(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

}  // namespace

std::wstring ReadIniValue(std::string_view utf8,
                          std::wstring_view section,
                          std::wstring_view key) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
    utf8.remove_prefix(3);
  const std::wstring text = platform::Utf8ToWide(utf8);
  section = Trim(section);
  key = Trim(key);
  bool in_section = false;
  bool seen_section = false;
  std::wstring_view rest(text);
  while (!rest.empty()) {
    const size_t newline = rest.find(L'\n');
    std::wstring_view line = Trim(rest.substr(0, newline));
    rest.remove_prefix(newline == std::wstring_view::npos ? rest.size()
                                                          : newline + 1);
    if (line.empty() || line.front() == L';')
      continue;
    if (line.front() == L'[') {
      // Only the first section of a name counts.
      if (seen_section)
        return std::wstring();
      const size_t close = line.find(L']');
      const std::wstring_view name =
          Trim(line.substr(1, close == std::wstring_view::npos ? line.npos
                                                                : close - 1));
      in_section = EqualsIgnoringCase(name, section);
      seen_section = in_section;
      continue;
    }
    if (!in_section)
      continue;
    const size_t equals = line.find(L'=');
    if (!EqualsIgnoringCase(Trim(line.substr(0, equals)), key))
      continue;
    if (equals == std::wstring_view::npos)
      return std::wstring();
    const std::wstring_view value = Unquote(Trim(line.substr(equals + 1)));
    return std::wstring(value.substr(0, kMaxIniValueLength));
  }
  return std::wstring();
}

std::wstring ReadIniFileValue(const std::string& path,
                              std::wstring_view section,
                              std::wstring_view key) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"),
                                             &std::fclose);
  if (!file)
    return std::wstring();
  std::string bytes;
  char chunk[1 << 14];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0)
    bytes.append(chunk, n);
  if (std::ferror(file.get()))
    return std::wstring();
  return ReadIniValue(bytes, section, key);
}
