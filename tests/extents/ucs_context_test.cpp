// The coordinate context: preparation with and without the turn to the plan
// view, paper space, reset, and the conversions between the UCS and the world.
#include "extents_support.h"

using namespace extentstest;
using cad::Matrix3d;
using cad::Vector3d;

namespace {

constexpr double kDeg = cad::kPi / 180.0;

// Counts the changes of UCSFOLLOW: the context sets the UCS again only
// through it.
struct FollowWatch : cad::EditorReactor {
    int changes = 0;
    FollowWatch() { cad::editor().addReactor(this); }
    ~FollowWatch() override { cad::editor().removeReactor(this); }
    void sysVarWillChange(const std::wstring& name) override {
        if (name == L"UCSFOLLOW") ++changes;
    }
};

double viewTwist() {
    double t = 0;
    EXPECT_EQ(cad::getVar(L"VIEWTWIST", t), Status::ok);
    return t;
}

void setViewTwist(double twist) {
    cad::ViewData v;
    ASSERT_EQ(cad::editor().getCurrentView(v), Status::ok);
    v.viewTwist = twist;
    ASSERT_EQ(cad::editor().setCurrentView(v), Status::ok);
}

// A UCS turned by the angle about z, with its origin at (ox, oy).
Matrix3d turnedUcs(double angle, double ox, double oy) {
    return Matrix3d::translation(Vector3d(ox, oy, 0)) * Matrix3d::rotation(angle, Vector3d::zAxis());
}

// Makes the UCS current and shows its plan view, then UCSFOLLOW 0 again.
void showInPlan(const Matrix3d& ucs) {
    ASSERT_EQ(cad::setVar(L"UCSFOLLOW", 1), Status::ok);
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), Status::ok);
    ASSERT_EQ(cad::setVar(L"UCSFOLLOW", 0), Status::ok);
}

int ucsFollow() {
    int v = -1;
    cad::getVar(L"UCSFOLLOW", v);
    return v;
}

} // namespace

TEST_F(ExtentsTest, PrepareInTheWorldUcsTurnsOnlyATwistedView) {
    {
        FollowWatch watch;
        App_UcsContext.Prepare(true);
        EXPECT_FALSE(App_UcsContext.UcsActive);
        EXPECT_TRUE(App_UcsContext.UcsToWorld.isIdentity());
        EXPECT_EQ(watch.changes, 0);
    }
    // Twisted by half a degree: the world UCS is set again under UCSFOLLOW 1.
    setViewTwist(0.5 * kDeg);
    {
        FollowWatch watch;
        App_UcsContext.Prepare(false);
        EXPECT_EQ(watch.changes, 0) << "without align the view stays";
        EXPECT_NEAR(viewTwist(), 0.5 * kDeg, 1e-12);
        App_UcsContext.Prepare(true);
        EXPECT_EQ(watch.changes, 2) << "UCSFOLLOW set to 1 and back";
    }
    EXPECT_FALSE(App_UcsContext.UcsActive);
    EXPECT_NEAR(viewTwist(), 0.0, 1e-12);
    EXPECT_EQ(ucsFollow(), 0);
}

TEST_F(ExtentsTest, PrepareRecordsAUserUcsAndTurnsTheViewOnlyWhenNotInPlan) {
    const Matrix3d ucs = turnedUcs(30 * kDeg, 100, 50);
    showInPlan(ucs);
    const double planTwist = viewTwist();
    {
        FollowWatch watch;
        App_UcsContext.Prepare(true);
        EXPECT_EQ(watch.changes, 0) << "already in plan without twist";
    }
    EXPECT_TRUE(App_UcsContext.UcsActive);
    EXPECT_TRUE(App_UcsContext.UcsToWorld == ucs);
    EXPECT_TRUE((App_UcsContext.UcsToWorld * App_UcsContext.WorldToUcs).isIdentity(1e-9));

    // The view twisted by 30 degrees more: the UCS is set again, which brings
    // back its plan view.
    setViewTwist(planTwist + 30 * kDeg);
    {
        FollowWatch watch;
        App_UcsContext.Prepare(false);
        EXPECT_EQ(watch.changes, 0);
        EXPECT_TRUE(App_UcsContext.UcsActive);
        App_UcsContext.Prepare(true);
        EXPECT_EQ(watch.changes, 2);
    }
    EXPECT_NEAR(viewTwist(), planTwist, 1e-9);
    EXPECT_EQ(ucsFollow(), 0);

    // A UCS whose plan view is not shown at all (the view looks down world z).
    const Matrix3d tilted = Matrix3d::rotation(90 * kDeg, Vector3d::xAxis());
    ASSERT_EQ(cad::editor().setCurrentUcs(tilted), Status::ok);
    {
        FollowWatch watch;
        App_UcsContext.Prepare(true);
        EXPECT_EQ(watch.changes, 2);
    }
    cad::ViewData v;
    ASSERT_EQ(cad::editor().getCurrentView(v), Status::ok);
    EXPECT_TRUE(v.viewDirection.isCodirectionalTo(tilted.zAxis(), tight()));

    App_UcsContext.Reset();
    EXPECT_FALSE(App_UcsContext.UcsActive);
    EXPECT_TRUE(App_UcsContext.UcsToWorld.isIdentity());
    EXPECT_TRUE(App_UcsContext.WorldToUcs.isIdentity());
}

TEST_F(ExtentsTest, PreparePaperSpaceWorksInTheWorld) {
    showInPlan(turnedUcs(45 * kDeg, 0, 0));
    App_UcsContext.PreparePaperSpace();
    EXPECT_FALSE(App_UcsContext.UcsActive);
    int world = 0;
    ASSERT_EQ(cad::getVar(L"WORLDUCS", world), Status::ok);
    EXPECT_EQ(world, 1);
    EXPECT_NEAR(viewTwist(), 0.0, 1e-12);
    {
        FollowWatch watch;
        App_UcsContext.PreparePaperSpace();
        EXPECT_EQ(watch.changes, 0) << "world UCS, untwisted: nothing to do";
    }
}

TEST_F(ExtentsTest, ConversionsFollowTheCurrentUcsOnlyWhileActive) {
    const Matrix3d ucs = turnedUcs(90 * kDeg, 10, 20);
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), Status::ok);
    Point3d p(1, 2, 0);
    App_UcsContext.UcsToWcs(p); // not prepared: nothing happens
    EXPECT_TRUE(p.isEqualTo(Point3d(1, 2, 0)));

    App_UcsContext.Prepare(false);
    ASSERT_TRUE(App_UcsContext.UcsActive);
    App_UcsContext.UcsToWcs(p); // (1, 2) in a UCS turned by 90 degrees at (10, 20)
    EXPECT_TRUE(p.isEqualTo(Point3d(8, 21, 0), tight()));
    App_UcsContext.WcsToUcs(p);
    EXPECT_TRUE(p.isEqualTo(Point3d(1, 2, 0), tight()));

    cad::Point2d q(1, 0);
    App_UcsContext.UcsToWcs2d(q);
    EXPECT_NEAR(q.x, 10, 1e-9);
    EXPECT_NEAR(q.y, 21, 1e-9);
    App_UcsContext.WcsToUcs2d(q);
    EXPECT_NEAR(q.x, 1, 1e-9);
    EXPECT_NEAR(q.y, 0, 1e-9);

    Vector3d v(1, 0, 0); // a displacement does not move with the origin
    App_UcsContext.UcsToWcsVector(v);
    EXPECT_TRUE(v.isEqualTo(Vector3d(0, 1, 0), cad::Tolerance{1e-9, 1e-9}));
}
