// The CAD helper's view routines: widening the view to show found frames,
// zooming to a window that keeps the rest of the view, the view a drawing
// shows when it is opened, and the screen update.
#include "core/cad_helper.h"

#include "cad/document.h"
#include "cad/other_entities.h"
#include "cad/sysvars.h"

#include <algorithm>

using cad::CoordSys;
using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point3d;
using cad::Status;

namespace {

// A variable that cannot be read gives 0; intVar below does the same.
double realVar(const wchar_t* name) {
    double v = 0;
    cad::getVar(name, v);
    return v;
}

int intVar(const wchar_t* name) {
    int v = 0;
    cad::getVar(name, v);
    return v;
}

Point3d pointVar(const wchar_t* name) {
    Point3d p;
    cad::getVar(name, p);
    return p;
}

// out is seeded with p, so p comes back when the call leaves out unchanged; true is passed for
// directions such as VIEWDIR.
Point3d trans(const Point3d& p, CoordSys from, CoordSys to, bool displacement) {
    Point3d out = p;
    cad::editor().trans(p, from, to, displacement, out);
    return out;
}

} // namespace

void Cad_ZoomToShow(cad::Extents3d box) {
    if (box.isEmpty()) return;
    const Point3d c = pointVar(L"VIEWCTR");
    const double h = realVar(L"VIEWSIZE");
    const Point3d screen = pointVar(L"SCREENSIZE");
    // The current view is rebuilt as a rectangle: VIEWSIZE is its height and the screen's aspect
    // gives its width.
    const double w = screen.x / screen.y * h;
    cad::Extents3d view(Point3d(c.x - w / 2, c.y - h / 2, 0), Point3d(c.x + w / 2, c.y + h / 2, 0));

    const Point3d& emin = box.minPoint();
    const Point3d& emax = box.maxPoint();
    const Point3d& vmin = view.minPoint();
    const Point3d& vmax = view.maxPoint();
    // Nothing happens when the box already lies inside the view.
    if (emin.x >= vmin.x && emin.y >= vmin.y && emax.x <= vmax.x && emax.y <= vmax.y) return;

    // The margin is a fortieth of the box's smaller side, 1 for a box 100 wide and 40 high; the
    // view grows to take in the padded box, so what was shown stays shown.
    const double m = std::min(box.width(), box.height()) / 40;
    view.addPoint(Point3d(emin.x - m, emin.y - m, 0));
    view.addPoint(Point3d(emax.x + m, emax.y + m, 0));
    Cad_ZoomWindow(view.minPoint(), view.maxPoint());
}

void Cad_ZoomWindow(const Point3d& lowerLeft, const Point3d& upperRight) {
    cad::ViewData view;
    // Perspective (1), front clip (2), back clip (4) and the front clip's
    // place (16: not at the eye) keep the bits the variable has.
    view.viewMode = intVar(L"VIEWMODE") & (1 | 2 | 4 | 16);
    // Every field starts from the current view, so the new view differs only in its window.
    const Point3d centre = trans(pointVar(L"VIEWCTR"), CoordSys::ucs, CoordSys::dcs, false);
    view.center = cad::Point2d(centre.x, centre.y);
    view.lensLength = realVar(L"LENSLENGTH");
    view.target = trans(pointVar(L"TARGET"), CoordSys::ucs, CoordSys::wcs, false);
    // VIEWDIR is a direction, so it is transformed as a displacement.
    const Point3d dir = trans(pointVar(L"VIEWDIR"), CoordSys::ucs, CoordSys::wcs, true);
    view.viewDirection = cad::Vector3d(dir.x, dir.y, dir.z);
    view.height = realVar(L"VIEWSIZE");
    const Point3d screen = pointVar(L"SCREENSIZE");
    view.width = screen.x / screen.y * view.height;
    view.viewTwist = realVar(L"VIEWTWIST");
    if (intVar(L"TILEMODE") == 0 && intVar(L"CVPORT") == 1) {
        // A paper-space view has no clip distances.
        view.frontClip = 0;
        view.backClip = 0;
    } else {
        view.frontClip = realVar(L"FRONTZ");
        view.backClip = realVar(L"BACKZ");
    }

    // The window's middle replaces the centre, and its sides give the width and height.
    const Point3d mid((lowerLeft.x + upperRight.x) / 2, (lowerLeft.y + upperRight.y) / 2, 0);
    const Point3d windowCentre = trans(mid, CoordSys::ucs, CoordSys::dcs, false);
    view.center = cad::Point2d(windowCentre.x, windowCentre.y);
    view.width = upperRight.x - lowerLeft.x;
    view.height = upperRight.y - lowerLeft.y;
    cad::editor().setCurrentView(view);
    // The extents are updated after the view change.
    if (cad::Database* db = cad::workingDatabase()) db->updateExt();
}

void Cad_SetDatabaseView(cad::Database* db, double width, double height, double centreX, double centreY,
                         bool paperSpace) {
    if (!db) return;
    const Point3d screen = pointVar(L"SCREENSIZE");
    if (screen.x > 0 && screen.y > 0) {
        // The smaller side grows to the screen's aspect: with a 1600 by 900 screen, 100 by 100
        // becomes about 177.8 by 100 and 400 by 100 becomes 400 by 225. A screen size that cannot
        // be read leaves both as given.
        const double r = screen.x / screen.y;
        if (height * r > width)
            width = height * r;
        else
            height = width / r;
    }

    if (paperSpace) {
        // Paper space sets the paper-space viewport's size, centre and view and returns, leaving
        // the viewport table alone.
        ObjectPtr<cad::Viewport> vp(db->paperSpaceVportId(), OpenMode::forWrite);
        if (!vp) return;
        vp->setHeight(height);
        vp->setWidth(width);
        vp->setCenterPoint(Point3d(centreX, centreY, 0));
        vp->setViewHeight(height);
        vp->setViewCenter(cad::Point2d(centreX, centreY));
        return;
    }

    cad::ViewportTable* table = nullptr;
    if (db->getViewportTable(table, OpenMode::forRead) != Status::ok) return;
    ObjectId activeId;
    // Model space changes the table's *ACTIVE record and turns it to plan view.
    Status s = table->getAt(L"*ACTIVE", activeId);
    table->close();
    if (s != Status::ok) return;
    {
        ObjectPtr<cad::ViewportTableRecord> active(activeId, OpenMode::forWrite);
        if (!active) return;
        active->setViewDirection(cad::Vector3d(0, 0, 1));
        active->setCenterPoint(cad::Point2d(centreX, centreY));
        active->setWidth(width);
        active->setHeight(height);
    }
    // The record is closed first; the editor takes the table's values only when db is the working
    // database.
    if (db == cad::workingDatabase()) cad::editor().updateViewportsFromTable();
}

void Cad_Helper::UpdateScreen() {
    // The host's update flushes what its current document queued for display
    // (when there is one) and then updates the display.
    cad::editor().updateScreen();
}
