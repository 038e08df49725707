// Splitting frames into drawing files: the batch run over the geometric
// batch dialog on the frames drawing (files, folder, progress, a file that
// cannot be replaced, a file that cannot be written, abort), what a window
// collects, the written drawing as ezdxf reads it (content block at the
// origin, scales, text style, loose pieces, empty window, paper-space frame
// with a clipped viewport), the hole of an inverted clip kept in the written
// file, an entity no move carries keeping the drawing one block with a line,
// the single plot's opening of the written file, the style swap, and the box
// tests.

#include "config/message_recorder.h"
#include "plotset/plotset_sandbox.h"
#include "support/draw_order.h"
#include "support/plugin_resources.h"
#include "support/run_command.h"

#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/frame_records.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/plot_services.h"
#include "rodozazad/split_frames.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/hatch.h"
#include "cad/other_entities.h"
#include "cad/sysvars.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using cad::ObjectId;
using cad::Point3d;

// Answers the search's chooser (layouts and model), keeps every message box
// and answers it with its first button, and runs a look at the drawing
// whenever a box comes.
class SplitUser : public MessageRecorder {
public:
    std::optional<int> choose(const ui::ChooserRequest&) override { return 2; }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        if (OnBox) OnBox();
        return MessageRecorder::messageBox(box);
    }
    std::function<void()> OnBox;
};

// The names of the working drawing's "Standard" styles now: the dimension
// style record and the multiline-style dictionary's entry.
std::wstring dimStyleName() {
    cad::ObjectPtr<cad::DimStyleTable> table(cad::workingDatabase()->dimStyleTableId(),
                                             cad::OpenMode::forRead);
    std::wstring names;
    for (ObjectId id : table->recordIds()) {
        cad::ObjectPtr<cad::DimStyleTableRecord> rec(id, cad::OpenMode::forRead);
        names += rec->getName();
    }
    return names;
}
std::wstring mlineStyleKey() {
    cad::ObjectPtr<cad::Dictionary> root(cad::workingDatabase()->namedObjectsDictionaryId(),
                                         cad::OpenMode::forRead);
    ObjectId id;
    if (root->getAt(L"ACAD_MLINESTYLE", id) != cad::Status::ok) return L"";
    root.close();
    cad::ObjectPtr<cad::Dictionary> dict(id, cad::OpenMode::forRead);
    std::wstring keys;
    for (const auto& entry : dict->entries()) keys += entry.first;
    return keys;
}

