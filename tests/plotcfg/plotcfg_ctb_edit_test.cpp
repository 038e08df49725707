// The lineweight button beside a plot-style combo box: the chooser for the
// plug-in's own tables, the host's editor for every other table, and the
// refill of the combo box after the editor.

#include "support/plugin_resources.h"
#include "plotcfg_sandbox.h"

#include "paper/plotcfg_ctb.h"
#include "paper/plotcfg_ctb_edit.h"

#include "core/app_resources.h"

#include "os/shell.h"

#include "ui/controls.h"
#include "ui/resources.h"

namespace {

// Answers the popup chooser with a fixed entry (or leaves it, as Esc) and
// remembers what it was asked.
class ChoosingUser : public PlotCfgRecordingUser {
public:
    // Records each request, then returns the fixed answer. An empty answer acts as if the user
    // pressed Esc.
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        Requests.push_back(request);
        return Answer;
    }
    std::optional<int> Answer;
    std::vector<ui::ChooserRequest> Requests;
};

class PlotCfgCtbEdit : public PlotCfgSandbox {
protected:
    // Sets up a host folder with the style editor program and two style folders searched in the
    // order listed. Launching the editor only records the call and returns 0.
    void SetUp() override {
        PlotCfgSandbox::SetUp();
        ASSERT_TRUE(testsupport::attachPluginResources());
        chooser_ = std::make_shared<ChoosingUser>();
        ui::setUser(chooser_);
        App_HostFolder = L"C:\\HOST";
        App_PrinterStyleFolders = L"C:\\S1;C:\\S2";
        ASSERT_EQ(os::createFolders(L"C:\\HOST"), os::Status::ok);
        ASSERT_EQ(os::createFolders(L"C:\\S1"), os::Status::ok);
        ASSERT_EQ(os::createFolders(L"C:\\S2"), os::Status::ok);
        // The program file is created so it exists on disk before it is registered.
        touch(L"C:\\HOST\\styexe.exe");
        os::registerProgram(L"C:\\HOST\\styexe.exe", [this](const os::ProgramCall& call) {
            editorCalls_.push_back(call);
            return 0;
        });
    }
    // Undoes SetUp in reverse order.
    void TearDown() override {
        os::unregisterProgram(L"C:\\HOST\\styexe.exe");
        testsupport::detachPluginResources();
        PlotCfgSandbox::TearDown();
    }
    std::shared_ptr<ChoosingUser> chooser_;
    std::vector<os::ProgramCall> editorCalls_;
};

TEST_F(PlotCfgCtbEdit, ChosenLineweightIsRememberedAndWritten) {
    ASSERT_TRUE(PlotCfg_WriteCtb(L"C:\\S2\\蓝白.ctb", PlotCfg_CtbBlueWhite, 6));
    // The remembered choice for this table is offered as the proposed entry.
    ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlueWhite] = 6;
    // Choice 5 writes lineweight value 6, as the choice table maps it.
    chooser_->Answer = 5; // "0.25 mm"
    int selected = 2;
    // The combo entry's leading space and upper-case extension are dropped. The title and the
    // lookup both use "蓝白.ctb".
    PlotCfg_EditCtbLineweight(nullptr, L" 蓝白.CTB", nullptr, selected);

    ASSERT_EQ(chooser_->Requests.size(), 1u);
    const ui::ChooserRequest& request = chooser_->Requests[0];
    EXPECT_EQ(request.title, L"修改<蓝白.ctb>的打印线宽");
    EXPECT_EQ(request.proposed, 6);
    ASSERT_EQ(request.items.size(), 12u);
    EXPECT_EQ(request.items[0], L"自行编辑");
    EXPECT_EQ(request.items[6], L"对象线宽");
    EXPECT_EQ(request.items[11], L"0.50 mm");
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlueWhite], 5);
    const std::vector<std::string> table = lines(slurp(L"C:\\S2\\蓝白.ctb"));
    // The lineweight line of all 255 styles changes, while the colours stay those of this kind.
    EXPECT_EQ(std::count(table.begin(), table.end(), "  lineweight=6"), 255);
    EXPECT_EQ(std::count(table.begin(), table.end(), "  color=-1023409921"), 255);
    EXPECT_TRUE(editorCalls_.empty());
    // Choosing a lineweight leaves the combo selection alone and never starts the editor.
    EXPECT_EQ(selected, 2);
}

