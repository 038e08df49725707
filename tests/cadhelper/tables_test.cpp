// The table family of the CAD helper: layers found without case and made with
// the exact name, layer properties and states, the hidden-layer lists,
// attribute values by tag, and record names.
#include "cadhelper_support.h"

#include "os/file_system.h"
#include "os/file_stream.h"

using namespace cadhelpertest;
using cad::Status;

namespace {

// Counts the records of the layer table, returns 0 when the table cannot be opened, and closes the
// table before returning.
std::size_t layerCount(cad::Database* db) {
    cad::LayerTable* t = nullptr;
    if (db->getLayerTable(t, OpenMode::forRead) != Status::ok) return 0;
    std::size_t n = t->recordIds().size();
    t->close();
    return n;
}

} // namespace

// The fixture makes "Frame_Layer" first, so the uppercase query below must find it.
TEST_F(CadHelperTest, LayersAreFoundWithoutCaseAndMadeWithTheExactName) {
    const ObjectId frame = layer(L"Frame_Layer");
    const std::size_t before = layerCount(db_);
    int existed = -1;
    // A query that differs only in case returns the existing id, sets existed to 1 and adds no
    // record.
    EXPECT_EQ(Cad_Helper::GetOrAddLayer(L"FRAME_layer", existed), frame);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(layerCount(db_), before);

    // The name has a space and non-ASCII characters, and it must be stored exactly as given.
    const std::wstring name = L"Temp_PlotLayer 图框";
    ObjectId made = Cad_Helper::GetOrAddLayer(name, existed);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(layerCount(db_), before + 1);
    auto rec = read<cad::LayerTableRecord>(made);
    EXPECT_EQ(rec->getName(), name);
    // The host's default properties.
    EXPECT_EQ(rec->color().colorIndex(), 7);
    // A new layer is on, thawed and unlocked.
    EXPECT_FALSE(rec->isOff() || rec->isFrozen() || rec->isLocked());
    rec.close();
    // EnsureLayer returns the layer made above for a lowercase form of its name.
    EXPECT_EQ(Cad_Helper::EnsureLayer(L"temp_plotlayer 图框"), made);

    // An existing layer of colour 7 gets the colour too.
    EXPECT_EQ(Cad_Helper::EnsureLayerColor(L"frame_LAYER", 118), frame);
    // Frame_Layer was made with the default colour 7, so the call gives it 118.
    EXPECT_EQ(read<cad::LayerTableRecord>(frame)->color().colorIndex(), 118);
    // A layer that is missing is made with the requested colour.
    ObjectId stamp = Cad_Helper::EnsureLayerColor(L"KX_Stamp", 118);
    EXPECT_EQ(read<cad::LayerTableRecord>(stamp)->color().colorIndex(), 118);

    // Without a write lock the table cannot be opened: the null id.
    ASSERT_EQ(cad::docManager().unlockDocument(doc_), Status::ok);
    // The document lock was released above, so the layer table cannot be opened for write and no
    // layer is made.
    EXPECT_TRUE(Cad_Helper::GetOrAddLayer(L"Other", existed).isNull());
    EXPECT_EQ(existed, 0);
}

// Each case pairs a state kind with the record's getter, through a pointer to member function.
TEST_F(CadHelperTest, LayerStatesByKind) {
    const ObjectId a = layer(L"A");
    struct Case {
        int kind;
        bool (cad::LayerTableRecord::*get)() const;
    };
    const Case cases[] = {
        {Cad_LayerOff, &cad::LayerTableRecord::isOff},
        {Cad_LayerFrozen, &cad::LayerTableRecord::isFrozen},
        {Cad_LayerLocked, &cad::LayerTableRecord::isLocked},
        {Cad_LayerPlottable, &cad::LayerTableRecord::isPlottable},
    };
    for (const Case& c : cases) {
        // Each state is set on and then off, so both directions are checked against the record.
        for (bool value : {true, false}) {
            Cad_Helper::SetLayerState(a, c.kind, value);
            EXPECT_EQ((read<cad::LayerTableRecord>(a).get()->*c.get)(), value) << c.kind;
            // The plottable kind is left out here because GetLayerState reads it as true whatever
            // the record holds.
            if (c.kind != Cad_LayerPlottable) {
                EXPECT_EQ(Cad_Helper::GetLayerState(a, c.kind), value) << c.kind;
            }
        }
    }
    // Other kinds read as true and change nothing; the plottable kind reads as true too.
    Cad_Helper::SetLayerState(a, Cad_LayerPlottable, false);
    // Kind 0 is no known state and reads as true.
    EXPECT_TRUE(Cad_Helper::GetLayerState(a, 0));
    EXPECT_TRUE(Cad_Helper::GetLayerState(a, Cad_LayerPlottable));
    // Kinds 5 and 0 are not states, so these calls leave the record as the loop left it, with
    // every state false.
    Cad_Helper::SetLayerState(a, 5, true);
    Cad_Helper::SetLayerState(a, 0, true);
    auto rec = read<cad::LayerTableRecord>(a);
    EXPECT_FALSE(rec->isOff() || rec->isFrozen() || rec->isLocked() || rec->isPlottable());
    rec.close();
    // A layer that cannot be opened reads as false.
    EXPECT_FALSE(Cad_Helper::GetLayerState(ObjectId(), Cad_LayerOff));

    // The line weight is stored as given. The colour is compared as a full colour built from index
    // 1.
    Cad_Helper::SetLayerLineWeight(a, 35);
    EXPECT_EQ(read<cad::LayerTableRecord>(a)->lineWeight(), 35);
    Cad_Helper::SetLayerColor(a, 1);
    EXPECT_EQ(read<cad::LayerTableRecord>(a)->color(), cad::Color::fromIndex(1));
}

