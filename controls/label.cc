#include "controls/label.h"

#include <memory>

#include "ui_foundation/render/render_factory_cairo.h"

namespace ui {

uint32_t ApplyAlignWords(uint32_t style, const std::wstring& value) {
  auto has = [&](const wchar_t* word) { return value.find(word) != std::wstring::npos; };
  if (has(L"left"))
    style &= ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (has(L"center")) {
    style &= ~DT_RIGHT;
    style |= DT_CENTER;
  }
  if (has(L"right")) {
    style &= ~(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    style |= DT_RIGHT;
  }
  if (has(L"top")) {
    style &= ~(DT_BOTTOM | DT_VCENTER);
    style |= DT_SINGLELINE;
  }
  if (has(L"vcenter")) {
    style &= ~DT_BOTTOM;
    style |= DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  }
  if (has(L"bottom")) {
    style &= ~DT_VCENTER;
    style |= DT_BOTTOM | DT_SINGLELINE;
  }
  return style;
}

IRenderContext* MeasuringContext() {
  // Text extents need no surface of any size; one context serves every
  // control of the thread that has not joined a window yet.
  thread_local std::unique_ptr<IRenderContext> context;
  if (!context) {
    // Before the shared resources start there is no shared factory; text is
    // measured the same way without one.
    RenderFactory_Cairo own;
    IRenderFactory* factory = SharedResources::RenderFactory();
    context = (factory ? factory : &own)->CreateRenderContext();
    context->Resize(1, 1);
  }
  return context.get();
}

}  // namespace ui