class SplitTest : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<SplitUser>();
        ui::setUser(user);
        App_UcsContext.Reset();
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        Temp_PlotRec::rxInit();
        Temp_PlotRec2::rxInit();
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        lock();
    }
    void TearDown() override {
        for (cad::Document* doc : locked_)
            if (cad::docManager().contains(doc)) cad::docManager().unlockDocument(doc);
        App_DestroyBatchDialogs();
        App_PlotList1 = nullptr;
        App_PlotServices = nullptr;
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        PlotSetSandbox::TearDown();
    }

    // The frames drawing of the batch dialog's host test, opened from C:\Work.
    void openFramesDrawing() {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/batch1/frames.dxf", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty());
        put(L"C:\\Work\\frames.dxf", bytes);
        std::wstring message;
        ASSERT_EQ(cad::docManager().openDocument(L"C:\\Work\\frames.dxf", doc_, &message), cad::Status::ok)
            << std::string(message.begin(), message.end());
        db_ = doc_->database();
        lock();
    }
    // The test's document locked for writing, as the plug-in's dialogs work on it.
    void lock() {
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        locked_.push_back(doc_);
    }
    // The batch command to files by geometry, its dialog set to drawing files
    // in the per-format folder.
    Dlg_ZUzuz1* openBatchDialog() {
        App_PlotServices = &Plot_TheProvider();
        type({L""}); // Enter at the selection prompt: the search walks the spaces
        runAsCommand([] { App_CmdBatchToFile(); });
        auto* dialog = dynamic_cast<Dlg_ZUzuz1*>(App_DlgZUzuz1);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return nullptr;
        ui::DialogAccess access(*dialog);
        EXPECT_TRUE(access.select(Dlg_ZUzuz1::IDC_FORMAT, 6));
        EXPECT_TRUE(access.select(Dlg_ZUzuz1::IDC_FOLDER_CHOICE, 1));
        EXPECT_EQ(App_CurPlotSetting, &dialog->Setting);
        return dialog;
    }
    // The split as the dialog's OK runs it: under a lock of the document.
    bool splitList(Plot_List1& list, std::wstring& folder) {
        EXPECT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        const bool done = Plot_SplitList1(list, folder);
        cad::docManager().unlockDocument(doc_);
        return done;
    }
    // The written drawings as ezdxf reads them (split_summary.py).
    static std::string summary(const std::vector<std::wstring>& paths) {
        std::string command =
            "/usr/bin/python3 " + std::string(LUMETA_SOURCE_DIR) + "/tests/plotrun/split_summary.py";
        for (const std::wstring& path : paths) command += " '" + linuxPath(path) + "'";
        return "\n" + runCommand(command + " 2>&1");
    }
    static bool has(const std::string& text, const std::string& line) {
        return text.find("\n" + line + "\n") != std::string::npos;
    }
    static int count(const std::string& text, const std::regex& line) {
        return int(
            std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()));
    }
    std::wstring box(std::size_t i) const { return i < user->boxes.size() ? user->boxes[i].text : L"(none)"; }

    // Entities of the new drawing of a test.
    ObjectId circle(Point3d centre, double radius, ObjectId layer = {}) {
        return testsupport::appendEntity(db_, new cad::Circle(centre, cad::Vector3d(0, 0, 1), radius), {},
                                         layer);
    }
    ObjectId line(Point3d a, Point3d b, ObjectId owner = {}) {
        return testsupport::appendEntity(db_, new cad::Line(a, b), owner);
    }
    ObjectId polyline(std::vector<cad::Point2d> points, bool closed, ObjectId owner = {}) {
        auto* p = new cad::Polyline;
        for (unsigned i = 0; i < points.size(); ++i) p->addVertexAt(i, points[i]);
        p->setClosed(closed);
        return testsupport::appendEntity(db_, p, owner);
    }
    // A block definition of the name holding a circle of the radius at its origin.
    ObjectId circleBlock(const std::wstring& name, double radius) {
        cad::BlockTable* table = nullptr;
        EXPECT_EQ(db_->getBlockTable(table, cad::OpenMode::forWrite), cad::Status::ok);
        if (!table) return {};
        auto* rec = new cad::BlockTableRecord;
        rec->setName(name);
        ObjectId id;
        EXPECT_EQ(table->add(id, rec), cad::Status::ok);
        rec->close();
        table->close();
        testsupport::appendEntity(db_, new cad::Circle({0, 0, 0}, cad::Vector3d(0, 0, 1), radius), id);
        return id;
    }
    ObjectId reference(ObjectId block, Point3d at, ObjectId owner = {}) {
        return testsupport::appendEntity(db_, new cad::BlockReference(at, block), owner);
    }
    // Writes the window (0,0)-(100,100) of the new drawing to C:\Out\w.dwg in command context.
    bool writeWindow(const std::wstring& path = L"C:\\Out\\w.dwg", bool openAfter = false,
                     bool nameLayout = true) {
        bool written = false;
        runAsCommand([&] {
            Plot_StyleSwapGuard swap;
            written = Plot_SplitWindow({0, 0}, {100, 100}, path, openAfter, nameLayout);
        });
        return written;
    }

    std::shared_ptr<SplitUser> user;
    std::vector<cad::Document*> locked_;
};

const std::regex kContentBlock("\nblock BK[0-9]{12} ");
const std::regex kContentReference("\nmodel INSERT BK[0-9]{12} 0,0,0 centre=0,0\n");