// The linetype file written below is the only source the helper can load DASHED from.
TEST_F(CadHelperTest, LinetypesAreLoadedFromTheHostsFilesWhenMissing) {
    // The host's linetype file in a support folder.
    const std::wstring support = L"C:\\Support";
    ASSERT_EQ(os::createFolders(support), os::Status::ok);
    ASSERT_EQ(os::writeFile(support + L"\\acad.lin", "*DASHED,Dashed __ __ __\r\nA,12.7,-6.35\r\n"),
              os::Status::ok);
    // The support folder list is global, and the end of this test clears it so later tests do not
    // see this folder.
    cad::Database::supportFolders() = {support};
    const ObjectId a = layer(L"A");
    // DASHED is not in the drawing yet, so the helper loads it from the file and then assigns it
    // to the layer.
    Cad_Helper::SetLayerLinetype(a, L"DASHED");
    // The lookup is case-insensitive: "dashed" finds the record named DASHED.
    const ObjectId dashed = Cad_Helper::GetLinetypeId(L"dashed");
    ASSERT_FALSE(dashed.isNull());
    EXPECT_EQ(read<cad::LayerTableRecord>(a)->linetypeObjectId(), dashed);
    std::wstring name;
    EXPECT_TRUE(Cad_Helper::GetLinetypeName(dashed, name));
    EXPECT_EQ(name, L"DASHED");
    // A linetype no file has leaves the layer's linetype as it was.
    Cad_Helper::SetLayerLinetype(a, L"NOSUCH");
    // The failed load leaves the layer on DASHED.
    EXPECT_EQ(read<cad::LayerTableRecord>(a)->linetypeObjectId(), dashed);
    EXPECT_TRUE(Cad_Helper::GetLinetypeId(L"NOSUCH").isNull());
    cad::Database::supportFolders().clear();
}

// Layer arguments are name, locked, off, frozen. A is off and frozen, B is only off, and C is
// neither.
TEST_F(CadHelperTest, RememberHiddenLayersListsFrozenAndOffLayers) {
    const ObjectId a = layer(L"A", false, true, true);
    const ObjectId b = layer(L"B", false, true, false);
    layer(L"C");
    // FrozenLayers is seeded with b, which is not frozen, to show the call replaces the list
    // rather than appending to it.
    App_CadHelper.FrozenLayers = {b};
    App_CadHelper.RememberHiddenLayers();
    // Only A is frozen, so b is gone from the list.
    EXPECT_EQ(App_CadHelper.FrozenLayers, (std::vector<ObjectId>{a}));
    // OffLayers follows the order of the layer table: A, then B.
    EXPECT_EQ(App_CadHelper.OffLayers, (std::vector<ObjectId>{a, b}));
    // The other operations leave the lists alone.
    Cad_Helper::SetLayerState(a, Cad_LayerFrozen, false);
    // Thawing A by SetLayerState does not update the remembered lists.
    EXPECT_EQ(App_CadHelper.FrozenLayers, (std::vector<ObjectId>{a}));
}

