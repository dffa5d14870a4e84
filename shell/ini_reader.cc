/*
 * Decodes INI file bytes once into wide text and answers section and key look-ups by scanning it
 * line by line. FromBytes picks UTF-16 in either byte order or UTF-8 from a leading byte order
 * mark, and FromFile adds a size-capped read that turns any failure into empty text. Value runs
 * each line through Trim, then EqualsIgnoringCase, Unquote and CutToLimit.
 */
#include "shell/ini_reader.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <new>

#include "platform/file_reader.h"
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
  // Built once, on first use, and shared by every comparison; when "C.UTF-8" is unavailable, the
  // plain "C" locale is tried instead.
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
    // Code points above U+10FFFF are never passed to towlower_l; such a pair counts as different
    // unless the units were identical, which the check above already accepted.
    if (ua > 0x10FFFF || ub > 0x10FFFF ||
        towlower_l(static_cast<wint_t>(ua), UnicodeLocale()) !=
            towlower_l(static_cast<wint_t>(ub), UnicodeLocale())) {
      return false;
    }
  }
  return true;
}

std::wstring_view Unquote(std::wstring_view value) {
  // Both ends must hold the same quote and the value at least two units, so a lone '"' or an
  // unmatched '"q' stays as it is.
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front()) {
    value.remove_prefix(1);
    value.remove_suffix(1);
  }
  return value;
}

// UTF-16 units of |c|: two for a character outside the basic plane.
inline size_t Utf16Length(wchar_t c) {
  const auto u = static_cast<uint32_t>(c);
  return u > 0xFFFF && u <= 0x10FFFF ? 2 : 1;
}

// The longest prefix of |value| within kMaxIniValueLength UTF-16 units.
std::wstring_view CutToLimit(std::wstring_view value) {
  size_t units = 0;
  size_t i = 0;
  for (; i < value.size(); ++i) {
    units += Utf16Length(value[i]);
    // Stops at the first character that would pass the limit, so a pair is dropped whole: with 254
    // units taken, an emoji brings the count to 256 and the cut falls before it.
    if (units > kMaxIniValueLength)
      break;
  }
  return value.substr(0, i);
}

// UTF-16 in the given byte order; pairs are joined, a lone surrogate and an
// odd last byte become U+FFFD.
std::wstring DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::wstring out;
  out.reserve(bytes.size() / 2 + 1);
  const auto unit = [&](size_t i) -> uint32_t {
    const auto hi = static_cast<uint8_t>(bytes[big_endian ? i : i + 1]);
    const auto lo = static_cast<uint8_t>(bytes[big_endian ? i + 1 : i]);
    return static_cast<uint32_t>(hi) << 8 | lo;
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const uint32_t u = unit(i);
    // The i + 3 test makes sure a whole second unit exists before it is read; a high surrogate at
    // the very end falls through to U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t next = unit(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // For D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    out += (u >= 0xD800 && u <= 0xDFFF) ? platform::kReplacementCharacter
                                        : static_cast<wchar_t>(u);
  }
  // An odd byte count leaves one byte that the loop could not pair.
  if (i < bytes.size())
    out += platform::kReplacementCharacter;
  return out;
}

}  // namespace

IniText IniText::FromBytes(std::string_view bytes) {
  IniText ini;
  // The little-endian mark is tested first; a UTF-8 mark is stripped, and text with no mark is
  // decoded as UTF-8 whole.
  if (bytes.substr(0, 2) == "\xFF\xFE")
    ini.text_ = DecodeUtf16(bytes.substr(2), /*big_endian=*/false);
  else if (bytes.substr(0, 2) == "\xFE\xFF")
    ini.text_ = DecodeUtf16(bytes.substr(2), /*big_endian=*/true);
  else if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    ini.text_ = platform::Utf8ToWide(bytes.substr(3));
  else
    ini.text_ = platform::Utf8ToWide(bytes);
  return ini;
}

IniText IniText::FromFile(const std::string& path) noexcept {
  try {
    std::string bytes;
    // Any result but kOk yields empty text, so every look-up on it reads as "".
    if (platform::ReadWholeFile(path, kMaxIniFileBytes, &bytes) != platform::ReadFileResult::kOk)
      return IniText();
    return FromBytes(bytes);
  } catch (const std::bad_alloc&) {
    return IniText();
  }
}

std::wstring IniText::Value(std::wstring_view section, std::wstring_view key) const {
  section = Trim(section);
  key = Trim(key);
  bool in_section = false;
  // Set only on entering a matching section, so a later header of any name ends the search and a
  // repeated section is never read.
  bool seen_section = false;
  std::wstring_view rest(text_);
  while (!rest.empty()) {
    const size_t newline = rest.find(L'\n');
    std::wstring_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::wstring_view::npos ? rest.size()
                                                          : newline + 1);
    // What follows a NUL on its line is not read, as a C string would end.
    line = Trim(line.substr(0, line.find(L'\0')));
    // Trimming comes first, so a ';' after leading blanks also marks a comment.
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
    // A matching key with no '=' ends the search with "", so a later "k=1" in the same section is
    // never reached.
    if (equals == std::wstring_view::npos)
      return std::wstring();
    // Trimming comes before unquoting, so blanks inside quotes survive, and the length limit
    // applies to the unquoted value.
    return std::wstring(CutToLimit(Unquote(Trim(line.substr(equals + 1)))));
  }
  return std::wstring();
}

std::wstring ReadIniValue(std::string_view bytes,
                          std::wstring_view section,
                          std::wstring_view key) {
  return IniText::FromBytes(bytes).Value(section, key);
}

std::wstring ReadIniFileValue(const std::string& path,
                              std::wstring_view section,
                              std::wstring_view key) {
  return IniText::FromFile(path).Value(section, key);
}