TEST_F(SplitTest, FramesDrawingWritesOneDrawingPerFrameWithTheWindowCentredOnOneBlock) {
    openFramesDrawing();
    db_->setLtscale(2.5);
    db_->setCeltscale(0.5);
    {
        cad::ObjectPtr<cad::TextStyleTableRecord> standard(db_->textStyleId(L"Standard"),
                                                           cad::OpenMode::forWrite);
        ASSERT_TRUE(standard);
        standard->setFileName(L"gbenor.shx");
        standard->setBigFontFileName(L"gbcbig.shx");
    }
    // Inside the first frame: a circle on a layer that is only off, one on a frozen layer.
    const ObjectId off = testsupport::layerNamed(db_, L"OffLayer");
    const ObjectId frozen = testsupport::layerNamed(db_, L"FrozenLayer");
    Cad_Helper::SetLayerState(off, Cad_LayerOff, true);
    Cad_Helper::SetLayerState(frozen, Cad_LayerFrozen, true);
    circle({20000, 40000, 0}, 1111, off);
    circle({20000, 20000, 0}, 2222, frozen);

    Dlg_ZUzuz1* dialog = openBatchDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->RowCount(), 4);
    std::wstring folder;
    EXPECT_TRUE(splitList(dialog->Frames, folder));
    EXPECT_EQ(folder, L"C:\\Work\\DWG");
    EXPECT_TRUE(user->boxes.empty()) << std::string(box(0).begin(), box(0).end());
    EXPECT_EQ(dialog->m_Progress.Position, 4);
    EXPECT_FALSE(dialog->getDlgItem(Dlg_ZUzuz1::IDC_ABORT)->isWindowVisible());

    std::vector<std::wstring> paths;
    for (const wchar_t* name : {L"frames01", L"frames02", L"frames03", L"frames04"})
        paths.push_back(folder + L"\\" + name + L".dwg");
    const std::string text = summary(paths);
    EXPECT_EQ(count(text, std::regex("\nfile frames0[1-4].dwg\n")), 4) << text;
    EXPECT_EQ(count(text, std::regex("\nversion AC1018\n")), 4) << text;
    EXPECT_EQ(count(text, std::regex("\naudit 0\n")), 4) << text;
    EXPECT_EQ(count(text, std::regex("\nltscale 2.5\n")), 4) << text;
    EXPECT_EQ(count(text, std::regex("\nceltscale 0.5\n")), 4) << text;
    EXPECT_EQ(count(text, std::regex("\nstyle Standard font=gbenor.shx bigfont=gbcbig.shx\n")), 4) << text;
    EXPECT_EQ(count(text, kContentBlock), 4) << text;
    // Each model space holds the one reference and nothing else.
    EXPECT_EQ(count(text, kContentReference), 4) << text;
    EXPECT_EQ(count(text, std::regex("\nmodel ")), 4) << text;
    // No marker reached a file; the off layer's circle did, the frozen one's did not.
    EXPECT_EQ(text.find("PLOTREC"), std::string::npos) << text;
    EXPECT_EQ(text.find("PROXY"), std::string::npos) << text;
    EXPECT_NE(text.find("CIRCLE 20000,40000,0 r=1111"), std::string::npos) << text;
    EXPECT_EQ(text.find("r=2222"), std::string::npos) << text;
    // The working drawing's styles carry their own names again.
    EXPECT_EQ(dimStyleName(), L"Standard");
    EXPECT_EQ(mlineStyleKey(), L"Standard");
}

TEST_F(SplitTest, FolderInTheWayIsReportedWithoutProgressStepAndTheRunGoesOn) {
    openFramesDrawing();
    ASSERT_EQ(os::createFolders(L"C:\\Work\\DWG\\frames02.dwg"), os::Status::ok);
    Dlg_ZUzuz1* dialog = openBatchDialog();
    ASSERT_NE(dialog, nullptr);
    std::wstring folder;
    EXPECT_FALSE(splitList(dialog->Frames, folder));
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"文件 < C:\\Work\\DWG\\frames02.dwg >\n\n可能处于打开状态，无法覆盖 ！");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
    EXPECT_EQ(user->boxes[0].type & ui::MB_ICONMASK, ui::MB_ICONQUESTION);
    EXPECT_TRUE(user->boxes[0].ownedByMainWindow);
    EXPECT_EQ(dialog->m_Progress.Position, 3);
    for (const wchar_t* name : {L"frames01", L"frames03", L"frames04"})
        EXPECT_EQ(os::pathKind(L"C:\\Work\\DWG\\" + std::wstring(name) + L".dwg"), os::PathKind::file);
    EXPECT_EQ(os::pathKind(L"C:\\Work\\DWG\\frames02.dwg"), os::PathKind::folder);
}

TEST_F(SplitTest, AbortBetweenFramesAsksAndYesKeepsTheFilesWrittenSoFar) {
    openFramesDrawing();
    Dlg_ZUzuz1* dialog = openBatchDialog();
    ASSERT_NE(dialog, nullptr);
    // The abort click waits in the queue; the first step's pumping delivers it.
    dialog->postMessage(ui::WM_COMMAND, Dlg_ZUzuz1::IDC_ABORT);
    std::wstring folder;
    EXPECT_TRUE(splitList(dialog->Frames, folder));
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"是否中断 ？");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user->boxes[0].type & 0xF, ui::MB_YESNO);
    EXPECT_EQ(os::pathKind(L"C:\\Work\\DWG\\frames01.dwg"), os::PathKind::file);
    EXPECT_EQ(os::pathKind(L"C:\\Work\\DWG\\frames02.dwg"), os::PathKind::missing);
    EXPECT_FALSE(dialog->AbortRequested);
    EXPECT_EQ(dimStyleName(), L"Standard");
}

