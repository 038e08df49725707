// Reading title-block fields of frames found by frame definition, and
// writing a field back: the format stripping, the regions, the five
// strategies with their joins in reading order and centring, the temporary
// entities, and the rewrite of the first entity with the others emptied.

#include "frames/temp_entities.h"
#include "frames/title_fields.h"

#include "core/cad_helper.h"
#include "core/txt_helpers.h"

#include "cad/other_entities.h"
#include "cad/rx_class.h"
#include "cad/text.h"

#include "definition_support.h"

namespace framestest {
namespace {

// A class a drawing file declares, as "TCH_TEXT" entities come in.
const cad::RxClass* tchTextClass() {
    // Declares an entity class TDbText, derived from AcDbEntity and named TCH_TEXT in drawing
    // files; tch() builds its foreign entities from this class.
    cad::ClassInfo info;
    info.name = L"TDbText";
    info.parentName = L"AcDbEntity";
    info.dxfName = L"TCH_TEXT";
    return cad::ClassRegistry::instance().declareFileClass(info);
}

TEST(StripMTextFormat, CodesGroupsAndParagraphBreaks) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"{\\fArial;MAIN} HALL", L"MAIN HALL"},
        {L"\\LUNDER\\l \\OOVER\\o", L"UNDER OVER"},
        {L"GENERAL\\PPLAN", L"GENERAL\\PPLAN"},
        // A paragraph break is never the start of a code: the next line stays.
        {L"FIRST\\PSECOND\\H2.5;", L"FIRST\\PSECOND"},
        {L"\\A1;\\H3.5x;\\C1;RED", L"RED"},
        {L"a\\b", L"a\\b"},             // no ";": the step ends
        {L"{open", L"{open"},           // no "}": the step ends
        {L"}x{y}z", L"}xyz"},           // a "}" before the first "{" stays
        {L"{\\W0.8;{\\H2;A}B}", L"AB"}, // nested groups
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring s = c.in;
        // Strips in place. The input is printed on failure because each case is shown by its
        // source text.
        Txt_StripMTextFormat(s);
        EXPECT_EQ(s, c.out) << testing::PrintToString(std::wstring(c.in));
    }
}

