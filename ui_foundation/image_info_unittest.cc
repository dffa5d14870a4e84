/*
 * Tests picture decoding and ImageInfo end to end: each test encodes a picture in memory, writes
 * it to the temporary directory through Write, and decodes it with DecodeImageFile or loads it
 * with ImageInfo::LoadFromFile. The checks cover the premultiplied pixel layout, each format, the
 * alpha rule, GIF frames and delays, files that must give nothing, headers beyond the pixel
 * budget, running out of memory and special files. The later tests follow ImageInfo into Cairo
 * bitmaps, a big picture letting its pixels go and decoding them again, and FromDecodedImage's
 * checks on inconsistent pixels.
 */
#include "ui_foundation/image_info.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ui_foundation/render/render_factory_cairo.h"
#include "ui_foundation/test_allocation_limit.h"
#include "ui_foundation/test_compressed_png.h"
#include "ui_foundation/test_image_writer.h"
#include "ui_foundation/test_special_files.h"

namespace ui {
namespace {

using test::Argb;
using test::EncodeGif;
using test::EncodePng;
using test::GifFrame;

// Colours as 0xRRGGBB, chosen by GIF palette index: 0 is red, 1 green, 2 blue and 3 white, which
// is how the frame checks below read them back.
constexpr std::array<uint32_t, 4> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

class ImageInfoTest : public testing::Test {
 protected:
  // Prefixes each name so the test files do not collide in the shared temporary directory; a
  // failed write is reported, but the path is still returned, so the decode that follows fails
  // too.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = testing::TempDir() + "image_info_unittest_" + name;
    EXPECT_TRUE(test::WriteFile(path, bytes));
    return path;
  }

  // Widens byte by byte, which is right only for ASCII paths such as the temporary ones here;
  // LoadFromFile takes a wide path.
  static std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