TEST_F(SplitTest, UnwritableFileIsReportedTheRunGoesOnAndTheStylesComeBack) {
    // Two frames without a dialog: the second one's name leads into a folder that does not exist.
    line({0, 0, 0}, {100, 100, 0});
    line({1000, 0, 0}, {1100, 100, 0});
    settings_.OutputFormat = 6;
    settings_.FolderMode = 2;
    settings_.CustomFolder = L"C:\\Out";
    Plot_List1 list;
    for (const auto& [x, name] : {std::pair{0.0, L"ok"}, std::pair{1000.0, L"missing\\no"}}) {
        auto frame = std::make_unique<Plot_Drawing1>();
        frame->SpaceId = db_->modelSpaceId();
        frame->MinPoint = {x, 0};
        frame->MaxPoint = {x + 100, 100};
        frame->OutputName = name;
        list.KeptFrames.push_back(frame.get());
        list.AllFrames.push_back(std::move(frame));
    }
    std::vector<std::wstring> during;
    user->OnBox = [&] { during.push_back(dimStyleName() + L"|" + mlineStyleKey()); };
    std::wstring folder;
    EXPECT_FALSE(splitList(list, folder));
    EXPECT_EQ(folder, L"C:\\Out");
    EXPECT_EQ(os::pathKind(L"C:\\Out\\ok.dwg"), os::PathKind::file);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"文件 < C:\\Out\\missing\\no.dwg >\n\n无法写入 ！");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(std::regex_match(during[0], std::wregex(L"KX([0-9]{12})\\|KX\\1"))) << during[0].size();
    EXPECT_EQ(dimStyleName(), L"Standard");
    EXPECT_EQ(mlineStyleKey(), L"Standard");
}

TEST_F(SplitTest, WindowCollectsByCoverageCrossingLayersVisibilityAndMarkers) {
    const ObjectId off = testsupport::layerNamed(db_, L"OffLayer");
    const ObjectId frozen = testsupport::layerNamed(db_, L"FrozenLayer");
    Cad_Helper::SetLayerState(off, Cad_LayerOff, true);
    Cad_Helper::SetLayerState(frozen, Cad_LayerFrozen, true);
    App_CadHelper.RememberHiddenLayers();
    line({-50, 50, 0}, {150, 50, 0});                                // crosses the window: kept
    line({-30, 80, 0}, {70, 190, 0});                                // covers enough, passes beside: left out
    line({10, 10, 0}, {20, 10, 0});                                  // inside: kept
    polyline({{-50, 50}, {-50, 200}, {200, 200}, {200, 50}}, true);  // enters by its closing segment: kept
    polyline({{-50, 60}, {-50, 210}, {210, 210}, {210, 60}}, false); // the same shape open: left out
    circle({-98, 50, 0}, 100);                                       // 1 % of its width inside: kept
    circle({-98.2, 50, 0}, 100);                                     // 0.9 %: left out
    circle({50, 198, 0}, 100);                                       // 1 % of its height: kept
    circle({50, 198.2, 0}, 100);                                     // 0.9 %: left out
    circle({30, 30, 0}, 5, off);                                     // layer only off: kept
    circle({40, 40, 0}, 6, frozen);                                  // frozen layer: left out
    const ObjectId hidden = circle({60, 60, 0}, 7);
    {
        cad::ObjectPtr<cad::Entity> e(hidden, cad::OpenMode::forWrite);
        e->setVisibility(cad::Visibility::invisible);
    }
    Plot_Drawing1 frame;
    frame.SourceIds[0] = circle({5000, 5000, 0}, 1); // the marker of a frame over the window
    ASSERT_TRUE(
        Frame_SetWindow(frame, Frame_PrepareMarkerLayer(), cad::Extents3d({0, 0, 0}, {100, 100, 0}), 1));
    ASSERT_FALSE(frame.MarkerId.isNull());

    ASSERT_TRUE(writeWindow());
    const std::string text = summary({L"C:\\Out\\w.dwg"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("\nblock BK[0-9]{12} ([^\n]*)\n"))) << text;
    const std::string content = " " + m[1].str() + " ";
    for (const char* kept : {" LINE -50,50,0 150,50,0 ", " LINE 10,10,0 20,10,0 ", " CIRCLE -98,50,0 r=100 ",
                             " CIRCLE 50,198,0 r=100 ", " r=5 "})
        EXPECT_NE(content.find(kept), std::string::npos) << kept << "\n" << content;
    for (const char* left :
         {"LINE -30,80", "CIRCLE -98.2,", "CIRCLE 50,198.2,", " r=6 ", " r=7 ", "PLOTREC", "PROXY"})
        EXPECT_EQ(content.find(left), std::string::npos) << left << "\n" << content;
    EXPECT_EQ(count(content, std::regex(" LWPOLYLINE closed=1 ")), 1) << content;
    EXPECT_EQ(count(content, std::regex(" LWPOLYLINE closed=0 ")), 0) << content;
    EXPECT_NE(text.find("\nmodel INSERT " + m.str().substr(7, 14) + " 0,0,0 "), std::string::npos) << text;
}

