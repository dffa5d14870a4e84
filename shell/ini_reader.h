// Reads single values from INI text the way the desktop's private-profile
// reader does: "[section]" headers and "key=value" lines, names matched
// case-insensitively with blanks around names and values trimmed, the first
// matching section and key winning, a value in matching quotes unquoted and
// at most kMaxIniValueLength characters kept. Anything missing reads as "".
// Files are UTF-8 (a byte order mark is dropped); lines starting with ";"
// are comments. The reader never writes.
#ifndef SHELL_INI_READER_H_
#define SHELL_INI_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kMaxIniValueLength = 255;

// The value of |key| in |section| of the INI text |utf8|.
std::wstring ReadIniValue(std::string_view utf8,
                          std::wstring_view section,
                          std::wstring_view key);

// The same for the file at |path|; "" when it cannot be read.
std::wstring ReadIniFileValue(const std::string& path,
                              std::wstring_view section,
                              std::wstring_view key);

#endif  // SHELL_INI_READER_H_
