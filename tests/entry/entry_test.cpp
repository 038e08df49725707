// Start-up and unload in this process, the command group with its aliases, the
// menu, the reactors, the key watcher and the cursor badge.
#include "entry_support.h"

#include "core/app_folders.h"
#include "core/host_access.h"
#include "core/host_menu.h"
#include "core/settings_storage.h"

#include "frames/frame_markers.h"

#include "cad/curves.h"
#include "cad/dxf.h"
#include "cad/input_point.h"
#include "cad/menus.h"
#include "cad/rx_class.h"
#include "cad/window_messages.h"
#include "os/file_system.h"
#include "os/shell.h"

#include <algorithm>

using namespace entrytest;

namespace {

std::vector<std::wstring> groupCommands() {
    std::vector<std::wstring> names;
    for (const cad::CommandEntry* c : cad::commandStack().commandsOf(App_CommandGroup))
        names.push_back(c->globalName);
    return names;
}

cad::PopupMenu* pluginPopup() {
    cad::MenuBar* bar = cad::hostApplication()->menuBar();
    cad::PopupMenu* found = nullptr;
    int count = 0;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->item(i)->name() == App_MenuName) {
            found = bar->item(i);
            ++count;
        }
    EXPECT_LE(count, 1);
    return found;
}

// A frame marker with the number appended to the current space of a drawing.
cad::ObjectId addMarker(cad::Document* d, int serial) {
    cad::docManager().lockDocument(d);
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> space(d->database()->modelSpaceId(), cad::OpenMode::forWrite);
        Temp_PlotRec* marker = Frame_NewMarker({0, 0}, {100, 100}, serial, false);
        space->appendAcDbEntity(id, marker);
        marker->close();
    }
    cad::docManager().unlockDocument(d);
    return id;
}

void setErased(cad::Document* d, cad::ObjectId id, bool erased) {
    cad::docManager().lockDocument(d);
    {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forWrite, true);
        e->erase(erased);
    }
    cad::docManager().unlockDocument(d);
}

void key(unsigned vk, unsigned message = cad::kWmKeyDown) {
    cad::WindowMessage m;
    m.message = message;
    m.wParam = vk;
    cad::dispatchWindowMessage(m);
}

// Stores aliases in the configuration file that start-up reads.
void storeAliases(std::vector<int> numbers, std::vector<std::wstring> names) {
    App_InitPaths(cad::AppId(nullptr));
    ::ZUzuz_Config.AliasNumbers = std::move(numbers);
    ::ZUzuz_Config.AliasNames = std::move(names);
    ::ZUzuz_Config.Save(false);
    ::ZUzuz_Config = decltype(::ZUzuz_Config)();
}

} // namespace

TEST_F(EntryTest, StartUpRegistersTheGroupInTheTableOrderWithTheFirstAliasOfACommand) {
    installDoubles();
    storeAliases({2, 2, 10}, {L"PP", L"QQ", L"HH"});
    load();

    std::vector<std::wstring> expected = {L"singledwg_plot",
                                          L"Plot_Temp1",
                                          L"Plot_Temp2",
                                          L"Plot_Temp3",
                                          L"SinglePlot_SelectP",
                                          L"SinglePlot_SelectW",
                                          L"SinglePlot_Plot_Standby",
                                          L"Plot_BaseFun1_Standby",
                                          L"Plot_BaseFun2_Standby",
                                          L"KX_RodozAzad_1",
                                          L"KX_RodozAzad_2",
                                          L"PP"};
    for (int n = 3; n <= 20; ++n) {
        expected.push_back(App_FormatCommandName(n));
        if (n == 10) expected.push_back(L"HH");
    }
    EXPECT_EQ(groupCommands(), expected);
    EXPECT_EQ(cad::commandStack().lookupCmd(L"QQ"), nullptr);

    // the load order: frame library, then the two libraries, first-start work
    std::vector<std::wstring> expectedCalls = {L"FrameLibraryLoad", L"LoadSignLibrary", L"LoadStampLibrary",
                                               L"FrameLibraryFirstStart", L"SignClasses"};
    EXPECT_EQ(calls, expectedCalls);
    EXPECT_NE(cad::ClassRegistry::instance().find(L"Temp_PlotRec"), nullptr);
    EXPECT_NE(cad::ClassRegistry::instance().find(L"Temp_PlotRec2"), nullptr);

    // an alias answers with its command's handler
    calls.clear();
    run(L"pp");
    EXPECT_EQ(calls.front(), L"UcsPrepare align");
    os::clearShellOpens();
    run(L"HH");
    ASSERT_EQ(os::shellOpens().size(), 1u);
    EXPECT_EQ(os::shellOpens()[0].verb, L"open");
    EXPECT_EQ(os::shellOpens()[0].file, App_PluginFolder + L"\\BPHelp.pdf");

    // removing the alias and registering again: PP is no longer known
    ::ZUzuz_Config.AliasNumbers = {10};
    ::ZUzuz_Config.AliasNames = {L"HH"};
    App_RegisterCommands();
    EXPECT_EQ(cad::commandStack().lookupCmd(L"PP"), nullptr);
    EXPECT_NE(cad::commandStack().lookupCmd(L"HH"), nullptr);
    unload();
}