// A drawing that is itself a split, split again by its objects within the
// same second: the picked reference brings the earlier content block, of the
// very name the new one would get, along. The new content block takes a free
// name and holds the reference to the earlier one.
TEST_F(SplitTest, SplitOfASplitWithinTheSameSecondGivesTheNewContentBlockAFreeName) {
    os::LocalTime now;
    now.year = 2026, now.month = 12, now.day = 15, now.hour = 5, now.minute = 6, now.second = 7;
    os::setFixedLocalTime(now);
    const ObjectId earlier = circleBlock(L"BK261215050607", 10);
    const ObjectId picked = reference(earlier, {50, 50, 0});
    bool written = false;
    runAsCommand([&] {
        Plot_StyleSwapGuard swap;
        written = Plot_WriteDwg({0, 0, 0}, {100, 100, 0}, {picked}, L"C:\\Out\\w.dwg", false, false);
    });
    ASSERT_TRUE(written);
    const std::string text = summary({L"C:\\Out\\w.dwg"});
    EXPECT_TRUE(has(text, "audit 0")) << text;
    EXPECT_TRUE(has(text, "block BK261215050607 CIRCLE 0,0,0 r=10")) << text;
    EXPECT_TRUE(has(text, "block BK261215050607_1 INSERT BK261215050607 50,50,0 centre=50,50")) << text;
    EXPECT_TRUE(has(text, "model INSERT BK261215050607_1 0,0,0 centre=0,0")) << text;
    os::useRealClock();
}

// A reference under the host's inverted clip, its hole kept in an xrecord of the filter's own
// extension dictionary, written to a drawing file kept as one block or with its pieces loose: the
// file keeps the record, and read again the clip of the reference (in the content block, or
// loose in model space) cuts the hole.
TEST_F(SplitTest, WrittenReferenceKeepsTheHoleOfItsInvertedClip) {
    std::ifstream in(std::string(LUMETA_FIXTURES) + "/cad/inverted_clip_host.dxf", std::ios::binary);
    put(L"C:\\Work\\inverted.dxf", std::string((std::istreambuf_iterator<char>(in)), {}));
    std::wstring message;
    ASSERT_EQ(cad::docManager().openDocument(L"C:\\Work\\inverted.dxf", doc_, &message), cad::Status::ok)
        << std::string(message.begin(), message.end());
    db_ = doc_->database();
    lock();
    cad::ObjectPtr<cad::BlockTableRecord> model(db_->modelSpaceId(), cad::OpenMode::forRead);
    const std::vector<ObjectId> picked = model->entityIds();
    model.close();
    for (int keepAsBlock : {1, 0}) {
        SCOPED_TRACE(keepAsBlock ? "kept as one block" : "loose");
        ZUzuz_Config.SplitAsBlock = keepAsBlock;
        const std::wstring path = L"C:\\Out\\inverted" + std::to_wstring(keepAsBlock) + L".dwg";
        bool written = false;
        runAsCommand([&] {
            Plot_StyleSwapGuard swap;
            written = Plot_WriteDwg({0, 0, 0}, {841, 594, 0}, picked, path, false, false);
        });
        ASSERT_TRUE(written);
        std::unique_ptr<cad::Database> back;
        ASSERT_EQ(cad::readDxfFile(path, back), cad::Status::ok);
        auto referencesIn = [&](ObjectId space) {
            std::vector<cad::BlockReference*> references;
            auto* block = dynamic_cast<cad::BlockTableRecord*>(back->peek(space));
            for (ObjectId id : block ? block->entityIds() : std::vector<ObjectId>{})
                if (auto* ref = dynamic_cast<cad::BlockReference*>(back->peek(id))) references.push_back(ref);
            return references;
        };
        // The clipped reference lies loose in model space, or in the block of its one reference.
        std::vector<cad::BlockReference*> references = referencesIn(back->modelSpaceId());
        ASSERT_EQ(references.size(), 1u);
        if (keepAsBlock) references = referencesIn(references[0]->blockTableRecord());
        ASSERT_EQ(references.size(), 1u);
        auto* filter = dynamic_cast<cad::SpatialFilter*>(back->peek(references[0]->spatialFilterId()));
        ASSERT_NE(filter, nullptr);
        auto* ext = dynamic_cast<cad::Dictionary*>(back->peek(filter->extensionDictionary()));
        ASSERT_NE(ext, nullptr);
        EXPECT_TRUE(ext->has(L"ACAD_XREC_ROUNDTRIP"));
        EXPECT_EQ(filter->invertedHole.size(), 8u);
    }
}

