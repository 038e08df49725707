// True colour to index colour: the passes and their prompts, locked layers,
// nested definitions with the layers of their ByLayer entities, ByLayer and
// ByBlock, and one conversion of each definition per pass.
#include "frames_support.h"

#include "frames/true_to_index.h"

#include "cad/block_reference.h"

#include <map>

namespace framestest {
namespace {

using cad::Color;

// Counts the modifications the database announces, per object.
class ModifiedPerObject : public cad::DatabaseReactor {
public:
    void objectModified(const cad::Database*, const cad::DbObject* obj) override { ++count[obj->objectId()]; }
    std::map<ObjectId, int> count;
};

class TrueToIndexTest : public FramesTest {
protected:
    ObjectId colouredLine(const Color& color, ObjectId owner = {}, ObjectId layer = {}) {
        auto* line = new cad::Line(Point3d(0, 0, 0), Point3d(10, 0, 0));
        line->setColor(color);
        return add(line, owner, layer);
    }
    ObjectId reference(ObjectId block, const Color& color, ObjectId owner = {}) {
        auto* ref = new cad::BlockReference(Point3d(0, 0, 0), block);
        ref->setColor(color);
        return add(ref, owner);
    }
    ObjectId colouredLayer(const std::wstring& name, const Color& color, bool locked = false) {
        const ObjectId id = layer(name);
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forWrite);
        rec->setColor(color);
        rec->setIsLocked(locked);
        return id;
    }
    static Color colorOf(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        EXPECT_TRUE(e);
        return e ? e->color() : Color();
    }
    static Color layerColor(ObjectId id) {
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forRead);
        return rec ? rec->color() : Color();
    }
    static bool locked(ObjectId id) {
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forRead);
        return rec && rec->isLocked();
    }
    // Runs the command with the lines the person types; its command line.
    static std::wstring run(std::vector<std::wstring> lines) {
        type(std::move(lines));
        cad::clearCommandLineText();
        runAsCommand(App_CmdTrueToIndexColor);
        return cad::commandLineText();
    }
    static int count(const std::wstring& text, const std::wstring& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(TrueToIndexTest, EnterAtTheFirstPromptConvertsTheWholeDrawingAndEnds) {
    const ObjectId a = colouredLine(Color::fromRgb(0, 0, 250));
    const ObjectId b = colouredLine(Color::fromRgb(250, 5, 5), db_->paperSpaceId());
    const std::wstring out = run({L""});
    EXPECT_EQ(colorOf(a), Color::fromIndex(5));
    EXPECT_EQ(colorOf(b), Color::fromIndex(1));
    // No second prompt: the pass that took everything is the last.
    EXPECT_EQ(count(out, L"\n选择图形：\n"), 0) << out;
    EXPECT_NE(out.find(L"选择图形：< 回车全选 >"), std::wstring::npos) << out;
}

TEST_F(TrueToIndexTest, PicksConvertPassByPassAndEnterAtALaterPromptEndsWithoutConverting) {
    const ObjectId picked = colouredLine(Color::fromRgb(0, 0, 250));
    auto* far = new cad::Line(Point3d(0, 100, 0), Point3d(10, 100, 0));
    far->setColor(Color::fromRgb(0, 250, 0));
    const ObjectId left = add(far);
    const std::wstring out = run({L"5,0", L"", L""});
    EXPECT_EQ(colorOf(picked), Color::fromIndex(5));
    EXPECT_TRUE(colorOf(left).isByColor());
    EXPECT_EQ(count(out, L"\n选择图形：\n"), 1) << out;
}

TEST_F(TrueToIndexTest, LockedLayersAreUnlockedForTheCommandAndLockedAgainOnEveryWayOut) {
    struct Case {
        std::vector<std::wstring> typed;
        bool converted;
    };
    // Each case's line lies at y = 10 * case.
    const std::vector<Case> cases = {
        {{L""}, true},                // everything
        {{L"^C"}, false},             // Esc at the first prompt
        {{L"5,20", L"", L"^C"}, true} // a pick, then Esc at the second prompt
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ObjectId layerId = colouredLayer(L"L" + std::to_wstring(i), Color::fromIndex(3), true);
        auto* line = new cad::Line(Point3d(0, 10.0 * double(i), 0), Point3d(10, 10.0 * double(i), 0));
        line->setColor(Color::fromRgb(0, 0, 250));
        const ObjectId lineId = add(line, {}, layerId);
        run(cases[i].typed);
        EXPECT_EQ(colorOf(lineId).isByAci(), cases[i].converted) << i;
        EXPECT_TRUE(locked(layerId)) << i;
    }
}

TEST_F(TrueToIndexTest, ATrueColourReferenceWithANestedBlockEndsInIndexColoursThroughout) {
    const ObjectId outerLayer = colouredLayer(L"OUTER", Color::fromRgb(0, 0, 250));
    const ObjectId innerLayer = colouredLayer(L"INNER", Color::fromRgb(0, 250, 0));
    const ObjectId untouchedLayer = colouredLayer(L"OTHER", Color::fromRgb(250, 5, 5));
    const ObjectId inner = block(L"INNER_BLOCK");
    const ObjectId innerLine = colouredLine(Color::fromRgb(255, 255, 0), inner);
    const ObjectId innerByLayer = colouredLine(Color::byLayer(), inner, innerLayer);
    const ObjectId outer = block(L"OUTER_BLOCK");
    const ObjectId outerLine = colouredLine(Color::fromRgb(0, 255, 255), outer, untouchedLayer);
    const ObjectId outerByLayer = colouredLine(Color::byLayer(), outer, outerLayer);
    const ObjectId outerByBlock = colouredLine(Color::byBlock(), outer);
    const ObjectId nested = reference(inner, Color::fromRgb(0, 0, 255), outer);
    const ObjectId top = reference(outer, Color::fromRgb(255, 0, 0));

    run({L""});
    // Red is index 1 (and index 10): the first of equal matches.
    EXPECT_EQ(colorOf(top), Color::fromIndex(1));
    EXPECT_EQ(colorOf(nested), Color::fromIndex(5));
    EXPECT_EQ(colorOf(innerLine), Color::fromIndex(2));
    EXPECT_EQ(colorOf(outerLine), Color::fromIndex(4));
    EXPECT_TRUE(colorOf(innerByLayer).isByLayer());
    EXPECT_TRUE(colorOf(outerByLayer).isByLayer());
    EXPECT_TRUE(colorOf(outerByBlock).isByBlock());
    EXPECT_EQ(layerColor(outerLayer), Color::fromIndex(5));
    EXPECT_EQ(layerColor(innerLayer), Color::fromIndex(3));
    // Only the layers that give a ByLayer entity its colour are converted.
    EXPECT_TRUE(layerColor(untouchedLayer).isByColor());
}

TEST_F(TrueToIndexTest, EachDefinitionIsConvertedOncePerPassHoweverOftenItIsReferenced) {
    // Three levels, ten references at each: the deepest definition is met a
    // thousand times in one pass.
    const ObjectId deepest = block(L"D3");
    const ObjectId deepLine = colouredLine(Color::fromRgb(0, 0, 250), deepest);
    ObjectId below = deepest;
    for (const wchar_t* name : {L"D2", L"D1"}) {
        const ObjectId level = block(name);
        for (int k = 0; k < 10; ++k) reference(below, Color::byBlock(), level);
        below = level;
    }
    for (int k = 0; k < 10; ++k) reference(below, Color::byBlock());
    // A damaged definition that holds a reference to itself.
    const ObjectId loop = block(L"LOOP");
    const ObjectId loopLine = colouredLine(Color::fromRgb(0, 250, 0), loop);
    reference(loop, Color::byBlock(), loop);
    reference(loop, Color::byBlock());

    ModifiedPerObject modified;
    db_->addReactor(&modified);
    run({L""});
    db_->removeReactor(&modified);
    EXPECT_EQ(colorOf(deepLine), Color::fromIndex(5));
    EXPECT_EQ(modified.count[deepLine], 1);
    EXPECT_EQ(colorOf(loopLine), Color::fromIndex(3));
    EXPECT_EQ(modified.count[loopLine], 1);
}

} // namespace
} // namespace framestest