  // Passed to every LoadFromFile and FromDecodedImage call, so the bitmaps do not depend on a
  // shared factory being set up.
  RenderFactory_Cairo factory_;
};

// Headers of a few bytes that claim huge pictures. |frames| images of |image|
// size each on a |canvas|, with almost no pixel data.
std::string GifClaiming(int canvas, int image, int frames) {
  // The canvas size goes into the logical screen fields, which ScanGif reads as the picture's
  // width and height.
  std::string gif = "GIF89a";
  test::PutLittleEndian16(&gif, canvas);
  test::PutLittleEndian16(&gif, canvas);
  gif += std::string("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);  // Two colours.
  for (int i = 0; i < frames; ++i) {
    // A graphic control extension comes before each image, so every frame gets a delay.
    gif += std::string("\x21\xF9\x04\x04\x05\0\0\0", 8);  // 5/100 s.
    gif += std::string("\x2C\0\0\0\0", 5);  // At the top-left corner.
    // Each image descriptor claims |image| x |image|, which ScanGif records as
    // largest_frame_pixels.
    test::PutLittleEndian16(&gif, image);
    test::PutLittleEndian16(&gif, image);
    // The same few bytes of image data follow every descriptor, however large the descriptor
    // claims to be, so the file stays small.
    gif += std::string("\0\x02\x02\x44\x01\0", 6);
  }
  // The trailer ends ScanGif's block loop.
  return gif + ';';
}

// A valid signature and header chunk claiming |side| x |side| pixels, followed by almost no image
// data, so any refusal has to come from the size the header claims.
std::string PngClaiming(uint32_t side) {
  std::string ihdr;
  test::PutBigEndian32(&ihdr, side);
  test::PutBigEndian32(&ihdr, side);
  ihdr += {8, 6, 0, 0, 0};
  std::string png = "\x89PNG\r\n\x1a\n";
  test::PutPngChunk(&png, "IHDR", ihdr);
  test::PutPngChunk(&png, "IDAT", std::string("\x78\x01\x01\0\0\xFF\xFF\0\0\0\x01", 11));
  test::PutPngChunk(&png, "IEND", "");
  return png;
}

// A bitmap header claiming |side| x |side| pixels at 24 bits, followed by 16 zero bytes of pixel
// data whatever the side.
std::string BmpClaiming(int32_t side) {
  std::string bmp = "BM";
  auto put32 = [&bmp](uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
      bmp.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  put32(14 + 40 + 16);
  put32(0);
  put32(14 + 40);
  put32(40);
  put32(side);
  put32(side);
  put32(1 | (24 << 16));  // One plane, 24 bits per pixel.
  for (int i = 0; i < 6; ++i)
    put32(0);
  return bmp + std::string(16, '\0');
}

TEST_F(ImageInfoTest, PngPixelsArePremultipliedBgra) {
  // Straight, not premultiplied, ARGB given to the encoder; each of the four pixels tests one case
  // of the premultiplication.
  const std::vector<Argb> pixels = {0xFF102030, 0x80C86432, 0x00FFFFFF, 0xFE000000};
  std::string path = Write("premul.png", EncodePng(2, 2, pixels));
  DecodedImage decoded;
  ASSERT_TRUE(DecodeImageFile(path, &decoded));
  EXPECT_EQ(decoded.width, 2);
  EXPECT_EQ(decoded.height, 2);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_TRUE(decoded.frame_delays.empty());
  // 0xC8 * 0x80 / 255 rounds to 0x64, 0x64 to 0x32, 0x32 to 0x19; colour
  // under zero alpha is gone.
  EXPECT_EQ(decoded.frames[0], (std::vector<uint32_t>{0xFF102030, 0x80643219, 0, 0xFE000000}));
}

// Every format the skin may use decodes, its decoder named by the file's
// first bytes; a file that names none is still tried.
TEST_F(ImageInfoTest, EachFormatDecodes) {
  // A 16 x 16 opaque RGB source, which gdk-pixbuf's own savers encode into the formats the test
  // helpers do not write.
  GdkPixbuf* source = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
  gdk_pixbuf_fill(source, 0x2080C0FF);
  auto encoded = [source](const char* type) {
    gchar* buffer = nullptr;
    gsize size = 0;
    // EXPECT rather than ASSERT inside the lambda: the failing type is named, and the empty bytes
    // it then yields fail their decode below.
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(source, &buffer, &size, type, nullptr, nullptr)) << type;
    std::string bytes(buffer ? buffer : "", size);
    g_free(buffer);
    return bytes;
  };
  const std::pair<const char*, std::string> files[] = {
      {"a.png", EncodePng(2, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030})},
      {"a.gif", EncodeGif(2, 1, kPalette, {GifFrame{{0, 3}, 0, -1}})},
      {"a.bmp", encoded("bmp")},
      {"a.jpg", encoded("jpeg")},
      {"a.ico", encoded("ico")},
      {"a.tif", encoded("tiff")},  // No signature of ours: the loader finds out.
  };
  // The lambda's pointer is used only while |files| is built, so the source can be released here.
  g_object_unref(source);
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    DecodedImage decoded;
    // The decoder is picked from the bytes alone; the extension only names the file.
    ASSERT_TRUE(DecodeImageFile(Write(name, bytes), &decoded));
    EXPECT_GT(decoded.width, 0);
    ASSERT_EQ(decoded.frames.size(), 1u);
  }
}