TEST_F(EntryTest, WithoutTheirSubsystemsOnlyTheSelfContainedCommandsAreRegistered) {
    load();
    EXPECT_EQ(groupCommands(), (std::vector<std::wstring>{L"KX_RodozAzad_10", L"KX_RodozAzad_12"}));
    run(L"KX_RodozAzad_12");
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
    EXPECT_EQ(user->boxes[0].text,
              L"本软件为绿色软件，关闭CAD后将以下安装文件夹删除即可：\n\n" + App_PluginFolder);
    EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_OK | ui::MB_ICONQUESTION));
    unload();
}

TEST_F(EntryTest, AliasesThatNameACommandOrVariableAlreadyOrDoNotFitAreRefused) {
    installDoubles();
    const std::wstring tooLong(300, L'A');
    const std::wstring longest(255, L'B');
    ::ZUzuz_Config.AliasNumbers = {2, 4, 5, 9, 11, 13, 14};
    ::ZUzuz_Config.AliasNames = {L"kx_rodozazad_3", L"copy", L"MENUBAR", L"plot_temp1",
                                 tooLong,           longest, L"ZZ"};
    App_RegisterCommands();
    EXPECT_EQ(App_RefusedAliases,
              (std::vector<std::wstring>{L"kx_rodozazad_3", L"copy", L"MENUBAR", L"plot_temp1", tooLong}));
    // the numbered command the first alias named is still the frame library
    const cad::CommandEntry* three = cad::commandStack().lookupCmd(L"KX_RodozAzad_3");
    ASSERT_NE(three, nullptr);
    calls.clear();
    three->handler();
    EXPECT_EQ(calls.back(), L"FrameLibraryCommand");
    EXPECT_NE(cad::commandStack().lookupCmd(longest), nullptr);
    EXPECT_NE(cad::commandStack().lookupCmd(L"zz"), nullptr);
    // a name already the group's is reported to the quick-command dialog
    EXPECT_TRUE(App_IsCommandNameTaken(L"ZZ"));
    EXPECT_TRUE(App_IsCommandNameTaken(L"_KX_RodozAzad_18"));
    EXPECT_FALSE(App_IsCommandNameTaken(L"YY"));
}

TEST_F(EntryTest, FirstStartAdjustsAnEarlierConfigurationOnceAndWritesTheFlags) {
    // a configuration file left by an earlier installation, and no flags file
    App_InitPaths(cad::AppId(nullptr));
    ::ZUzuz_Config.PlotLineweights = 0;
    ::ZUzuz_Config.VectorDpiSlider = 20;
    ::ZUzuz_Config.Defaults.SizeFilterPercent = 12.5;
    ::ZUzuz_Config.LineOverlay = 0;
    ::ZUzuz_Config.Save(false);
    ASSERT_FALSE(os::exists(Cfg_IniPath()));
    ::ZUzuz_Config = decltype(::ZUzuz_Config)();

    load();
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "in the file" : "in memory");
        if (fromFile) {
            ::ZUzuz_Config = decltype(::ZUzuz_Config)();
            ::ZUzuz_Config.Load();
        }
        EXPECT_EQ(::ZUzuz_Config.PlotLineweights, 1);
        EXPECT_EQ(::ZUzuz_Config.VectorDpiSlider, 43);
        EXPECT_EQ(::ZUzuz_Config.Defaults.SizeFilterPercent, 0.0);
        EXPECT_EQ(::ZUzuz_Config.LineOverlay, 1);
    }
    {
        Ini_Flags flags;
        flags.Load();
        EXPECT_EQ(flags.FirstStartDone, 1);
    }
    int fileDia = 0;
    cad::getVar(L"FILEDIA", fileDia);
    EXPECT_EQ(fileDia, 1);

    // the user's slider of 20 survives the next start
    ::ZUzuz_Config.VectorDpiSlider = 20;
    unload();
    ::ZUzuz_Config = decltype(::ZUzuz_Config)();
    load();
    EXPECT_EQ(::ZUzuz_Config.VectorDpiSlider, 20);
    unload();
}

