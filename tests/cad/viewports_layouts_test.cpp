// Viewport arrays and the overall paper-space viewport, clipped viewports
// carried through a write-out, an insert and an explode and through a saved
// file, a layout of a drawing that no document shows renamed and made
// current, renamed dimension styles and dictionary keys, and a drawing
// opened as a document from a step run in application context.

#include "support/host_sandbox.h"

#include "cad/block_reference.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/layout.h"
#include "cad/other_entities.h"
#include "cad/plot_settings.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/file_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cad;

namespace {

// A viewport of paper space: number, centre, size and whether it is on.
ObjectId addViewport(Database& db, int number, Point3d centre, double size, bool on = true) {
    // Width and height both take size, so every viewport made here is square; the entity goes into
    // whichever block paperSpaceId() names at the time of the call, which is why the tests make
    // Layout1 current before adding viewports.
    auto* vp = new Viewport;
    vp->setNumber(number);
    vp->setCenterPoint(centre);
    vp->setWidth(size);
    vp->setHeight(size);
    vp->setOn(on);
    ObjectPtr<BlockTableRecord> ps(db.paperSpaceId(), OpenMode::forWrite);
    ObjectId id;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void and this one returns the id.
    EXPECT_EQ(ps->appendAcDbEntity(id, vp), Status::ok);
    vp->close();
    return id;
}

// A rectangle in paper space from corner (x0, y0) to (x1, y1), used as a viewport's
// non-rectangular clip boundary.
ObjectId addClip(Database& db, double x0, double y0, double x1, double y1) {
    return testsupport::appendRect(&db, x0, y0, x1, y1, db.paperSpaceId());
}

// The boundary is named before clipping is switched on. A failing ASSERT here leaves only this
// helper, so the calling test keeps running.
void clip(ObjectId viewport, ObjectId boundary) {
    ObjectPtr<Viewport> vp(viewport, OpenMode::forWrite);
    ASSERT_TRUE(vp);
    ASSERT_EQ(vp->setNonRectClipEntityId(boundary), Status::ok);
    ASSERT_EQ(vp->setNonRectClipOn(), Status::ok);
}

ObjectId layoutNamed(Database& db, const std::wstring& name) {
    return db.findLayoutNamed(name);
}

} // namespace

// In model space the array is just the *ACTIVE viewport record, whether or not the overall
// viewport is asked for. In a layout it holds that layout's viewports that are on.
TEST(ViewportArray, ModelGivesActiveRecordsLayoutGivesItsViewportsOnOverallOnlyWhenAsked) {
    Database db;
    ObjectPtr<ViewportTable> table(db.viewportTableId(), OpenMode::forRead);
    ObjectId active;
    ASSERT_EQ(table->getAt(L"*ACTIVE", active), Status::ok);
    table.close();
    EXPECT_EQ(db.getViewportArray(true), std::vector<ObjectId>{active});
    EXPECT_EQ(db.getViewportArray(false), std::vector<ObjectId>{active});

    ASSERT_EQ(db.setCurrentLayoutId(layoutNamed(db, L"Layout1")), Status::ok);
    EXPECT_TRUE(db.paperSpaceVportId().isNull()); // a layout never shown has no overall viewport
    const ObjectId floating = addViewport(db, 2, {100, 100, 0}, 50);
    EXPECT_TRUE(db.paperSpaceVportId().isNull()); // a floating viewport is no overall one
    // Switched off, so it is left out of both arrays below.
    const ObjectId off = addViewport(db, 3, {300, 100, 0}, 50, false);
    // Number 1 is what makes it the overall viewport. The arrays keep the order in which the
    // viewports were appended, so floating comes first, and the one that is off never appears.
    const ObjectId overall = addViewport(db, 1, {210, 148.5, 0}, 420);
    EXPECT_EQ(db.paperSpaceVportId(), overall);
    EXPECT_EQ(db.getViewportArray(true), (std::vector<ObjectId>{floating, overall}));
    EXPECT_EQ(db.getViewportArray(false), std::vector<ObjectId>{floating});
    (void)off;
}

// Runs inside the host sandbox, so paths such as C:\T can be created and written by the tests.
class ViewportClip : public testsupport::HostSandboxTest {};