// Fixture with one A1 frame definition whose four field regions lie in the bottom-right part of
// the frame.
class TitleFieldsTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        if (HasFatalFailure()) return;
        Frame_InstallFieldReading();
        def_ = define(L"FRAME_A1");
        // Field regions in the frame's own coordinates (frame centred at 0, 0).
        def_->FieldRanges[0] = box(300, -290, 400, -270); // A: inset 305..395 x -289..-271
        def_->FieldRanges[1] = box(300, -270, 400, -250); // B: inset centre (350, -260)
        def_->FieldRanges[2] = box(100, -290, 300, -230); // C: inset 110..290 x -287..-233
        // Field D covers 0..100 x -290..-270, where the loose multiline text of the reading-order
        // test lies.
        def_->FieldRanges[3] = box(0, -290, 100, -270);   // D
        block_ = frameBlock(L"FRAME_A1");
        // The centring settings are saved and set to 0, so no field is centred unless a test sets
        // it; TearDown puts them back.
        savedCentre_ = ::TK_Library.CentreFields;
        ::TK_Library.CentreFields.fill(0);
        // Empties the hidden-layer lists, so only a layer remembered inside a test filters what is
        // read.
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        Cad_ZoomToShow(box(-500, -400, 500, 400)); // fences see only what is on screen
    }
    void TearDown() override {
        // Removes the temporary layer and forgets its entity ids, so a later test starts without
        // them.
        App_TempEntities.EraseLayer();
        App_TempEntities.EntityIds.clear();
        ::TK_Library.CentreFields = savedCentre_;
        DefinitionTest::TearDown();
    }

    // Field numbers here start at 1: read(ref, 1) reads field A, which ReadTitleBlock keeps in
    // FieldText[0].
    std::wstring read(ObjectId ref, int field, std::vector<ObjectId>* ids = nullptr) {
        std::vector<ObjectId> read;
        std::wstring text = Plot_Drawing2::ReadField(def_.get(), ref, field, read);
        if (ids) *ids = read;
        return text;
    }
    // ReadTitleBlock and WriteField work from the reference id and the definition set here.
    std::unique_ptr<Plot_Drawing2> record(ObjectId ref) {
        auto r = std::make_unique<Plot_Drawing2>();
        r->BlockRefId = ref;
        r->Definition = def_;
        return r;
    }
    ObjectId text(Point3d at, const std::wstring& s, ObjectId owner = {}, ObjectId onLayer = {}) {
        return add(new cad::Text(at, s, {}, 5.0), owner, onLayer);
    }
    ObjectId mtext(Point3d at, const std::wstring& contents, ObjectId owner = {}) {
        auto* m = new cad::MText;
        m->setLocation(at);
        m->setTextHeight(5.0);
        m->setContents(contents);
        return add(m, owner);
    }
    ObjectId attribute(ObjectId ref, Point3d at, const std::wstring& s) {
        ObjectPtr<cad::BlockReference> r(ref, OpenMode::forWrite);
        auto* a = new cad::Attribute(at, s, L"TAG");
        a->setHeight(5.0);
        ObjectId id;
        EXPECT_EQ(r->appendAttribute(id, a), cad::Status::ok);
        a->close();
        return id;
    }
    ObjectId tch(Point3d lo, Point3d hi, const std::wstring& s, ObjectId owner = {}) {
        auto* e = new cad::ForeignEntity(tchTextClass());
        // The DXF group codes 10/20/30 and 11/21/31 give two corner points, and group 1 gives the
        // text.
        e->groups = {{10, std::to_wstring(lo.x)},
                     {20, std::to_wstring(lo.y)},
                     {30, L"0"},
                     {11, std::to_wstring(hi.x)},
                     {21, std::to_wstring(hi.y)},
                     {31, L"0"},
                     {1, s}};
        return add(e, owner);
    }
    std::wstring textOf(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        std::wstring s;
        Cad_Helper::GetEntityText(e.get(), s);
        return s;
    }
    // An attribute's extents come through GetAttributeExtents; every other entity uses its plot
    // extents.
    cad::Point3d centre(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        Extents3d ext;
        if (auto* a = dynamic_cast<cad::Attribute*>(e.get()))
            App_UcsContext.GetAttributeExtents(a, ext);
        else
            ext = App_UcsContext.GetPlotExtents(e.get());
        return Ucs_Context::GetExtentsCentre(ext);
    }

    std::shared_ptr<TK_Customization> def_;
    ObjectId block_;
    std::array<int, TkLib_FieldCount> savedCentre_{};
};

// With the width 10/3, a start at 300.5 puts the centre near 302.17, outside the inset that begins
// at 305. A start at 310 puts it near 311.67, inside.
TEST_F(TitleFieldsTest, AnAttributeCountsOnlyWithItsCentreInsideTheInsetRegion) {
    struct Case {
        double x; // start of the one-letter attribute (width 10/3)
        const wchar_t* read;
    };
    // Field A's region spans x 300..400; its 5 % inset begins at 305.
    for (const Case& c : {Case{300.5, L""}, Case{310.0, L"X"}}) {
        const ObjectId ref = insert(block_, {0, 0, 0});
        attribute(ref, {c.x, -282, 0}, L"X");
        EXPECT_EQ(read(ref, 1), c.read) << c.x;
        // Each case erases its reference, so the next read does not also see this case's
        // attribute.
        Cad_Helper::EraseEntity(ref);
    }
}

TEST_F(TitleFieldsTest, LooseTextsJoinInReadingOrderIntoTheTitleBlock) {
    const ObjectId ref = insert(block_, {0, 0, 0});
    // It is made first but lies right of "S-" on the same row, so reading order puts it second and
    // gives "S-01".
    const ObjectId second = text({330, -282, 0}, L"01"); // made first, read second
    const ObjectId first = text({320, -282, 0}, L"S-");
    const ObjectId title = mtext({120, -240, 0}, L"GENERAL\\PPLAN");
    const ObjectId date = mtext({10, -275, 0}, L"{\\fArial;MAIN} HALL");

    auto r = record(ref);
    ASSERT_TRUE(r->ReadTitleBlock());
    EXPECT_EQ(r->FieldText[0], L"S-01");
    EXPECT_EQ(r->FieldIds[0], (std::vector<ObjectId>{first, second}));
    EXPECT_EQ(r->FieldText[2], L"GENERAL[++}PLAN"); // C keeps its joiners
    EXPECT_EQ(r->FieldIds[2], (std::vector<ObjectId>{title}));
    EXPECT_EQ(r->FieldText[3], L"MAIN HALL");
    EXPECT_EQ(r->FieldIds[3], (std::vector<ObjectId>{date}));
    EXPECT_EQ(r->FieldText[1], L""); // nothing in B
    EXPECT_TRUE(r->FieldIds[1].empty());
}