TEST_F(SplitTest, PiecesLieLooseWhenTheDrawingIsNotKeptAsOneBlock) {
    ZUzuz_Config.SplitAsBlock = 0;
    line({-50, 50, 0}, {150, 50, 0});
    circle({50, 50, 0}, 10);
    ASSERT_TRUE(writeWindow());
    const std::string text = summary({L"C:\\Out\\w.dwg"});
    EXPECT_TRUE(has(text, "model LINE -100,0,0 100,0,0")) << text;
    EXPECT_TRUE(has(text, "model CIRCLE 0,0,0 r=10")) << text;
    EXPECT_EQ(text.find("model INSERT"), std::string::npos) << text;
    EXPECT_EQ(count(text, std::regex("\naudit 0\n")), 1) << text;
}

// A solid hatch over a text and a line, last in the record but sent under them by the space's
// sort table (as a drawing read from a file holds it): the written drawing draws the hatch
// first, kept as one block and loose, with a sort table of the block or of model space.
TEST_F(SplitTest, WrittenDrawingKeepsTheDrawOrderOfTheSpace) {
    testsupport::appendEntity(db_, new cad::Text({20, 50, 0}, L"ON TOP", {}, 8));
    line({10, 40, 0}, {90, 40, 0});
    auto* h = new cad::Hatch;
    h->setPattern(cad::Hatch::PatternType::predefined, L"SOLID");
    h->appendLoop(1, {{5, 30}, {95, 30}, {95, 70}, {5, 70}}, {0, 0, 0, 0});
    const ObjectId hatch = testsupport::appendEntity(db_, h);
    testsupport::sendToBack(db_, hatch);
    for (int keepAsBlock : {1, 0}) {
        SCOPED_TRACE(keepAsBlock ? "kept as one block" : "loose");
        ZUzuz_Config.SplitAsBlock = keepAsBlock;
        ASSERT_TRUE(writeWindow());
        const std::string text = summary({L"C:\\Out\\w.dwg"});
        if (keepAsBlock) {
            EXPECT_EQ(count(text, std::regex("\ndrawn block BK[0-9]{12} sorted=1 HATCH TEXT LINE\n")), 1)
                << text;
            EXPECT_TRUE(has(text, "drawn model sorted=0 INSERT")) << text;
        } else {
            EXPECT_TRUE(has(text, "drawn model sorted=1 HATCH TEXT LINE")) << text;
        }
        EXPECT_TRUE(has(text, "audit 0")) << text;
    }
}

// An entity no move can carry (a proxy of a class that is not loaded: its data stay as read) in
// the window: the drawing is written as one block after all, and the command line says so.
TEST_F(SplitTest, EntityThatCannotMoveKeepsTheDrawingOneBlockAndSaysSo) {
    ZUzuz_Config.SplitAsBlock = 0;
    circle({50, 50, 0}, 10);
    // Proxy graphics of one polyline from (40, 40) to (60, 60).
    std::string bytes;
    auto u32 = [&bytes](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.push_back(char(v >> (8 * k)));
    };
    u32(8 + 8 + 4 + 48);
    u32(1);
    u32(8 + 4 + 48);
    u32(6);
    u32(2);
    for (double v : {40.0, 40.0, 0.0, 60.0, 60.0, 0.0}) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 8; ++k) bytes.push_back(char(bits >> (8 * k)));
    }
    std::wstring hex;
    for (char c : bytes) {
        const wchar_t* digits = L"0123456789ABCDEF";
        hex += digits[std::uint8_t(c) >> 4];
        hex += digits[std::uint8_t(c) & 15];
    }
    auto* proxy = new cad::ProxyEntity;
    proxy->originalDxfName = L"ACAD_PROXY_ENTITY";
    proxy->groups = {{92, std::to_wstring(bytes.size())}, {310, hex}};
    testsupport::appendEntity(db_, proxy);
    cad::clearCommandLineText();
    ASSERT_TRUE(writeWindow());
    const std::string text = summary({L"C:\\Out\\w.dwg"});
    EXPECT_EQ(count(text, kContentReference), 1) << text;
    EXPECT_EQ(text.find("model CIRCLE"), std::string::npos) << text;
    EXPECT_NE(cad::commandLineText().find(L"文件 < C:\\Out\\w.dwg > 的图形含有无法移动的对象，未能分解"),
              std::wstring::npos)
        << os::toUtf8(cad::commandLineText());
}

