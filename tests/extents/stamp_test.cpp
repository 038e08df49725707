// Stamp pictures: placement about the centre, the layer and its states, one
// picture per dictionary key, the turn (with the random tilt), the drawing
// order, the failures (an image that cannot be placed does not stay), and
// taking a definition out of the image dictionary.
#include "extents_support.h"

#include "os/clock.h"

#include <cmath>

using namespace extentstest;
using cad::Vector3d;

namespace {

// Two different picture files, so a test can tell from a definition's sourceFileName which file it
// was made from.
constexpr const wchar_t* kRed = L"F:\\stamp_red.png";
constexpr const wchar_t* kBlue = L"F:\\stamp_blue.png";

class StampTest : public ExtentsTest {
protected:
    // Both config switches are cleared after the base setup and again before the base teardown, so
    // a test that turns on the tilt or the behind order cannot carry it into the next test.
    void SetUp() override {
        ExtentsTest::SetUp();
        ::ZUzuz_Config.RandomStampTilt = 0;
        ::ZUzuz_Config.StampsBehind = 0;
    }
    void TearDown() override {
        ::ZUzuz_Config.RandomStampTilt = 0;
        ::ZUzuz_Config.StampsBehind = 0;
        ExtentsTest::TearDown();
    }
    // InsertStampImage run inside a command, as the stamp run calls it.
    ObjectId stamp(const std::wstring& key, const std::wstring& file, Point3d centre, int w, int h,
                   double angle = 0.0) {
        ObjectId id;
        // The lambda captures id by reference, so the id that InsertStampImage returns inside the
        // command is what stamp hands back.
        runAsCommand([&] { id = Cad_Helper::InsertStampImage(key, file, centre, w, h, angle); });
        return id;
    }
    // The image's turn from the x axis, in degrees.
    static double turnDegrees(ObjectId id) {
        ObjectPtr<cad::RasterImage> img(id, OpenMode::forRead);
        Point3d o;
        Vector3d u, v;
        img->getOrientation(o, u, v);
        // The turn is read from the u edge alone: u = (41, 0) gives 0 and u = (0, 41) gives 90,
        // always in the range -180 to 180.
        return std::atan2(u.y, u.x) * 180 / cad::kPi;
    }
    ObjectId imageDictEntry(const std::wstring& key) {
        ObjectPtr<cad::Dictionary> dict(db_->imageDictionaryId(), OpenMode::forRead);
        ObjectId id;
        // With no image dictionary the default null id is returned; the removal test reads a null
        // result as the key being gone.
        if (dict) dict->getAt(key, id);
        return id;
    }
    // One state of the KX_Stamp layer, chosen by kind: off, frozen or locked.
    bool layerState(int kind) { return Cad_Helper::GetLayerState(db_->layerId(L"KX_Stamp"), kind); }
};

} // namespace

TEST_F(StampTest, StampIsCentredOnItsLayerShownTransparentAndInFront) {
    // The line is added first, so the stamp being last in model space shows it was put in front of
    // another entity, not that it is the only one.
    addLine({0, 0, 0}, {200, 200, 0});
    // Centre (100, 100) with size 41 by 29 gives the corner (100 - 20, 100 - 14) = (80, 86).
    const ObjectId id = stamp(L"S1", kRed, {100, 100, 0}, 41, 29);
    ASSERT_FALSE(id.isNull());
    {
        ObjectPtr<cad::RasterImage> img(id, OpenMode::forRead);
        ASSERT_TRUE(img);
        Point3d o;
        Vector3d u, v;
        img->getOrientation(o, u, v);
        // Whole-number halves: 41 / 2 = 20, 29 / 2 = 14.
        EXPECT_TRUE(o.isEqualTo(Point3d(80, 86, 0)));
        EXPECT_TRUE(u.isEqualTo(Vector3d(41, 0, 0)));
        EXPECT_TRUE(v.isEqualTo(Vector3d(0, 29, 0)));
        EXPECT_TRUE(img->isSetDisplayOpt(cad::RasterImage::kShow));
        EXPECT_TRUE(img->isSetDisplayOpt(cad::RasterImage::kTransparent));
        EXPECT_EQ(img->layer(), L"KX_Stamp");
        EXPECT_EQ(img->imageDefId(), imageDictEntry(L"S1"));
    }
    ObjectPtr<cad::LayerTableRecord> layerRec(db_->layerId(L"KX_Stamp"), OpenMode::forRead);
    EXPECT_EQ(layerRec->color().colorIndex(), 118);
    EXPECT_EQ(modelSpace().back(), id) << "drawn in front";
    EXPECT_NEAR(turnDegrees(id), 0, 1e-9);

    ::ZUzuz_Config.StampsBehind = 1;
    // This stamp reuses key S1 with StampsBehind on; its turn of pi / 2 reads back as 90 degrees.
    const ObjectId behind = stamp(L"S1", kRed, {50, 50, 0}, 10, 10, cad::kPi / 2);
    EXPECT_EQ(modelSpace().front(), behind) << "drawn behind";
    EXPECT_NEAR(turnDegrees(behind), 90, 1e-9);
}