TEST_F(TitleFieldsTest, AParagraphBreakBeforeAFormatCodeKeepsTheNextLine) {
    // One multiline text lying in both field A's and field C's regions.
    def_->FieldRanges[0] = def_->FieldRanges[2];
    const ObjectId ref = insert(block_, {0, 0, 0});
    mtext({120, -240, 0}, L"FIRST\\PSECOND\\H2.5;");
    // Field C joins the lines with "[++}", and the paragraph break before "\H2.5;" still separates
    // them.
    EXPECT_EQ(read(ref, 3), L"FIRST[++}SECOND");
    EXPECT_EQ(read(ref, 1), L"FIRSTSECOND"); // A runs its lines together
}

TEST_F(TitleFieldsTest, TheNearerAttributeIsReadAndCentredWhenTheFieldIsCentred) {
    // Field B's inset centre is (350, -260); NEAR lies closer to it than FAR, so only NEAR is
    // read.
    for (int centred : {0, 1}) {
        ::TK_Library.CentreFields[1] = centred;
        const ObjectId ref = insert(block_, {0, 0, 0});
        attribute(ref, {310, -268, 0}, L"FAR");
        const ObjectId nearer = attribute(ref, {345, -262, 0}, L"NEAR");
        const cad::Point3d was = centre(nearer);
        std::vector<ObjectId> ids;
        EXPECT_EQ(read(ref, 2, &ids), L"NEAR");
        EXPECT_EQ(ids, (std::vector<ObjectId>{nearer}));
        const cad::Point3d now = centre(nearer);
        // When centred, reading moves NEAR so that its centre lands on the region's centre;
        // otherwise it stays where it was.
        if (centred) {
            EXPECT_NEAR(now.x, 350, 1e-9);
            EXPECT_NEAR(now.y, -260, 1e-9);
        } else {
            EXPECT_EQ(now, was);
        }
        Cad_Helper::EraseEntity(ref);
    }
}

// Reading order goes row by row from the top, then left to right: y -245 comes before -260, and x
// 120 before 200. The creation order c, a, b does not matter.
TEST_F(TitleFieldsTest, FieldCReadsItsAttributesInReadingOrderWhateverTheirCreationOrder) {
    const ObjectId ref = insert(block_, {0, 0, 0});
    const ObjectId c = attribute(ref, {200, -260, 0}, L"ROW2B");
    const ObjectId a = attribute(ref, {120, -245, 0}, L"ROW1");
    const ObjectId b = attribute(ref, {120, -260, 0}, L"ROW2A");
    std::vector<ObjectId> ids;
    EXPECT_EQ(read(ref, 3, &ids), L"ROW1[++}ROW2A[++}ROW2B");
    EXPECT_EQ(ids, (std::vector<ObjectId>{a, b, c}));

    // A frame turned by a quarter turn reads along its own rows.
    const ObjectId turned = insert(block_, {0, 0, 0}, 1.0, cad::kPi / 2);
    Cad_Helper::EraseEntity(ref);
    // Each point is the upright case turned a quarter turn, so (x, y) becomes (-y, x). For
    // example, ROW1's (120, -245) becomes (245, 120).
    for (auto [at, s] : {std::pair{Point3d(260, 200, 0), L"ROW2B"},
                         {Point3d(245, 120, 0), L"ROW1"},
                         {Point3d(260, 120, 0), L"ROW2A"}}) {
        ObjectPtr<cad::BlockReference> r(turned, OpenMode::forWrite);
        auto* att = new cad::Attribute(at, s, L"TAG");
        att->setHeight(5.0);
        att->setRotation(cad::kPi / 2);
        ObjectId id;
        ASSERT_EQ(r->appendAttribute(id, att), cad::Status::ok);
        att->close();
    }
    EXPECT_EQ(read(turned, 3), L"ROW1[++}ROW2A[++}ROW2B");
}

