// Paths, matrices and pens: geometry queries without a surface.
#include "ui_foundation/render/path_cairo.h"

#include <gtest/gtest.h>

#include "ui_foundation/render/render_factory_cairo.h"

namespace ui {
namespace {

// Both squares run clockwise. A point in the inner square is crossed twice, which makes it outside
// under even-odd but gives a winding count of 2, so it is inside under nonzero winding.
TEST(PathCairoTest, FillModesDecideTheInsideOfOverlaps) {
  RenderFactory_Cairo factory;
  auto path = factory.CreatePath();
  path->AddRect(0, 0, 20, 20);
  path->AddRect(5, 5, 15, 15);  // Same direction: a hole only for alternate.
  EXPECT_EQ(path->FillMode(), IPath::kFillModeAlternate);
  EXPECT_TRUE(path->ContainsPoint(2, 2));
  EXPECT_FALSE(path->ContainsPoint(10, 10));
  path->SetFillMode(IPath::kFillModeWinding);
  EXPECT_TRUE(path->ContainsPoint(10, 10));
  EXPECT_FALSE(path->ContainsPoint(25, 25));
  path->Reset();
  EXPECT_FALSE(path->ContainsPoint(2, 2));
  EXPECT_EQ(path->FillMode(), IPath::kFillModeAlternate);
}

// CloseFigure adds the line from (0,10) back to (0,0), which closes the square. After StartFigure
// the second AddLine begins with a move, so there are two separate subpaths that enclose no area
// at (5,5).
TEST(PathCairoTest, FiguresConnectUntilStartedAnew) {
  RenderFactory_Cairo factory;
  auto path = factory.CreatePath();
  path->AddLine(0, 0, 10, 0);
  path->AddLine(10, 10, 0, 10);  // Joined to the first: a closed-looking square.
  path->CloseFigure();
  EXPECT_TRUE(path->ContainsPoint(5, 5));
  path->Reset();
  path->AddLine(0, 0, 10, 0);
  path->StartFigure();
  path->AddLine(10, 10, 0, 10);  // Two separate strokes enclose nothing.
  EXPECT_FALSE(path->ContainsPoint(5, 5));
}

// (10,30) is the ellipse's leftmost point, so it lies on the stroke. (30,30) is the centre, which
// is inside the fill but 20 away from the stroke.
TEST(PathCairoTest, BoundsWidenWithThePen) {
  RenderFactory_Cairo factory;
  auto path = factory.CreatePath();
  path->AddEllipse(10, 20, 50, 40);
  EXPECT_EQ(path->Bounds(nullptr), (platform::RECT{10, 20, 50, 40}));
  auto pen = factory.CreatePen(0xFF000000u, 4);
  EXPECT_EQ(path->Bounds(pen.get()), (platform::RECT{8, 18, 52, 42}));
  EXPECT_TRUE(path->StrokeContainsPoint(10, 30, pen.get()));
  EXPECT_FALSE(path->StrokeContainsPoint(30, 30, pen.get()));
  EXPECT_TRUE(path->ContainsPoint(30, 30));
  EXPECT_FALSE(path->ContainsPoint(11, 21));  // Outside the ellipse's curve.
}

TEST(PathCairoTest, ArcsPiesPolygonsAndCurves) {
  RenderFactory_Cairo factory;
  auto pie = factory.CreatePath();
  // With centre (20,20), the arc runs from (40,20) at 0 degrees to (20,40) at 90 degrees. (28,28)
  // is inside the pie, while (12,28) and (28,12) lie in the quarters on either side.
  pie->AddPie(0, 0, 40, 40, 0, 90);  // Lower-right quarter (y points down).
  EXPECT_TRUE(pie->ContainsPoint(28, 28));
  EXPECT_FALSE(pie->ContainsPoint(12, 28));
  EXPECT_FALSE(pie->ContainsPoint(28, 12));

  auto arc = factory.CreatePath();
  // From 180 to 360 degrees the arc runs from (0,10) through (20,0) to (40,10), so its bounds end
  // at the centre line y = 10.
  arc->AddArc(0, 0, 40, 20, 180, 180);  // Upper half of the ellipse.
  EXPECT_EQ(arc->Bounds(nullptr), (platform::RECT{0, 0, 40, 10}));

  const platform::POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
  auto polygon = factory.CreatePath();
  polygon->AddPolygon(triangle, 3);
  EXPECT_TRUE(polygon->ContainsPoint(4, 4));
  // The hypotenuse is x + y = 20, so (15,15) with sum 30 lies outside.
  EXPECT_FALSE(polygon->ContainsPoint(15, 15));

  // The curve passes through its points.
  const platform::POINT points[] = {{0, 0}, {10, 10}, {20, 0}};
  auto curve = factory.CreatePath();
  curve->AddCurve(points, 3);
  auto pen = factory.CreatePen(0xFF000000u, 2);
  EXPECT_TRUE(curve->StrokeContainsPoint(10, 10, pen.get()));
  EXPECT_FALSE(curve->StrokeContainsPoint(10, 0, pen.get()));
  // The middle point (10,10) is on the curve and y grows downward, so the bounds reach at least y
  // = 10.
  EXPECT_GE(curve->Bounds(nullptr).bottom, 10);
}

TEST(PathCairoTest, TransformAppliesTheMatrix) {
  RenderFactory_Cairo factory;
  auto path = factory.CreatePath();
  path->AddRect(0, 0, 10, 4);
  auto clone = path->Clone();

  auto matrix = factory.CreateMatrix();
  matrix->Translate(100, 0);
  // Points are scaled first: (10,4) becomes (20,12), then moves by 100 in x, giving
  // (100,0)-(120,12).
  matrix->Scale(2, 3);  // Prepended: scales before the translation.
  path->Transform(matrix.get());
  EXPECT_EQ(path->Bounds(nullptr), (platform::RECT{100, 0, 120, 12}));
  EXPECT_EQ(clone->Bounds(nullptr), (platform::RECT{0, 0, 10, 4}));  // Unchanged.

  auto rotate = factory.CreateMatrix();
  // Turning the 10 x 4 box a quarter turn about (5,2) gives a 4 x 10 box with the same centre: x
  // from 3 to 7, y from -3 to 7.
  rotate->RotateAt(90, {5, 2});  // Clockwise about the rectangle's centre.
  clone->Transform(rotate.get());
  EXPECT_EQ(clone->Bounds(nullptr), (platform::RECT{3, -3, 7, 7}));
}

TEST(PenCairoTest, KeepsItsSettingsAndClones) {
  RenderFactory_Cairo factory;
  auto pen = factory.CreatePen(0x11223344u, 3);
  pen->SetStartCap(IPen::kCapRound);
  pen->SetEndCap(IPen::kCapSquare);
  pen->SetDashCap(IPen::kDashCapRound);
  pen->SetLineJoin(IPen::kJoinBevel);
  pen->SetDashStyle(IPen::kDashStyleDot);
  // Cloned before the width and colour change, so the copy must keep the earlier values.
  auto copy = pen->Clone();
  pen->SetWidth(9);
  pen->SetColor(0);
  EXPECT_EQ(copy->Width(), 3);
  EXPECT_EQ(copy->Color(), 0x11223344u);
  EXPECT_EQ(copy->StartCap(), IPen::kCapRound);
  EXPECT_EQ(copy->EndCap(), IPen::kCapSquare);
  EXPECT_EQ(copy->DashCap(), IPen::kDashCapRound);
  EXPECT_EQ(copy->LineJoin(), IPen::kJoinBevel);
  EXPECT_EQ(copy->DashStyle(), IPen::kDashStyleDot);
  EXPECT_EQ(pen->Width(), 9);

  // A dotted stroke leaves gaps.
  auto path = factory.CreatePath();
  path->AddLine(0, 10, 100, 10);
  auto dotted = factory.CreatePen(0xFF000000u, 4);
  dotted->SetDashStyle(IPen::kDashStyleDot);
  EXPECT_TRUE(dotted->DashStyle() == IPen::kDashStyleDot);
  auto solid = factory.CreatePen(0xFF000000u, 4);
  EXPECT_TRUE(path->StrokeContainsPoint(6, 10, solid.get()));
  // Both pens are 4 wide; the test expects x = 6 to fall in a gap of the dot pattern.
  EXPECT_FALSE(path->StrokeContainsPoint(6, 10, dotted.get()));
}

}  // namespace
}  // namespace ui
