// Scope guard for clipping: sets a clip on construction and clears it on
// destruction, so early returns cannot leave a clip pushed.
#ifndef UI_FOUNDATION_RENDER_AUTO_CLIP_H_
#define UI_FOUNDATION_RENDER_AUTO_CLIP_H_

#include "platform/win32_types.h"
#include "task_runtime/weak_callback.h"

namespace ui {

class IRenderContext;

class AutoClip : public nbase::SupportWeakCallback {
 public:
  // Rectangular clip; nothing at all when |enabled| is false.
  AutoClip(IRenderContext* render_context, const platform::RECT& rect,
           bool enabled = true);
  // Rounded clip with a corner ellipse of corner_width x corner_height.
  AutoClip(IRenderContext* render_context, const platform::RECT& rect,
           int corner_width, int corner_height, bool enabled = true);
  AutoClip(const AutoClip&) = delete;
  AutoClip& operator=(const AutoClip&) = delete;
  ~AutoClip() override;

 private:
  IRenderContext* render_context_ = nullptr;
  bool enabled_ = false;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_AUTO_CLIP_H_
