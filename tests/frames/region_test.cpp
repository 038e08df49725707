// Region mapping of frame definitions onto block references: scaled,
// stretched dynamic blocks, turned references and a turned user coordinate
// system.

#include "frames/frame_region.h"

#include "cad/editor.h"
#include "cad/sysvars.h"

#include "definition_support.h"

#include <cmath>

namespace framestest {
namespace {

constexpr double kDeg = cad::kPi / 180;

void expectBox(const Extents3d& actual, double x0, double y0, double x1, double y1, double tol = 1e-6) {
    EXPECT_NEAR(actual.minPoint().x, x0, tol);
    EXPECT_NEAR(actual.minPoint().y, y0, tol);
    EXPECT_NEAR(actual.maxPoint().x, x1, tol);
    EXPECT_NEAR(actual.maxPoint().y, y1, tol);
}

class RegionTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        if (HasFatalFailure()) return;
        def_ = define(L"FRAME_A1");
        def_->FieldRanges[0] = box(300, -290, 410, -270);
        def_->StampRanges[0] = box(200, -250, 260, -200);
        block_ = frameBlock(L"FRAME_A1");
    }
    // Maps a region; the box and the rotation it gives.
    Extents3d map(ObjectId ref, int region, double* rotationOut = nullptr, bool expectMapped = true) {
        Extents3d out;
        double rotation = -7.0;
        EXPECT_EQ(Plot_Drawing2::MapRegion(def_.get(), ref, region, out, rotation), expectMapped);
        if (rotationOut) *rotationOut = rotation;
        return out;
    }

    std::shared_ptr<TK_Customization> def_;
    ObjectId block_;
};

TEST_F(RegionTest, AReferenceAtTwiceTheSizeMapsEveryRegionAtTwiceTheSizeAboutItsCentre) {
    const ObjectId ref = insert(block_, {10841, 594, 0}, 2.0);
    double rotation = 0;
    // The field is cut by 5 % on every side, scaled by 2 and moved to the centre.
    expectBox(map(ref, Frame_RegionFieldA, &rotation), 11452, 16, 11650, 52);
    EXPECT_EQ(rotation, 0.0);
    // The plot range (not entered) and a field not entered do not map; the
    // rotation passed in stays.
    map(ref, Frame_RegionPlot, &rotation, false);
    EXPECT_EQ(rotation, -7.0);
    map(ref, Frame_RegionFieldA + 1, nullptr, false);
    // An entered plot range is used as stored.
    def_->PlotRange = box(-410.5, -287, 410.5, 287);
    expectBox(map(ref, 7), 10841 - 821, 594 - 574, 10841 + 821, 594 + 574);
    Extents3d out;
    double r = 0;
    EXPECT_FALSE(Plot_Drawing2::MapRegion(nullptr, ref, Frame_RegionPlot, out, r));
}

TEST_F(RegionTest, ARightAngleTurnTurnsTheFieldWithTheFrameAndOtherTurnsKeepTheDefinedScale) {
    // Turned by 90 degrees: the field turns with the frame, at scale 1.
    const ObjectId upright = insert(block_, {5000, 0, 0}, 1.0, 90 * kDeg);
    double rotation = 0;
    expectBox(map(upright, Frame_RegionFieldA, &rotation), 5000 + 271, 305.5, 5000 + 289, 404.5);
    EXPECT_NEAR(rotation, 90 * kDeg, 1e-12);

    // Turned by 30 degrees at the defined scale: the regions are the defined
    // ones turned, not 1.22 times larger.
    const ObjectId slanted = insert(block_, {20000, 1000, 0}, 1.0, 30 * kDeg);
    const double c = std::cos(30 * kDeg), s = std::sin(30 * kDeg);
    const Extents3d field = map(slanted, Frame_RegionFieldA);
    Extents3d expected = box(305.5, -289, 404.5, -271);
    expected.transformBy(cad::Matrix3d::rotation(30 * kDeg, Vector3d::zAxis()));
    expectBox(field, 20000 + expected.minPoint().x, 1000 + expected.minPoint().y,
              20000 + expected.maxPoint().x, 1000 + expected.maxPoint().y);
    def_->PlotRange = kA1Range;
    const Extents3d window = map(slanted, Frame_RegionPlot);
    EXPECT_NEAR(window.width(), 841 * c + 594 * s, 1e-6);
    EXPECT_NEAR(window.height(), 841 * s + 594 * c, 1e-6);
}

TEST_F(RegionTest, AStretchedDynamicFrameKeepsItsMarginsAndItsFieldsFollowTheBottomRightCorner) {
    def_->IsDynamicBlock = 1;
    def_->PlotRange = box(-410.5, -287, 410.5, 287);
    {
        ObjectPtr<cad::BlockTableRecord> dynamic(block_, OpenMode::forWrite);
        dynamic->setName(L"FRAME_A1");
    }
    // The reference shows the frame 100 wider and 40 taller than defined.
    const ObjectId anon = anonymousOf(block_, L"*U3", 470.5, 317);
    const ObjectId ref = insert(anon, {10000, 0, 0});
    expectBox(map(ref, Frame_RegionPlot), 10000 - 460.5, -307, 10000 + 460.5, 307);
    expectBox(map(ref, Frame_RegionFieldA), 10000 + 355.5, -309, 10000 + 454.5, -291);
    const Extents3d stamp = map(ref, Frame_RegionStamp1);
    expectBox(stamp, 10000 + 253, -267.5, 10000 + 307, -222.5);

    // At twice the defined scale the stretch is measured in block units.
    const ObjectId twice = insert(anon, {0, 5000, 0}, 2.0);
    expectBox(map(twice, Frame_RegionPlot), -921, 5000 - 614, 921, 5000 + 614);
}

TEST_F(RegionTest, InATurnedUcsStampsComeInTheWorldAndFieldsStayInTheUcs) {
    const ObjectId ref = insert(block_, {5000, 3000, 0});
    const cad::Matrix3d ucs = cad::Matrix3d::translation(Vector3d(1000, 500, 0)) *
                              cad::Matrix3d::rotation(30 * kDeg, Vector3d::zAxis());
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), cad::Status::ok);
    App_UcsContext.Prepare(false);
    ASSERT_TRUE(App_UcsContext.UcsActive);

    double rotation = 0;
    const Extents3d stamp = map(ref, Frame_RegionStamp1, &rotation);
    EXPECT_NEAR(Cad_ExtentsCentre(stamp).x, 5230, 1e-6);
    EXPECT_NEAR(Cad_ExtentsCentre(stamp).y, 2775, 1e-6);
    EXPECT_NEAR(rotation, 0.0, 1e-12); // the reference's own rotation

    // The field in UCS coordinates: the field's centre turned by -30
    // degrees about the frame's centre as the UCS sees it.
    const Extents3d field = map(ref, Frame_RegionFieldA, &rotation);
    cad::Point3d centre(5000 + 355, 3000 - 280, 0);
    centre.transformBy(ucs.inverse());
    EXPECT_NEAR(Cad_ExtentsCentre(field).x, centre.x, 1e-6);
    EXPECT_NEAR(Cad_ExtentsCentre(field).y, centre.y, 1e-6);
    EXPECT_NEAR(cad::normalizeAngle(rotation), 330 * kDeg, 1e-9);
    // At the defined size: the turned field's box, not an enlarged one.
    EXPECT_NEAR(field.width(), 99 * std::cos(30 * kDeg) + 18 * std::sin(30 * kDeg), 1e-6);
}

} // namespace
} // namespace framestest
