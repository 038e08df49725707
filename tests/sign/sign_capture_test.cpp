// Capture of a signature outline from the curves of a drawing: loops with
// their holes, centring and enlargement, the merge of collinear pieces, open
// outlines, degenerate selections and the bounded sampling of long curves.
#include "capture_support.h"

#include "sign/sign_capture.h"
#include "sign/sign_library.h"

#include "core/ui_progress.h"

#include "ui/gdi.h"

#include <algorithm>
#include <cmath>

using signtest::CaptureTest;

namespace {

// Gathers each shape's Type in capture order, so a test can compare the whole sequence at once,
// e.g. {1, 0} for the outer square followed by the inner one in the hole test.
std::vector<int> typesOf(const KX_Sign& e) {
    std::vector<int> types;
    for (const auto& s : e.Shapes) types.push_back(s->Type);
    return types;
}

// Dereferences max_element directly, so the vector must not be empty; every caller passes a
// captured X or Y list.
double largest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}
double smallest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Checked as present after the open outline and the flat spline, and as absent when nothing was
// selected.
const std::wstring kOpenOutline = L"\n签名边线不封闭或签名边线不在X-Y平面内!\n";

} // namespace

TEST_F(CaptureTest, ASquareOfLinesOrOfAClosedPolylineIsOneCentredEnlargedOutline) {
    for (bool polyline : {false, true}) {
        SCOPED_TRACE(polyline ? "polyline" : "lines");
        // Erases what the previous pass drew, so each pass captures only its own square.
        for (cad::ObjectId id : modelSpace()) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forWrite);
            e->erase();
        }
        if (polyline)
            addRect(0, 0, 10, 10);
        else
            addSquareLines(0, 0, 10, 10);
        KX_Sign e;
        selectAll();
        ASSERT_TRUE(Sign_CaptureShape(e));
        ASSERT_EQ(typesOf(e), std::vector<int>{1});
        const MyShape& s = *e.Shapes[0];
        // Four corners plus the first point repeated at the end to close the loop, as the front
        // and back checks confirm.
        ASSERT_EQ(s.X.size(), 5u);
        EXPECT_EQ(s.X.front(), s.X.back());
        EXPECT_EQ(s.Y.front(), s.Y.back());
        // The 10-unit square comes out 100 units wide and high, centred on the origin, while the
        // 300 x 200 outline in the next test keeps its size.
        EXPECT_DOUBLE_EQ(e.Width, 100.0);
        EXPECT_DOUBLE_EQ(e.Height, 100.0);
        EXPECT_DOUBLE_EQ(smallest(s.X), -50.0);
        EXPECT_DOUBLE_EQ(largest(s.X), 50.0);
        EXPECT_DOUBLE_EQ(smallest(s.Y), -50.0);
        EXPECT_DOUBLE_EQ(largest(s.Y), 50.0);
    }
    // Capture must leave no progress window behind.
    EXPECT_EQ(App_ProgressWnd, nullptr);
}

TEST_F(CaptureTest, AnInnerSquareIsAHoleThatThePreviewPaintsGreyInsideTheGreenOutline) {
    // The outer square spans 0..300 by 0..200, the inner one 100..200 by 50..150, so both share
    // the centre (150, 100).
    addSquareLines(0, 0, 300, 200);
    addRect(100, 50, 200, 150);
    KX_Sign e;
    selectAll();
    ASSERT_TRUE(Sign_CaptureShape(e));
    EXPECT_EQ(typesOf(e), (std::vector<int>{1, 0}));
    // Large enough already: the size stays, centred on (150, 100).
    EXPECT_DOUBLE_EQ(e.Width, 300.0);
    EXPECT_DOUBLE_EQ(e.Height, 200.0);
    // The inner square's x of 100..200, less the centre's 150, gives -50..50; the outer square's y
    // of 0..200, less 100, gives -100 as its least.
    EXPECT_DOUBLE_EQ(largest(e.Shapes[1]->X), 50.0);
    EXPECT_DOUBLE_EQ(smallest(e.Shapes[0]->Y), -100.0);

    // A 220 x 220 raster: the centre falls in the hole, x = 30 on the outline band, and the corner
    // on the background, which is the same grey as the hole.
    ui::RasterDC dc(220, 220);
    e.PaintPreview(dc, ui::Rect{0, 0, 220, 220});
    const ui::Pixels& px = dc.pixels();
    EXPECT_EQ(px.colorAt(110, 110), ui::rgb(192, 192, 192)); // the hole
    EXPECT_EQ(px.colorAt(30, 110), ui::rgb(0, 76, 0));       // the outline around it
    EXPECT_EQ(px.colorAt(2, 2), ui::rgb(192, 192, 192));     // the background
}

TEST_F(CaptureTest, SeparateSquaresAreTwoOutlinesAndCoincidingOnesCancel) {
    addSquareLines(0, 0, 10, 10);
    addRect(20, 0, 30, 10);
    KX_Sign two;
    selectAll();
    ASSERT_TRUE(Sign_CaptureShape(two));
    EXPECT_EQ(typesOf(two), (std::vector<int>{1, 1}));

    // Two coinciding loops (the merge makes one of coinciding drawn lines, so
    // they are handed to the area test directly) cancel: success, no shape.
    Sign_Capture cap;
    const Sign_Loop square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    cap.Loops = {square, square};
    // Each loop becomes its own region, so the two identical squares give two regions.
    Sign_LoopsToRegions(cap);
    ASSERT_EQ(cap.Regions.size(), 2u);
    KX_Sign none;
    // (5, 5, 0) is the square's centre; the capture still reports success, but the two regions
    // leave no shape.
    EXPECT_TRUE(Sign_RegionsToShapes(cap, none, {5, 5, 0}));
    EXPECT_TRUE(none.Shapes.empty());
}

