// Block attribute refresh: the rows read from the source reference, the
// dialog's marks, sorts and value edits, and the refresh that writes the
// marked rows into the selected references.
#include "frames_support.h"

#include "frames/attribute_brush.h"

#include "core/cad_helper.h"
#include "core/dlg_str.h"

#include "support/plugin_resources.h"

#include "cad/block_reference.h"
#include "cad/text.h"
#include "ui/user.h"

#include <functional>

namespace framestest {
namespace {

struct AttributeSpec {
    std::wstring Tag;
    std::wstring Value;
    ObjectId Layer{};
    bool Invisible = false;
};

// Acts on dialog 833 through a test's function and answers the value editor
// (809) with the next text of its list by OK.
class BrushUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&, Dlg_Prop_Revise&)> onBrush;
    std::vector<std::wstring> editedValues;
    int brushShown = 0;
    void dialog(ui::DialogAccess& dlg) override {
        if (dlg.templateId() == Dlg_Prop_Revise::IDD) {
            ++brushShown;
            if (onBrush) onBrush(dlg, static_cast<Dlg_Prop_Revise&>(dlg.dialog()));
        } else if (dlg.templateId() == Dlg_Str::IDD && !editedValues.empty()) {
            dlg.setText(Dlg_Str::IDC_TEXT, editedValues.front());
            editedValues.erase(editedValues.begin());
            dlg.click(ui::IDOK);
        }
    }
};

class AttributeBrushTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<BrushUser>();
        ui::setUser(user);
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        frame = block(L"TK");
        addRect(0, 0, 100, 50, frame);
    }
    void TearDown() override {
        ui::setUser(nullptr);
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        testsupport::detachPluginResources();
        FramesTest::TearDown();
    }

    // A reference of the frame block at (x, 0) with the attributes.
    ObjectId insert(double x, const std::vector<AttributeSpec>& attributes) {
        const ObjectId id = add(new cad::BlockReference(Point3d(x, 0, 0), frame));
        ObjectPtr<cad::BlockReference> ref(id, OpenMode::forWrite);
        for (const AttributeSpec& wanted : attributes) {
            auto* att = new cad::Attribute(Point3d(x + 10, 10, 0), wanted.Value, wanted.Tag);
            if (!wanted.Layer.isNull()) att->setLayer(wanted.Layer);
            if (wanted.Invisible) att->setVisibility(cad::Visibility::invisible);
            ObjectId attId;
            EXPECT_EQ(ref->appendAttribute(attId, att), cad::Status::ok);
            att->close();
        }
        return id;
    }
    static std::vector<std::wstring> values(ObjectId referenceId) {
        std::vector<std::wstring> texts;
        ObjectPtr<cad::BlockReference> ref(referenceId, OpenMode::forRead);
        for (ObjectId id : ref->attributeIds()) {
            ObjectPtr<cad::Attribute> att(id, OpenMode::forRead);
            texts.push_back(att->tag() + L"=" + att->textString());
        }
        return texts;
    }
    // The list's rows as "number|mark|tag|value".
    static std::vector<std::wstring> rows(Dlg_Prop_Revise& dialog) {
        std::vector<std::wstring> out;
        for (int r = 0; r < dialog.m_List.getItemCount(); ++r) {
            std::wstring row;
            for (int c = 0; c < 4; ++c) row += (c ? L"|" : L"") + dialog.m_List.getItemText(r, c);
            out.push_back(row);
        }
        return out;
    }
    static bool refreshEnabled(Dlg_Prop_Revise& dialog) {
        ui::Wnd* button = dialog.getDlgItem(Dlg_Prop_Revise::IDC_REFRESH);
        return button && button->isWindowEnabled();
    }
    // Runs the command: the source is picked on its left edge at x.
    std::wstring run(std::vector<std::wstring> lines) {
        type(std::move(lines));
        cad::clearCommandLineText();
        runAsCommand(App_CmdAttributeBrush);
        return cad::commandLineText();
    }

    std::shared_ptr<BrushUser> user;
    ObjectId frame;
};

