// Writes small PNG and GIF files for tests, so that no picture file has to be
// kept in the tree. Both encoders favour simplicity over size: PNG data is
// stored uncompressed, GIF data restarts its code table every two pixels.
#ifndef UI_FOUNDATION_TEST_IMAGE_WRITER_H_
#define UI_FOUNDATION_TEST_IMAGE_WRITER_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ui {
namespace test {

// 0xAARRGGBB, not premultiplied.
using Argb = uint32_t;

inline void PutBigEndian32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void PutLittleEndian16(std::string* out, int v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void PutPngChunk(std::string* out, const char* type, const std::string& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  out->append(typed);
  PutBigEndian32(out, Crc32(typed));
}

// A PNG of |width| x |height| pixels, rows top-down; 8-bit RGBA, or RGB (the
// alpha bytes dropped) when |with_alpha| is false.
inline std::string EncodePng(int width, int height, const std::vector<Argb>& pixels,
                             bool with_alpha = true) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // Filter: none.
    for (int x = 0; x < width; ++x) {
      Argb p = pixels[static_cast<size_t>(y) * width + x];
      raw.push_back(static_cast<char>((p >> 16) & 0xFF));
      raw.push_back(static_cast<char>((p >> 8) & 0xFF));
      raw.push_back(static_cast<char>(p & 0xFF));
      if (with_alpha)
        raw.push_back(static_cast<char>(p >> 24));
    }
  }
  // zlib stream of stored blocks.
  std::string z = {0x78, 0x01};
  size_t pos = 0;
  do {
    size_t len = std::min<size_t>(raw.size() - pos, 65535);
    bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<char>(len & 0xFF));
    z.push_back(static_cast<char>(len >> 8));
    z.push_back(static_cast<char>(~len & 0xFF));
    z.push_back(static_cast<char>((~len >> 8) & 0xFF));
    z.append(raw, pos, len);
    pos += len;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian32(&z, (b << 16) | a);

  std::string ihdr;
  PutBigEndian32(&ihdr, static_cast<uint32_t>(width));
  PutBigEndian32(&ihdr, static_cast<uint32_t>(height));
  ihdr += {8, static_cast<char>(with_alpha ? 6 : 2), 0, 0, 0};
  std::string png = "\x89PNG\r\n\x1a\n";
  PutPngChunk(&png, "IHDR", ihdr);
  PutPngChunk(&png, "IDAT", z);
  PutPngChunk(&png, "IEND", "");
  return png;
}

struct GifFrame {
  std::vector<uint8_t> indices;  // Palette index per pixel, rows top-down.
  uint16_t delay = 0;            // Hundredths of a second.
  int transparent_index = -1;
};

// A GIF of |width| x |height| with a four-colour palette (RGB in the low 24
// bits of each entry); every frame covers the whole picture. |loop| adds the
// extension that makes players repeat the animation.
inline std::string EncodeGif(int width, int height, const std::array<uint32_t, 4>& palette,
                             const std::vector<GifFrame>& frames, bool loop = true) {
  auto put16 = PutLittleEndian16;
  std::string gif = "GIF89a";
  put16(&gif, width);
  put16(&gif, height);
  gif += {static_cast<char>(0x80 | 0x01), 0, 0};  // Global table of 4 colours.
  for (uint32_t rgb : palette) {
    gif.push_back(static_cast<char>((rgb >> 16) & 0xFF));
    gif.push_back(static_cast<char>((rgb >> 8) & 0xFF));
    gif.push_back(static_cast<char>(rgb & 0xFF));
  }
  if (loop)
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const GifFrame& frame : frames) {
    gif += {0x21, static_cast<char>(0xF9), 4};
    gif.push_back(static_cast<char>((1 << 2) | (frame.transparent_index >= 0 ? 1 : 0)));
    put16(&gif, frame.delay);
    gif.push_back(static_cast<char>(frame.transparent_index >= 0 ? frame.transparent_index : 0));
    gif.push_back(0);
    gif.push_back(0x2C);
    put16(&gif, 0);
    put16(&gif, 0);
    put16(&gif, width);
    put16(&gif, height);
    gif.push_back(0);
    gif.push_back(2);  // Minimum code size: clear is 4, end is 5, codes 3 bits.
    // A clear code before every two pixels keeps the table from growing, so
    // every code stays 3 bits wide.
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < frame.indices.size(); ++i) {
      if (i % 2 == 0)
        codes.push_back(4);
      codes.push_back(frame.indices[i]);
    }
    codes.push_back(5);
    std::string data;
    uint32_t bits = 0;
    int bit_count = 0;
    for (uint8_t code : codes) {
      bits |= uint32_t{code} << bit_count;
      bit_count += 3;
      while (bit_count >= 8) {
        data.push_back(static_cast<char>(bits & 0xFF));
        bits >>= 8;
        bit_count -= 8;
      }
    }
    if (bit_count > 0)
      data.push_back(static_cast<char>(bits & 0xFF));
    for (size_t pos = 0; pos < data.size(); pos += 255) {
      size_t len = std::min<size_t>(255, data.size() - pos);
      gif.push_back(static_cast<char>(len));
      gif.append(data, pos, len);
    }
    gif.push_back(0);
  }
  gif.push_back(0x3B);
  return gif;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace test
}  // namespace ui

#endif  // UI_FOUNDATION_TEST_IMAGE_WRITER_H_
