// The stamp pictures of a plot run: the written pictures and their names,
// the images' size, place and layer, what PLT output leaves alone, the
// erasing at the run's end, the one-time IMAGEFRAME step, and a plotted PDF
// that holds the picture while the drawing keeps no image.
#include "plotrun_support.h"
#include "plot_window.h"

#include "core/app_folders.h"
#include "core/cad_helper.h"
#include "frames/plot_drawing2.h"
#include "rodozazad/stamp_pictures.h"
#include "sign/stamp_library.h"

#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/other_entities.h"
#include "cad/sysvars.h"
#include "os/clock.h"
#include "os/environment.h"

#include <cmath>
#include <regex>

namespace {

using plotrun::PlotRunTest;

// An anchor that marks a slot as having no position; the cases below expect no image to be placed
// for it.
const cad::Point2d kUnset = Frame_UnsetPoint;

// Counts the changes of IMAGEFRAME.
class ImageFrameWatch : public cad::EditorReactor {
public:
    // The editor calls this for each system variable change while the watch is registered, from
    // SetUp to TearDown. Only IMAGEFRAME is counted, so tests zero changes just before the step
    // they measure.
    void sysVarChanged(const std::wstring& name, bool) override {
        if (name == L"IMAGEFRAME") ++changes;
    }
    int changes = 0;
};

// Every test starts with one library stamp named R, loaded from the fixture picture. Stamp
// printing is on and all four slots name R, and each test chooses which slots are on.
class StampPictures : public PlotRunTest {
protected:
    void SetUp() override {
        PlotRunTest::SetUp();
        // A fatal failure in the base setup ends SetUp here, before the stamp library or the
        // editor is touched.
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(useDataFolder());
        auto stamp = std::make_unique<KX_Stamp>();
        stamp->Name = L"R";
        ASSERT_TRUE(stamp->LoadPicture(fixture()));
        // The library keeps the stamp until TearDown clears it, so no test sees another test's
        // entries.
        Stamp_GlobalLibrary.Entries.push_back(std::move(stamp));
        settings_.PrintStamps = 1;
        for (int k = 0; k < 4; ++k) settings_.StampSlotName[k] = L"R";
        // The watch is added last, and TearDown removes it while the watch member still exists.
        cad::editor().addReactor(&watch);
    }
    void TearDown() override {
        cad::editor().removeReactor(&watch);
        Stamp_GlobalLibrary.Clear();
        PlotRunTest::TearDown();
    }
    // F: points at the plot fixtures, which is where fixture() finds stamp.png.
    void mapDrives() override { os::mapDrive(L'F', std::string(LUMETA_FIXTURES) + "/plot"); }
    static std::wstring fixture() { return L"F:\\stamp.png"; }
    // The folder a run writes its pictures into, as the second test checks against PictureFolder.
    std::wstring tempFolder() const { return App_DataFolder + L"\\Korvix_Temp"; }

    // Only model space is searched. An entity that does not open as a raster image gives a null
    // pointer and is skipped.
    std::vector<cad::ObjectId> images() const {
        std::vector<cad::ObjectId> found;
        cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forRead);
        for (cad::ObjectId id : space->entityIds())
            if (cad::ObjectPtr<cad::RasterImage>(id, cad::OpenMode::forRead)) found.push_back(id);
        return found;
    }
    bool hasImageKey(const std::wstring& key) const {
        cad::ObjectPtr<cad::Dictionary> dict(db_->imageDictionaryId(), cad::OpenMode::forRead);
        return dict && dict->has(key);
    }
    static int imageFrame() {
        // The -1 stays if getVar leaves v unset, so a failed read shows as -1.
        int v = -1;
        cad::getVar(L"IMAGEFRAME", v);
        return v;
    }

    ImageFrameWatch watch;
};

