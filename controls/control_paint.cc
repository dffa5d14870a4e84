// Painting of Control: the three paint paths, the layers, images and the
// background animation of multi-frame pictures.
#include <algorithm>
#include <cassert>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/timer_manager.h"
#include "platform/rect.h"
#include "ui_foundation/image_info.h"
#include "ui_foundation/render/auto_clip.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

// A side of -1 means unset, and a rectangle is used only when all four sides are set; for example,
// {0, 0, -1, 5} counts as unset.
bool FullySet(const platform::RECT& r) {
  return r.left != -1 && r.top != -1 && r.right != -1 && r.bottom != -1;
}

// Relative picture files are read from the window's resource folder.
std::wstring ImagePath(Window* window, const std::wstring& file) {
  // An empty name comes back unchanged. A name that starts with '/' or holds a ':' is taken as it
  // stands. Anything else is put after the resource directory and the window's folder, with a '/'
  // added only when the joined folder lacks a trailing separator, so a directory "res/" and a file
  // "a.png" give "res/a.png".
  if (file.empty())
    return file;
  if (file[0] == L'/' || file.find(L':') != std::wstring::npos)
    return file;
  std::wstring path = SharedResources::ResourceDirectory();
  if (window)
    path += window->WindowResourceFolder();
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\')
    path += L'/';
  return path + file;
}

}  // namespace

// --- Paint paths ----------------------------------------------------------

void Control::Paint(IRenderContext* context, const platform::RECT& dirty) {
  assert(thread_checker_.CalledOnValidThread());
  // Alpha 0 hides the control together with its children.
  if (alpha_ == 0)
    return;
  platform::RECT paint;
  if (!platform::IntersectRect(&paint, dirty, pos_))
    return;
  const int width = pos_.right - pos_.left;
  const int height = pos_.bottom - pos_.top;
  // Translucent or cached controls are drawn through an offscreen surface. A new surface comes
  // from the shared factory, or else from a clone of the target, and is marked dirty so that its
  // first use fills it.
  if (alpha_ < 255 || cache_) {
    if (!surface_) {
      if (IRenderFactory* factory = SharedResources::RenderFactory())
        surface_ = factory->CreateRenderContext();
      if (!surface_)
        surface_ = context->Clone();
      cache_dirty_ = true;
    }
    // Without a surface the control is drawn directly, and its alpha is not applied.
    if (!surface_) {
      PaintDirect(context, dirty);
      return;
    }
    // A resize that changed the surface lost its pixels, so the layers must be painted again.
    if (surface_->Resize(width, height))
      cache_dirty_ = true;
    // For a translucent control, PaintToSurface paints the children straight onto the target
    // before the blend, so the half-strength layers lie over them. A cached opaque control instead
    // paints its children after the blend, on top of the cached layers, so they are never cached.
    if (cache_dirty_)
      PaintToSurface(context, alpha_ < 255, dirty);
    // Only the visible part is copied. The source is in surface coordinates: with pos_.left 10 and
    // paint.left 15, it starts at x 5.
    context->BlendFrom(paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top,
                       surface_->DeviceContext(), paint.left - pos_.left, paint.top - pos_.top,
                       paint.right - paint.left, paint.bottom - paint.top,
                       static_cast<uint8_t>(std::clamp(alpha_, 0, 255)));
    if (alpha_ < 255) {
      // Rebuilt on every translucent paint, so it never goes stale.
      surface_.reset();
    } else {
      PaintChildren(context, dirty);
    }
    return;
  }
  PaintDirect(context, dirty);
}

void Control::PaintToSurface(IRenderContext* context, bool with_children,
                             const platform::RECT& dirty) {
  // The origin and both transparency flags are saved and then restored in reverse order. The clips
  // live in their own block, so they are gone before the children paint.
  const bool round = border_round_.cx > 0 || border_round_.cy > 0;
  surface_->ClearPixels();
  const platform::POINT old_origin =
      surface_->SetOrigin(pos_.left + render_offset_.x, pos_.top + render_offset_.y);
  const bool old_transparent = window_ ? window_->SetRenderTransparent(true) : false;
  const bool old_surface_transparent = surface_->SetTransparent(true);
  {
    AutoClip clip(surface_.get(), pos_, clip_);
    AutoClip round_clip(surface_.get(), pos_, border_round_.cx, border_round_.cy, round);
    PaintLayers(surface_.get(), pos_);
  }
  if (with_children)
    PaintChildren(context, dirty);
  surface_->SetTransparent(old_surface_transparent);
  if (window_)
    window_->SetRenderTransparent(old_transparent);
  surface_->SetOrigin(old_origin.x, old_origin.y);
  // Cleared last, so the next cached paint blends without repainting until something marks the
  // cache dirty again.
  cache_dirty_ = false;
}