TEST_F(AttributeBrushTest, RowsOpenSortedByTagAndTheMarksEnableTheRefresh) {
    insert(0, {{L"TITLE", L"t"}, {L"DWGNO", L"n"}, {L"DATE", L"d"}, {L"date", L"e"}});
    user->onBrush = [](ui::DialogAccess& dlg, Dlg_Prop_Revise& d) {
        EXPECT_EQ(rows(d), (std::vector<std::wstring>{L" 1|√|DATE|d", L" 2|√|DWGNO|n", L" 3|√|TITLE|t",
                                                      L" 4|√|date|e"}));
        EXPECT_EQ(d.m_List.GreyTextRows, std::vector<int>{});
        EXPECT_TRUE(refreshEnabled(d));
        // The first click on the header of the marks clears every row.
        dlg.clickHeader(Dlg_Prop_Revise::IDC_LIST, 1);
        EXPECT_EQ(rows(d)[0], L" 1|X|DATE|d");
        EXPECT_EQ(d.m_List.GreyTextRows, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_FALSE(refreshEnabled(d));
        // Marking one row enables the refresh.
        dlg.clickCell(Dlg_Prop_Revise::IDC_LIST, 2, 1);
        EXPECT_EQ(rows(d)[2], L" 3|√|TITLE|t");
        EXPECT_EQ(d.m_List.GreyTextRows, (std::vector<int>{0, 1, 3}));
        EXPECT_TRUE(refreshEnabled(d));
        dlg.clickCell(Dlg_Prop_Revise::IDC_LIST, 2, 1);
        EXPECT_FALSE(refreshEnabled(d));
        // The second click marks every row.
        dlg.clickHeader(Dlg_Prop_Revise::IDC_LIST, 1);
        for (const std::wstring& row : rows(d)) EXPECT_NE(row.find(L"|√|"), std::wstring::npos) << row;
        EXPECT_TRUE(refreshEnabled(d));
        // A click on a tag cell or on the number header changes nothing.
        dlg.clickCell(Dlg_Prop_Revise::IDC_LIST, 0, 2);
        dlg.clickHeader(Dlg_Prop_Revise::IDC_LIST, 0);
        EXPECT_EQ(rows(d)[0], L" 1|√|DATE|d");
    };
    run({L"0,25"});
    EXPECT_EQ(user->brushShown, 1);
}

TEST_F(AttributeBrushTest, SortingByValueTwiceGivesAscendingThenDescendingWithEqualValuesInOrder) {
    insert(0, {{L"T1", L"b"}, {L"T2", L"a"}, {L"T3", L"b"}, {L"T4", L"c"}});
    user->onBrush = [](ui::DialogAccess& dlg, Dlg_Prop_Revise& d) {
        dlg.clickHeader(Dlg_Prop_Revise::IDC_LIST, 3);
        EXPECT_EQ(rows(d),
                  (std::vector<std::wstring>{L" 1|√|T2|a", L" 2|√|T1|b", L" 3|√|T3|b", L" 4|√|T4|c"}));
        dlg.clickHeader(Dlg_Prop_Revise::IDC_LIST, 3);
        EXPECT_EQ(rows(d),
                  (std::vector<std::wstring>{L" 1|√|T4|c", L" 2|√|T1|b", L" 3|√|T3|b", L" 4|√|T2|a"}));
        // The sort by tag opened ascending; the next one is descending.
        dlg.clickHeader(Dlg_Prop_Revise::IDC_LIST, 2);
        EXPECT_EQ(rows(d)[0], L" 1|√|T4|c");
        EXPECT_EQ(rows(d)[3], L" 4|√|T1|b");
    };
    run({L"0,25"});
    EXPECT_EQ(user->brushShown, 1);
}

TEST_F(AttributeBrushTest, RefreshWritesTheMarkedRowsByTagWithoutRegardToCase) {
    const ObjectId source =
        insert(0, {{L"DWGNO", L"A-01"}, {L"TITLE", L"总图"}, {L"REV", L"B"}, {L"NOTE", L"keep"}});
    const ObjectId twice = insert(120, {{L"dwgno", L"x"}, {L"DwgNo", L"y"}, {L"REV", L"A"}, {L"NOTE", L"n"}});
    const ObjectId other = insert(240, {{L"TITLE", L"old"}, {L"OWNER", L"z"}});
    const ObjectId unselected = insert(360, {{L"DWGNO", L"stays"}});
    user->editedValues = {L""};
    user->onBrush = [](ui::DialogAccess& dlg, Dlg_Prop_Revise& d) {
        // Rows by tag: DWGNO, NOTE, REV, TITLE. NOTE is not written; REV
        // is edited to the empty text.
        dlg.clickCell(Dlg_Prop_Revise::IDC_LIST, 1, 1);
        dlg.clickCell(Dlg_Prop_Revise::IDC_LIST, 2, 3);
        EXPECT_EQ(rows(d)[2], L" 3|√|REV|");
        EXPECT_TRUE(dlg.click(Dlg_Prop_Revise::IDC_REFRESH));
        // The dialog is shown again for further refreshes.
        EXPECT_TRUE(d.isWindowVisible());
        dlg.click(ui::IDOK);
        EXPECT_TRUE(d.Rows.empty());
    };
    // The source, then a window over the references at 120 and 240.
    const std::wstring out = run({L"0,25", L"W", L"110,-10", L"350,60", L""});
    EXPECT_NE(out.find(L"选择属性图块："), std::wstring::npos) << out;
    EXPECT_EQ(values(twice), (std::vector<std::wstring>{L"dwgno=A-01", L"DwgNo=A-01", L"REV=", L"NOTE=n"}));
    EXPECT_EQ(values(other), (std::vector<std::wstring>{L"TITLE=总图", L"OWNER=z"}));
    EXPECT_EQ(values(unselected), std::vector<std::wstring>{L"DWGNO=stays"});
    EXPECT_EQ(values(source),
              (std::vector<std::wstring>{L"DWGNO=A-01", L"TITLE=总图", L"REV=B", L"NOTE=keep"}));
}

TEST_F(AttributeBrushTest, ASourceWithoutShownAttributesIsReportedAndNoSourceEndsSilently) {
    const ObjectId thawedNow = layer(L"THAWED");
    const ObjectId frozenNow = layer(L"FROZEN");
    insert(0, {{L"HIDDEN", L"h", {}, true}, {L"ON_FROZEN", L"f", frozenNow}});
    const std::wstring message = L"未选择到带属性图块！！！";

    // An earlier command remembered the layers while FROZEN was thawed and
    // THAWED was frozen; the states have changed since.
    {
        ObjectPtr<cad::LayerTableRecord> rec(thawedNow, OpenMode::forWrite);
        rec->setIsFrozen(true);
    }
    App_CadHelper.RememberHiddenLayers();
    {
        ObjectPtr<cad::LayerTableRecord> rec(thawedNow, OpenMode::forWrite);
        rec->setIsFrozen(false);
        ObjectPtr<cad::LayerTableRecord> frozen(frozenNow, OpenMode::forWrite);
        frozen->setIsFrozen(true);
    }
    EXPECT_NE(run({L"0,25"}).find(message), std::wstring::npos);
    EXPECT_EQ(user->brushShown, 0);

    // An attribute on the layer thawed since then is offered.
    insert(200, {{L"HIDDEN", L"h", {}, true}, {L"ON_THAWED", L"t", thawedNow}});
    std::vector<Attr_Row> offered;
    user->onBrush = [&offered](ui::DialogAccess&, Dlg_Prop_Revise& d) { offered = d.Rows; };
    App_CadHelper.FrozenLayers = {thawedNow};
    EXPECT_EQ(run({L"200,25"}).find(message), std::wstring::npos);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].Tag, L"ON_THAWED");

    // Esc at the source prompt, or a pick on no reference: no message.
    addLine({0, -100, 0}, {100, -100, 0});
    for (const wchar_t* typed : {L"^C", L"50,-100"}) {
        const std::wstring out = run({typed, L"^C"});
        EXPECT_EQ(out.find(message), std::wstring::npos) << out;
    }
    EXPECT_EQ(user->brushShown, 1);
}

TEST_F(AttributeBrushTest, MultilineAttributesAreReadWithTheirFormatCodes) {
    const ObjectId id = insert(0, {{L"PLAIN", L"p"}});
    {
        ObjectPtr<cad::BlockReference> ref(id, OpenMode::forWrite);
        auto* att = new cad::Attribute(Point3d(5, 5, 0), L"", L"MULTI");
        cad::MText mtext;
        mtext.setContents(L"{\\fSimSun;first}\\Psecond");
        att->setMTextAttribute(&mtext);
        ObjectId attId;
        ASSERT_EQ(ref->appendAttribute(attId, att), cad::Status::ok);
        att->close();
    }
    ObjectPtr<cad::BlockReference> ref(id, OpenMode::forRead);
    std::vector<Attr_Row> read = {{L"stale", L"x", false}};
    Aid_ReadAttributeRows(*ref, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Tag, L"MULTI");
    EXPECT_EQ(read[1].Value, L"{\\fSimSun;first}\\Psecond");
    EXPECT_TRUE(read[0].Refresh && read[1].Refresh);
}

} // namespace
} // namespace framestest
