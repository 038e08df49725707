// The view routines of the CAD helper: widening the view to show found frames,
// zooming to a UCS window that keeps the rest of the view, the view a drawing
// shows when it is opened, and the screen update.
#include "cadhelper_support.h"

#include "cad/other_entities.h"
#include "cad/sysvars.h"

using namespace cadhelpertest;
using cad::Status;

namespace {

Point3d pointVar(const wchar_t* name) {
    Point3d p;
    EXPECT_EQ(cad::getVar(name, p), Status::ok) << name;
    return p;
}

double realVar(const wchar_t* name) {
    double v = 0;
    EXPECT_EQ(cad::getVar(name, v), Status::ok) << name;
    return v;
}

// A view centred on (cx, cy) with the height h on the current screen.
void setView(double cx, double cy, double h, double lens = 50, int mode = 0) {
    cad::ViewData v;
    ASSERT_EQ(cad::editor().getCurrentView(v), Status::ok);
    v.center = cad::Point2d(cx, cy);
    v.height = h;
    v.width = 0;
    v.lensLength = lens;
    v.viewMode = mode;
    ASSERT_EQ(cad::editor().setCurrentView(v), Status::ok);
}

} // namespace

TEST_F(CadHelperTest, ZoomToShowWidensTheViewJustEnoughWithAMargin) {
    cad::setScreenSize(200, 100); // the view shows (0, 0) to (100, 50)
    setView(50, 25, 50);
    Cad_ZoomToShow(cad::Extents3d(Point3d(10, 10, 0), Point3d(90, 40, 0)));
    EXPECT_TRUE(pointVar(L"VIEWCTR").isEqualTo(Point3d(50, 25, 0)));
    EXPECT_DOUBLE_EQ(realVar(L"VIEWSIZE"), 50);
    // The borders count as inside.
    Cad_ZoomToShow(cad::Extents3d(Point3d(0, 0, 0), Point3d(100, 50, 0)));
    EXPECT_DOUBLE_EQ(realVar(L"VIEWSIZE"), 50);

    // Margin 200 / 40 = 5: the window (-5, -5) to (405, 205), widened to the screen.
    Cad_ZoomToShow(cad::Extents3d(Point3d(0, 0, 0), Point3d(400, 200, 0)));
    EXPECT_TRUE(pointVar(L"VIEWCTR").isEqualTo(Point3d(200, 100, 0)));
    EXPECT_DOUBLE_EQ(realVar(L"VIEWSIZE"), 210);

    // The old view stays inside the new one.
    setView(0, 0, 100); // (-100, -50) to (100, 50)
    Cad_ZoomToShow(cad::Extents3d(Point3d(50, 0, 0), Point3d(250, 40, 0)));
    // Margin 1: (-100, -50) to (251, 50); height 100, width 351 widened to 351 x 175.5.
    EXPECT_TRUE(pointVar(L"VIEWCTR").isEqualTo(Point3d(75.5, 0, 0)));
    EXPECT_DOUBLE_EQ(realVar(L"VIEWSIZE"), 175.5);
}

TEST_F(CadHelperTest, ZoomWindowTakesUcsCornersAndKeepsTheRestOfTheView) {
    cad::setScreenSize(200, 100);
    setView(0, 0, 100, 80, 16);
    ASSERT_EQ(cad::editor().setCurrentUcs(cad::Matrix3d::translation(cad::Vector3d(100, 0, 0))), Status::ok);
    addLine({0, 0, 0}, {30, 40, 0});
    Cad_ZoomWindow(Point3d(0, 0, 0), Point3d(40, 20, 0));
    // VIEWCTR is given in the UCS; in the world the view is centred on (120, 10).
    EXPECT_TRUE(pointVar(L"VIEWCTR").isEqualTo(Point3d(20, 10, 0)));
    EXPECT_DOUBLE_EQ(realVar(L"VIEWSIZE"), 20);
    cad::ViewData v;
    ASSERT_EQ(cad::editor().getCurrentView(v), Status::ok);
    EXPECT_TRUE(v.center.isEqualTo(cad::Point2d(120, 10)));
    EXPECT_DOUBLE_EQ(v.lensLength, 80);
    EXPECT_EQ(v.viewMode, 16);
    EXPECT_TRUE(v.viewDirection.isEqualTo(cad::Vector3d(0, 0, 1)));
    // The drawing's extents are brought up to date.
    EXPECT_TRUE(db_->extmax().isEqualTo(Point3d(30, 40, 0)));
}

TEST_F(CadHelperTest, DatabaseViewGrowsToTheScreensAspect) {
    // A drawing that is not open in the editor, on a 1920 x 1080 screen.
    cad::Database other;
    auto active = [&] {
        cad::ViewportTable* t = nullptr;
        EXPECT_EQ(other.getViewportTable(t, OpenMode::forRead), Status::ok);
        ObjectId id;
        t->getAt(L"*ACTIVE", id);
        t->close();
        return read<cad::ViewportTableRecord>(id);
    };
    struct Case {
        double w, h, expectW, expectH;
    };
    for (const Case& c : {Case{100, 100, 1920.0 / 1080 * 100, 100}, Case{400, 100, 400, 225}}) {
        Cad_SetDatabaseView(&other, c.w, c.h, 10, 20, false);
        auto rec = active();
        EXPECT_NEAR(rec->width(), c.expectW, 1e-9);
        EXPECT_NEAR(rec->height(), c.expectH, 1e-9);
        EXPECT_EQ(rec->centerPoint(), cad::Point2d(10, 20));
        EXPECT_EQ(rec->viewDirection(), cad::Vector3d(0, 0, 1));
    }
    EXPECT_NEAR(active()->width(), 400, 1e-9);

    // Paper space: nothing without a paper-space viewport; else the viewport and its view.
    Cad_SetDatabaseView(&other, 100, 100, 5, 6, true);
    auto* vp = new cad::Viewport;
    vp->setNumber(1);
    {
        ObjectPtr<cad::BlockTableRecord> ps(other.paperSpaceId(), OpenMode::forWrite);
        ASSERT_TRUE(ps);
        ObjectId id;
        ASSERT_EQ(ps->appendAcDbEntity(id, vp), Status::ok);
        vp->close();
    }
    Cad_SetDatabaseView(&other, 400, 100, 5, 6, true);
    auto v = read<cad::Viewport>(other.paperSpaceVportId());
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->width(), 400, 1e-9);
    EXPECT_NEAR(v->height(), 225, 1e-9);
    EXPECT_EQ(v->centerPoint(), Point3d(5, 6, 0));
    EXPECT_NEAR(v->viewHeight(), 225, 1e-9);
    EXPECT_EQ(v->viewCenter(), cad::Point2d(5, 6));
    v.close();

    // The working drawing: the current view follows its record.
    Cad_SetDatabaseView(db_, 400, 100, 50, 60, false);
    EXPECT_TRUE(pointVar(L"VIEWCTR").isEqualTo(Point3d(50, 60, 0)));
    EXPECT_DOUBLE_EQ(realVar(L"VIEWSIZE"), 225);
}

TEST_F(CadHelperTest, UpdateScreenAsksTheHostForOneDisplayUpdate) {
    const int before = cad::editor().screenUpdateCount();
    Cad_Helper::UpdateScreen();
    EXPECT_EQ(cad::editor().screenUpdateCount(), before + 1);
    // Without a drawing the display is updated all the same.
    cad::docManager().closeAllSilently();
    App_CadHelper.UpdateScreen();
    EXPECT_EQ(cad::editor().screenUpdateCount(), before + 2);
}