TEST_F(SplitTest, EmptyWindowWritesAValidDrawingWithoutContentBlock) {
    circle({500, 500, 0}, 10);
    ASSERT_TRUE(writeWindow());
    const std::string text = summary({L"C:\\Out\\w.dwg"});
    EXPECT_TRUE(has(text, "version AC1018")) << text;
    EXPECT_TRUE(has(text, "audit 0")) << text;
    EXPECT_EQ(count(text, kContentBlock), 0) << text;
    EXPECT_EQ(text.find("\nmodel "), std::string::npos) << text;
    EXPECT_TRUE(has(text, "end")) << text;
}

TEST_F(SplitTest, FrameDefinitionListPutsTheJoinerIntoTheNameAndNeverMakesASubFolder) {
    circle({50, 50, 0}, 10);
    const std::wstring joiner = ::TK_Library.TitleSeparator;
    ::TK_Library.TitleSeparator = L"\\";
    settings_.OutputFormat = 6;
    settings_.FolderMode = 2;
    settings_.CustomFolder = L"C:\\Out";
    Plot_List2 list;
    auto record = std::make_unique<Plot_Drawing2>();
    record->SpaceId = db_->modelSpaceId();
    record->MinPoint = {0, 0};
    record->MaxPoint = {100, 100};
    record->OutputName = L"S-01[++}A";
    list.Frames.push_back(std::move(record));
    std::wstring folder;
    const bool done = Plot_SplitList2(list, folder);
    ::TK_Library.TitleSeparator = joiner;
    EXPECT_TRUE(done);
    EXPECT_EQ(folder, L"C:\\Out");
    EXPECT_EQ(os::pathKind(L"C:\\Out\\S-01A.dwg"), os::PathKind::file);
    EXPECT_EQ(os::pathKind(L"C:\\Out\\S-01"), os::PathKind::missing);
    const std::string text = summary({L"C:\\Out\\S-01A.dwg"});
    EXPECT_TRUE(has(text, "audit 0")) << text;
    EXPECT_EQ(count(text, kContentReference), 1) << text;
    EXPECT_EQ(dimStyleName(), L"Standard");
}

// A paper-space frame: a layout with its overall viewport, a floating
// viewport clipped by a polyline and the frame's rectangle, over a model
// space with a circle.
class SplitPaperTest : public SplitTest {
protected:
    void SetUp() override {
        SplitTest::SetUp();
        if (HasFatalFailure()) return;
        circle({1000, 1000, 0}, 50);
        ASSERT_EQ(cad::setVar(L"CTAB", cad::VarValue::ofText(L"Layout1")), cad::Status::ok);
        ASSERT_TRUE(Cad_Helper::IsPaperSpace());
        const ObjectId ps = db_->paperSpaceId();
        viewport(1, {210, 148.5, 0}, 420, 297);
        testsupport::appendRect(db_, 0, 0, 100, 100, ps);
        const ObjectId boundary = polyline({{20, 20}, {80, 20}, {50, 80}}, true, ps);
        const ObjectId floating = viewport(2, {50, 50, 0}, 60, 60);
        cad::ObjectPtr<cad::Viewport> vp(floating, cad::OpenMode::forWrite);
        vp->setViewCenter({1000, 1000});
        vp->setNonRectClipEntityId(boundary);
        vp->setNonRectClipOn();
    }
    ObjectId viewport(int number, Point3d centre, double width, double height) {
        auto* vp = new cad::Viewport;
        vp->setNumber(number);
        vp->setCenterPoint(centre);
        vp->setWidth(width);
        vp->setHeight(height);
        return testsupport::appendEntity(db_, vp, db_->paperSpaceId());
    }
};

TEST_F(SplitPaperTest, LayoutNamedAfterTheFileHoldsTheClippedViewportOverTheModelSpaceBlock) {
    ASSERT_TRUE(writeWindow(L"C:\\Out\\frames01.dwg"));
    const std::string text = summary({L"C:\\Out\\frames01.dwg"});
    EXPECT_TRUE(has(text, "audit 0")) << text;
    EXPECT_TRUE(has(text, "tilemode 0")) << text;
    EXPECT_TRUE(has(text, "active frames01")) << text;
    EXPECT_EQ(count(text, std::regex("\nlayout frames01 INSERT BK[0-9]{12} 0,0,0 centre=0,0\n")), 1) << text;
    EXPECT_TRUE(has(text, "layout frames01 LWPOLYLINE closed=1")) << text;
    EXPECT_TRUE(has(text, "layout frames01 VIEWPORT 2 clip=LWPOLYLINE nonrect=1")) << text;
    EXPECT_EQ(text.find("VIEWPORT 1 "), std::string::npos) << text; // the overall viewport stays behind
    EXPECT_TRUE(has(text, "model INSERT temp_block 0,0,0 centre=1000,1000")) << text;
    EXPECT_NE(text.find("\nblock Korvix_TempViewPort_0 "), std::string::npos) << text;
    EXPECT_NE(text.find("\nblock temp_block CIRCLE 1000,1000,0 r=50\n"), std::string::npos) << text;
}