TEST_F(ImageInfoTest, AlphaRule) {
  struct Case {
    const char* name;
    std::vector<Argb> pixels;
    bool with_alpha_channel;
    bool has_alpha;
  };
  // One alpha below 255 in any pixel turns has_alpha on, and a fully clear picture has alpha as
  // well.
  const Case cases[] = {
      {"opaque32.png", {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFFABCDEF}, true, false},
      {"one254.png", {0xFF000000, 0xFFFFFFFF, 0xFE123456, 0xFFABCDEF}, true, true},
      {"clear.png", {0x00000000, 0x00000000, 0x00000000, 0x00000000}, true, true},
      // No alpha channel: never alpha, whatever the alpha bytes given.
      {"rgb.png", {0x00000000, 0x10FFFFFF, 0xFF123456, 0xFFABCDEF}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage decoded;
    ASSERT_TRUE(DecodeImageFile(Write(c.name, EncodePng(2, 2, c.pixels, c.with_alpha_channel)),
                                &decoded));
    EXPECT_EQ(decoded.has_alpha, c.has_alpha);
  }

  // A GIF decides by its pixels too: a transparent index in use gives alpha.
  DecodedImage gif;
  ASSERT_TRUE(DecodeImageFile(
      Write("transparent.gif", EncodeGif(2, 1, kPalette, {GifFrame{{0, 3}, 0, 3}})), &gif));
  EXPECT_TRUE(gif.has_alpha);
  // The transparent pixel premultiplies to 0 in every channel, while the other pixel stays opaque
  // red.
  EXPECT_EQ(gif.frames[0], (std::vector<uint32_t>{0xFFFF0000, 0}));
  // Reusing |gif| checks that a decode resets its output first, so has_alpha from the transparent
  // file does not carry over.
  ASSERT_TRUE(DecodeImageFile(
      Write("opaque.gif", EncodeGif(2, 1, kPalette, {GifFrame{{0, 3}, 0, -1}})), &gif));
  EXPECT_FALSE(gif.has_alpha);
  EXPECT_EQ(gif.frames[0], (std::vector<uint32_t>{0xFFFF0000, 0xFFFFFFFF}));
}

TEST_F(ImageInfoTest, GifFramesKeepTheirOrderAndDelaysInHundredths) {
  // Whether the file loops must not change the frames or the delays that are decoded.
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "playing once");
    std::vector<GifFrame> frames = {
        {{0, 0, 0, 0}, 2}, {{1, 1, 1, 1}, 4}, {{2, 2, 2, 2}, 10}};
    std::string path = Write(loop ? "three_loop.gif" : "three_once.gif",
                             EncodeGif(2, 2, kPalette, frames, loop));
    DecodedImage decoded;
    ASSERT_TRUE(DecodeImageFile(path, &decoded));
    EXPECT_EQ(decoded.frame_delays, (std::vector<uint32_t>{2, 4, 10}));
    ASSERT_EQ(decoded.frames.size(), 3u);
    // Each frame fills the 2 x 2 picture with a single index, so its last pixel shows whether the
    // frames arrived in order.
    EXPECT_EQ(decoded.frames[0][3], 0xFFFF0000u);
    EXPECT_EQ(decoded.frames[1][3], 0xFF00FF00u);
    EXPECT_EQ(decoded.frames[2][3], 0xFF0000FFu);
  }

  // Delays the system decoder would stretch are kept as the file says.
  DecodedImage fast;
  // Delays of 0 and 1 hundredths come from ScanGif's walk of the file, and stepping through the
  // decoder must still reach the third frame.
  ASSERT_TRUE(DecodeImageFile(
      Write("fast.gif", EncodeGif(1, 1, kPalette, {{{0}, 0}, {{1}, 1}, {{2}, 0}})), &fast));
  EXPECT_EQ(fast.frame_delays, (std::vector<uint32_t>{0, 1, 0}));
  ASSERT_EQ(fast.frames.size(), 3u);
  EXPECT_EQ(fast.frames[2][0], 0xFF0000FFu);
}

