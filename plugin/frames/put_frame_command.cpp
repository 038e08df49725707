#include "frames/put_frame_command.h"

#include "frames/dlg_put_tk_setting.h"
#include "frames/drawing_area.h"
#include "frames/frame_templates.h"
#include "frames/put_frame_jig.h"
#include "frames/put_frame_state.h"

#include "core/app_resources.h"
#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/command_text.h"
#include "core/config.h"
#include "core/key_watcher.h"
#include "core/reactors.h"
#include "core/scope_guards.h"
#include "core/ucs_context.h"
#include "core/ui_options.h"

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/entity.h"

#include "ui/wnd.h"

#include <algorithm>
#include <numbers>
#include <unordered_set>

using cad::ObjectId;
using cad::Point2d;
using cad::Point3d;

std::vector<cad::Document*> App_PutFrameRequeued;

namespace {

Point2d toUcs(Point2d p) {
    App_UcsContext.WcsToUcs2d(p);
    return p;
}

// Turns and scales the copies about the base point (world). An entity whose
// owner is itself a copy (an attribute of a copied reference) goes with its
// owner and is left alone, so that it is not transformed twice.
void transformCopies(const std::vector<ObjectId>& ids, int direction, double scale, const Point3d& base) {
    const std::unordered_set<ObjectId> copies(ids.begin(), ids.end());
    cad::Matrix3d m = cad::Matrix3d::scaling(scale, base);
    if (direction == 1 || direction == 2) {
        const double angle = direction == 1 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
        m = m * cad::Matrix3d::rotation(angle, cad::Vector3d(0, 0, 1), base);
    }
    for (ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forWrite);
        if (!entity || copies.count(entity->ownerId())) continue;
        entity->transformBy(m);
    }
}

// Queues a string to the document: activated, without wrap-up, without echo.
bool queue(cad::Document* doc, const std::wstring& text) {
    return doc && cad::docManager().sendStringToExecute(doc, text, true, false, false) == cad::Status::ok;
}

// The chooser in front of the pick; false when it was cancelled. "设  置"
// opens the template settings and asks again with the templates listed anew;
// a template entry goes on like "直接从图中选图框".
bool chooseFrameSource() {
    for (;;) {
        int chosen;
        {
            Frame_TemplateList templates;
            Frame_ListTemplates(ZUzuz_Config.TemplateFolder, templates);
            App_ResourceScope resources;
            Dlg_Options chooser(ui::mainWindow());
            chooser.Title = L"选 择 图 框";
            chooser.ExtraColumns = 0;
            chooser.Width = 200;
            chooser.Chosen = -1;
            chooser.Items = {L"设  置", L"直接从图中选图框"};
            for (const auto& record : templates) chooser.Items.push_back(record->DisplayName());
            const bool ok = chooser.DoModal() == ui::IDOK;
            Frame_ClearTemplates(templates);
            if (!ok) return false;
            chosen = chooser.Chosen;
        }
        if (chosen != 0) return true;
        App_ResourceScope resources;
        Dlg_Put_TK_Setting settings(ui::mainWindow());
        settings.DoModal();
    }
}

} // namespace

void Frame_QueueFollowUps(cad::Document* doc, bool placed) {
    if (placed)
        for (const std::wstring& name : PutFrame_State::AttsyncBlocks) {
            // A block name is the drawing's text: one that could end its
            // answer (a line end, a cancel, a space) would type whatever
            // follows it at "Command:", so that block is synchronised by
            // call instead.
            if (App_IsSingleAnswer(name))
                queue(doc, L"_ATTSYNC Name " + name + L"\n");
            else if (cad::Database* db = doc ? doc->database() : nullptr)
                cad::synchronizeAttributes(db->blockId(name));
        }
    if (queue(doc, L"KX_RodozAzad_18\n\x03\x03")) App_PutFrameRequeued.push_back(doc);
}