TEST_F(TitleFieldsTest, TextsOnAFrozenLayerFallThroughTheFence) {
    const ObjectId frozen = layer(L"frozen");
    {
        ObjectPtr<cad::LayerTableRecord> l(frozen, OpenMode::forWrite);
        l->setIsFrozen(true);
    }
    // This runs after the layer is frozen, so the frozen layer is among those remembered.
    App_CadHelper.RememberHiddenLayers();
    const ObjectId ref = insert(block_, {0, 0, 0});
    text({320, -282, 0}, L"S-", {}, frozen);
    text({330, -282, 0}, L"01", {}, frozen);
    EXPECT_EQ(read(ref, 1), L"");
    // The attribute definition of the next strategy is read instead.
    auto* def = new cad::AttributeDefinition({330, -282, 0}, L"0000", L" DWG-NO ", L"");
    def->setHeight(5.0);
    const ObjectId tag = add(def);
    std::vector<ObjectId> ids;
    EXPECT_EQ(read(ref, 1, &ids), L"DWG-NO");
    EXPECT_EQ(ids, (std::vector<ObjectId>{tag}));
}

TEST_F(TitleFieldsTest, AnotherBlocksAttributesAreReadWithTheirIds) {
    const ObjectId ref = insert(block_, {0, 0, 0});
    const ObjectId stampBlock = block(L"TITLE");
    // The line gives the block some geometry. The attribute inside field A then belongs to a
    // reference other than the frame's.
    addLine({-1, 0, 0}, {1, 0, 0}, stampBlock);
    const ObjectId other = insert(stampBlock, {350, -280, 0});
    const ObjectId att = attribute(other, {330, -282, 0}, L"A-12");
    std::vector<ObjectId> ids;
    EXPECT_EQ(read(ref, 1, &ids), L"A-12");
    EXPECT_EQ(ids, (std::vector<ObjectId>{att}));
}

TEST_F(TitleFieldsTest, TextsInsideTheFrameBlockAreReadWithoutIdsAndCannotBeWritten) {
    text({330, -282, 0}, L"A-07", block_);
    text({120, -245, 0}, L"GENERAL", block_);
    text({120, -260, 0}, L"PLAN", block_);
    // The regions follow the reference to x + 1000, so the view is moved to show that part of the
    // drawing.
    const ObjectId ref = insert(block_, {1000, 0, 0}); // mapped: the regions follow the frame
    Cad_ZoomToShow(box(500, -400, 1500, 400));
    auto r = record(ref);
    ASSERT_TRUE(r->ReadTitleBlock());
    EXPECT_EQ(r->FieldText[0], L"A-07");
    EXPECT_EQ(r->FieldText[2], L"GENERAL[++}PLAN");
    EXPECT_TRUE(r->FieldIds[0].empty());
    EXPECT_TRUE(r->FieldIds[2].empty());
    // Field 1 was read with no entity ids, so WriteField has nothing to rewrite and gives false.
    EXPECT_FALSE(r->WriteField(1, L"A-08"));
}

TEST_F(TitleFieldsTest, ForeignTextsInsideABlockAreReadThroughTheTemporaryLayer) {
    addLine({200, -287, 0}, {200, -233, 0}, block_); // a cell line the fence crosses
    tch({150, -260, 0}, {195, -255, 0}, L"TCH TITLE", block_);
    const ObjectId ref = insert(block_, {0, 0, 0});
    // The list starts non-empty and comes back empty, which shows that reading replaces the ids
    // and adds none for the foreign text.
    std::vector<ObjectId> ids{ref};
    EXPECT_EQ(read(ref, 3, &ids), L"TCH TITLE");
    EXPECT_TRUE(ids.empty());
    const ObjectId temp = db_->layerId(L"Temp_MLayer");
    ASSERT_FALSE(temp.isNull()); // the text went through the layer
    EXPECT_TRUE(App_TempEntities.EntityIds.empty());
    // No entity is left on the temporary layer after the read, though the layer itself remains.
    for (ObjectId id : modelSpace()) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        ASSERT_TRUE(e);
        EXPECT_NE(e->layerId(), temp);
    }
}