TEST_F(ImageInfoTest, UndecodableFilesGiveNothing) {
  std::string png = EncodePng(2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
  std::string gif = EncodeGif(4, 4, kPalette,
                              {{std::vector<uint8_t>(16, 1), 5}, {std::vector<uint8_t>(16, 2), 5},
                               {std::vector<uint8_t>(16, 3), 5}});
  // Covers each way to fail: an image cut in the last or the second frame, which ScanGif catches;
  // a missing, empty or unreadable file; a PNG cut mid-stream; a bitmap whose pixel data runs
  // short; and a directory.
  const std::string paths[] = {
      Write("cut_last_frame.gif", gif.substr(0, gif.size() - 8)),
      Write("cut_second_frame.gif", gif.substr(0, gif.size() / 2)),
      testing::TempDir() + "image_info_unittest_missing.png",
      Write("empty.png", ""),
      Write("text.png", "not a picture at all"),
      Write("cut.png", png.substr(0, png.size() / 2)),
      Write("cut.bmp", BmpClaiming(4)),  // Rows for 4 x 4 pixels, data for one.
      testing::TempDir(),  // A directory.
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    DecodedImage decoded;
    // A stale width checks that a failed decode leaves |out| empty rather than half filled.
    decoded.width = 7;
    EXPECT_FALSE(DecodeImageFile(path, &decoded));
    EXPECT_EQ(decoded.width, 0);
    EXPECT_TRUE(decoded.frames.empty());
    // LoadFromFile fails the same way and gives no ImageInfo.
    EXPECT_EQ(ImageInfo::LoadFromFile(Wide(path), &factory_), nullptr);
  }
}

// Each would take seconds and gigabytes to decode: the header's claim is
// refused before any pixel is made.
TEST_F(ImageInfoTest, RefusesPicturesBeyondThePixelBudget) {
  // The sizes: 20000 squared is 400 million pixels against kMaxImagePixels of 16777216, and 30000
  // squared is 900 million; 40 frames of a 1000 x 1000 canvas make 40 million pixels, over
  // kMaxAnimationPixels of 33554432, though each frame's own image is a single pixel.
  const struct {
    const char* name;
    std::string bytes;
  } bombs[] = {
      {"screen.gif", GifClaiming(20000, 20000, 1)},
      {"frame.gif", GifClaiming(16, 30000, 1)},
      // Every frame is kept at the size of the whole picture: 40 million pixels.
      {"frames.gif", GifClaiming(1000, 1, 40)},
      {"side.png", PngClaiming(30000)},
      {"wide.png", PngClaiming(0x7FFFFFFF)},
      {"side.bmp", BmpClaiming(30000)},
  };
  for (const auto& bomb : bombs) {
    SCOPED_TRACE(bomb.name);
    // Each file is tiny, so the refusal comes from the claimed size and not from
    // kMaxImageFileBytes.
    EXPECT_LT(bomb.bytes.size(), 1000u);
    DecodedImage decoded;
    EXPECT_FALSE(DecodeImageFile(Write(bomb.name, bomb.bytes), &decoded));
    EXPECT_TRUE(decoded.frames.empty());
  }
  // Within the budget the same kind of file decodes.
  DecodedImage small;
  // Three frames of 64 x 64 make 12288 pixels, well inside both limits.
  ASSERT_TRUE(DecodeImageFile(Write("small.gif", GifClaiming(64, 64, 3)), &small));
  EXPECT_EQ(small.frames.size(), 3u);
  EXPECT_EQ(small.width, 64);
}

TEST_F(ImageInfoTest, RunningOutOfMemoryGivesNoPicture) {
  // 1024 x 1024 pixels in a file of a few hundred kilobytes; the decoded
  // frame needs four megabytes.
  std::string path = Write("large.gif", EncodeGif(1024, 1024, kPalette,
                                                  {{std::vector<uint8_t>(1024 * 1024, 2), 0}}));
  {
    // While the limit holds, allocation failures must become a false result and no ImageInfo, not
    // a crash or an escaping exception.
    test::ScopedAllocationLimit limit(1 << 20);
    DecodedImage decoded;
    EXPECT_FALSE(DecodeImageFile(path, &decoded));
    EXPECT_TRUE(decoded.frames.empty());
    EXPECT_EQ(ImageInfo::LoadFromFile(Wide(path), &factory_), nullptr);
  }
  DecodedImage decoded;
  // With the limit gone the same file decodes, so the failure above came from memory alone.
  EXPECT_TRUE(DecodeImageFile(path, &decoded));
}

TEST_F(ImageInfoTest, SpecialFilesAreRefusedAtOnce) {
  // A FIFO would block a reader waiting for a writer, and /dev/zero never ends; both must be
  // refused without waiting.
  const std::string fifo = test::MakeFifo(testing::TempDir() + "image_info_unittest_fifo.png");
  ASSERT_FALSE(fifo.empty());
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    bool decoded = true;
    EXPECT_TRUE(test::FinishesPromptly(fifo, [&] {
      DecodedImage image;
      decoded = DecodeImageFile(path, &image);
    }));
    EXPECT_FALSE(decoded);
  }
}

