// The text-content brush: the source read from each kind of text, the flat
// text on single-line targets and the multiline text on multiline ones, the
// Tab key adding at the end, attribute-definition tags, the attributes of a
// block reference under the cursor, and the badge while targets are picked.
#include "frames_support.h"

#include "frames/aid_text_brush.h"

#include "core/cad_helper.h"
#include "core/reactors.h"
#include "core/ucs_context.h"

#include "cad/block_reference.h"
#include "cad/text.h"
#include "cad/window_messages.h"
#include "ui/messages.h"
#include "ui/wnd.h"

namespace framestest {
namespace {

// The lines typed, with the badge's state noted at each prompt.
class NotingInput : public cad::UserInput {
public:
    explicit NotingInput(std::vector<std::wstring> lines) : script_(std::move(lines)) {}
    bool readLine(const std::wstring& prompt, std::wstring& line) override {
        if (App_BadgeOn)
            badgeTexts.push_back(App_BadgeText);
        else
            ++promptsWithoutBadge;
        return script_.readLine(prompt, line);
    }
    std::vector<std::wstring> badgeTexts;
    int promptsWithoutBadge = 0;

private:
    cad::ScriptInput script_;
};

class TextBrushTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        App_UcsContext.Reset();
        App_BadgeOn = false;
        App_BadgeText.clear();
        // The keyboard state follows the keys the person holds, as in the host program.
        cad::setKeyHook([](int vk, bool down) { ui::setKeyDown(vk, down); });
        cad::commandStack().addCommand(L"KX_Soft_RodozAzad", L"KX_RodozAzad_15", L"KX_RodozAzad_15", 0,
                                       App_CmdTextBrush);
    }
    void TearDown() override {
        cad::commandStack().removeGroup(L"KX_Soft_RodozAzad");
        ui::setKeyDown(ui::VK_TAB, false);
        App_BadgeOn = false;
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        App_UcsContext.Reset();
        FramesTest::TearDown();
    }

    // Texts at places of their own; a pick at (x + 1, y + 1) finds each (the
    // first line of a multiline text).
    ObjectId text(double x, double y, const std::wstring& s) {
        return add(new cad::Text(Point3d(x, y, 0), s, {}, 5.0));
    }
    ObjectId mtext(double x, double y, const std::wstring& contents) {
        auto* m = new cad::MText;
        m->setLocation(Point3d(x, y + 5.0, 0));
        m->setAttachment(cad::MText::kTopLeft);
        m->setTextHeight(5.0);
        m->setContents(contents);
        return add(m);
    }
    // A reference of an empty block at the point with its own attributes.
    ObjectId reference(Point3d at) {
        static int n = 0;
        return add(new cad::BlockReference(at, block(L"B" + std::to_wstring(++n))));
    }
    ObjectId attribute(ObjectId referenceId, Point3d at, const std::wstring& s, const std::wstring& tag,
                       const cad::MText* multiline = nullptr) {
        ObjectPtr<cad::BlockReference> ref(referenceId, OpenMode::forWrite);
        auto* att = new cad::Attribute(at, s, tag);
        att->setHeight(5.0);
        if (multiline) att->setMTextAttribute(multiline);
        ObjectId id;
        EXPECT_EQ(ref->appendAttribute(id, att), cad::Status::ok);
        att->close();
        return id;
    }
    static std::wstring textOf(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        if (auto* a = dynamic_cast<const cad::Attribute*>(e.get())) return a->mtextContentsOrText();
        if (auto* t = dynamic_cast<const cad::Text*>(e.get())) return t->textString();
        if (auto* m = dynamic_cast<const cad::MText*>(e.get())) return m->contents();
        return L"?";
    }
    // Runs the command with the lines typed.
    std::shared_ptr<NotingInput> run(std::vector<std::wstring> lines) {
        auto in = std::make_shared<NotingInput>(std::move(lines));
        cad::setUserInput(in);
        cad::clearCommandLineText();
        cad::executeCommandText(L"KX_RodozAzad_15\n");
        return in;
    }
};

