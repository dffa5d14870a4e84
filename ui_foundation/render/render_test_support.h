// Helpers for the render tests: pixel access and generated images.
#ifndef UI_FOUNDATION_RENDER_RENDER_TEST_SUPPORT_H_
#define UI_FOUNDATION_RENDER_RENDER_TEST_SUPPORT_H_

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "ui_foundation/render/render_factory_cairo.h"
#include "ui_foundation/render/render_interfaces.h"

namespace ui::testing {

// A stored pixel as 0xAARRGGBB, premultiplied (the bytes B, G, R, A in memory).
inline uint32_t PixelAt(const uint8_t* bits, int width, int x, int y) {
  uint32_t value;
  std::memcpy(&value, bits + (static_cast<size_t>(y) * width + x) * 4, 4);
  return value;
}

inline uint32_t PixelAt(IRenderContext* context, int x, int y) {
  return PixelAt(context->PixelBits(), context->Width(), x, y);
}

inline uint32_t PixelAt(IBitmap* bitmap, int x, int y) {
  return PixelAt(bitmap->PixelBits(), bitmap->Width(), x, y);
}

inline uint8_t AlphaOf(uint32_t pixel) {
  return static_cast<uint8_t>(pixel >> 24);
}

// A width x height bitmap whose pixels (premultiplied 0xAARRGGBB) come from
// |pixel|(x, y).
inline std::unique_ptr<IBitmap> MakeBitmap(int width, int height,
                                           const std::function<uint32_t(int, int)>& pixel) {
  RenderFactory_Cairo factory;
  std::unique_ptr<IBitmap> bitmap = factory.CreateBitmap();
  if (!bitmap->Create(width, height))
    return nullptr;
  uint8_t* bits = bitmap->PixelBits();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixel(x, y);
      std::memcpy(bits + static_cast<size_t>(y) * bitmap->Stride() + x * 4, &value, 4);
    }
  }
  bitmap->MarkDirty();
  return bitmap;
}

inline std::unique_ptr<IRenderContext> MakeContext(int width, int height) {
  RenderFactory_Cairo factory;
  std::unique_ptr<IRenderContext> context = factory.CreateRenderContext();
  context->Resize(width, height);
  return context;
}

// Bounding box of the pixels with alpha above 0; empty when none.
inline platform::RECT InkBounds(IRenderContext* context) {
  platform::RECT box = {context->Width(), context->Height(), 0, 0};
  for (int y = 0; y < context->Height(); ++y) {
    for (int x = 0; x < context->Width(); ++x) {
      if (AlphaOf(PixelAt(context, x, y)) == 0)
        continue;
      box.left = std::min<int32_t>(box.left, x);
      box.top = std::min<int32_t>(box.top, y);
      box.right = std::max<int32_t>(box.right, x + 1);
      box.bottom = std::max<int32_t>(box.bottom, y + 1);
    }
  }
  if (box.right == 0)
    return {};
  return box;
}

}  // namespace ui::testing

#endif  // UI_FOUNDATION_RENDER_RENDER_TEST_SUPPORT_H_
