#include "frames/plot_list2.h"

#include "frames/frame_markers.h"
#include "frames/frame_search.h"
#include "frames/plot_drawing2.h"

#include "core/app_folders.h"
#include "core/cad_helper.h"
#include "core/listctrl_rodozazad.h"
#include "core/ucs_context.h"
#include "core/ui_progress.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/resbuf.h"
#include "cad/symbol_tables.h"

#include <algorithm>
#include <cwctype>
#include <unordered_map>

namespace {

// The definitions of the frame library by upper-cased block name; of names
// equal without regard to case the first in library order stands.
using DefinitionsByName = std::unordered_map<std::wstring, std::shared_ptr<const TK_Customization>>;

DefinitionsByName definitionsByName() {
    DefinitionsByName byName;
    for (const auto& definition : ::TK_Library.Definitions)
        if (definition) byName.try_emplace(TkLib_NameKey(definition->BlockName), definition);
    return byName;
}

// The name a reference is matched by: its block's name, or for an anonymous
// block the name of the dynamic block definition behind it. False when a
// block cannot be opened.
bool matchName(const cad::BlockReference& reference, std::wstring& name) {
    cad::ObjectPtr<cad::BlockTableRecord> block(reference.blockTableRecord(), cad::OpenMode::forRead);
    if (!block) return false;
    if (!block->isAnonymous()) {
        name = block->getName();
        return true;
    }
    const cad::ObjectId dynamicId = reference.dynamicBlockTableRecord();
    block.close();
    cad::ObjectPtr<cad::BlockTableRecord> dynamic(dynamicId, cad::OpenMode::forRead);
    if (!dynamic) return false;
    name = dynamic->getName();
    return true;
}

// True when a's window lies inside b's widened by 1e-5 on every side.
bool liesInside(const Plot_Drawing2& a, const Plot_Drawing2& b) {
    constexpr double tol = 1e-5;
    return a.MinPoint.x >= b.MinPoint.x - tol && a.MinPoint.y >= b.MinPoint.y - tol &&
           a.MaxPoint.x <= b.MaxPoint.x + tol && a.MaxPoint.y <= b.MaxPoint.y + tol;
}

void switchMarker(Plot_Drawing2& record, int state) {
    record.SetMarkerState(-1, state);
}

} // namespace

int Frame_PromptSelection(const std::wstring& prompt, const std::wstring& entityType,
                          std::vector<cad::ObjectId>& ids) {
    cad::ResBufChain filter(cad::newRbString(0, entityType));
    return Frame_PromptFiltered(prompt.substr(0, 255), filter.get(), ids);
}

Plot_List2::Plot_List2() {
    // The batch list lights a row's marker through this function.
    if (!ListCtrl_SetFrameMarker2)
        ListCtrl_SetFrameMarker2 = [](Plot_List2* list, int row, int state) {
            if (!list || row < 0 || std::size_t(row) >= list->Frames.size()) return false;
            switchMarker(*list->Frames[std::size_t(row)], state);
            return true;
        };
}

void Plot_List2::EraseMarkers() {
    for (const auto& record : Frames) Frame_EraseOwnMarker(record->MarkerId);
}

bool Plot_List2::FindFrames() {
    Paper_DestroyList(Frames);
    if (::TK_Library.Definitions.empty()) {
        App_ShowInfo(L"图框信息库为空 !\n\n请先在 < 图框信息库管理 > 中进行图框信息录入 !", L"Korvix");
        if (cad::Document* doc = cad::docManager().curDocument())
            cad::docManager().sendStringToExecute(doc, L"\x03\x03KX_RodozAzad_3\n", true, false, false);
        return false;
    }

    std::vector<cad::ObjectId> picked;
    const int prompted =
        Frame_PromptSelection(L"\n选择打印范围：( 回车自动进行模型/布局遍历 )", L"insert", picked);
    if (prompted == Frame_PromptPicked) {
        Frame_OpenSearchProgress();
        MatchBlocks(picked, cad::ObjectId());
        Ui_ProgressClose();
    } else if (prompted == Frame_PromptEnter) {
        const int traversal = Frame_ChooseTraversal();
        if (traversal < 0) return false;
        const bool walked = Frame_TraverseSpaces(
            traversal, CurrentSpaceId,
            [this](std::vector<cad::ObjectId> ids, cad::ObjectId space) { MatchBlocks(ids, space); });
        if (!walked) return false;
    } else {
        return false;
    }

    if (Frames.empty()) {
        cad::printMessage(L"\n未选择到图框！！！");
        return false;
    }
    for (std::size_t i = 0; i < Frames.size(); ++i) Frames[i]->Serial = static_cast<std::int32_t>(i + 1);
    return true;
}

void Plot_List2::MatchBlocks(const std::vector<cad::ObjectId>& ids, cad::ObjectId spaceId) {
    if (!spaceId.isNull()) Cad_Helper::ActivateLayoutOf(spaceId);
    App_UcsContext.Prepare(true);

    const DefinitionsByName byName = definitionsByName();
    // The definition each block matches (null: none), looked up once per block.
    std::unordered_map<cad::ObjectId, std::shared_ptr<const TK_Customization>> byBlock;
    std::vector<std::unique_ptr<Plot_Drawing2>> made;
    cad::Extents3d all;
    for (cad::ObjectId id : ids) {
        Ui_ProgressStep();
        cad::ObjectPtr<cad::BlockReference> reference(id, cad::OpenMode::forRead);
        if (!reference) continue;
        auto [slot, isNew] = byBlock.try_emplace(reference->blockTableRecord());
        if (isNew) {
            std::wstring name;
            if (!matchName(*reference, name)) continue;
            const auto found = byName.find(TkLib_NameKey(name));
            if (found != byName.end()) slot->second = found->second;
        }
        if (!slot->second) continue;
        auto record = std::make_unique<Plot_Drawing2>();
        record->BlockRefId = id;
        record->SpaceId = spaceId;
        record->Definition = slot->second;
        all.addExt(App_UcsContext.GetPlotExtentsEx(reference.get()));
        made.push_back(std::move(record));
    }
    if (made.empty()) return;

    // The field reading selects by fence, which sees only what is on screen.
    Cad_ZoomToShow(all);
    const cad::ObjectId layerId = Frame_PrepareMarkerLayer();
    for (const auto& record : made) {
        Ui_ProgressStep();
        record->ComputeWindow(layerId, spaceId);
    }

    // A frame inside another (or on the same window as a later one) is
    // dropped: its window becomes the zero box.
    for (std::size_t i = 0; i < made.size(); ++i)
        for (std::size_t j = 0; j < made.size(); ++j) {
            if (i == j || !liesInside(*made[i], *made[j])) continue;
            made[i]->MinPoint = {0, 0};
            made[i]->MaxPoint = {0, 0};
            break;
        }
    std::erase_if(made, [](const std::unique_ptr<Plot_Drawing2>& r) {
        return r->MaxPoint.x - r->MinPoint.x <= 0 || r->MaxPoint.y - r->MinPoint.y <= 0;
    });

    // Only the frames kept read their title blocks: reading may move the
    // field texts to the centres of their ranges.
    for (auto& record : made) {
        record->ReadTitleBlock();
        Frames.push_back(std::move(record));
    }
}