void Control::PaintDirect(IRenderContext* context, const platform::RECT& dirty) {
  // Clips nest through AutoClip; the context's single saved state would not.
  const bool round = border_round_.cx > 0 || border_round_.cy > 0;
  AutoClip clip(context, pos_, clip_);
  // Both clips stay active through PaintChildren, so children are cut by this control's clip and
  // rounded corners too. The origin is restored before the clips unwind at the end of the scope.
  AutoClip round_clip(context, pos_, border_round_.cx, border_round_.cy, round);
  const platform::POINT old_origin = context->OffsetOrigin(render_offset_.x, render_offset_.y);
  PaintLayers(context, dirty);
  PaintChildren(context, dirty);
  context->SetOrigin(old_origin.x, old_origin.y);
}

// paint_rect_ keeps the overlap of the dirty area and the control for the layer painters below.
// The layers go bottom to top: colour, image, state colours, state images, text, border.
void Control::PaintLayers(IRenderContext* context, const platform::RECT& dirty) {
  if (!platform::IntersectRect(&paint_rect_, dirty, pos_))
    return;
  PaintBackgroundColor(context);
  PaintBackgroundImage(context);
  PaintStateColors(context);
  PaintStateImages(context);
  PaintText(context);
  PaintBorder(context);
}

// A colour that resolves to 0 counts as unset. A gradient needs both colours to resolve; if either
// fails, nothing is filled and there is no fallback to the solid colour.
void Control::PaintBackgroundColor(IRenderContext* context) {
  if (bk_color_.empty())
    return;
  const uint32_t color = SharedResources::TextColor(bk_color_);
  if (!bk_color2_.empty()) {
    const uint32_t color2 = SharedResources::TextColor(bk_color2_);
    if (color != 0 && color2 != 0)
      context->FillGradient(paint_rect_, color, color2);
    return;
  }
  if (color == 0)
    return;
  // A translucent colour covers the whole control, so that repainting a part
  // of it cannot stack the alpha.
  if ((color >> 24) == 0xFF)
    context->FillColor(paint_rect_, color);
  else
    context->FillColor(pos_, color);
}

void Control::PaintBackgroundImage(IRenderContext* context) {
  DrawImage(context, &bk_image_);
}

void Control::PaintStateColors(IRenderContext* context) {
  state_colors_.Paint(context, state_);
}

void Control::PaintStateImages(IRenderContext* context) {
  state_images_.Paint(context, StateImageKind::kBackground, state_);
  state_images_.Paint(context, StateImageKind::kFore, state_);
}

// Any positive per-side size takes precedence over the single border size. For the single size,
// the rectangle is inset by half the thickness and an odd size loses one more pixel at the right
// and bottom: size 3 on {0, 0, 20, 20} gives {1, 1, 18, 18}.
void Control::PaintBorder(IRenderContext* context) {
  if (border_color_.empty())
    return;
  const uint32_t color = SharedResources::TextColor(border_color_);
  if (color == 0)
    return;
  const platform::RECT& b = border_sizes_;
  if (b.left <= 0 && b.top <= 0 && b.right <= 0 && b.bottom <= 0) {
    if (border_size_ < 1)
      return;
    platform::RECT r = pos_;
    const int half = border_size_ / 2;
    r.left += half;
    r.top += half;
    r.right -= half;
    r.bottom -= half;
    if (border_size_ % 2 != 0) {
      r.right -= 1;
      r.bottom -= 1;
    }
    if (border_round_.cx > 0 || border_round_.cy > 0)
      context->DrawRoundRect(r, border_round_, border_size_, color);
    else
      context->DrawRect(r, border_size_, color);
    return;
  }
  // Each side's line runs along the middle of its own thickness. A one-pixel line ends one pixel
  // short of the far edge. The right and bottom lines round their half up, so size 1 or 2 both sit
  // at pos_.right - 1.
  if (b.left > 0) {
    const int x = pos_.left + b.left / 2;
    context->DrawLine({x, pos_.top, x, b.left == 1 ? pos_.bottom - 1 : pos_.bottom}, b.left, color);
  }
  if (b.top > 0) {
    const int y = pos_.top + b.top / 2;
    context->DrawLine({pos_.left, y, b.top == 1 ? pos_.right - 1 : pos_.right, y}, b.top, color);
  }
  if (b.right > 0) {
    const int x = pos_.right - (b.right + 1) / 2;
    context->DrawLine({x, pos_.top, x, b.right == 1 ? pos_.bottom - 1 : pos_.bottom}, b.right,
                      color);
  }
  if (b.bottom > 0) {
    const int y = pos_.bottom - (b.bottom + 1) / 2;
    context->DrawLine({pos_.left, y, b.bottom == 1 ? pos_.right - 1 : pos_.right, y}, b.bottom,
                      color);
  }
}

// --- Images ---------------------------------------------------------------

bool Control::LoadImage(ImageRecord* record) {
  // An attached picture is reused. Otherwise the shared store is asked for the resolved path, and
  // on failure the record stays empty and the result is false.
  const std::wstring& file = record->image_spec().file;
  if (file.empty())
    return false;
  if (record->picture())
    return true;
  std::shared_ptr<ImageInfo> picture = SharedResources::AcquireImage(ImagePath(window_, file));
  if (!picture)
    return false;
  record->set_picture(std::move(picture));
  return true;
}