TEST_F(ViewportClip, ClipFollowsWriteOutInsertExplodeAndSavedFile) {
    Database db;
    ASSERT_EQ(db.setCurrentLayoutId(layoutNamed(db, L"Layout1")), Status::ok);
    const ObjectId boundary = addClip(db, 80, 80, 120, 120);
    const ObjectId viewport = addViewport(db, 2, {100, 100, 0}, 50);
    clip(viewport, boundary);

    // Written out and inserted: the block's viewport is clipped by the block's boundary.
    std::unique_ptr<Database> out;
    // Only the boundary and the viewport go into the new drawing, with (100, 100) as its base
    // point.
    ASSERT_EQ(db.wblock(out, {boundary, viewport}, Point3d(100, 100, 0)), Status::ok);
    Database target;
    ObjectId blockId;
    ASSERT_EQ(target.insert(blockId, L"VP", out.get()), Status::ok);
    ObjectPtr<BlockTableRecord> block(blockId, OpenMode::forRead);
    // The block's entities come back in the order given to wblock: boundary at [0], viewport at
    // [1]. The checks below rely on this.
    const std::vector<ObjectId> inBlock = block->entityIds();
    block.close();
    ASSERT_EQ(inBlock.size(), 2u);
    {
        ObjectPtr<Viewport> vp(inBlock[1], OpenMode::forRead);
        ASSERT_TRUE(vp);
        EXPECT_EQ(vp->nonRectClipEntityId(), inBlock[0]);
        EXPECT_TRUE(vp->isNonRectClipOn());
        // Inside the block the viewport keeps its drawing position (100, 100); the insertion moved
        // the base point, not the entities.
        EXPECT_EQ(vp->centerPoint(), Point3d(100, 100, 0));
    }
    // Exploded at the origin: the pieces lie about the base point.
    BlockReference reference(Point3d(0, 0, 0), blockId);
    EntityList pieces;
    // Exploding places each piece at its block position minus the base point plus the insertion
    // point. For the centre that is (100, 100) - (100, 100) + (0, 0) = (0, 0).
    ASSERT_EQ(reference.explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 2u);
    auto* piece = dynamic_cast<Viewport*>(pieces[1].get());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->centerPoint(), Point3d(0, 0, 0));

    // Saved and read again: the viewport names its boundary.
    ASSERT_EQ(os::createFolders(L"C:\\T"), os::Status::ok);
    ASSERT_EQ(db.saveAs(L"C:\\T\\clip.dxf", 25), Status::ok);
    std::unique_ptr<Database> back;
    ASSERT_EQ(readDxfFile(L"C:\\T\\clip.dxf", back), Status::ok);
    ASSERT_EQ(back->originalFileVersion(), L"AC1018");
    ObjectPtr<BlockTableRecord> ps(back->paperSpaceId(), OpenMode::forRead);
    ASSERT_TRUE(ps);
    const std::vector<ObjectId> ids = ps->entityIds();
    ps.close();
    bool found = false;
    // Every paper-space entity is opened as a Viewport; entities that are not viewports, and
    // viewports other than number 2, are skipped.
    for (ObjectId id : ids) {
        ObjectPtr<Viewport> vp(id, OpenMode::forRead);
        if (!vp || vp->number() != 2) continue;
        found = true;
        EXPECT_TRUE(vp->isNonRectClipOn());
        ObjectPtr<Polyline> outline(vp->nonRectClipEntityId(), OpenMode::forRead);
        ASSERT_TRUE(outline);
        // The rectangle from addClip comes back as a polyline with its four corners.
        EXPECT_EQ(outline->numVerts(), 4u);
    }
    EXPECT_TRUE(found);
}

TEST(StyleRenames, DimensionStyleAndDictionaryKeysTakeNewNamesAndRefuseNamesInUse) {
    Database db;
    {
        ObjectPtr<DimStyleTable> table(db.dimStyleTableId(), OpenMode::forRead);
        ObjectId id;
        ASSERT_EQ(table->getAt(L"Standard", id), Status::ok);
        table.close();
        ObjectPtr<DimStyleTableRecord> rec(id, OpenMode::forWrite);
        // After the rename, table lookups find the new name in any letter case, as the lowercase
        // has() shows.
        ASSERT_EQ(rec->setName(L"KX250101010101"), Status::ok);
    }
    {
        ObjectPtr<DimStyleTable> table(db.dimStyleTableId(), OpenMode::forRead);
        EXPECT_FALSE(table->has(L"Standard"));
        EXPECT_TRUE(table->has(L"kx250101010101"));
    }
    ObjectPtr<Dictionary> root(db.namedObjectsDictionaryId(), OpenMode::forRead);
    ObjectId mlines;
    ASSERT_EQ(root->getAt(L"ACAD_MLINESTYLE", mlines), Status::ok);
    root.close();
    ObjectPtr<Dictionary> dict(mlines, OpenMode::forWrite);
    ObjectId style;
    ASSERT_EQ(dict->getAt(L"Standard", style), Status::ok);
    ASSERT_EQ(dict->setName(L"Standard", L"KX250101010101"), Status::ok);
    EXPECT_FALSE(dict->has(L"Standard"));
    ObjectId renamed;
    ASSERT_EQ(dict->getAt(L"KX250101010101", renamed), Status::ok);
    EXPECT_EQ(renamed, style);
    ObjectId other;
    auto* extra = new Xrecord;
    ASSERT_EQ(dict->setAt(L"Other", extra, other), Status::ok);
    extra->close();
    // A key that is already in the dictionary cannot be taken by another entry, so the rename is
    // refused and both entries keep their keys.
    EXPECT_EQ(dict->setName(L"Other", L"KX250101010101"), Status::duplicateKey);
    // Once "Standard" is free again, the renamed entry can take it back.
    EXPECT_EQ(dict->setName(L"KX250101010101", L"Standard"), Status::ok);
    EXPECT_TRUE(dict->has(L"Standard"));
}

