// Entities on a locked layer as received drawings hold them: the lock guards a user's edits,
// while reading, plotting and writing the drawing take every entity on it as on an unlocked
// layer. A drawing of the kinds the reader completes after reading (references, a dimension, a
// heavy polyline, extended data, a picture, a clipped paper-space viewport), all on the locked
// layer LK, is read as it stands and with LK unlocked: both plot the same picture and save the
// same bytes.

#include "plot_test_support.h"
#include "support/unlocked_layer.h"

#include "cad/dxf.h"

#include <algorithm>
#include <map>

using namespace cad;

namespace {

class LockedLayer : public plottest::A1PictureTest {
protected:
    // Opens the bytes as the current document, saved first as C:\Out\<name>.
    void open(const std::string& bytes, const std::wstring& name) {
        const std::wstring path = L"C:\\Out\\" + name;
        ASSERT_EQ(os::writeFile(path, bytes), os::Status::ok);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(path, doc_, &message), Status::ok) << os::toUtf8(message);
        db_ = doc_->database();
    }
    template <class T> T* first() const {
        auto* ms = dynamic_cast<BlockTableRecord*>(db_->peek(db_->modelSpaceId()));
        for (ObjectId id : ms ? ms->entityIds() : std::vector<ObjectId>{})
            if (auto* e = dynamic_cast<T*>(db_->peek(id))) return e;
        return nullptr;
    }
    static int inkIn(const plottest::Picture& pic, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned p = pic.pixel(3 + x, 600 - 3 - y);
                n += plottest::alpha(p) > 0 && (plottest::red(p) < 200 || plottest::blue(p) < 200) ? 1 : 0;
            }
        return n;
    }
};

} // namespace

TEST_F(LockedLayer, EntitiesOnItAreReadPlottedAndWrittenAsOnAnUnlockedLayer) {
    const std::string fixtureBytes = fixture("locked/kinds.dxf");
    struct Read {
        std::unique_ptr<plottest::Picture> picture;
        std::string saved;
        std::map<std::string, bool> kinds;
    };
    std::map<std::string, Read> reads;
    for (const auto& [name, bytes] :
         {std::pair{std::string("locked"), fixtureBytes},
          std::pair{std::string("unlocked"), testsupport::withLayerUnlocked(fixtureBytes, "LK")}}) {
        SCOPED_TRACE(name);
        open(bytes, os::fromUtf8(name) + L".dxf");
        auto* layer = dynamic_cast<LayerTableRecord*>(db_->peek(db_->layerId(L"LK")));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->isLocked(), name == "locked");
        Read& r = reads[name];
        r.picture = plotPng(os::fromUtf8(name) + L".png");
        // What each kind is completed with after reading.
        auto* ref = first<BlockReference>();
        auto* dim = first<Dimension>();
        auto* poly = first<Polyline2d>();
        auto* image = first<RasterImage>();
        const auto* line = [&]() -> DbObject* {
            auto* ms = dynamic_cast<BlockTableRecord*>(db_->peek(db_->modelSpaceId()));
            for (ObjectId id : ms->entityIds())
                if (DbObject* o = db_->peek(id); o && ResBufChain(o->xData(L"KX_TEST"))) return o;
            return nullptr;
        }();
        r.kinds["reference's block"] = ref && !ref->blockTableRecord().isNull();
        r.kinds["dimension's block"] = dim && !dim->dimBlockId().isNull();
        r.kinds["polyline's vertices"] = poly && poly->vertices().size() == 4;
        r.kinds["picture's definition"] = image && !image->imageDefId().isNull();
        r.kinds["line's extended data"] = line != nullptr;
        bool clipped = false;
        for (ObjectId lid : db_->layoutIds()) {
            auto* l = dynamic_cast<Layout*>(db_->peek(lid));
            auto* space =
                l ? dynamic_cast<BlockTableRecord*>(db_->peek(l->getBlockTableRecordId())) : nullptr;
            for (ObjectId id : space ? space->entityIds() : std::vector<ObjectId>{})
                if (auto* vp = dynamic_cast<Viewport*>(db_->peek(id)))
                    clipped = clipped || (!vp->nonRectClipEntityId().isNull() && !vp->frozenLayers.empty());
        }
        r.kinds["viewport's clip and frozen layer"] = clipped;
        // Saved with the lock taken off: the same drawing as read unlocked.
        runAsCommand([&] {
            ObjectPtr<LayerTableRecord> lk(db_->layerId(L"LK"), OpenMode::forWrite);
            ASSERT_TRUE(lk);
            lk->setIsLocked(false);
        });
        ASSERT_EQ(writeDxfBytes(*db_, r.saved), Status::ok);
    }
    for (const auto& [kind, done] : reads["unlocked"].kinds) {
        EXPECT_TRUE(done) << kind;
        EXPECT_EQ(reads["locked"].kinds[kind], done) << kind;
    }
    const plottest::Picture& a = *reads["locked"].picture;
    const plottest::Picture& b = *reads["unlocked"].picture;
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    // The two blue squares of the references and the dimension's lines and text are drawn.
    EXPECT_GT(b.count([](unsigned p) { return plottest::isBlue(p); }), 2 * 38 * 38);
    EXPECT_GT(inkIn(b, 90, 290, 310, 345), 300);
    const std::string& saved = reads["locked"].saved;
    const std::string& expected = reads["unlocked"].saved;
    const auto [at, _] = std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end());
    EXPECT_TRUE(saved == expected) << "saved files differ from byte " << (at - saved.begin()) << ": "
                                   << saved.substr(std::size_t(at - saved.begin()), 80);
}