TEST_F(EntryTest, MenuShowsEveryItemWithItsAliasAndIsRebuiltOnceAfterMenuCommands) {
    storeAliases({2}, {L"PP"});
    cad::setVar(L"MENUBAR", 0);
    load();
    int menubar = -1;
    cad::getVar(L"MENUBAR", menubar);
    EXPECT_EQ(menubar, 1); // the popup was made: the menu bar is shown
    cad::PopupMenu* popup = pluginPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->count(), 17);
    EXPECT_EQ(popup->item(2)->label(), L"批打到文件(通用型)--PP");
    EXPECT_EQ(popup->item(2)->macro(), L"KX_RodozAzad_2 ");
    EXPECT_EQ(popup->item(1)->type(), cad::MenuItemType::separator);
    EXPECT_EQ(popup->item(10)->subMenu()->count(), 12); // separator after its last item
    EXPECT_EQ(popup->item(12)->subMenu()->count(), 11);
    EXPECT_EQ(popup->item(12)->subMenu()->item(10)->macro(), L"KX_RodozAzad_12 ");
    const std::wstring first = cad::describeMenuBar();

    // what one rebuild changes
    unsigned long before = cad::menuChangeCount();
    App_BuildMenu();
    const unsigned long oneRebuild = cad::menuChangeCount() - before;
    EXPECT_EQ(cad::describeMenuBar(), first);

    struct Case {
        std::vector<std::wstring> input;
    };
    const Case cases[] = {{{L"MENUBAR", L"0"}}, {{L"WSCURRENT", L"三维建模"}}};
    for (const Case& c : cases) {
        type(c.input);
        before = cad::menuChangeCount();
        cad::runCommandLine();
        EXPECT_EQ(cad::menuChangeCount() - before, oneRebuild)
            << std::string(c.input[0].begin(), c.input[0].end());
        EXPECT_FALSE(App_MenuRebuildPending);
        EXPECT_EQ(cad::describeMenuBar(), first);
    }
    // the user hid the menu bar: rebuilding an existing popup leaves it hidden
    cad::getVar(L"MENUBAR", menubar);
    EXPECT_EQ(menubar, 0);

    // MENU reloads the host's menus; the plug-in's popup comes back
    run(L"MENU");
    EXPECT_EQ(cad::describeMenuBar(), first);

    // an alias too long for the label buffer is cut to 199 characters
    ::ZUzuz_Config.AliasNumbers = {2};
    ::ZUzuz_Config.AliasNames = {std::wstring(400, L'P')};
    EXPECT_EQ(App_MenuLabel(2).size(), 199u);
    unload();
    EXPECT_NE(pluginPopup(), nullptr); // the menu stays after unload
}

