// Resource modules: the script format and its errors, dialog units, pictures by id and the
// resource chain.

#include "ui_test_support.h"

#include "os/file_system.h"

#include <filesystem>
#include <fstream>

using namespace ui;
using uitest::narrow;

namespace {

// Adds nothing to uitest::UiTest; `resources`, `user` and `sandbox` are used here as the fixture
// provides them.
class ResourcesTest : public uitest::UiTest {};

TEST_F(ResourcesTest, TemplatesKeepTheirControlsStylesAndItems) {
    const DialogTemplate* t = findDialogTemplate(900);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, L"测试对话框");
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->fontFace, L"宋体");
    // The rectangle stays in dialog units; the dialog built from it later is 300 by 180 pixels.
    EXPECT_EQ(t->rect, (Rect{0, 0, 200, 120}));
    EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME);
    ASSERT_EQ(t->controls.size(), 8u);
    const ControlTemplate& edit = t->controls[2];
    EXPECT_EQ(edit.id, 102);
    EXPECT_EQ(edit.kind, WindowKind::edit);
    // Only the low two bits are compared: ES_CENTER for the edit and CBS_DROPDOWNLIST for the
    // combo are read from there.
    EXPECT_EQ(edit.style & 0x3, ES_CENTER);
    EXPECT_TRUE(edit.style & WS_VISIBLE);
    const ControlTemplate& combo = t->controls[5];
    // Combo items keep their leading blanks.
    EXPECT_EQ(combo.items, (std::vector<std::wstring>{L"  1", L"  2", L"  3"}));
    EXPECT_EQ(combo.style & 0x3, CBS_DROPDOWNLIST);
    EXPECT_EQ(t->controls[6].style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    const DialogTemplate* pictures = findDialogTemplate(902);
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->controls[7].imageId, 675);
    EXPECT_TRUE(pictures->controls[8].style & SS_NOTIFY);
    EXPECT_TRUE(pictures->controls[11].style & WS_DISABLED);
    EXPECT_EQ(pictures->controls[0].style & WS_GROUP, WS_GROUP);
}

TEST_F(ResourcesTest, DialogUnitsBecomePixelsByTheTemplateFont) {
    // A point is 4/3 pixels: 9 gives 12 and 12 gives 16.
    EXPECT_EQ(templateFontPixelHeight(9), 12);
    EXPECT_EQ(templateFontPixelHeight(12), 16);
    // At 9 points a dialog unit is 1.5 pixels, so 200 by 120 becomes 300 by 180.
    EXPECT_EQ(dialogUnitsToPixels(Rect{0, 0, 200, 120}, 9), (Rect{0, 0, 300, 180}));
    // 7 × 1.5 = 10.5 is rounded up to 11, and 8 × 1.5 = 12.
    EXPECT_EQ(dialogUnitsToPixels(Rect{7, 7, 8, 8}, 9), (Rect{11, 11, 12, 12}));
    // At 12 points a dialog unit is 2 pixels.
    EXPECT_EQ(dialogUnitsToPixels(Rect{4, 8, 8, 16}, 12), (Rect{8, 16, 16, 32}));
    // A built dialog: client area from the template, frame and caption around it.
    Rect window, client;
    user->onDialog = [&](DialogAccess& d) {
        window = d.dialog().getWindowRect();
        client = d.dialog().getClientRect();
    };
    Dialog dlg(900);
    dlg.DoModal();
    EXPECT_EQ(client, (Rect{0, 0, 300, 180}));
    EXPECT_EQ(window.width(), 306);
    // A 22-pixel caption and a 3-pixel frame on each side give 180 + 28 in height and 300 + 6 =
    // 306 in width.
    EXPECT_EQ(window.height(), 180 + 22 + 6);
}

