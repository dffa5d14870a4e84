// Window regions: only the round rectangle the frame windows use.
//
// A region handed to SetWindowRgn belongs to the window from then on:
// DeleteObject on it fails and changes nothing, as on the system.
#ifndef PLATFORM_REGION_H_
#define PLATFORM_REGION_H_

#include "platform/win32_types.h"

namespace platform {

struct RegionRecord;
using HRGN = RegionRecord*;
// Right and bottom exclusive; the corners are quarters of an ellipse of
// `ellipse_width` x `ellipse_height`. Null for an empty rectangle.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipse_width,
                        int ellipse_height);
BOOL DeleteObject(HRGN region);
// Limits where the window shows and takes the pointer to `region` (window
// coordinates); null restores the whole rectangle. Returns 0 for a bad handle.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);

}  // namespace platform

#endif  // PLATFORM_REGION_H_
