#pragma once
// Shared set-up of the tests of the batch dialog by frame definition and its
// catalogue table: the plot-settings sandbox with the plug-in's resources, a
// frame library of the test's own (the module's comes back afterwards), and
// frame records made in code with their fields, window and scale.

#include "plotset/plotset_sandbox.h"
#include "support/plugin_resources.h"

#include "core/reactors.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "rodozazad/batch_dialog2.h"

#include "cad/curves.h"
#include "cad/document.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace plotrun {

// A text of the drawing as the catalogue reads it.
struct DrawnText {
    std::wstring text;
    double x = 0, y = 0;
    cad::TextHorzMode horz{};
    cad::TextVertMode vert{};
    cad::ObjectId layer;
};
struct DrawnLine {
    double x1, y1, x2, y2;
    int colour;
    cad::ObjectId layer;
};

class Batch2Test : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        App_UcsContext.Reset();
        Temp_PlotRec::rxInit();
        saved_ = std::make_unique<class TK_Library>(::TK_Library);
        ::TK_Library = {};
        definition_ = std::make_shared<TK_Customization>();
        definition_->BlockName = L"TK";
        definition_->NamingRule = L"A";
        definition_->Paper = MyPaper(841, 594);
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
    }
    void TearDown() override {
        if (cad::docManager().curDocument() == doc_) cad::docManager().unlockDocument(doc_);
        ::TK_Library = *saved_;
        testsupport::detachPluginResources();
        PlotSetSandbox::TearDown();
    }

    // A frame record of the list: window from (x0, y0), w by h, at scale 100
    // (0: not known), fields A-F, found as number `serial`.
    Plot_Drawing2* frame(Plot_List2& list, double x0, double y0, double w, double h,
                         std::vector<std::wstring> fields, double scale = 100, bool defined = true) {
        auto record = std::make_unique<Plot_Drawing2>();
        record->MinPoint = {x0, y0};
        record->MaxPoint = {x0 + w, y0 + h};
        record->Width = w;
        record->Height = h;
        record->Portrait = h > w;
        record->PlotScale = scale;
        if (defined) record->Definition = definition_;
        fields.resize(TkLib_FieldCount);
        for (std::size_t k = 0; k < fields.size(); ++k) record->FieldText[k] = fields[k];
        record->Serial = static_cast<std::int32_t>(list.Frames.size() + 1);
        list.Frames.push_back(std::move(record));
        return list.Frames.back().get();
    }

    std::vector<DrawnText> texts() const {
        std::vector<DrawnText> found;
        cad::ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), cad::OpenMode::forRead);
        for (cad::ObjectId id : ms->entityIds()) {
            cad::ObjectPtr<cad::Text> t(id, cad::OpenMode::forRead);
            if (!t) continue;
            const cad::Point3d p = t->isDefaultAlignment() ? t->position() : t->alignmentPoint();
            found.push_back(
                {t->textString(), p.x, p.y, t->horizontalMode(), t->verticalMode(), t->layerId()});
        }
        return found;
    }
    std::vector<DrawnLine> lines() const {
        std::vector<DrawnLine> found;
        cad::ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), cad::OpenMode::forRead);
        for (cad::ObjectId id : ms->entityIds()) {
            cad::ObjectPtr<cad::Line> l(id, cad::OpenMode::forRead);
            if (!l) continue;
            found.push_back({l->startPoint().x, l->startPoint().y, l->endPoint().x, l->endPoint().y,
                             l->colorIndex(), l->layerId()});
        }
        return found;
    }
    // The layer's colour index; -1 when there is no such layer.
    int layerColour(const std::wstring& name) const {
        const cad::ObjectId id = db_->layerId(name);
        cad::ObjectPtr<cad::LayerTableRecord> layer(id, cad::OpenMode::forRead);
        return layer ? layer->color().colorIndex() : -1;
    }

    std::shared_ptr<TK_Customization> definition_;

private:
    std::unique_ptr<class TK_Library> saved_;
};

// The dialog of the batch command, made as the command makes it, its rows in
// the order the records are made in (sorted by position only, order 9), the
// library's joiner "+".
class Batch2DialogTest : public Batch2Test {
protected:
    void SetUp() override {
        Batch2Test::SetUp();
        if (HasFatalFailure()) return;
        App_WatchMarkerErase = true;
        dlg = std::make_unique<Dlg_ZUzuz2>();
        ASSERT_TRUE(dlg->CreateModeless(nullptr));
        App_CurPlotSetting = &dlg->Setting;
        dlg->Setting.SortByPositionOnly = 1;
        dlg->Setting.SortType = 9;
        ::TK_Library.TitleSeparator = L"+";
    }
    void TearDown() override {
        if (dlg) dlg->destroyWindow();
        dlg.reset();
        Batch2Test::TearDown();
    }

    // What the batch command does once frames were found.
    void fill(bool anchors = true, int printStamps = 1) {
        dlg->ShowChecks(0, 1, 1, printStamps);
        dlg->SetStampAnchorUse(anchors);
        dlg->PrepareFound();
        dlg->showWindow(ui::SW_SHOW);
    }
    std::wstring cell(int row, int column) const { return dlg->m_List.getItemText(row, column); }
    bool enabled(int id) const { return dlg->getDlgItem(id)->isWindowEnabled(); }

    std::unique_ptr<Dlg_ZUzuz2> dlg;
};

} // namespace plotrun