// The model space of an earlier paper-space split holds its "temp_block";
// the new one, which holds that whole model space, takes a free name.
TEST_F(SplitPaperTest, ModelSpaceOfAnEarlierSplitKeepsItsBlockBesideTheNewModelSpaceBlock) {
    reference(circleBlock(L"temp_block", 7), {2000, 2000, 0}, db_->modelSpaceId());
    ASSERT_TRUE(writeWindow(L"C:\\Out\\again.dwg"));
    const std::string text = summary({L"C:\\Out\\again.dwg"});
    EXPECT_TRUE(has(text, "audit 0")) << text;
    EXPECT_TRUE(has(text, "block temp_block CIRCLE 0,0,0 r=7")) << text;
    EXPECT_TRUE(has(
        text, "block temp_block_1 CIRCLE 1000,1000,0 r=50 INSERT temp_block 2000,2000,0 centre=2000,2000"))
        << text;
    EXPECT_TRUE(has(text, "model INSERT temp_block_1 0,0,0 centre=1478.5,1478.5")) << text;
}

TEST_F(SplitPaperTest, SinglePlotOpensTheWrittenFileAsDocumentKeepingTheLayoutName) {
    cad::Document* source = doc_;
    ASSERT_TRUE(writeWindow(L"C:\\Out\\single.dwg", true, false));
    ASSERT_EQ(cad::docManager().documentCount(), 2u);
    cad::Document* opened = cad::docManager().curDocument();
    ASSERT_NE(opened, source);
    EXPECT_EQ(opened->fileName(), L"C:\\Out\\single.dwg");
    EXPECT_FALSE(opened->database()->findLayoutNamed(L"Layout1").isNull());
    EXPECT_EQ(opened->database()->tilemode(), 0);
    // The source drawing's styles are back.
    EXPECT_TRUE(cad::docManager().setCurDocument(source) == cad::Status::ok);
    EXPECT_EQ(dimStyleName(), L"Standard");
}

TEST(SplitFilePath, JoinerIsReplacedBeforeTheNameIsCleaned) {
    const std::wstring backslash = L"\\", dash = L"-";
    EXPECT_EQ(Plot_SplitFilePath(L"C:\\Out", L"S-01[++}A", &backslash), L"C:\\Out\\S-01A.dwg");
    EXPECT_EQ(Plot_SplitFilePath(L"C:\\Out", L"S-01[++}A[++}B", &dash), L"C:\\Out\\S-01-A-B.dwg");
    EXPECT_EQ(Plot_SplitFilePath(L"C:\\Out", L"frames01", nullptr), L"C:\\Out\\frames01.dwg");
}

TEST(SplitBoxes, InsideSeparatesAndSlack) {
    const Point3d a1(0, 0, 0), a2(100, 100, 0);
    const struct {
        Point3d b1, b2;
        bool inside;
    } boxes[] = {{{10, 10, 0}, {90, 90, 0}, true},
                 {{0, 0, 0}, {100, 100, 0}, true}, // the same box, within the slack
                 {{-1e-7, 0, 0}, {100, 100 + 1e-7, 0}, true},
                 {{-1e-5, 0, 0}, {100, 100, 0}, false},
                 {{90, 90, 0}, {110, 95, 0}, false}};
    for (const auto& c : boxes)
        EXPECT_EQ(Plot_IsBoxInside(a1, a2, c.b1, c.b2), c.inside) << c.b1.x << " " << c.b2.x;
    const struct {
        Point3d p, q;
        bool separates;
    } lines[] = {{{-10, 50, 0}, {110, 50, 0}, true},   // horizontal through
                 {{50, -10, 0}, {50, -5, 0}, true},    // vertical through
                 {{0, -10, 0}, {0, 110, 0}, false},    // along the left edge
                 {{-10, 0, 0}, {0, -10, 0}, false},    // beside a corner
                 {{0, 0, 0}, {100, 100, 0}, true},     // the diagonal: two corners on it, two apart
                 {{-10, 110, 0}, {110, -10, 0}, true}, // the other diagonal's direction through
                 {{200, 0, 0}, {200, 1, 0}, false}};
    for (const auto& c : lines)
        EXPECT_EQ(Plot_LineSeparatesBox(c.p, c.q, a1, a2), c.separates) << c.p.x << "," << c.p.y;
}

} // namespace