TEST_F(CadHelperTest, AttributeTextIsSetOnEveryTagMatchingWithoutCase) {
    cad::BlockTable* blocks = nullptr;
    ASSERT_EQ(db_->getBlockTable(blocks, OpenMode::forWrite), Status::ok);
    auto* block = new cad::BlockTableRecord;
    block->setName(L"TB");
    ObjectId blockId;
    ASSERT_EQ(blocks->add(blockId, block), Status::ok);
    block->close();
    blocks->close();
    // Each reference gets three attributes. Their tags are Title and TITLE, which match "title"
    // without case, and TITLE2, which does not.
    auto reference = [&] {
        auto* ref = new cad::BlockReference(Point3d(0, 0, 0), blockId);
        ref->appendAttribute(new cad::Attribute(Point3d(0, 0, 0), L"old", L"Title"));
        ref->appendAttribute(new cad::Attribute(Point3d(0, 5, 0), L"old", L"TITLE"));
        ref->appendAttribute(new cad::Attribute(Point3d(0, 9, 0), L"keep", L"TITLE2"));
        return add(ref);
    };
    // Reads the attribute texts of a reference in the order the attributes were appended.
    auto texts = [&](ObjectId refId) {
        std::vector<std::wstring> out;
        auto ref = read<cad::BlockReference>(refId);
        for (ObjectId att : ref->attributeIds()) out.push_back(read<cad::Attribute>(att)->textString());
        return out;
    };
    ObjectId r1 = reference(), r2 = reference();
    // Only r1 is changed. Both Title and TITLE take the value, and TITLE2 is left alone because a
    // longer tag is not a match.
    Cad_Helper::SetAttributeTextId(r1, L"title", L"总图");
    EXPECT_EQ(texts(r1), (std::vector<std::wstring>{L"总图", L"总图", L"keep"}));
    EXPECT_EQ(texts(r2), (std::vector<std::wstring>{L"old", L"old", L"keep"}));
    const ObjectId line = addLine({0, 0, 0}, {1, 0, 0});
    // The line has no attributes and is skipped. Both references get "B" on their TITLE2 tag.
    Cad_Helper::SetAttributeTextAll({line, r1, r2}, L"Title2", L"B");
    EXPECT_EQ(texts(r1), (std::vector<std::wstring>{L"总图", L"总图", L"B"}));
    EXPECT_EQ(texts(r2), (std::vector<std::wstring>{L"old", L"old", L"B"}));

    // Block names.
    std::wstring name = L"x";
    // On success the block's name is written into name.
    EXPECT_TRUE(Cad_Helper::GetBlockName(blockId, name));
    EXPECT_EQ(name, L"TB");
    // A line is no block, so the call fails and clears name.
    EXPECT_FALSE(Cad_Helper::GetBlockName(line, name));
    EXPECT_EQ(name, L"");
    std::unique_ptr<wchar_t[]> raw;
    // The raw form allocates a wide string and hands it over through the unique_ptr.
    EXPECT_TRUE(Cad_Helper::GetBlockNameRaw(db_->modelSpaceId(), raw));
    EXPECT_EQ(std::wstring(raw.get()), L"*Model_Space");
    raw.reset();
    // On a null id nothing is allocated and the pointer stays null.
    EXPECT_FALSE(Cad_Helper::GetBlockNameRaw(ObjectId(), raw));
    EXPECT_EQ(raw, nullptr);
}

TEST_F(CadHelperTest, StyleAndLinetypeNamesAndIndexColours) {
    std::wstring name = L"x";
    EXPECT_TRUE(Cad_Helper::GetTextStyleName(db_->textStyleId(L"Standard"), name));
    EXPECT_EQ(name, L"Standard");
    // A linetype id is no text style, so the call fails and clears name.
    EXPECT_FALSE(Cad_Helper::GetTextStyleName(db_->continuousLinetype(), name));
    EXPECT_EQ(name, L"");
    EXPECT_FALSE(Cad_Helper::GetLinetypeName(ObjectId(), name));
    // The stored name keeps its case, "Continuous", even though the lookup below uses lowercase.
    EXPECT_TRUE(Cad_Helper::GetLinetypeName(db_->continuousLinetype(), name));
    EXPECT_EQ(name, L"Continuous");
    EXPECT_EQ(Cad_Helper::GetLinetypeId(L"continuous"), db_->continuousLinetype());

    struct Case {
        int index, r, g, b;
    };
    // Index 1 is red, 3 is green, 5 is blue and 7 is white. Each case checks all three channels at
    // once.
    for (const Case& c :
         {Case{1, 255, 0, 0}, Case{3, 0, 255, 0}, Case{5, 0, 0, 255}, Case{7, 255, 255, 255}}) {
        int r = -1, g = -1, b = -1;
        Cad_Helper::GetColorRgb(c.index, r, g, b);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.index;
    }
}
