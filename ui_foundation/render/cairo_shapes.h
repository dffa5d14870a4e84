// Path building shared by the drawing objects (Cairo types; .cc files only).
#ifndef UI_FOUNDATION_RENDER_CAIRO_SHAPES_H_
#define UI_FOUNDATION_RENDER_CAIRO_SHAPES_H_

#include <cairo.h>

namespace ui {

// Elliptical arc in the box (x, y, width, height); angles in degrees,
// clockwise. Connects to the current point with a line, as Win32 paths do.
void AddArcPath(cairo_t* cr, double x, double y, double width, double height,
                double start_degrees, double sweep_degrees);

// Closed rounded rectangle with corner ellipses of ellipse_width x
// ellipse_height (clamped to the box).
void AddRoundRectPath(cairo_t* cr, double x, double y, double width, double height,
                      double ellipse_width, double ellipse_height);

// Closed ellipse in the box.
void AddEllipsePath(cairo_t* cr, double x, double y, double width, double height);

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_CAIRO_SHAPES_H_