TEST(TextBrushHelpers, FlatTextBadgeBlankAndParagraph) {
    struct Flat {
        const wchar_t *source, *flat, *badge;
    } flats[] = {
        {L"A\\PB", L"A B", L"A B"},
        {L"  A\nB\\P ", L"A B", L"A B"},
        {L"ABCDE", L"ABCDE", L"ABCD..."},
        {L"ABCD", L"ABCD", L"ABCD"},
        {L"\\P", L"", L""},
    };
    for (const Flat& f : flats) {
        EXPECT_EQ(Aid_FlatText(f.source), f.flat) << f.source;
        EXPECT_EQ(Aid_BadgeTextOf(Aid_FlatText(f.source)), f.badge) << f.source;
    }
    struct Add {
        const wchar_t *before, *blank, *paragraph;
    } adds[] = {
        {L"", L"", L""},           {L"X", L"X ", L"X\\P"},
        {L"X ", L"X ", L"X \\P"},  {L"X\\P", L"X\\P ", L"X\\P"},
        {L"X\n", L"X\n ", L"X\n"}, {L"\\", L"\\ ", L"\\\\P"},
    };
    for (const Add& a : adds) {
        std::wstring blank = a.before, paragraph = a.before;
        Aid_AddBlankIfNeeded(blank);
        Aid_AddParagraphIfNeeded(paragraph);
        EXPECT_EQ(blank, a.blank) << a.before;
        EXPECT_EQ(paragraph, a.paragraph) << a.before;
    }
}

TEST_F(TextBrushTest, MultilineSourceGoesFlatToSingleLineTargetsAndWholeToMultilineOnes) {
    mtext(0, 0, L"A\\PB");
    const ObjectId single = text(100, 0, L"OLD");
    const ObjectId multi = mtext(200, 0, L"OLD");
    const ObjectId definition =
        add(new cad::AttributeDefinition(Point3d(300, 0, 0), L"default", L"TAG", L"prompt"));
    {
        ObjectPtr<cad::AttributeDefinition> d(definition, OpenMode::forWrite);
        d->setHeight(5.0);
    }
    const auto in = run({L"1,1", L"101,1", L"201,1", L"301,1", L""});
    EXPECT_EQ(textOf(single), L"A B");
    EXPECT_EQ(textOf(multi), L"A\\PB");
    ObjectPtr<cad::AttributeDefinition> d(definition, OpenMode::forRead);
    EXPECT_EQ(d->tag(), L"A B");
    EXPECT_EQ(d->prompt(), L"prompt");
    EXPECT_EQ(d->textString(), L"default");
    d.close();
    // The badge shows at each target prompt and at no other.
    EXPECT_EQ(in->badgeTexts, std::vector<std::wstring>(4, L"A B"));
    EXPECT_FALSE(App_BadgeOn);
    EXPECT_TRUE(saw(L"选择目标字符：( 按住Tab键-->内容加至尾部 )"));
}

TEST_F(TextBrushTest, FormatCodesGoFromTheSourceWithoutLosingText) {
    mtext(0, 0, L"{\\fArial;FIRST}\\PSECOND\\H2.5;");
    const ObjectId single = text(100, 0, L"OLD");
    const ObjectId multi = mtext(200, 0, L"OLD");
    run({L"1,1", L"101,1", L"201,1", L""});
    EXPECT_EQ(textOf(single), L"FIRST SECOND");
    EXPECT_EQ(textOf(multi), L"FIRST\\PSECOND");
}

TEST_F(TextBrushTest, TabHeldAddsAtTheEnd) {
    mtext(0, 0, L"A\\PB");
    const ObjectId x = text(100, 0, L"X");
    const ObjectId xBlank = text(200, 0, L"X ");
    const ObjectId endsInBreak = mtext(400, 0, L"M\\P");
    const ObjectId released = text(500, 0, L"Y");
    run({L"1,1", L"@hold tab", L"101,1", L"201,1", L"401,1", L"@release tab", L"501,1", L""});
    EXPECT_EQ(textOf(x), L"X A B");
    EXPECT_EQ(textOf(xBlank), L"X A B");
    EXPECT_EQ(textOf(endsInBreak), L"M\\PA\\PB");
    EXPECT_EQ(textOf(released), L"A B");

    // An empty multiline text (no pick finds it) gets the contents without a
    // break in front.
    cad::MText empty;
    Aid_SetMTextContents(&empty, L"A\\PB", true);
    EXPECT_EQ(empty.contents(), L"A\\PB");
}

