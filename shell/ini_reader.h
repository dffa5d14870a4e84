// Reads single values from INI text the way the desktop's private-profile
// reader does: "[section]" headers and "key=value" lines, names matched
// case-insensitively with blanks around names and values trimmed, the first
// matching section and key winning, a value in matching quotes unquoted and
// at most kMaxIniValueLength UTF-16 units kept. Anything missing reads as "".
// Files are UTF-16 when they start with a byte order mark for it (either
// byte order), UTF-8 otherwise (a byte order mark is dropped). Lines starting
// with ";" are comments; a NUL ends its line. The reader never writes.
#ifndef SHELL_INI_READER_H_
#define SHELL_INI_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

// Counted in UTF-16 units: a character outside the basic plane takes two,
// and a value is never cut between them.
inline constexpr size_t kMaxIniValueLength = 255;

// Larger INI files read as missing.
inline constexpr size_t kMaxIniFileBytes = size_t{4} << 20;

// INI text decoded once, for any number of look-ups. Immutable; safe to
// share between threads.
class IniText {
 public:
  IniText() = default;

  // The file's bytes, decoded as described above.
  static IniText FromBytes(std::string_view bytes);

  // The file at |path|; empty when it is missing, not a regular file (a FIFO
  // or a device is never waited on or read), larger than kMaxIniFileBytes
  // or cannot be read. Never throws.
  static IniText FromFile(const std::string& path) noexcept;

  // The value of |key| in |section|.
  std::wstring Value(std::wstring_view section, std::wstring_view key) const;

 private:
  std::wstring text_;
};

// The value of |key| in |section| of the INI file bytes |bytes|.
std::wstring ReadIniValue(std::string_view bytes,
                          std::wstring_view section,
                          std::wstring_view key);

// The same for the file at |path|; "" when it cannot be read.
std::wstring ReadIniFileValue(const std::string& path,
                              std::wstring_view section,
                              std::wstring_view key);

#endif  // SHELL_INI_READER_H_
