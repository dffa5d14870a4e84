// The drawing of a circular progress: a full ring, the value arc over it
// (solid or with a vertical gradient), and an indicator picture turned to the
// arc's end. Kept apart from the control so that the pixels can be checked on a
// small surface. UI thread only.
#ifndef CONTROLS_CIRCLE_PROGRESS_PAINTER_H_
#define CONTROLS_CIRCLE_PROGRESS_PAINTER_H_

#include <cstdint>

#include "platform/win32_types.h"

namespace ui {

class IBitmap;
class IRenderContext;
struct DecodedImage;

struct CircleArcs {
  platform::RECT pos{};     // The control's rectangle; the ring is its inscribed square.
  int circle_width = 1;     // Pen width of both arcs.
  int inset = 1;            // The indicator's width when there is one, else the circle width.
  uint32_t background = 0;  // 0xAARRGGBB of the full ring.
  uint32_t foreground = 0;  // Value arc, or the gradient's start (top).
  uint32_t gradient = 0;    // Gradient end (bottom); 0: a solid value arc.
  double sweep = 0;         // Degrees from the top, positive clockwise.
  IBitmap* indicator = nullptr;  // Not owned; drawn at its own size.
};

// The square the arcs run on (left, top, size), after the inset rule.
void CircleArcRect(const CircleArcs& arcs, double* left, double* top, double* size);

void PaintCircleArcs(IRenderContext* context, const CircleArcs& arcs);

// |image| turned clockwise by |quarter_turns| (0 to 3) quarter turns; every
// frame is turned, width and height swap for odd turns.
void RotateQuarterTurns(DecodedImage* image, int quarter_turns);

}  // namespace ui

#endif  // CONTROLS_CIRCLE_PROGRESS_PAINTER_H_