TEST_F(ResourcesTest, ScriptMistakesAreReportedWithFileAndLine) {
    struct Case {
        std::wstring text;
        std::wstring error;
    };
    const Case cases[] = {
        {L"dialog 1 \"a\"\n size 10 10\n control 5 knob \"x\" 1 1 1 1\nend\n",
         L"t.rsc:3: unknown control kind 'knob'"},
        {L"dialog 1 \"a\"\n size 10 10\n control 5 edit \"x\" 1 1 1\nend\n",
         L"t.rsc:3: control needs: control ID KIND \"TEXT\" X Y WIDTH HEIGHT"},
        {L"dialog 1 \"a\"\n size 10 10\n control 5 edit \"x\" 1 1 1 1 dropdown\nend\n",
         L"t.rsc:3: unknown style 'dropdown' for edit"},
        {L"dialog 1 \"a\"\n control 5 edit \"x\" 1 1 1 1\nend\n", L"t.rsc:1: dialog 1 has no size"},
        {L"dialog 1 \"a\"\n size 10 10\n", L"t.rsc:1: dialog 1 has no end"},
        {L"dialog 1 \"a\n", L"t.rsc:1: unterminated text"},
        {L"window 1\n", L"t.rsc:1: expected 'dialog' or 'menu', found 'window'"},
        {L"menu 7\n item x \"a\"\nend\n", L"t.rsc:2: item needs: item ID \"TEXT\" [grayed]"},
        {L"menu 7\n popup \"p\"\n  item 1 \"a\"\nend\n", L"t.rsc:1: missing end"},
    };
    for (const Case& c : cases) {
        ResourceModule m;
        std::wstring error;
        EXPECT_FALSE(m.parse(c.text, L"t.rsc", &error)) << narrow(c.text);
        EXPECT_EQ(error, c.error) << narrow(c.text);
        EXPECT_TRUE(m.dialogIds().empty()); // nothing of a failed text is kept
    }
    ResourceModule m;
    std::wstring error;
    ASSERT_TRUE(m.parse(L"dialog 3 \"x\"\n size 1 1\n control 1 static \"a\\nb\\\\c\\q\" 0 0 1 1\nend\n",
                        L"t", &error));
    EXPECT_EQ(m.dialog(3)->controls[0].text, L"a\nb\\c\\q");
}

TEST_F(ResourcesTest, PicturesComeByIdAndSizeAndTheCurrentModuleComesFirst) {
    EXPECT_EQ(loadIcon(295).size(), (Size{32, 32}));
    EXPECT_EQ(loadIcon(295, 16, 16).size(), (Size{16, 16}));
    // Where an icon has one size only, that size comes back whatever size is asked for.
    EXPECT_EQ(loadIcon(296, 16, 16).size(), (Size{32, 32})); // only one size: that one
    // An id that no module has gives an empty icon.
    EXPECT_FALSE(loadIcon(1));
    HBitmap b = loadBitmapResource(675);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->colorAt(0, 0), rgb(0, 0, 255));
    Cursor c = loadCursor(709);
    EXPECT_TRUE(c);
    EXPECT_EQ(c.resourceId, 709);
    Bitmap bm;
    EXPECT_TRUE(bm.loadBitmap(675));
    EXPECT_EQ(bm.size(), (Size{20, 10}));

    auto other = std::make_shared<ResourceModule>();
    other->addBitmap(675, std::make_shared<Pixels>(3, 3, 0xFFFF0000u));
    other->addBitmap(676, std::make_shared<Pixels>(4, 4));
    addResourceModule(other);
    // The current module is searched before the chain: 675 still comes from it, 20 wide. 676 is
    // found only in the added module.
    EXPECT_EQ(loadBitmapResource(675)->width, 20); // the current module wins
    EXPECT_EQ(loadBitmapResource(676)->width, 4);  // the chain finds the rest
    {
        // While the scope lives, the added module is current and is searched first, so 675 is the
        // 3 by 3 one. Leaving the braces makes `resources` current again.
        ResourceScope scope(other);
        EXPECT_EQ(currentResourceModule(), other);
        EXPECT_EQ(loadBitmapResource(675)->width, 3);
    }
    EXPECT_EQ(currentResourceModule(), resources);
}

TEST_F(ResourcesTest, ModuleLoadsFromAFolderGivenAsAWindowsPath) {
    namespace fs = std::filesystem;
    // The folder is made inside the sandbox: the drive letter becomes a folder "C", and the names
    // differ in case from the Windows path loaded below.
    fs::path res = sandbox / "C" / "Plugin" / "res";
    fs::create_directories(res / "icons");
    // The icon's file name gives its id, 674, whatever picture the file holds.
    fs::copy_file(fs::path(LUMETA_FIXTURES) / "ui/res/icons/296.png", res / "icons/674.png");
    { std::ofstream(res / "a.rsc") << "dialog 251 \"\xE5\x85\xB3\xE4\xBA\x8E\"\n  size 315 187\nend\n"; }
    ResourceModule m;
    std::wstring error;
    // The path is matched against the sandbox folders regardless of case: "plugin" finds Plugin
    // and "RES" finds res.
    ASSERT_TRUE(m.loadWindowsFolder(L"c:\\plugin\\RES", &error)) << narrow(error);
    ASSERT_NE(m.dialog(251), nullptr);
    EXPECT_EQ(m.dialog(251)->caption, L"关于");
    EXPECT_TRUE(m.icon(674));
    // A folder that does not exist fails the load.
    EXPECT_FALSE(m.loadWindowsFolder(L"C:\\nowhere", &error));
}

} // namespace