TEST_F(ImageInfoTest, LoadFromFileFillsBitmapFrames) {
  // Two 3 x 2 frames: the first uses indices 0 to 3 in row order and the second is all white;
  // their delays are 5 and 7.
  std::vector<GifFrame> frames = {{{0, 1, 2, 3, 0, 1}, 5}, {{3, 3, 3, 3, 3, 3}, 7}};
  std::wstring path = Wide(Write("load.gif", EncodeGif(3, 2, kPalette, frames)));
  std::unique_ptr<ImageInfo> info = ImageInfo::LoadFromFile(path, &factory_);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->width(), 3);
  EXPECT_EQ(info->height(), 2);
  EXPECT_EQ(info->key(), path);
  // Every palette entry is opaque and no transparent index is given, so the picture has no alpha.
  EXPECT_FALSE(info->has_alpha());
  // A picture loaded directly is not registered in the shared cache.
  EXPECT_FALSE(info->cached());
  EXPECT_EQ(info->frame_delays(), (std::vector<uint32_t>{5, 7}));
  ASSERT_EQ(info->FrameCount(), 2u);
  // Index 2 is past the last of the two frames.
  EXPECT_EQ(info->Frame(2), nullptr);

  IBitmap* first = info->Frame(0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Width(), 3);
  ASSERT_EQ(first->Height(), 2);
  // Second row, first pixel: palette index 3 (white), as B, G, R, A bytes.
  const uint8_t* row1 = first->PixelBits() + first->Stride();
  EXPECT_EQ(std::vector<uint8_t>(row1, row1 + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
  // First row, third pixel: blue.
  const uint8_t* p = first->PixelBits() + 8;
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// A big picture of one frame lets its pixels go while unused and decodes
// them again, the same, when next asked for; even with its file gone.
TEST_F(ImageInfoTest, ABigPictureLetsItsPixelsGoWhileUnused) {
  constexpr int kSide = 256;  // 256 KiB of pixels: just big.
  // 256 x 256 x 4 bytes equals kBigPictureBytes exactly, and CompressedPng must keep the file at
  // most half of that for the bytes to be kept; an alpha of 0x80 gives the picture alpha.
  const std::string file =
      Write("big.png", test::CompressedPng(kSide, kSide, test::Gradient(kSide, kSide, 0x80)));
  std::unique_ptr<ImageInfo> info = ImageInfo::LoadFromFile(Wide(file), &factory_);
  ASSERT_NE(info, nullptr);
  IBitmap* bitmap = info->Frame(0);
  ASSERT_NE(bitmap, nullptr);
  const size_t bytes = static_cast<size_t>(bitmap->Stride()) * kSide;
  // A copy of the pixels, to compare with what is decoded again.
  const std::vector<uint8_t> before(bitmap->PixelBits(), bitmap->PixelBits() + bytes);

  // Frame(0) above stamped its use before |now|, so a cutoff one second earlier is older than that
  // use and a cutoff one millisecond later is newer.
  const auto now = ImageInfo::Clock::now();
  EXPECT_FALSE(info->ReleasePixelsUnusedSince(now - std::chrono::seconds(1)));  // just drawn
  EXPECT_TRUE(info->HoldsPixels());
  ASSERT_TRUE(info->ReleasePixelsUnusedSince(now + std::chrono::milliseconds(1)));
  EXPECT_FALSE(info->HoldsPixels());
  // Size, frame count and alpha stay known while the pixels are gone.
  EXPECT_EQ(info->FrameCount(), 1u);
  EXPECT_EQ(info->width(), kSide);
  EXPECT_TRUE(info->has_alpha());

  // With the file removed, decoding again can use only the bytes kept at load.
  std::remove(file.c_str());
  bitmap = info->Frame(0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(info->HoldsPixels());
  ASSERT_EQ(static_cast<size_t>(bitmap->Stride()) * bitmap->Height(), bytes);
  EXPECT_EQ(std::vector<uint8_t>(bitmap->PixelBits(), bitmap->PixelBits() + bytes), before);
  // Index 1 is still out of range after decoding again.
  EXPECT_EQ(info->Frame(1), nullptr);
}

// What could not be decoded again, is small, or whose file is about as big
// as its pixels keeps its pixels.
TEST_F(ImageInfoTest, SmallAnimatedUnfiledAndUncompressedPicturesKeepTheirPixels) {
  // |later| is after every load and none of these had a frame asked for, so the time alone would
  // allow a release; what each picture is keeps its pixels.
  const auto later = ImageInfo::Clock::now() + std::chrono::seconds(1);
  std::vector<std::unique_ptr<ImageInfo>> kept;
  // 255 x 256 x 4 bytes is 261120, just under kBigPictureBytes of 262144.
  kept.push_back(ImageInfo::LoadFromFile(
      Wide(Write("small.png", test::CompressedPng(255, 256, test::Gradient(255, 256, 0xFF)))),
      &factory_));
  // The EncodePng file is about as big as its 256 KiB of pixels, more than half of them, so
  // LoadFromFile keeps no bytes.
  kept.push_back(ImageInfo::LoadFromFile(
      Wide(Write("stored.png", EncodePng(256, 256, test::Gradient(256, 256, 0xFF)))), &factory_));
  // Two frames: only a picture of a single frame keeps its file's bytes, however big it is.
  std::vector<GifFrame> frames(2, GifFrame{std::vector<uint8_t>(256 * 256, 1), 5});
  kept.push_back(
      ImageInfo::LoadFromFile(Wide(Write("big.gif", EncodeGif(256, 256, kPalette, frames))), &factory_));
  DecodedImage decoded;
  decoded.width = decoded.height = 256;
  decoded.frames = {std::vector<uint32_t>(256 * 256, 0xFF000000)};
  // Made from pixels, not from a file, so there is nothing to decode again.
  kept.push_back(ImageInfo::FromDecodedImage(decoded, L"unfiled", &factory_));
  for (size_t i = 0; i < kept.size(); ++i) {
    ASSERT_NE(kept[i], nullptr) << i;
    EXPECT_FALSE(kept[i]->ReleasePixelsUnusedSince(later)) << i;
    EXPECT_TRUE(kept[i]->HoldsPixels()) << i;
  }
}

TEST_F(ImageInfoTest, FromDecodedImageRejectsInconsistentPixels) {
  DecodedImage good;
  good.width = 2;
  good.height = 1;
  // Two frames of 2 x 1 pixels with one delay each: the consistent baseline that each bad copy
  // changes in one way.
  good.frames = {{1, 2}, {3, 4}};
  good.frame_delays = {1, 2};
  ASSERT_NE(ImageInfo::FromDecodedImage(good, L"k", &factory_), nullptr);

  DecodedImage short_frame = good;
  short_frame.frames[1].pop_back();
  DecodedImage missing_delay = good;
  missing_delay.frame_delays.pop_back();
  DecodedImage no_frames = good;
  no_frames.frames.clear();
  DecodedImage zero_size = good;
  zero_size.width = 0;
  // A frame one pixel short, one delay for two frames, no frames and a zero width are each
  // refused.
  for (const DecodedImage* bad : {&short_frame, &missing_delay, &no_frames, &zero_size})
    EXPECT_EQ(ImageInfo::FromDecodedImage(*bad, L"k", &factory_), nullptr);
}

}  // namespace
}  // namespace ui