TEST_F(TitleFieldsTest, WritingKeepsTheCentreWhenCentredAndTheInsertionPointOtherwise) {
    const ObjectId ref = insert(block_, {0, 0, 0});
    const ObjectId number = text({330, -282, 0}, L"S-1");
    // The text grows each round: "S-1" becomes "S-1234", and then "S-1234234" when not centred.
    for (int centred : {1, 0}) {
        ::TK_Library.CentreFields[0] = centred;
        auto r = record(ref);
        ASSERT_TRUE(r->ReadTitleBlock());
        ASSERT_EQ(r->FieldIds[0], (std::vector<ObjectId>{number}));
        const cad::Point3d was = centre(number);
        Point3d start;
        {
            ObjectPtr<cad::Text> t(number, OpenMode::forRead);
            start = t->position();
        }
        const std::wstring longer = r->FieldText[0] + L"234";
        ASSERT_TRUE(r->WriteField(1, longer));
        EXPECT_EQ(textOf(number), longer);
        ObjectPtr<cad::Text> t(number, OpenMode::forRead);
        if (centred) {
            const cad::Point3d now = centre(number);
            EXPECT_NEAR(now.x, was.x, 1e-9);
            EXPECT_NEAR(now.y, was.y, 1e-9);
        } else {
            EXPECT_EQ(t->position(), start);
        }
    }
}

TEST_F(TitleFieldsTest, WritingIntoAttributeDefinitionsErasedAndForeignEntities) {
    auto* def = new cad::AttributeDefinition({330, -282, 0}, L"0000", L"DWG-NO", L"");
    def->setHeight(5.0);
    const ObjectId tag = add(def);
    const ObjectId gone = text({0, 0, 0}, L"GONE");
    const ObjectId foreign = tch({330, -282, 0}, {340, -277, 0}, L"TCH-1");
    Cad_Helper::EraseEntity(gone);

    // The record has a null reference; WriteField here works only from the FieldIds set by hand.
    auto r = record(ObjectId());
    r->FieldIds[0] = {tag};
    // Writing into an attribute definition sets its tag, the part that reading took as the field's
    // text.
    EXPECT_TRUE(r->WriteField(1, L"DWG-02"));
    {
        ObjectPtr<cad::AttributeDefinition> d(tag, OpenMode::forRead);
        EXPECT_EQ(d->tag(), L"DWG-02");
    }
    r->FieldIds[1] = {gone}; // erased since the search
    EXPECT_FALSE(r->WriteField(2, L"B"));
    r->FieldIds[3] = {foreign}; // a foreign text cannot be written: nothing said to be written
    EXPECT_FALSE(r->WriteField(4, L"2025"));
    EXPECT_EQ(textOf(foreign), L"TCH-1");
    // FieldIds[4] is empty, so field 5 has nothing to write into and gives false; field 7 also
    // gives false.
    EXPECT_FALSE(r->WriteField(5, L"E")); // no entity
    EXPECT_FALSE(r->WriteField(7, L"?"));
}

TEST_F(TitleFieldsTest, AFieldReadFromSeveralTextsIsWrittenIntoTheFirstAndTheOthersEmptied) {
    const ObjectId ref = insert(block_, {0, 0, 0});
    const ObjectId first = text({320, -282, 0}, L"S-");
    const ObjectId second = text({330, -282, 0}, L"01");
    auto r = record(ref);
    ASSERT_TRUE(r->ReadTitleBlock());
    ASSERT_EQ(r->FieldText[0], L"S-01");
    // The whole new text goes into the first entity, and every later one is set to an empty
    // string.
    ASSERT_TRUE(r->WriteField(1, L"S-02"));
    EXPECT_EQ(textOf(first), L"S-02");
    EXPECT_EQ(textOf(second), L"");
    EXPECT_FALSE(second.isErased()); // it stays in the drawing
    // Read again, the field shows what was written.
    EXPECT_EQ(read(ref, 1), L"S-02");
}

} // namespace
} // namespace framestest