TEST_F(EntryTest, UnloadTakesEveryListenerAndTemporaryEntityAwayAndKeepsTheMenu) {
    installDoubles();
    load();
    cad::Document* second = cad::docManager().newDocument();
    ASSERT_EQ(App_MonitoredDocuments().size(), 2u);
    EXPECT_EQ(App_DocReactors->Count(), 2);
    cad::Document* third = cad::docManager().newDocument();
    EXPECT_EQ(App_DocReactors->Count(), 3);
    cad::docManager().closeDocument(third);
    EXPECT_EQ(App_DocReactors->Count(), 2); // the closed drawing's entry and reactor are gone
    EXPECT_EQ(App_MonitoredDocuments().size(), 2u);

    // a marker in each drawing, and a placed entity of another class
    cad::ObjectId m1 = addMarker(doc, 1);
    cad::ObjectId m2 = addMarker(second, 2);
    cad::ObjectId line;
    {
        cad::docManager().lockDocument(second);
        cad::ObjectPtr<cad::BlockTableRecord> space(second->database()->modelSpaceId(),
                                                    cad::OpenMode::forWrite);
        auto* placed = new cad::Line(cad::Point3d(0, 0, 0), cad::Point3d(5, 5, 0));
        space->appendAcDbEntity(line, placed);
        placed->close();
    }
    cad::docManager().unlockDocument(second);
    // open batch dialog
    run(L"KX_RodozAzad_2");
    ASSERT_NE(App_DlgZUzuz1, nullptr);

    calls.clear();
    unload();
    EXPECT_EQ(App_DlgZUzuz1, nullptr);
    EXPECT_TRUE(groupCommands().empty());
    EXPECT_EQ(App_EditorReactor, nullptr);
    EXPECT_EQ(App_DocReactors, nullptr);
    EXPECT_TRUE(doc->inputPointManager()->monitors().empty());
    EXPECT_TRUE(second->inputPointManager()->monitors().empty());
    EXPECT_EQ(cad::ClassRegistry::instance().find(L"Temp_PlotRec"), nullptr);
    std::vector<std::wstring> expected = {L"FrameLibrarySaveSelections", L"DeleteSignClasses"};
    EXPECT_EQ(calls, expected);
    for (auto [d, id, gone] :
         {std::tuple{doc, m1, true}, std::tuple{second, m2, true}, std::tuple{second, line, false}}) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead, true);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->isErased(), gone);
    }
    // no listener answers any more: a key and a menu command change nothing
    App_SinglePlotPicking = true;
    key(0x09);
    EXPECT_EQ(::ZUzuz_Config.App_SinglePlotByObjects, 0);
    const std::wstring menus = cad::describeMenuBar();
    type({L"MENUBAR", L"1"});
    cad::runCommandLine();
    EXPECT_EQ(cad::describeMenuBar(), menus);
    EXPECT_NE(pluginPopup(), nullptr);
}

TEST_F(EntryTest, AnErasedMarkerRemovesItsRowOnlyFromTheOpenDialogOfItsOwnDrawing) {
    installDoubles();
    load();
    cad::ObjectId marker = addMarker(doc, 5);
    cad::Document* other = cad::docManager().newDocument();
    cad::ObjectId foreign = addMarker(other, 3);
    cad::docManager().activateDocument(doc);
    run(L"KX_RodozAzad_2");
    auto* dlg = static_cast<FakeDialog1*>(App_DlgZUzuz1);
    ASSERT_NE(dlg, nullptr);

    App_WatchMarkerErase = false;
    setErased(doc, marker, true);
    setErased(doc, marker, false); // unerasing removes nothing either
    EXPECT_TRUE(dlg->deletedRows.empty());
    App_WatchMarkerErase = true;
    setErased(doc, marker, true);
    EXPECT_EQ(dlg->deletedRows, std::vector<int>{4});
    EXPECT_EQ(calls.back(), L"DeleteRows 4 0 0");
    // a marker of another drawing is no row of this dialog
    cad::docManager().activateDocument(other);
    setErased(other, foreign, true);
    cad::docManager().activateDocument(doc);
    EXPECT_EQ(dlg->deletedRows, std::vector<int>{4});

    // the put-frame copy collects what is appended while armed
    App_CollectAppended = true;
    cad::ObjectId appended = addMarker(doc, 0);
    App_CollectAppended = false;
    addMarker(doc, 0);
    EXPECT_EQ(App_AppendedIds, std::vector<cad::ObjectId>{appended});
    App_AppendedIds.clear();
    unload();
}

