// The strings of the current language, read from the language file: one
// "id = text" entry per line, UTF-8 without a byte order mark. UI thread only.
#ifndef UI_FOUNDATION_LANGUAGE_TABLE_H_
#define UI_FOUNDATION_LANGUAGE_TABLE_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace ui {

class LanguageTable {
 public:
  // Largest language file read, in bytes: the cap the markup reader puts on
  // layout files.
  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

  LanguageTable() = default;
  LanguageTable(const LanguageTable&) = default;
  LanguageTable& operator=(const LanguageTable&) = default;

  // Empties the table, then reads the file at |path| (UTF-8, as the file system
  // takes it). Returns false, the table empty, when it is not a regular file
  // (a FIFO or a device is refused at once), cannot be read, is larger than
  // kMaxFileSize or does not fit in memory. Lines longer than 4,095 bytes are
  // read as several lines; a line ends at a zero byte, and what follows it up
  // to the line break is dropped.
  bool LoadFromFile(const std::string& path) noexcept;

  // Empties the table and reads |utf8| with the same line rules as a file.
  // False, the table empty, when it does not fit in memory.
  bool LoadFromText(std::string_view utf8) noexcept;

  // The text of |id| with each backslash-r turned into a carriage return and
  // each backslash-n into a line feed; empty for an empty or unknown id.
  std::wstring Text(const std::wstring& id) const;

  size_t size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  // Splits one raw line (without its line break) and stores its entry if any.
  void AddLine(std::string_view raw);

  std::map<std::wstring, std::wstring> entries_;
};

}  // namespace ui

#endif  // UI_FOUNDATION_LANGUAGE_TABLE_H_