TEST_F(PlotCfgCtbEdit, CancelChangesNothing) {
    ASSERT_TRUE(PlotCfg_WriteCtb(L"C:\\S1\\黑白.ctb", PlotCfg_CtbBlackWhite, 6));
    ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlackWhite] = 3;
    int selected = 0;
    PlotCfg_EditCtbLineweight(nullptr, L" 黑白.ctb", nullptr, selected);
    ASSERT_EQ(chooser_->Requests.size(), 1u);
    EXPECT_EQ(chooser_->Requests[0].proposed, 3);
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlackWhite], 3);
    // The file written with choice 6, the object-lineweight choice, is byte for byte the fresh
    // table.
    EXPECT_EQ(slurp(L"C:\\S1\\黑白.ctb"), fixture("blackwhite_fresh.ctb"));
    EXPECT_TRUE(editorCalls_.empty());
}

// Choice 0 is remembered for the table and starts the host's editor. The table's full path is
// passed in quotes, and the host folder is the working folder.
TEST_F(PlotCfgCtbEdit, OwnEditingOpensTheHostEditorOnTheTable) {
    ASSERT_TRUE(PlotCfg_WriteCtb(L"C:\\S2\\彩色.ctb", PlotCfg_CtbColour, 6));
    chooser_->Answer = 0; // "自行编辑"
    int selected = 1;
    PlotCfg_EditCtbLineweight(nullptr, L" 彩色.ctb", nullptr, selected);
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleColour], 0);
    ASSERT_EQ(editorCalls_.size(), 1u);
    EXPECT_EQ(editorCalls_[0].parameters, L"\"C:\\S2\\彩色.ctb\"");
    EXPECT_EQ(editorCalls_[0].folder, L"C:\\HOST");
}

// Tables the plug-in does not own skip the chooser. The copy in the first listed folder, C:\S1, is
// opened.
TEST_F(PlotCfgCtbEdit, OtherTablesGoStraightToTheEditorFromTheFirstFolderThatHasThem) {
    touch(L"C:\\S1\\monochrome.ctb");
    touch(L"C:\\S2\\monochrome.ctb");
    int selected = 4;
    PlotCfg_EditCtbLineweight(nullptr, L" monochrome.ctb", nullptr, selected);
    EXPECT_TRUE(chooser_->Requests.empty());
    ASSERT_EQ(editorCalls_.size(), 1u);
    EXPECT_EQ(editorCalls_[0].parameters, L"\"C:\\S1\\monochrome.ctb\"");

    // A table that no folder has: nothing happens.
    PlotCfg_EditCtbLineweight(nullptr, L" gone.ctb", nullptr, selected);
    EXPECT_EQ(editorCalls_.size(), 1u);
    EXPECT_TRUE(chooser_->Requests.empty());
}

TEST(PlotCfgRefillStyleCombo, RefilledOnlyWhenATableWasAdded) {
    ui::resetUi();
    ui::ComboBox combo;
    ASSERT_TRUE(combo.createWindow(ui::WindowKind::comboBox, L"", ui::CBS_DROPDOWNLIST,
                                   ui::rectOf(0, 0, 200, 20), nullptr, 1));
    // Entries carry a leading space, as the editor's combo boxes hold them.
    for (const wchar_t* name : {L" 黑白.ctb", L" 彩色.ctb", L" monochrome.ctb"}) combo.addString(name);
    int selected = 2;
    // No table added: the combo box stays as it is.
    PlotCfg_RefillStyleCombo(combo, {L"黑白.ctb", L"彩色.ctb", L"monochrome.ctb"}, L" monochrome.ctb",
                             selected);
    // The names match the three entries, so nothing is refilled and the selection stays.
    EXPECT_EQ(combo.getCount(), 3);
    EXPECT_EQ(selected, 2);

    // With one table added, the combo takes the given names in the given order, each with a
    // leading space. "Monochrome.CTB" matches the old selection without case, so it moves to index
    // 3.
    PlotCfg_RefillStyleCombo(combo, {L"黑白.ctb", L"彩色.ctb", L"acad.ctb", L"Monochrome.CTB"},
                             L" monochrome.ctb", selected);
    ASSERT_EQ(combo.getCount(), 4);
    EXPECT_EQ(combo.getLBText(2), L" acad.ctb");
    EXPECT_EQ(selected, 3);

    // No equal name: the index stays, and a negative one becomes 0.
    selected = -1;
    // More names force a refill, but none equals " x.ctb". A negative index is clamped to 0.
    PlotCfg_RefillStyleCombo(combo, {L"a.ctb", L"b.ctb", L"c.ctb", L"d.ctb", L"e.ctb"}, L" x.ctb", selected);
    EXPECT_EQ(combo.getCount(), 5);
    EXPECT_EQ(selected, 0);
}

} // namespace