TEST_F(EntryTest, MarkersStayOutOfSavedDrawingsAndAreBackAfterTheSave) {
    installDoubles();
    load();
    cad::ObjectId marker = addMarker(doc, 5);
    cad::ObjectId line;
    cad::ObjectId layer0;
    {
        cad::docManager().lockDocument(doc);
        cad::ObjectPtr<cad::BlockTableRecord> space(doc->database()->modelSpaceId(), cad::OpenMode::forWrite);
        auto* placed = new cad::Line(cad::Point3d(0, 0, 0), cad::Point3d(5, 5, 0));
        space->appendAcDbEntity(line, placed);
        layer0 = placed->layerId();
        placed->close();
        cad::ObjectPtr<cad::LayerTableRecord> layer(layer0, cad::OpenMode::forWrite);
        layer->setIsLocked(true); // the marker's layer is locked by the user
        cad::docManager().unlockDocument(doc);
    }
    run(L"KX_RodozAzad_2");
    auto* dlg = static_cast<FakeDialog1*>(App_DlgZUzuz1);
    ASSERT_NE(dlg, nullptr);

    const std::wstring path = L"C:\\out.dxf";
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc, path), cad::Status::ok);
    std::unique_ptr<cad::Database> saved;
    ASSERT_EQ(cad::readDxfFile(path, saved), cad::Status::ok);
    std::vector<std::wstring> kinds;
    {
        cad::ObjectPtr<cad::BlockTableRecord> space(saved->modelSpaceId(), cad::OpenMode::forRead);
        for (cad::ObjectId id : space->entityIds(false))
            kinds.push_back(cad::ObjectPtr<cad::Entity>(id, cad::OpenMode::forRead, true)->isA()->name());
    }
    EXPECT_EQ(kinds, std::vector<std::wstring>{L"AcDbLine"});

    // in the open drawing the marker is back, its dialog row kept, and the
    // user's layer lock, the erase watch and the saved state are as they were
    EXPECT_FALSE(cad::ObjectPtr<cad::Entity>(marker, cad::OpenMode::forRead, true)->isErased());
    EXPECT_TRUE(dlg->deletedRows.empty());
    EXPECT_TRUE(App_WatchMarkerErase);
    EXPECT_TRUE(cad::ObjectPtr<cad::LayerTableRecord>(layer0, cad::OpenMode::forRead)->isLocked());
    EXPECT_EQ(doc->dbmod(), 0);

    // a save that fails puts the marker back as well, and the drawing stays saved
    EXPECT_NE(cad::docManager().saveDocumentAs(doc, L"C:\\no such folder\\out.dxf"), cad::Status::ok);
    EXPECT_FALSE(cad::ObjectPtr<cad::Entity>(marker, cad::OpenMode::forRead, true)->isErased());
    EXPECT_TRUE(dlg->deletedRows.empty());
    EXPECT_EQ(doc->dbmod(), 0);

    // unload takes the marker away as the save does: nothing to undo, still saved
    struct UndoWatch : cad::DatabaseReactor {
        std::vector<bool> recording; // undo recording at each erasure
        void objectErased(const cad::Database* db, const cad::DbObject*, bool) override {
            recording.push_back(db->undoRecording());
        }
    } watch;
    doc->database()->addReactor(&watch);
    unload();
    doc->database()->removeReactor(&watch);
    EXPECT_EQ(watch.recording, std::vector<bool>{false});
    EXPECT_TRUE(cad::ObjectPtr<cad::Entity>(marker, cad::OpenMode::forRead, true)->isErased());
    EXPECT_EQ(doc->dbmod(), 0);
    EXPECT_TRUE(doc->database()->undoRecording());
}

TEST_F(EntryTest, NoDocumentToActivateGetsNoMonitor) {
    load();
    App_DetachInputMonitor(); // the monitor is on no document now
    App_DocReactors->DocReactor()->documentToBeActivated(nullptr);
    EXPECT_TRUE(doc->inputPointManager()->monitors().empty());
    EXPECT_EQ(App_MonitorDocument, nullptr);
    EXPECT_EQ(App_DocReactors->Count(), 1);
    unload();
}