TEST_F(StampPictures, ImagesAreSizedByTheFrameScaleCentredOnTheAnchorOnTheStampLayer) {
    settings_.StampSlotOn[0] = 1;
    // Sides are 62 x 28 times the frame scale: 6200 x 2800 at 100 and 31 x 14 at 0.5. An unset
    // anchor, or a stamp name not in the library, places nothing.
    const struct {
        double scale;
        cad::Point2d anchor;
        const wchar_t* name;
        double w, h; // 0: nothing placed
    } cases[] = {{100, {1000, 2000}, L"R", 6200, 2800},
                 {0.5, {1000, 2000}, L"R", 31, 14},
                 {100, kUnset, L"R", 0, 0},
                 {100, {1000, 2000}, L"gone", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        std::vector<cad::ObjectId> placed;
        cad::Point3d origin;
        cad::Vector3d u, v;
        std::wstring layer;
        runAsCommand([&] {
            Plot_StampImages run;
            Stamp_PrepareRun(run, false);
            Stamp_PlaceImage(run, 1, c.name, c.anchor, c.scale, 0.0);
            // The image is read inside the command because it is already erased when runAsCommand
            // returns, as the check after the command shows.
            placed = run.PlacedImages;
            if (placed.empty()) return;
            cad::ObjectPtr<cad::RasterImage> img(placed[0], cad::OpenMode::forRead);
            img->getOrientation(origin, u, v);
            layer = img->layer();
        });
        EXPECT_TRUE(images().empty()) << "erased at the run's end";
        if (c.w == 0) {
            EXPECT_TRUE(placed.empty());
            continue;
        }
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_TRUE(u.isEqualTo(cad::Vector3d(c.w, 0, 0)));
        EXPECT_TRUE(v.isEqualTo(cad::Vector3d(0, c.h, 0)));
        // The image is centred with its half sides truncated. At 0.5 the 31 x 14 image starts at
        // (1000 - 15, 2000 - 7), that is (985, 1993); at 100 it starts at (-2100, 600).
        EXPECT_TRUE(
            origin.isEqualTo(cad::Point3d(1000 - std::trunc(c.w / 2), 2000 - std::trunc(c.h / 2), 0)));
        EXPECT_EQ(layer, L"KX_Stamp");
    }
}

TEST_F(StampPictures, SlotsOneAndThreeWriteTheirPicturesIntoTheEmptiedFolderNamedByLetterAndTime) {
    os::setFixedLocalTime({2025, 3, 4, 5, 6, 7});
    // A leftover file that must be gone after the run, showing that the folder is emptied before
    // the pictures are written.
    put(tempFolder() + L"\\stale", "old");
    settings_.StampSlotOn[0] = settings_.StampSlotOn[2] = 1;
    settings_.StampSlotName[2] = L"R";
    settings_.StampSlotName[0] = L"R";
    Plot_StampImages run;
    runAsCommand([&] { Stamp_PrepareRun(run, true); });
    EXPECT_EQ(run.PictureFolder, tempFolder());
    // Each picture is named by its slot's letter, then the fixed clock written as two-digit year,
    // month, day, hour, minute and second.
    EXPECT_EQ(run.PicturePath[0], tempFolder() + L"\\A250304050607");
    EXPECT_EQ(run.PicturePath[2], tempFolder() + L"\\C250304050607");
    EXPECT_TRUE(run.PicturePath[1].empty() && run.PicturePath[3].empty());
    // The written picture matches the stamp's source file byte for byte.
    EXPECT_EQ(slurp(run.PicturePath[2]), slurp(fixture()));
    EXPECT_FALSE(os::exists(tempFolder() + L"\\stale"));
}

TEST_F(StampPictures, PltOutputWritesAndPlacesNothingLeavesImageFrameButRemovesTheDefinitions) {
    // Definitions named Temp_Pic1 to Temp_Pic4, present before the run starts.
    runAsCommand([&] {
        for (int k = 1; k <= 4; ++k)
            Cad_Helper::InsertStampImage(L"Temp_Pic" + std::to_wstring(k), fixture(), {0, 0, 0}, 10, 10, 0);
    });
    ASSERT_TRUE(hasImageKey(L"Temp_Pic4"));
    cad::setVar(L"IMAGEFRAME", 2);
    put(tempFolder() + L"\\stale", "old");
    // Zeroed after the test's own setVar, so only the run's changes are counted.
    watch.changes = 0;
    // Format 4 with every slot on: the run writes no picture, places no image, and keeps
    // IMAGEFRAME and the stale file. It still removes the Temp_Pic definitions.
    settings_.OutputFormat = 4;
    for (int& on : settings_.StampSlotOn) on = 1;
    // Starts at 1 so the check fails if the command body never records a count.
    std::size_t placed = 1;
    runAsCommand([&] {
        Plot_StampImages run;
        Stamp_PrepareRun(run, true);
        Stamp_PlaceFrame(run, {cad::Point2d{5000, 5000}, {6000, 5000}, {7000, 5000}, {8000, 5000}}, 1.0, 0.0);
        placed = run.PlacedImages.size();
        EXPECT_TRUE(run.PicturePath[0].empty());
    });
    EXPECT_EQ(placed, 0u);
    for (int k = 1; k <= 4; ++k) EXPECT_FALSE(hasImageKey(L"Temp_Pic" + std::to_wstring(k))) << k;
    EXPECT_EQ(imageFrame(), 2);
    EXPECT_EQ(watch.changes, 0);
    EXPECT_TRUE(os::exists(tempFolder() + L"\\stale"));
}

TEST_F(StampPictures, StoppingAfterTwoFramesErasesBothFramesImagesAndKeepsTheLayerLocked) {
    settings_.StampSlotOn[1] = 1;
    runAsCommand([&] {
        Plot_StampImages run;
        Stamp_PrepareRun(run, false);
        // Only the second slot is on, so each frame gives one image, taken from its second anchor.
        Stamp_PlaceFrame(run, {kUnset, cad::Point2d{0, 0}, kUnset, kUnset}, 1.0, 0.0);
        // the layer is locked by then; the second frame's image goes on it all the same
        Cad_Helper::SetLayerState(db_->layerId(L"KX_Stamp"), Cad_LayerLocked, true);
        Stamp_PlaceFrame(run, {kUnset, cad::Point2d{1000, 0}, kUnset, kUnset}, 1.0, 0.0);
        EXPECT_EQ(run.PlacedImages.size(), 2u);
        EXPECT_EQ(images().size(), 2u);
    });
    // Both images are gone once the command ends, and the lock set in between is left in place.
    EXPECT_TRUE(images().empty());
    EXPECT_TRUE(Cad_Helper::GetLayerState(db_->layerId(L"KX_Stamp"), Cad_LayerLocked));
}

TEST_F(StampPictures, ImageFramesAreSwitchedOffOncePerDrawing) {
    // With the slot on, the step runs unless IMAGEFRAME is already 0 and the done flag is set.
    // When it runs, IMAGEFRAME changes twice and ends at 0, and the drawing's flag is saved as 1.
    const struct {
        int frame, done, slotOn;
        int changes; // of IMAGEFRAME
        bool saved;
    } cases[] = {{2, 1, 1, 2, true}, {0, 1, 1, 0, false}, {0, 0, 1, 2, true}, {2, 0, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " done " + std::to_string(c.done) + " slot " +
                     std::to_string(c.slotOn));
        runAsCommand([] {
            // The drawing's stored flag is reset before each case, so a 1 saved by an earlier case
            // is not read back.
            Dwg_PlotSetting blank;
            blank.SaveToDrawing(); // its flag is 0
        });
        cad::setVar(L"IMAGEFRAME", c.frame);
        settings_.ImageFrameDone = c.done;
        settings_.StampSlotOn[3] = c.slotOn;
        watch.changes = 0;
        runAsCommand([] {
            Plot_StampImages run;
            Stamp_PrepareRun(run, true);
        });
        EXPECT_EQ(watch.changes, c.changes);
        // After the step IMAGEFRAME is 0; otherwise it keeps the case's value.
        EXPECT_EQ(imageFrame(), c.changes ? 0 : c.frame);
        Dwg_PlotSetting stored;
        stored.LoadFromDrawing();
        EXPECT_EQ(stored.ImageFrameDone, c.saved ? 1 : 0);
    }
}

TEST_F(StampPictures, PlottedPdfHoldsThePictureAndTheDrawingNoImageAfterwards) {
    settings_.StampSlotOn[0] = 1;
    // A 420 x 297 window from the origin, which the stamp anchor at (300, 60) lies inside.
    ASSERT_TRUE(PlotRun_PrepareWindow(cad::Point2d(0, 0), cad::Point2d(420, 297)));
    const std::wstring path = L"C:\\Out\\stamped.pdf";
    bool done = false;
    runAsCommand([&] {
        Plot_StampImages run;
        Stamp_PrepareRun(run, true);
        Stamp_PlaceFrame(run, {cad::Point2d{300, 60}, kUnset, kUnset, kUnset}, 1.0, 0.0);
        // The file is plotted inside the same command, while the stamp image still exists in the
        // drawing.
        done = Plot_PlotFile(false, path, 1, false);
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(images().empty());
    const std::string list = run("pdfimages -list '" + linuxPath(path) + "' 2>&1");
    // pdfimages -list prints one row per image, starting with its page, number and type; the
    // pattern asks for an image on page 1.
    EXPECT_TRUE(std::regex_search(list, std::regex("\\n\\s+1\\s+\\d+\\s+image"))) << list;
}

} // namespace
