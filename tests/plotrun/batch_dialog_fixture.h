#pragma once
// Shared set-up of the tests of the batch dialogs to files by geometry and to
// paper, opened in process: the plot-settings sandbox with the plug-in's
// resources, the drawing locked, frames built in code and kept by a dialog's
// list, the key watcher registered, and a user who keeps the message boxes,
// counts how often each modeless dialog was shown, and, through a second
// watcher, notes what every key press met during a preview.

#include "config/message_recorder.h"
#include "plotset/plotset_sandbox.h"
#include "support/plugin_resources.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/key_watcher.h"
#include "core/reactors.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_dialog3.h"
#include "rodozazad/plot_services.h"
#include "sign/sign_switches.h"

#include "cad/plot_engine.h"
#include "cad/sysvars.h"
#include "cad/window_messages.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BatchDialogUser : public MessageRecorder {
public:
    bool modelessDialog(ui::DialogAccess& dlg) override {
        ++shown[dlg.templateId()];
        return false;
    }
    // The frame search walks the layouts and model space.
    std::optional<int> choose(const ui::ChooserRequest&) override { return 2; }
    std::map<int, int> shown; // template id -> times shown
};

// What one key press met (after the key watcher acted on it).
struct BatchKeySeen {
    int kind = 0;
    int row = -1;
    bool dialogVisible = false;
    int drawSwitch = -1;
    int plotMode = -1;
    std::wstring background;
};

class BatchDialogFixture : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        App_UcsContext.Reset();
        App_WatchMarkerErase = true;
        Temp_PlotRec::rxInit();
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        user = std::make_shared<BatchDialogUser>();
        ui::setUser(user);
        keys().clear();
        watched() = nullptr;
        ASSERT_TRUE(cad::registerWatchWinMsg(App_WatchKeys));
        ASSERT_TRUE(cad::registerWatchWinMsg(noteKey));
    }
    void TearDown() override {
        App_DlgZUzuz1 = nullptr;
        App_DlgZUzuz3 = nullptr;
        App_ActiveBatchKind = 0;
        App_PreviewRow = -1;
        closeDialogs();
        if (cad::docManager().curDocument() == doc_) cad::docManager().unlockDocument(doc_);
        testsupport::detachPluginResources();
        ui::setUser(nullptr);
        PlotSetSandbox::TearDown();
    }

    void closeDialogs() {
        if (dlg1) dlg1->destroyWindow();
        dlg1.reset();
        if (dlg3) dlg3->destroyWindow();
        dlg3.reset();
    }

    // A rectangle of model space kept as a frame by the list.
    Plot_Drawing1* frame(Plot_List1& list, double x0, double y0, double w, double h) {
        auto record = std::make_unique<Plot_Drawing1>();
        record->SourceIds[0] = testsupport::appendRect(db_, x0, y0, x0 + w, y0 + h);
        EXPECT_TRUE(Frame_SetWindow(*record, Frame_PrepareMarkerLayer(),
                                    cad::Extents3d({x0, y0, 0}, {x0 + w, y0 + h, 0}), 1.0));
        Plot_Drawing1* raw = record.get();
        list.AllFrames.push_back(std::move(record));
        list.KeptFrames.push_back(raw);
        return raw;
    }
    static int markerNumber(const Plot_Drawing1* f) {
        cad::ObjectPtr<Temp_PlotRec> marker(f->MarkerId, cad::OpenMode::forRead);
        return marker ? marker->SerialNo : -1;
    }

    static std::string fixture(const std::string& name) {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/" + name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A plotter configuration (HPGL/2, the driver's ISO papers in both
    // orientations) in the profile's plotter folder.
    void installPlotter(const std::wstring& name) {
        put(folders_.plotters + L"\\" + name, fixture("plotcfg/plt.pc3"));
    }

    // The dialog to files by geometry, created hidden and made the open one.
    void open1() {
        dlg1 = std::make_unique<Dlg_ZUzuz1>();
        ASSERT_TRUE(dlg1->CreateModeless(nullptr));
        App_CurPlotSetting = &dlg1->Setting;
        App_DlgZUzuz1 = dlg1.get();
        watched() = dlg1.get();
    }
    // What the batch command does once frames were found, with the record's
    // format; then shown.
    void fill1() {
        dlg1->ShowChecks(0, 1, 1);
        dlg1->PrepareFound();
        dlg1->showWindow(ui::SW_SHOW);
    }
    // The dialog to paper (a new one).
    void open3() {
        if (dlg3) dlg3->destroyWindow();
        dlg3 = std::make_unique<Dlg_ZUzuz3>();
        ASSERT_TRUE(dlg3->CreateModeless(nullptr));
        App_CurPlotSetting = &dlg3->Setting;
        App_DlgZUzuz3 = dlg3.get();
        watched() = dlg3.get();
    }
    void fill3() {
        const Dwg_PlotSetting& s = dlg3->Setting;
        dlg3->ShowDeviceValues(s.PlotDevice, s.PrintSignatures, s.PlotToFile, s.AutoRotate);
        dlg3->PrepareFound();
        dlg3->showWindow(ui::SW_SHOW);
    }

    static std::vector<BatchKeySeen>& keys() {
        static std::vector<BatchKeySeen> seen;
        return seen;
    }
    static ui::Wnd*& watched() {
        static ui::Wnd* dialog = nullptr;
        return dialog;
    }
    static void noteKey(const cad::WindowMessage& message) {
        if (message.message != cad::kWmKeyDown) return;
        BatchKeySeen seen;
        seen.kind = App_ActiveBatchKind;
        seen.row = App_PreviewRow;
        seen.dialogVisible = watched() && watched()->isWindowVisible();
        seen.drawSwitch = Sign_DrawSwitch;
        seen.plotMode = Sign_PlotMode;
        cad::getEnv(L"Plot preview background", seen.background);
        keys().push_back(seen);
    }

    std::shared_ptr<BatchDialogUser> user;
    std::unique_ptr<Dlg_ZUzuz1> dlg1;
    std::unique_ptr<Dlg_ZUzuz3> dlg3;
};