TEST_F(EntryTest, KeysActOnlyWhileAPromptArmsThem) {
    installDoubles();
    load();
    calls.clear();

    // Tab during the single plot's window prompt switches to objects and back
    App_SinglePlotPicking = true;
    key(0x09);
    EXPECT_EQ(::ZUzuz_Config.App_SinglePlotByObjects, 1);
    cad::runQueuedInput();
    key(0x09);
    EXPECT_EQ(::ZUzuz_Config.App_SinglePlotByObjects, 0);
    cad::runQueuedInput();
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"SelectW echo 1", L"SelectP echo 1"}));
    key(0x73);
    key(0x09, cad::kWmKeyUp); // only key-down counts
    EXPECT_EQ(calls.back(), L"ShowSinglePlotSetting");
    App_SinglePlotPicking = false;

    // S and F4 during the outer-rectangle prompt; the first rule wins
    App_OuterFrameSKey = true;
    App_SinglePlotPicking = true;
    calls.clear();
    key(0x53);
    key(0x73);
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"OpenRecSetting", L"OpenRecSetting"}));
    App_OuterFrameSKey = App_SinglePlotPicking = false;

    // Tab turns the signature and the frame: 0, 1, 2, 0
    Sign_JigActive = true;
    for (int expected : {1, 2, 0}) {
        key(0x09);
        EXPECT_EQ(Sign_Orientation, expected);
    }
    Sign_JigActive = false;
    App_FrameTabArmed = true;
    key(0x09);
    EXPECT_EQ(App_FrameDirection, 1);
    App_FrameTabArmed = false;

    // preview navigation over the ten rows of the first batch dialog
    run(L"KX_RodozAzad_2");
    ASSERT_NE(App_DlgZUzuz1, nullptr);
    App_ActiveBatchKind = 1;
    struct Case {
        int row;
        unsigned vk;
        int after;
    };
    const Case cases[] = {{9, 0x22, 9}, {9, 0x28, 9}, {0, 0x21, 0}, {0, 0x25, 0}, {3, 0x27, 4},
                          {3, 0x28, 4}, {3, 0x26, 2}, {3, 0x21, 2}, {8, 0x22, 9}};
    for (const Case& c : cases) {
        App_PreviewRow = c.row;
        key(c.vk);
        EXPECT_EQ(App_PreviewRow, c.after) << c.row << " key " << c.vk;
    }
    App_ActiveBatchKind = 2; // that dialog does not exist: no row below
    App_PreviewRow = 0;
    key(0x22);
    EXPECT_EQ(App_PreviewRow, 0);
    App_ActiveBatchKind = 0;
    unload();
}

TEST_F(EntryTest, TheBadgeIsDrawnBesideTheCursorWithBarsThatSwapAtEveryMove) {
    load();
    cad::Editor& ed = cad::editor();
    ed.moveCursor(cad::Point3d(10, 10, 0));
    EXPECT_TRUE(doc->inputPointManager()->lastTransients().primitives().empty());

    App_BadgeOn = true;
    App_BadgeText = L"刷";
    ed.moveCursor(cad::Point3d(10, 10, 0));
    auto first = doc->inputPointManager()->lastTransients().primitives();
    ed.moveCursor(cad::Point3d(20, 10, 0));
    auto second = doc->inputPointManager()->lastTransients().primitives();
    ASSERT_EQ(first.size(), 16u);
    ASSERT_EQ(second.size(), 16u);
    const cad::Color lit = cad::Color::fromRgb(0, 255, 255), dim = cad::Color::fromRgb(90, 180, 30);
    EXPECT_EQ(first[0].traits.color, cad::Color::fromRgb(255, 255, 0));
    EXPECT_EQ(first[12].traits.color, lit);
    EXPECT_EQ(first[13].traits.color, dim);
    EXPECT_EQ(second[12].traits.color, dim);
    EXPECT_EQ(second[13].traits.color, lit);
    EXPECT_EQ(first[14].traits.color, cad::Color::fromRgb(115, 65, 15));
    EXPECT_EQ(first[15].kind, cad::DrawPrimitive::Kind::text);
    EXPECT_EQ(first[15].text, L"刷");

    // geometry: one pixel p = VIEWSIZE / height, u = 0.75 p; the badge starts
    // 25 u + PICKBOX p right of the cursor; the last stroke runs from its origin
    double viewSize = 0;
    cad::getVar(L"VIEWSIZE", viewSize);
    int pickBox = 0;
    cad::getVar(L"PICKBOX", pickBox);
    const double p = viewSize / ed.screenHeight(), u = 0.75 * p;
    const double ox = 20 + 25 * u + pickBox * p;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& pt : second[14].points) {
        minX = std::min(minX, pt.x);
        maxX = std::max(maxX, pt.x);
        minY = std::min(minY, pt.y);
        maxY = std::max(maxY, pt.y);
    }
    EXPECT_NEAR(minX, ox, 1e-9);
    EXPECT_NEAR(maxX, ox + 13.5 * u, 1e-9);
    EXPECT_NEAR(maxY - minY, 3 * u, 1e-9);
    EXPECT_NEAR(second[15].height, 0.9 * 24 * p, 1e-9);
    unload();
}
