#pragma once
// Shared set-up of the older paper batch's tests: the plot-settings sandbox
// with the plug-in's resources, a user who answers message boxes, folder
// pickers and the dialog as the test says and keeps what it was shown, a
// stand-in for the host's "-plot" that keeps every call's answers with the
// layout's window at that moment, and small drawings built in code.

#include "config/message_recorder.h"
#include "plotset/plotset_sandbox.h"
#include "support/plugin_resources.h"

#include "core/reactors.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "rodozazad/plot_old_job.h"

#include "cad/block_reference.h"
#include "cad/commands.h"
#include "cad/curves.h"
#include "cad/editor.h"
#include "cad/symbol_tables.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oldbatch {

class OldBatchUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&)> onDialog;
    // Called with each message box before it is answered.
    std::function<void(const ui::MessageBoxRequest&)> onBox;
    std::deque<int> answers;          // message boxes, in order (else the default)
    std::deque<std::wstring> folders; // folder pickers, in order (else cancelled)
    std::vector<RecordedBox> boxes;

    void dialog(ui::DialogAccess& dlg) override {
        if (onDialog) onDialog(dlg);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner == ui::mainWindow()});
        if (onBox) onBox(box);
        if (answers.empty()) return std::nullopt;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::wstring> folder(const ui::FolderRequest&) override {
        if (folders.empty()) return std::nullopt;
        std::wstring f = folders.front();
        folders.pop_front();
        return f;
    }
};

// One call of the host's "-plot": its answers and the plot window then set.
struct HostPlot {
    std::vector<std::wstring> answers;
    cad::Point2d windowMin, windowMax;
};

class OldBatchTest : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<OldBatchUser>();
        ui::setUser(user);
        App_UcsContext.Reset();
        App_WatchMarkerErase = true;
        Temp_PlotRec::rxInit();
        ZUzuz_Config.Defaults.SortType = 9;
        // The drawing is built outside commands.
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
    }
    // Drive D: for the PLT folders.
    void mapDrives() override {
        std::filesystem::create_directories(dir_ + "/D");
        ASSERT_EQ(os::mapDrive(L'D', dir_ + "/D"), os::Status::ok);
    }
    void TearDown() override {
        if (cad::docManager().curDocument() == doc_) cad::docManager().unlockDocument(doc_);
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        PlotSetSandbox::TearDown();
    }

    // From now on every "-plot" keeps its answers (until they run out).
    void recordPlots() {
        cad::registerHostCommand(L"-plot", [this] {
            HostPlot plot;
            if (auto s = layout()) {
                plot.windowMin = s->plotWindowMin;
                plot.windowMax = s->plotWindowMax;
            }
            std::wstring answer;
            while (cad::editor().getString(true, L"", answer) == cad::PromptStatus::normal)
                plot.answers.push_back(answer);
            plots.push_back(plot);
        });
    }

    // The job's run inside a command; true when it sent its plots.
    static bool runPlot(Plot_OldJob& job) {
        bool sent = false;
        runAsCommand([&] { sent = job.PlotAreas(); });
        return sent;
    }

    // Entities of the drawing, appended and closed.
    cad::ObjectId add(cad::Entity* e, cad::ObjectId owner = {}, cad::ObjectId layer = {}) {
        return testsupport::appendEntity(db_, e, owner, layer);
    }
    cad::ObjectId addRect(double x0, double y0, double x1, double y1, cad::ObjectId owner = {},
                          cad::ObjectId layer = {}) {
        return testsupport::appendRect(db_, x0, y0, x1, y1, owner, layer);
    }
    cad::ObjectId layer(const std::wstring& name) { return testsupport::layerNamed(db_, name); }
    // A block whose definition is a w x h rectangle from the origin.
    cad::ObjectId block(const std::wstring& name, double w = 100, double h = 50) {
        cad::BlockTable* table = nullptr;
        EXPECT_EQ(db_->getBlockTable(table, cad::OpenMode::forWrite), cad::Status::ok);
        auto* rec = new cad::BlockTableRecord;
        rec->setName(name);
        cad::ObjectId id;
        EXPECT_EQ(table->add(id, rec), cad::Status::ok);
        rec->close();
        table->close();
        addRect(0, 0, w, h, id);
        return id;
    }
    cad::ObjectId insert(cad::ObjectId blockId, double x, double y, cad::ObjectId owner = {}) {
        return add(new cad::BlockReference(cad::Point3d(x, y, 0), blockId), owner);
    }
    // The markers in model space now.
    int markerCount() const {
        int n = 0;
        cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forRead);
        for (cad::ObjectId id : space->entityIds())
            if (cad::ObjectPtr<Temp_PlotRec>(id, cad::OpenMode::forRead)) ++n;
        return n;
    }
    // The windows plotted, as (min x, min y, max x, max y).
    std::vector<std::vector<double>> windows() const {
        std::vector<std::vector<double>> w;
        for (const HostPlot& p : plots)
            w.push_back({p.windowMin.x, p.windowMin.y, p.windowMax.x, p.windowMax.y});
        return w;
    }
    // A job with areas given as corner pairs.
    static void setAreas(Plot_OldJob& job, const std::vector<std::vector<double>>& areas) {
        job.AreaMins.clear();
        job.AreaMaxs.clear();
        for (const auto& a : areas) {
            job.AreaMins.emplace_back(a[0], a[1], 0);
            job.AreaMaxs.emplace_back(a[2], a[3], 0);
        }
    }
    static std::vector<std::vector<double>> areas(const Plot_OldJob& job) {
        std::vector<std::vector<double>> out;
        for (std::size_t i = 0; i < job.AreaMins.size(); ++i)
            out.push_back({job.AreaMins[i].x, job.AreaMins[i].y, job.AreaMaxs[i].x, job.AreaMaxs[i].y});
        return out;
    }

    std::shared_ptr<OldBatchUser> user;
    std::vector<HostPlot> plots;
};

} // namespace oldbatch