bool Frame_PlaceFrame(const Point2d& p1, const Point2d& p2, int direction) {
    using S = PutFrame_State;
    const Frame_Corners turned = Frame_DirectionCorners(S::CornerOffsets, direction);
    Frame_Corners m, a;
    for (int k = 0; k < 4; ++k) {
        m[std::size_t(k)] = toUcs(turned[std::size_t(k)]);
        a[std::size_t(k)] = toUcs(S::Corners[std::size_t(Frame_DirectionCornerIndex(direction, k))]);
    }
    const Frame_Fit fit = Frame_FitCorners(p1, p2, m);
    if (fit.Scale < Frame_MinScale) return false;

    const Point2d& from = a[std::size_t(fit.Quadrant)];
    App_AppendedIds.clear();
    App_CollectAppended = true;
    Cad_Helper::CopyEntities(S::FrameIds, Point3d(from.x, from.y, 0.0), Point3d(p1.x, p1.y, 0.0));
    App_CollectAppended = false;
    const std::vector<ObjectId> copies = App_AppendedIds;
    if (copies.empty()) return false;

    Point3d base(p1.x, p1.y, 0.0);
    App_UcsContext.UcsToWcs(base);
    transformCopies(copies, direction, fit.Scale, base);
    return true;
}

bool Frame_PlaceByCorners() {
    using S = PutFrame_State;
    bool placed = false;
    for (;;) {
        Point2d p1, p2;
        if (!Frame_DragInsertionPoint(S::OutlineSegments, S::CornerOffsets, p1)) break;
        if (!Frame_DragCornerPoint(S::OutlineSegments, S::CornerOffsets, p1, p2)) break;
        if (Frame_PlaceFrame(toUcs(p1), toUcs(p2), App_FrameDirection)) placed = true;
    }
    return placed;
}

bool Frame_PlaceBySelection() {
    bool placed = false;
    for (;;) {
        std::vector<ObjectId> ids;
        App_FrameTabArmed = true;
        const bool selected = Cad_Helper::SelectWithPrompt(L"\n选择套图框的图形：( 按Tab键-->改变图框方向 )",
                                                           ids, false, false);
        App_FrameTabArmed = false;
        if (!selected) break;
        const cad::Extents3d ext = App_UcsContext.GetIdsPlotExtents(ids);
        if (!ext.isValidExtents()) continue;
        const Point2d p1(ext.minPoint().x, ext.minPoint().y), p2(ext.maxPoint().x, ext.maxPoint().y);
        if (Frame_PlaceFrame(p1, p2, App_FrameDirection)) placed = true;
    }
    return placed;
}

void App_CmdPutFrame() {
    // The run queued by the previous one in this document only ends it.
    cad::Document* doc = cad::docManager().curDocument();
    if (auto it = std::find(App_PutFrameRequeued.begin(), App_PutFrameRequeued.end(), doc);
        it != App_PutFrameRequeued.end()) {
        App_PutFrameRequeued.erase(it);
        return;
    }

    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_UcsContext.Prepare(false);
    App_CadHelper.RememberHiddenLayers();

    if (!chooseFrameSource()) return;

    PutFrame_State::Reset();
    if (!Cad_Helper::SelectWithPrompt(L"\n选择图框：", PutFrame_State::FrameIds, false, false)) {
        PutFrame_State::Reset();
        return;
    }
    Frame_ComputeDrawingArea();

    // A pick with neither horizontal nor vertical lines nor plotted extents
    // has no drawing area: nothing is placed.
    bool placed = false;
    if (!PutFrame_State::OutlineSegments.empty())
        placed = ZUzuz_Config.PutFramePlacement == 0 ? Frame_PlaceByCorners() : Frame_PlaceBySelection();
    Frame_QueueFollowUps(cad::docManager().curDocument(), placed);
}

namespace {

const bool kLinked = [] {
    App_LinkedServicesInstance().CmdPutFrame = App_CmdPutFrame;
    return true;
}();

} // namespace