TEST_F(CaptureTest, ACircleBecomesALoopOfAtLeastTwelveSegments) {
    add(new cad::Circle({5, 5, 0}, cad::Vector3d::zAxis(), 5));
    KX_Sign e;
    selectAll();
    ASSERT_TRUE(Sign_CaptureShape(e));
    ASSERT_EQ(typesOf(e), std::vector<int>{1});
    // At least twelve segments need at least 13 points, because the first point is repeated at the
    // end.
    EXPECT_GE(e.Shapes[0]->X.size(), 13u);
    // A circle of diameter 10 gives the same sum of 200 that the enlarged 10-unit square gives as
    // 100 + 100.
    EXPECT_NEAR(e.Width + e.Height, 200.0, 1e-9);
}

TEST_F(CaptureTest, CollinearPiecesAreMergedAndCounted) {
    // The bottom edge is split at x = 4 into two collinear pieces, so five lines are drawn; after
    // the merge the loop has the five points of a plain square.
    addLine({0, 0, 0}, {4, 0, 0});
    addLine({4, 0, 0}, {10, 0, 0});
    addLine({10, 0, 0}, {10, 10, 0});
    addLine({10, 10, 0}, {0, 10, 0});
    addLine({0, 10, 0}, {0, 0, 0});
    KX_Sign e;
    selectAll();
    ASSERT_TRUE(Sign_CaptureShape(e));
    EXPECT_NE(cad::commandLineText().find(L"\n签名图形中原来的5条直线被合并为4条直线\n"), std::wstring::npos);
    ASSERT_EQ(typesOf(e), std::vector<int>{1});
    EXPECT_EQ(e.Shapes[0]->X.size(), 5u);
}

TEST_F(CaptureTest, AGapSmallerThanAFifthOfTheShortestPieceClosesInTheSecondPass) {
    addLine({0, 0, 0}, {10, 0, 0});
    addLine({10, 0, 0}, {10, 10, 0});
    addLine({10, 10, 0}, {0, 10, 0});
    // The left edge stops at y = 0.5, leaving a gap of 0.5. The shortest piece is this edge at
    // 9.5, a fifth of which is 1.9, so the gap closes.
    addLine({0, 10, 0}, {0, 0.5, 0});
    KX_Sign e;
    selectAll();
    ASSERT_TRUE(Sign_CaptureShape(e));
    EXPECT_EQ(typesOf(e), std::vector<int>{1});
}

TEST_F(CaptureTest, OpenOrDegenerateSelectionsAddNothing) {
    // An open outline.
    addLine({0, 0, 0}, {10, 0, 0});
    addLine({10, 0, 0}, {10, 10, 0});
    addLine({10, 10, 0}, {0, 10, 0});
    // Three sides of a square with the fourth missing: capture fails and adds no shape.
    KX_Sign open;
    selectAll();
    EXPECT_FALSE(Sign_CaptureShape(open));
    EXPECT_TRUE(open.Shapes.empty());
    EXPECT_NE(cad::commandLineText().find(kOpenOutline), std::wstring::npos);
    EXPECT_EQ(App_ProgressWnd, nullptr);

    // Nothing selected: false without a message.
    cad::clearCommandLineText();
    KX_Sign nothing;
    // An empty entry answers the selection, so there is nothing to capture.
    type({L""});
    EXPECT_FALSE(Sign_CaptureShape(nothing));
    EXPECT_EQ(cad::commandLineText().find(kOpenOutline), std::wstring::npos);
}

TEST_F(CaptureTest, ASplineOnAHorizontalLineEndsWithoutACrash) {
    // A cubic spline whose control points all lie on y = 0 encloses no area and ends in the
    // open-outline message.
    add(new cad::Spline(3, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}));
    KX_Sign e;
    selectAll();
    EXPECT_FALSE(Sign_CaptureShape(e));
    EXPECT_NE(cad::commandLineText().find(kOpenOutline), std::wstring::npos);
}

TEST_F(CaptureTest, CurvesAreCutIntoABoundedNumberOfPieces) {
    const cad::Spline spline(3, {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {30, 0, 0}, {40, 0, 0}});
    // Radius 1e6 from angle 0 to 3 gives an arc 3e6 long: with a step of 1000 that is 3000 pieces,
    // and the lower bound of 2999 allows for rounding.
    const cad::Arc arc({0, 0, 0}, cad::Vector3d::zAxis(), 1e6, 0, 3);
    struct Case {
        const char* what;
        const cad::Curve* curve;
        double step;
        std::size_t least, most;
    };
    const Case cases[] = {
        // A step of 0: the spline's control points, at least the fallback.
        {"spline, step 0", &spline, 0.0, 5, 5},
        // A step of 10 over a length above 40: at least 4 pieces.
        {"spline, step 10", &spline, 10.0, 5, 6},
        {"spline, tiny step", &spline, 1e-9, Sign_MaxCurvePieces, Sign_MaxCurvePieces},
        {"arc, step 0", &arc, 0.0, Sign_FallbackPieces, Sign_FallbackPieces},
        {"arc, step 1000", &arc, 1000.0, 2999, 3000},
        {"arc, tiny step", &arc, 1e-6, Sign_MaxCurvePieces, Sign_MaxCurvePieces},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sign_Capture cap;
        cap.Step = c.step;
        // Splines go through their own sampler; every other curve goes through the general one.
        // Both fill cap.Pool, whose size counts the pieces.
        if (const auto* s = dynamic_cast<const cad::Spline*>(c.curve))
            Sign_SampleSpline(cap, *s);
        else
            Sign_SampleCurve(cap, *c.curve);
        EXPECT_GE(cap.Pool.size(), c.least);
        EXPECT_LE(cap.Pool.size(), c.most);
    }
}
