// The game window's title, carried in the game URL behind '|' characters:
// "address|first part|second part", each part percent-encoded in the
// portal's legacy code page (GBK).
#ifndef SHELL_GAME_TITLE_H_
#define SHELL_GAME_TITLE_H_

#include <optional>
#include <string>
#include <string_view>

// "first-second" from the parts after the first and second '|' (with one
// '|' only, the rest serves as both parts); no value when the URL holds no
// '|', and the window then shows kFallbackTitle. Each part keeps the low 8
// bits of every UTF-16 unit (a character outside the basic plane has two),
// is percent-decoded and converted from GBK; a part that is empty or does
// not convert gives "".
std::optional<std::wstring> MakeGameWindowTitle(const std::wstring& url);

// Decodes "%hh" escapes: the two bytes after a '%' (fewer at the end) are
// read as a C "%x" scan reads them (blanks, then a sign, then hexadecimal
// digits up to the first other byte) and the low 8 bits of the number make
// one byte; both bytes are used up either way. When they hold no digit at
// all, the '%' and those bytes are kept as they are. '+' stays '+'.
std::string PercentDecodeBytes(std::string_view bytes);

// Converts GBK bytes to wide text; "" when the bytes are not valid GBK.
std::wstring DecodePortalCodePage(std::string_view bytes);

#endif  // SHELL_GAME_TITLE_H_
