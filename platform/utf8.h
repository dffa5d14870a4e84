// UTF-8 to and from the program's wide text (wchar_t holds one code point).
// Invalid input never stops a conversion: each maximal invalid subsequence
// becomes one U+FFFD, so bad bytes stay visible instead of vanishing.
#ifndef PLATFORM_UTF8_H_
#define PLATFORM_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr wchar_t kReplacementCharacter = 0xFFFD;

// Decodes |length| bytes at |in| into |out|, which must hold |length| wide
// characters (a byte never yields more than one). Returns the count written.
// Zero bytes are copied as U+0000.
size_t DecodeUtf8(const char* in, size_t length, wchar_t* out);

std::wstring Utf8ToWide(std::string_view utf8);

// Encodes |wide| as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace platform

#endif  // PLATFORM_UTF8_H_
