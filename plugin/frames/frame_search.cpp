#include "frames/frame_search.h"

#include "frames/frame_pipeline.h"
#include "paper/paper.h"

#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/txt_helpers.h"
#include "core/ui_options.h"
#include "core/ui_progress.h"

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/layout.h"
#include "cad/plot_settings.h"
#include "cad/resbuf.h"
#include "cad/symbol_tables.h"
#include "ui/wnd.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

namespace {

const wchar_t* const kProgressTitle = L"计算图框............";
constexpr int kProgressRange = 10;
constexpr int kProgressMode = 1;

// The block table records of the working drawing's layouts in tab order;
// layouts of equal tab order keep the order of the layout dictionary. Entries
// that are no layout or have no block table record are skipped.
std::vector<cad::ObjectId> layoutSpacesInTabOrder(cad::Database* db) {
    std::vector<std::pair<int, cad::ObjectId>> spaces;
    cad::ObjectPtr<cad::Dictionary> dict(db->layoutDictionaryId(), cad::OpenMode::forRead);
    if (!dict) return {};
    for (const auto& entry : dict->entries()) {
        cad::ObjectPtr<cad::Layout> layout(entry.second, cad::OpenMode::forRead);
        if (!layout || layout->getBlockTableRecordId().isNull()) continue;
        spaces.emplace_back(layout->getTabOrder(), layout->getBlockTableRecordId());
    }
    std::stable_sort(spaces.begin(), spaces.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<cad::ObjectId> ids;
    ids.reserve(spaces.size());
    for (const auto& s : spaces) ids.push_back(s.second);
    return ids;
}

cad::ObjectId modelSpaceIdOf(cad::Database* db) {
    cad::ObjectId id;
    cad::BlockTable* table = nullptr;
    if (db->getBlockTable(table, cad::OpenMode::forRead) != cad::Status::ok || !table) return id;
    table->getAt(L"*Model_Space", id);
    table->close();
    return id;
}

} // namespace

int Frame_ChooseTraversal() {
    App_ResourceScope resources;
    Dlg_Options chooser(ui::mainWindow());
    chooser.Title = L"自动遍历";
    chooser.ExtraColumns = 0;
    chooser.Width = 120;
    chooser.HotKeys = L"";
    if (Cad_Helper::IsPaperSpace()) {
        chooser.Items = {L"模型空间", L"所有布局", L"布局+模型", L"当前布局"};
        chooser.Chosen = Frame_TraverseCurrent;
    } else {
        chooser.Items = {L"当前模型", L"所有布局", L"布局+模型"};
        chooser.Chosen = Frame_TraverseModel;
    }
    if (chooser.DoModal() != ui::IDOK) return -1;
    return chooser.Chosen;
}

void Frame_OpenSearchProgress() {
    Ui_ProgressOpen(kProgressTitle, kProgressRange, kProgressMode);
}

bool Frame_TraverseSpaces(
    int traversal, cad::ObjectId& currentSpaceId,
    const std::function<void(std::vector<cad::ObjectId> ids, cad::ObjectId space)>& match) {
    cad::Database* db = cad::workingDatabase();
    if (!db) return false;
    if (cad::BlockTableRecord* current = Cad_Helper::OpenCurrentSpace(db, false)) {
        currentSpaceId = current->objectId();
        current->close();
    } else {
        currentSpaceId = cad::ObjectId();
    }
    const cad::ObjectId modelId = modelSpaceIdOf(db);
    // The layout current now comes back after the traversal. It is the
    // layout of currentSpaceId, except while a viewport of a layout is
    // active: the current space is then model space, yet the user works
    // in the layout and is not to be left on the model tab.
    const cad::ObjectId layoutSpaceBefore = cad::layoutManager().getActiveLayoutBlockId();

    std::vector<cad::ObjectId> spaces;
    switch (traversal) {
    case Frame_TraverseModel:
        spaces.push_back(modelId);
        break;
    case Frame_TraverseLayouts:
        for (cad::ObjectId id : layoutSpacesInTabOrder(db))
            if (id != modelId) spaces.push_back(id);
        break;
    case Frame_TraverseLayoutsAndModel:
        spaces = layoutSpacesInTabOrder(db);
        break;
    case Frame_TraverseCurrent:
        spaces.push_back(currentSpaceId);
        break;
    default:
        break;
    }

    Frame_OpenSearchProgress();
    for (cad::ObjectId space : spaces) {
        if (space.isNull()) continue;
        std::vector<cad::ObjectId> ids;
        Cad_Helper::CollectBlockEntities(ids, space);
        match(std::move(ids), space);
    }
    Ui_ProgressClose();
    Cad_Helper::ActivateLayoutOf(layoutSpaceBefore.isNull() ? currentSpaceId : layoutSpaceBefore);
    return true;
}

int Frame_PromptGeometry(const std::wstring& prompt, const std::wstring& type1, const std::wstring& type2,
                         const std::wstring& type3, const std::wstring& type4,
                         std::vector<cad::ObjectId>& ids) {
    // (-4 "<or") (0 . type) x 4 (-4 "or>")
    cad::ResBufChain filter(cad::newRbString(-4, L"<or"));
    cad::ResBuf* last = filter.get();
    for (const std::wstring* type : {&type1, &type2, &type3, &type4}) {
        last->next = cad::newRbString(0, *type);
        last = last->next;
    }
    last->next = cad::newRbString(-4, L"or>");
    return Frame_PromptFiltered(prompt, filter.get(), ids);
}

int Frame_PromptFiltered(const std::wstring& prompt, const cad::ResBuf* filter,
                         std::vector<cad::ObjectId>& ids) {
    ids.clear();
    cad::Editor::SelectRequest request;
    request.mode = L"_:$";
    request.addPrompt = prompt;
    request.removePrompt = L"";
    request.filter = filter;
    cad::SelectionSet ss;
    const cad::PromptStatus status = cad::editor().ssget(request, ss);
    if (status == cad::PromptStatus::normal) {
        Cad_Helper::AddSelectionToIds(ss, ids);
        return ids.empty() ? Frame_PromptNone : Frame_PromptPicked;
    }
    // The host reports an empty selection when Enter was pressed without a pick.
    if (status == cad::PromptStatus::error) return Frame_PromptEnter;
    return Frame_PromptNone;
}

bool Plot_List1::FindFrames() {
    MaxFrameWidth = 0;
    MaxFrameHeight = 0;
    KeptFrames.clear();
    // The records go from the front, each erasing its marker.
    Paper_DestroyList(AllFrames);
    FrameBlockIds.clear();
    NonFrameBlockIds.clear();

    // Verdicts on blocks referenced at slanted angles, for this search only.
    Frame_SlantedOutlineCache slanted;
    std::vector<cad::ObjectId> picked;
    const int prompted = Frame_PromptGeometry(L"\n选择打印范围：( 回车自动进行模型/布局遍历 )", L"LINE",
                                              L"LWPOLYLINE", L"POLYLINE", L"insert", picked);
    if (prompted == Frame_PromptNone) return false;

    // Every entity searched, in order: the key of the finding order.
    std::vector<cad::ObjectId> collected;
    if (prompted == Frame_PromptPicked) {
        Frame_OpenSearchProgress();
        collected = picked;
        Frame_DetectPipeline(*this, std::move(picked), cad::ObjectId(), slanted);
        Ui_ProgressClose();
    } else {
        const int traversal = Frame_ChooseTraversal();
        if (traversal < 0) return false;
        const bool walked = Frame_TraverseSpaces(
            traversal, CurrentSpaceId, [&](std::vector<cad::ObjectId> ids, cad::ObjectId space) {
                collected.insert(collected.end(), ids.begin(), ids.end());
                Frame_DetectPipeline(*this, std::move(ids), space, slanted);
            });
        if (!walked) return false;
    }

    // Position of the first occurrence in the collected selection of each
    // frame's first source id: one pass over the selection, looking up only
    // the few ids of the frames.
    std::unordered_map<cad::ObjectId, std::int32_t> firstPosition;
    for (const auto& record : AllFrames) firstPosition.try_emplace(record->SourceIds[0], -1);
    for (std::size_t i = 0; i < collected.size(); ++i) {
        const auto found = firstPosition.find(collected[i]);
        if (found != firstPosition.end() && found->second < 0) found->second = static_cast<std::int32_t>(i);
    }
    for (const auto& record : AllFrames) {
        record->SelectionIndex = firstPosition[record->SourceIds[0]];
        // Strictly larger: of equal areas the first stays the largest.
        if ((record->Width * 1e-6) * record->Height > (MaxFrameWidth * 1e-6) * MaxFrameHeight) {
            // A side beyond the range of int is held at its top: the size
            // filter then measures against the largest size it can.
            int width = INT_MAX, height = INT_MAX;
            Txt_ToInt(record->Width, width);
            Txt_ToInt(record->Height, height);
            MaxFrameWidth = width;
            MaxFrameHeight = height;
        }
    }

    if (AllFrames.empty()) {
        cad::printMessage(L"\n未选择到矩形或图块！！！");
        return false;
    }
    return true;
}