TEST_F(StampTest, AKeyKeepsItsFirstPicture) {
    const ObjectId first = stamp(L"K", kRed, {0, 0, 0}, 41, 29);
    // Another file and size under the same key; the test then finds both images share the
    // definition made from kRed.
    const ObjectId second = stamp(L"K", kBlue, {100, 0, 0}, 8, 6);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    ObjectPtr<cad::RasterImage> a(first, OpenMode::forRead), b(second, OpenMode::forRead);
    EXPECT_EQ(a->imageDefId(), b->imageDefId());
    ObjectPtr<cad::RasterImageDef> def(b->imageDefId(), OpenMode::forRead);
    EXPECT_EQ(def->sourceFileName(), kRed);
    // Another key gets its own picture.
    const ObjectId other = stamp(L"K2", kBlue, {0, 0, 0}, 8, 6);
    ObjectPtr<cad::RasterImage> c(other, OpenMode::forRead);
    EXPECT_NE(c->imageDefId(), a->imageDefId());
}

TEST_F(StampTest, FrozenLayerIsThawedForThePlacementLockedLayerKeepsTheStampUnturned) {
    layer(L"KX_Stamp", true, true, false);
    // The layer was set up off and frozen; the stamp is still placed with its pi / 6 turn (30
    // degrees), and afterwards the layer is again off and frozen but not locked.
    const ObjectId onFrozen = stamp(L"F", kRed, {0, 0, 0}, 41, 29, cad::kPi / 6);
    ASSERT_FALSE(onFrozen.isNull());
    EXPECT_NEAR(turnDegrees(onFrozen), 30, 1e-9);
    EXPECT_TRUE(layerState(Cad_LayerOff));
    EXPECT_TRUE(layerState(Cad_LayerFrozen));
    EXPECT_FALSE(layerState(Cad_LayerLocked));

    layer(L"KX_Stamp", false, false, true);
    // On the locked layer the stamp is placed, but the pi / 6 turn is not applied, so its angle
    // reads 0.
    const ObjectId onLocked = stamp(L"F", kRed, {0, 0, 0}, 41, 29, cad::kPi / 6);
    ASSERT_FALSE(onLocked.isNull());
    EXPECT_NEAR(turnDegrees(onLocked), 0, 1e-9) << "the turn cannot open it on the locked layer";
    EXPECT_TRUE(layerState(Cad_LayerLocked));
    EXPECT_FALSE(layerState(Cad_LayerFrozen));
}

TEST_F(StampTest, RandomTiltTurnsByWholeDegreesFromMinus15To14) {
    ::ZUzuz_Config.RandomStampTilt = 1;
    for (unsigned seed : {1u, 7u, 12345u}) {
        os::seedRandom(seed);
        // The same first draw the stamp will make after reseeding; for example, a draw of 47 gives
        // 47 % 30 - 15 = 2 degrees, and % 30 - 15 keeps the result between -15 and 14.
        const int expected = os::nextRandom() % 30 - 15;
        os::seedRandom(seed);
        const ObjectId id = stamp(L"R", kRed, {10, 10, 0}, 41, 29);
        ASSERT_FALSE(id.isNull());
        const double turn = turnDegrees(id);
        EXPECT_NEAR(turn, expected, 1e-9) << seed;
        EXPECT_GE(turn, -15 - 1e-9);
        EXPECT_LE(turn, 14 + 1e-9);
    }
}

TEST_F(StampTest, FailuresReportAndLeaveNoImage) {
    cad::clearCommandLineText();
    // A file that cannot be loaded gives no definition: the call returns a null id and writes the
    // ImageDef failure message.
    EXPECT_TRUE(stamp(L"X", L"F:\\missing.png", {0, 0, 0}, 41, 29).isNull());
    EXPECT_NE(cad::commandLineText().find(L"Failed，未能生成ImageDef !"), std::wstring::npos);

    // A picture of no height cannot be placed: the image is taken out again.
    cad::clearCommandLineText();
    EXPECT_TRUE(stamp(L"Z", kRed, {0, 0, 0}, 41, 0).isNull());
    EXPECT_NE(cad::commandLineText().find(L"Failed，未能修改AcDbRasterImage参数 !"), std::wstring::npos);
    // Every model-space entity is checked, so a raster image left behind by the failed call would
    // make this fail.
    for (ObjectId id : modelSpace()) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        EXPECT_EQ(dynamic_cast<cad::RasterImage*>(e.get()), nullptr) << "a failed stamp stayed";
    }
}

TEST_F(StampTest, RemovingADefinitionTakesItOutOfTheDictionaryOnly) {
    Cad_Helper::RemoveImageDef(L"none"); // no image dictionary: nothing happens
    const ObjectId id = stamp(L"GONE", kRed, {0, 0, 0}, 41, 29);
    ASSERT_FALSE(id.isNull());
    const ObjectId def = imageDictEntry(L"GONE");
    ASSERT_FALSE(def.isNull());
    // Removing a key that is not in the dictionary leaves the existing entry untouched.
    Cad_Helper::RemoveImageDef(L"absent");
    EXPECT_EQ(imageDictEntry(L"GONE"), def);
    Cad_Helper::RemoveImageDef(L"GONE");
    EXPECT_TRUE(imageDictEntry(L"GONE").isNull());
    // The next stamp under the key is the new picture.
    const ObjectId again = stamp(L"GONE", kBlue, {0, 0, 0}, 8, 6);
    ObjectPtr<cad::RasterImage> img(again, OpenMode::forRead);
    ObjectPtr<cad::RasterImageDef> newDef(img->imageDefId(), OpenMode::forRead);
    // The new definition is made from kBlue, which shows the removed definition was not reused for
    // the key.
    EXPECT_EQ(newDef->sourceFileName(), kBlue);
}