// |modify| changes a copy of the spec, so the record keeps its own attributes. A set dest is
// relative to the control's top-left corner, and an unset source takes the whole picture. A fade
// of -1 uses the spec's fade; any other value is clamped to 0..255.
bool Control::DrawImage(IRenderContext* context, ImageRecord* record, const std::wstring& modify,
                        int fade) {
  if (record->image_spec().file.empty()) {
    record->set_picture(nullptr);
    return false;
  }
  if (!LoadImage(record))
    return false;
  ImageSpec attributes = record->image_spec();
  if (!modify.empty())
    ParseImageSpec(&attributes, modify);
  platform::RECT dest = pos_;
  if (FullySet(attributes.dest)) {
    dest = attributes.dest;
    platform::OffsetRect(&dest, pos_.left, pos_.top);
  }
  const ImageInfo& picture = *record->picture();
  platform::RECT source = attributes.source;
  if (!FullySet(source))
    source = {0, 0, picture.width(), picture.height()};
  if (bk_image_.FrameCount() > 1 && animate_bk_ && !bk_image_.playing()) {
    // The start invalidates and the next paint draws; a picture that cannot
    // play is drawn as it stands.
    PlayBkAnimation();
    if (bk_image_.playing())
      return true;
  }
  IBitmap* bitmap = record->CurrentBitmap();
  if (!bitmap)
    return false;
  const uint8_t alpha =
      fade == -1 ? attributes.fade : static_cast<uint8_t>(std::clamp(fade, 0, 255));
  context->DrawImage(paint_rect_, bitmap, picture.has_alpha(), dest, source, attributes.corner,
                     alpha, attributes.tile_x, attributes.tile_y);
  return true;
}

// Does nothing when a picture is already attached or no file is named. Otherwise it attaches
// whatever FindCachedImage returns for the resolved path.
void Control::LoadImageFromCache() {
  if (bk_image_.picture() || bk_image_.image_spec().file.empty())
    return;
  if (auto picture =
          SharedResources::FindCachedImage(ImagePath(window_, bk_image_.image_spec().file)))
    bk_image_.set_picture(std::move(picture));
}

// Unlike ClearImages, this rewinds to frame 0 and leaves the state images alone.
void Control::UnloadImage() {
  StopBkAnimation();
  bk_image_.set_picture(nullptr);
  bk_image_.set_current_frame(0);
}

void Control::ClearImages() {
  state_images_.ClearPictures();
  StopBkAnimation();
  bk_image_.set_picture(nullptr);
}

void Control::StopBkAnimation() {
  bk_image_.set_playing(false);
  bk_animation_flag_.Cancel();
}

// Handles both the start and every timer tick. A start rewinds to frame 0. A zero first delay
// leaves the animation unplayed, so DrawImage draws the still frame.
void Control::PlayBkAnimation() {
  if (!bk_image_.picture() || bk_image_.FrameCount() <= 1 || !bk_image_.ContinuePlay()) {
    StopBkAnimation();
    return;
  }
  // The pending timer is cancelled first, so at most one tick is ever outstanding.
  auto schedule = [this](int delay) {
    bk_animation_flag_.Cancel();
    TimerManager::GetInstance()->ScheduleTimer(
        &bk_animation_flag_, [this] { PlayBkAnimation(); }, delay, -1);
  };
  if (!bk_image_.playing()) {
    bk_image_.set_current_frame(0);
    bk_animation_flag_.Cancel();
    const int delay = static_cast<int>(bk_image_.CurrentFrameDelay());
    if (delay == 0)
      return;
    bk_image_.set_playing(true);
    schedule(delay);
    Invalidate();
    return;
  }
  const int old_delay = static_cast<int>(bk_image_.CurrentFrameDelay());
  bk_image_.AdvanceFrame();
  // When the play count is used up, the last frame stays on screen. animate_bk_ is cleared so
  // later paints do not start again. The key-1 end handlers then run on a copy, with kEventNone.
  // For example, three frames with playcount 1 reach frame 2 after two ticks and end on the third.
  if (!bk_image_.ContinuePlay()) {
    animate_bk_ = false;
    bk_image_.set_current_frame(bk_image_.FrameCount() - 1);
    StopBkAnimation();
    std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
    auto it = animation_end_handlers_.find(1);
    if (it != animation_end_handlers_.end()) {
      EventArgs args;
      args.type = kEventNone;
      args.sender = this;
      const EventCallbackList list = it->second;
      RunEventCallbacks(list, &args);
      if (alive.expired())
        return;
    }
    Invalidate();
    return;
  }
  const int new_delay = static_cast<int>(bk_image_.CurrentFrameDelay());
  // A zero delay on either frame stops the animation. A changed delay re-arms the timer; an equal
  // one keeps the running timer.
  if (old_delay == 0 || new_delay == 0) {
    StopBkAnimation();
  } else if (new_delay != old_delay) {
    schedule(new_delay);
  }
  Invalidate();
}

}  // namespace ui
