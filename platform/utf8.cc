/*
 * Converts between UTF-8 bytes and wide text that holds one code point per unit. DecodeUtf8 widens
 * runs of ASCII a block at a time: 16 bytes with SSE2, 8 bytes without. It decodes everything else
 * one sequence at a time, checking the second byte against a range chosen by the lead. Utf8ToWide
 * sizes its buffer from the byte count and trims it to what the decoder wrote. WideToUtf8 encodes
 * each unit on its own.
 */
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

inline bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

#if !defined(__SSE2__)
// Widens bytes that are known to be ASCII.
inline void WidenAscii(const unsigned char* in, size_t n, wchar_t* out) {
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<wchar_t>(in[i]);
}
#endif

}  // namespace

size_t DecodeUtf8(const char* input, size_t length, wchar_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(input);
  const unsigned char* const end = in + length;
  wchar_t* const out_start = out;
  while (in < end) {
    // Layout files are almost all ASCII: widen whole blocks while they last.
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "wide text is one code point per unit");
    while (end - in >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      // movemask collects the top bit of all 16 bytes. A non-zero result means some byte is 0x80
      // or above, so the whole block goes to the byte path, starting from its first byte.
      if (_mm_movemask_epi8(bytes) != 0)
        break;
      const __m128i zero = _mm_setzero_si128();
      // Bytes are zero-extended to 16 bits in two halves, then each half to 32 bits. The four
      // stores then write the 16 code points in their original order.
      __m128i lo = _mm_unpacklo_epi8(bytes, zero);
      __m128i hi = _mm_unpackhi_epi8(bytes, zero);
      auto* dst = reinterpret_cast<__m128i*>(out);
      _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(lo, zero));
      _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(lo, zero));
      _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(hi, zero));
      _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(hi, zero));
      in += 16;
      out += 16;
    }
#else
    while (end - in >= 8) {
      uint64_t block;
      std::memcpy(&block, in, 8);
      if (block & 0x8080808080808080ull)
        break;
      WidenAscii(in, 8, out);
      in += 8;
      out += 8;
    }
#endif
    // The block loop can use up all the input, so this check comes before reading a lead byte.
    if (in >= end)
      break;
    const unsigned char lead = *in;
    if (lead < 0x80) {
      *out++ = lead;
      ++in;
      continue;
    }
    // The allowed range of the second byte depends on the lead; this keeps
    // overlong forms, surrogates and values above U+10FFFF out.
    int trail = 0;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t cp = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so valid two-byte leads begin at
    // 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      cp = lead & 0x0F;
      // E0 followed by 80..9F would be overlong (below U+0800), and ED followed by A0..BF would
      // encode a surrogate.
      if (lead == 0xE0)
        low = 0xA0;
      else if (lead == 0xED)
        high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      cp = lead & 0x07;
      // F0 with a second byte below 0x90 is overlong (below U+10000), and F4 with one above 0x8F
      // passes U+10FFFF.
      if (lead == 0xF0)
        low = 0x90;
      else if (lead == 0xF4)
        high = 0x8F;
    } else {
      *out++ = kReplacementCharacter;
      // Bytes 80..C1 and F5..FF never start a sequence, so each becomes its own U+FFFD.
      ++in;
      continue;
    }
    ++in;
    bool complete = true;
    for (int i = 0; i < trail; ++i) {
      if (in >= end) {
        complete = false;
        break;
      }
      const unsigned char c = *in;
      const bool ok = i == 0 ? (c >= low && c <= high) : IsContinuation(c);
      // The bad byte is not consumed. For example, E4 C3 A9 gives U+FFFD, then C3 A9 decodes to
      // U+00E9.
      if (!ok) {
        complete = false;
        break;
      }
      // For C3 A9 the lead keeps 0x03, and (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
      ++in;
    }
    // An incomplete sequence is replaced as a whole; the byte that broke it
    // starts the next round.
    *out++ = complete ? static_cast<wchar_t>(cp) : kReplacementCharacter;
  }
  return static_cast<size_t>(out - out_start);
}

std::wstring Utf8ToWide(std::string_view utf8) {
  // No byte yields more than one unit, so one unit per byte is always enough room.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(DecodeUtf8(utf8.data(), utf8.size(), wide.data()));
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    uint32_t cp = static_cast<uint32_t>(wc);
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // For U+4E2D the bytes are 0xE0|4 = E4, 0x80|0x38 = B8 and 0x80|0x2D = AD.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace platform