TEST_F(TextBrushTest, SourcesWithoutTextEndTheCommand) {
    text(0, 0, L"   ");
    const ObjectId target = text(100, 0, L"KEEP");
    auto in = run({L"1,1", L"101,1", L""});
    EXPECT_TRUE(saw(L"\n未选择到源字符！！！"));
    EXPECT_EQ(textOf(target), L"KEEP");
    EXPECT_TRUE(in->badgeTexts.empty());

    // Nothing picked: a silent end.
    in = run({L""});
    EXPECT_FALSE(saw(L"未选择到源字符"));
    EXPECT_FALSE(saw(L"选择目标字符"));
    EXPECT_TRUE(in->badgeTexts.empty());

    // Esc at a target prompt: the badge goes off all the same.
    text(200, 0, L"ABCDE");
    in = run({L"201,1", L"^C"});
    EXPECT_EQ(in->badgeTexts, std::vector<std::wstring>{L"ABCD..."});
    EXPECT_FALSE(App_BadgeOn);
}

TEST_F(TextBrushTest, BlockReferencesGiveAndTakeTheAttributesUnderTheCursor) {
    // The source: of two attributes, the one under the pick.
    const ObjectId source = reference(Point3d(0, 0, 0));
    attribute(source, Point3d(0, 0, 0), L"LEFT", L"L");
    attribute(source, Point3d(50, 0, 0), L"ABCD", L"R");

    // The target: two shown attributes over each other, a multiline one
    // among them, one invisible and one on a layer that was off when the
    // command began, all under the pick; one elsewhere.
    const ObjectId target = reference(Point3d(100, 0, 0));
    const ObjectId first = attribute(target, Point3d(100, 0, 0), L"ONE", L"A");
    cad::MText body;
    body.setLocation(Point3d(100, 0, 0));
    body.setAttachment(cad::MText::kBottomLeft);
    body.setTextHeight(5.0);
    body.setContents(L"M");
    const ObjectId multi = attribute(target, Point3d(100, 0, 0), L"M", L"B", &body);
    const ObjectId invisible = attribute(target, Point3d(100, 0, 0), L"INV", L"C");
    {
        ObjectPtr<cad::Attribute> a(invisible, OpenMode::forWrite);
        a->setVisibility(cad::Visibility::invisible);
    }
    const ObjectId offLayer = attribute(target, Point3d(100, 0, 0), L"OFF", L"D");
    {
        const ObjectId layerId = layer(L"HIDDEN");
        ObjectPtr<cad::LayerTableRecord> rec(layerId, OpenMode::forWrite);
        rec->setIsOff(true);
        rec.close();
        ObjectPtr<cad::Attribute> a(offLayer, OpenMode::forWrite);
        a->setLayer(layerId);
    }
    const ObjectId elsewhere = attribute(target, Point3d(150, 0, 0), L"FAR", L"E");

    const auto in = run({L"51,1", L"@hold tab", L"101,1", L"@release tab", L""});
    // The badge at each line read during the target picks (the key lines included).
    EXPECT_EQ(in->badgeTexts, std::vector<std::wstring>(4, L"ABCD"));
    EXPECT_EQ(textOf(first), L"ONE ABCD");
    EXPECT_EQ(textOf(multi), L"M\\PABCD");
    EXPECT_EQ(textOf(invisible), L"INV");
    EXPECT_EQ(textOf(offLayer), L"OFF");
    EXPECT_EQ(textOf(elsewhere), L"FAR");
}

} // namespace
} // namespace framestest