class DocumentlessLayout : public testsupport::DrawingTest {};

// The drawing is not shown by any document. Passing the database to setCurrentLayout switches that
// drawing to paper space (tilemode 0) and leaves the active document's layout as Model.
TEST_F(DocumentlessLayout, RenamedLayoutOfANewDrawingIsMadeCurrentThroughTheLayoutManager) {
    Database made;
    ObjectId layoutId = made.findLayoutNamed(L"Layout1");
    {
        ObjectPtr<Layout> layout(layoutId, OpenMode::forWrite);
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->setLayoutName(L"frames01"), Status::ok);
    }
    EXPECT_TRUE(made.findLayoutNamed(L"Layout1").isNull());
    ASSERT_EQ(layoutManager().setCurrentLayout(L"frames01", &made), Status::ok);
    EXPECT_EQ(made.currentLayoutId(), layoutId);
    EXPECT_EQ(made.tilemode(), 0);
    // The document's drawing stays as it was.
    EXPECT_EQ(layoutManager().getActiveLayoutName(), L"Model");
    // An unknown layout name gives keyNotFound.
    EXPECT_EQ(layoutManager().setCurrentLayout(L"nothing", &made), Status::keyNotFound);

    // A layout of another document's drawing is refused.
    Document* current = doc_;
    // The first document is made current again, so the next call acts while another document's
    // drawing is current.
    Document* second = docManager().newDocument();
    ASSERT_EQ(docManager().setCurDocument(current), Status::ok);
    // The layout belongs to the second document's drawing, so it is refused, and that drawing
    // stays in model space (tilemode 1).
    EXPECT_EQ(layoutManager().setCurrentLayoutId(second->database()->findLayoutNamed(L"Layout1")),
              Status::invalidInput);
    EXPECT_EQ(second->database()->tilemode(), 1);
}

class ApplicationContext : public testsupport::DrawingTest {};

// Callback in the void* form that executeInApplicationContext takes. It reads the path from the
// pair and stores the open status back into it.
void openStep(void* data) {
    auto* result = static_cast<std::pair<std::wstring, Status>*>(data);
    result->second = docManager().appContextOpenDocument(result->first);
}

TEST_F(ApplicationContext, StepRunsAtOnceInApplicationContextAndOpensTheFileAsDocument) {
    ASSERT_EQ(os::createFolders(L"C:\\T"), os::Status::ok);
    Database written;
    testsupport::appendRect(&written, 0, 0, 10, 10);
    ASSERT_EQ(written.saveAs(L"C:\\T\\split.dwg", 25), Status::ok);

    // during and after start true and inside starts false, so each check below passes only if the
    // command overwrote the flag.
    bool inside = false, during = true, after = true;
    // Each pair starts with the status its check does not expect, so each check passes only if the
    // call actually stored a result.
    std::pair<std::wstring, Status> refused{L"C:\\T\\split.dwg", Status::ok};
    std::pair<std::wstring, Status> opened{L"C:\\T\\split.dwg", Status::notApplicable};
    runAsCommand([&] {
        during = docManager().isApplicationContext();
        // Still in command context here, where opening a document is refused with notApplicable.
        refused.second = docManager().appContextOpenDocument(refused.first); // command context
        // A lambda with no captures converts to a plain function pointer, which is the form the
        // call takes. It writes the context flag through the void*.
        docManager().executeInApplicationContext(
            [](void* data) { *static_cast<bool*>(data) = docManager().isApplicationContext(); }, &inside);
        docManager().executeInApplicationContext(openStep, &opened);
        after = docManager().isApplicationContext();
    });
    EXPECT_FALSE(during);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(after);
    EXPECT_EQ(refused.second, Status::notApplicable);
    ASSERT_EQ(opened.second, Status::ok);
    // The sandbox document plus the file just opened, which has become the current document.
    ASSERT_EQ(docManager().documentCount(), 2u);
    Document* doc = docManager().curDocument();
    ASSERT_NE(doc, doc_);
    EXPECT_EQ(doc->fileName(), L"C:\\T\\split.dwg");
    // The title is the file name without its folder.
    EXPECT_EQ(doc->docTitle(), L"split.dwg");
}
