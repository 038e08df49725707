/*
 * Builds the batch paper plot job: name lists of blocks and layers with the chosen subset, plot
 * areas collected in one of five ways, and the script-driven plot of each area. The dialog fills
 * the lists and fields; Collect then gathers corner pairs into AreaMins and AreaMaxs; PlotAreas
 * normalises them, removes contained areas, orders them, confirms with the user and issues one
 * -plot command per area and pass. Area_Containers answers the containment questions of the
 * normalisation. Settings round-trip through a named xrecord whose cell order SaveToDrawing and
 * readStored must share.
 */
#include "rodozazad/plot_old_job.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/path_dialog.h"
#include "core/rb_helpers.h"
#include "core/reactors.h"
#include "core/scope_guards.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/frame_order.h"
#include "frames/frame_rect.h"
#include "paper/layout_plot_settings.h"
#include "rodozazad/plot_old_dialog.h"
#include "rodozazad/plot_output.h"

#include "cad/block_reference.h"
#include "cad/commands.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/plot_devices.h"
#include "cad/symbol_tables.h"
#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <numeric>
#include <unordered_set>

namespace {

constexpr const wchar_t* kSettingsKey = L"KPLOT_SETTING2";
// Stored names and the plot-file folder are capped at NameSlot minus one characters.
constexpr std::size_t kNameChars = Plot_OldJob::NameSlot - 1;
// Margin by which a container may miss containing an area and still count as containing it.
constexpr double kInsideTolerance = 1e-5;

// The areas that still stand, as points of a 4-d tree, for the question
// whether one of them contains a given area: area k contains area j when
// each of k's four values (min x - t, min y - t, -(max x + t), -(max y + t))
// is at most j's (min x, min y, -max x, -max y). Negation is exact, so these
// are the very comparisons of the containment test. A point with a value
// that is no number contains nothing and is left out. Areas leave and come
// back in logarithmic time; a question costs far less than a scan of all
// areas.
class Area_Containers {
public:
    using Key = std::array<double, 4>;

    // True when a is at most b in each of the four values. With the negated maxima this is exactly
    // "a's box encloses b's box".
    static bool AtMost(const Key& a, const Key& b) {
        return a[0] <= b[0] && a[1] <= b[1] && a[2] <= b[2] && a[3] <= b[3];
    }

    // NaN keys are left out of the tree, so their m_Node stays -1 and Set ignores them. Every
    // point starts standing.
    explicit Area_Containers(std::vector<Key> keys) : m_Keys(std::move(keys)), m_Node(m_Keys.size(), -1) {
        for (std::size_t i = 0; i < m_Keys.size(); ++i)
            if (std::none_of(m_Keys[i].begin(), m_Keys[i].end(), [](double v) { return std::isnan(v); }))
                m_Points.push_back(int(i));
        const std::size_t n = m_Points.size();
        m_Min.resize(n);
        m_Count.assign(n, 0);
        m_Alive.assign(n, true);
        m_Parent.assign(n, -1);
        m_Left.assign(n, -1);
        m_Right.assign(n, -1);
        m_Root = Build(0, n, 0, -1);
    }

    // Takes the area out of the standing ones, or puts it back.
    void Set(std::size_t area, bool standing) {
        // Walks from the area's node up to the root, adjusting each standing count by one. A
        // repeated call with the same state returns early, so the counts never drift.
        int p = m_Node[area];
        if (p < 0 || m_Alive[std::size_t(p)] == standing) return;
        m_Alive[std::size_t(p)] = standing;
        for (; p >= 0; p = m_Parent[std::size_t(p)]) m_Count[std::size_t(p)] += standing ? 1 : -1;
    }

    // Whether a standing area has all its values at most those of q.
    bool AnyAtMost(const Key& q) const {
        // Depth-first search that prunes a subtree when it holds no standing area, or when even
        // its per-dimension minima are not all at most q. Then no point below it can be at most q
        // either.
        std::vector<int> stack;
        if (m_Root >= 0) stack.push_back(m_Root);
        while (!stack.empty()) {
            const auto p = std::size_t(stack.back());
            stack.pop_back();
            if (m_Count[p] == 0 || !AtMost(m_Min[p], q)) continue;
            if (m_Alive[p] && AtMost(m_Keys[std::size_t(m_Points[p])], q)) return true;
            if (m_Left[p] >= 0) stack.push_back(m_Left[p]);
            if (m_Right[p] >= 0) stack.push_back(m_Right[p]);
        }
        return false;
    }

private:
    // The node of the points [first, last) split on the dimension; its depth
    // is the logarithm of the number of points.
    int Build(std::size_t first, std::size_t last, int dim, int parent) {
        // The median on the current dimension becomes the node. Recursive calls only permute their
        // own subranges, which exclude mid, so node indices stay stable once assigned.
        if (first >= last) return -1;
        const std::size_t mid = first + (last - first) / 2;
        std::nth_element(m_Points.begin() + std::ptrdiff_t(first), m_Points.begin() + std::ptrdiff_t(mid),
                         m_Points.begin() + std::ptrdiff_t(last),
                         [&](int a, int b) { return m_Keys[std::size_t(a)][dim] < m_Keys[std::size_t(b)][dim]; });
        m_Node[std::size_t(m_Points[mid])] = int(mid);
        m_Parent[mid] = parent;
        const int next = (dim + 1) % 4;
        m_Left[mid] = Build(first, mid, next, int(mid));
        m_Right[mid] = Build(mid + 1, last, next, int(mid));
        // The node's minima combine its own key with both children's minima. This is what lets
        // AnyAtMost skip a whole subtree.
        Key low = m_Keys[std::size_t(m_Points[mid])];
        for (int child : {m_Left[mid], m_Right[mid]})
            if (child >= 0)
                for (int d = 0; d < 4; ++d) low[d] = std::min(low[d], m_Min[std::size_t(child)][d]);
        m_Min[mid] = low;
        // All points start standing, so the count is the size of the range.
        m_Count[mid] = int(last - first);
        return int(mid);
    }

    std::vector<Key> m_Keys;  // by area
    std::vector<int> m_Node;  // by area: its node, -1 when left out
    std::vector<int> m_Points; // by node: the area
    std::vector<Key> m_Min;   // by node: the least values in its subtree
    std::vector<int> m_Count; // by node: standing areas in its subtree
    std::vector<bool> m_Alive;
    std::vector<int> m_Parent, m_Left, m_Right;
    int m_Root = -1;
};

std::wstring slotName(const std::wstring& name) {
    // Names longer than the slot are cut to its first kNameChars characters.
    return name.size() > kNameChars ? name.substr(0, kNameChars) : name;
}

std::wstring upper(const std::wstring& s) {
    std::wstring u = s;
    for (wchar_t& c : u) c = wchar_t(std::towupper(c));
    return u;
}

// Linear search ignoring case; returns -1 when the name is absent.
int findNoCase(const std::vector<std::wstring>& list, const std::wstring& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (App_EqualNoCase(list[i], name)) return int(i);
    return -1;
}

void addNoCase(std::vector<std::wstring>& list, const std::wstring& name) {
    // Duplicates that differ only in case are not added. The stored copy is the cut slot form.
    if (findNoCase(list, name) < 0) list.push_back(slotName(name));
}

void removeNoCase(std::vector<std::wstring>& list, const std::wstring& name) {
    const int i = findNoCase(list, name);
    if (i >= 0) list.erase(list.begin() + i);
}

// Sorts the names by code units, the ids moving with them.
void sortWithIds(std::vector<std::wstring>& names, std::vector<cad::ObjectId>& ids) {
    // Sorts indices rather than the names, so that the parallel id vector can be rebuilt in the
    // same order. Names are compared by code units, so case matters here, and equal names keep
    // their order.
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    std::vector<std::wstring> n;
    std::vector<cad::ObjectId> d;
    for (std::size_t i : order) {
        n.push_back(std::move(names[i]));
        d.push_back(ids[i]);
    }
    names = std::move(n);
    ids = std::move(d);
}

void chosenFirst(std::vector<std::wstring>& names, std::vector<cad::ObjectId>& ids,
                 const std::vector<std::wstring>& chosen) {
    std::vector<std::wstring> n;
    std::vector<cad::ObjectId> d;
    // Pass 0 takes the chosen names and pass 1 the rest, each in their current order. For example,
    // [A,B,C] with C chosen becomes [C,A,B].
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < names.size(); ++i)
            if ((findNoCase(chosen, names[i]) >= 0) == (pass == 0)) {
                n.push_back(names[i]);
                d.push_back(ids[i]);
            }
    names = std::move(n);
    ids = std::move(d);
}

cad::ObjectId currentSpaceId() {
    // Returns a null id when the current space cannot be opened.
    cad::BlockTableRecord* space = Cad_Helper::OpenCurrentSpace(cad::workingDatabase(), false);
    if (!space) return {};
    const cad::ObjectId id = space->objectId();
    space->close();
    return id;
}

// The ids of the list whose entities lie in the block record (an entity that
// cannot be opened is left out).
std::vector<cad::ObjectId> keepOwnedBy(const std::vector<cad::ObjectId>& ids, cad::ObjectId owner) {
    std::vector<cad::ObjectId> kept;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        if (e && e->ownerId() == owner) kept.push_back(id);
    }
    return kept;
}

// The two temporary diagonals of a window (UCS corners), in red, in the
// current space; their ids are appended to the list.
void addDiagonals(const cad::Point3d& a, const cad::Point3d& b, std::vector<cad::ObjectId>& lines) {
    // The second diagonal joins the other two corners, (a.x,b.y) and (b.x,a.y). Both lines are
    // converted from UCS to WCS before they are created.
    const cad::Point3d ends[2][2] = {{a, b}, {cad::Point3d(a.x, b.y, a.z), cad::Point3d(b.x, a.y, b.z)}};
    for (const auto& end : ends) {
        cad::Point3d p = end[0], q = end[1];
        App_UcsContext.UcsToWcs(p);
        App_UcsContext.UcsToWcs(q);
        auto* line = new cad::Line(p, q);
        const cad::ObjectId id = Cad_Helper::AppendEntity(line, 1, true, {}, {});
        // A line that could not be appended is deleted here. Only appended lines are recorded for
        // later erasure.
        if (id.isNull())
            delete line;
        else
            lines.push_back(id);
    }
}

// ---- the stored form ----

// Reads the cells of the stored form strictly: each value must be there with
// its kind, else the reading fails.
class StrictReader {
public:
    explicit StrictReader(const cad::ResBuf* head) : cur_(head) {}
    bool Int(int& out) {
        // Group codes 90, 40 and 1 are the int, real and string cells. Reals that are not finite
        // fail the read.
        if (!cur_ || cur_->restype != 90) return false;
        out = static_cast<int>(cur_->integer);
        cur_ = cur_->next;
        return true;
    }
    bool Real(double& out) {
        if (!cur_ || cur_->restype != 40 || !std::isfinite(cur_->real)) return false;
        out = cur_->real;
        cur_ = cur_->next;
        return true;
    }
    bool Text(std::wstring& out) {
        if (!cur_ || cur_->restype != 1) return false;
        out = cur_->str;
        cur_ = cur_->next;
        return true;
    }
    // A count of texts that must all follow.
    bool Names(std::vector<std::wstring>& out) {
        int n = 0;
        // A negative count fails the read, and so does a count that has fewer texts after it.
        if (!Int(n) || n < 0) return false;
        for (int i = 0; i < n; ++i) {
            std::wstring s;
            if (!Text(s)) return false;
            out.push_back(std::move(s));
        }
        return true;
    }

private:
    const cad::ResBuf* cur_;
};

struct StoredSettings {
    int AutoRotate = 0, PlotOrder = 0, FrameKind = 0, Copies = 0, ToPlt = 0;
    double Margin = 0;
    std::wstring PltFolder;
    std::vector<std::wstring> Blocks, Layers;
};

// The whole stored form, or false when it is damaged (short, other kinds of
// values, values out of their ranges).
bool readStored(const cad::ResBuf* head, StoredSettings& s) {
    StrictReader r(head);
    // The cell order must match SaveToDrawing exactly: five ints, the margin, the folder, then the
    // block names and the layer names, each list preceded by its count.
    if (!r.Int(s.AutoRotate) || !r.Int(s.PlotOrder) || !r.Int(s.FrameKind) || !r.Int(s.Copies) ||
        !r.Int(s.ToPlt) || !r.Real(s.Margin) || !r.Text(s.PltFolder) || !r.Names(s.Blocks) ||
        !r.Names(s.Layers))
        return false;
    // Only the plot order (1..9) and the frame kind (0..4) are range-checked here. LoadFromDrawing
    // corrects a copy count below 1.
    return s.PlotOrder >= 1 && s.PlotOrder <= 9 && s.FrameKind >= 0 && s.FrameKind <= 4;
}

} // namespace

// ---- name lists ----

void Plot_OldJob::BuildBlockList() {
    BlockNames.clear();
    BlockIds.clear();
    std::vector<cad::ObjectId> ids;
    // Collects the block references in the current space and lists each referenced block record
    // once.
    Cad_Helper::CollectBlockEntities(ids, currentSpaceId());
    std::unordered_set<std::wstring> seen;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::forRead);
        if (!ref) continue;
        const cad::ObjectId recordId = ref->blockTableRecord();
        ref.close();
        cad::ObjectPtr<cad::BlockTableRecord> record(recordId, cad::OpenMode::forRead);
        if (!record) continue;
        const std::wstring name = slotName(record->getName());
        // Duplicates are detected on the upper-cased cut name, so two records whose cut names
        // differ only in case keep only the first one found.
        if (!seen.insert(upper(name)).second) continue;
        BlockNames.push_back(name);
        BlockIds.push_back(recordId);
    }
    sortWithIds(BlockNames, BlockIds);
}

void Plot_OldJob::BuildLayerList() {
    LayerNames.clear();
    LayerIds.clear();
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::LayerTable> table(db->layerTableId(), cad::OpenMode::forRead);
        if (!table) return;
        // Every layer record is listed, and the name order comes from sortWithIds.
        ids = table->recordIds();
    }
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::LayerTableRecord> layer(id, cad::OpenMode::forRead);
        if (!layer) continue;
        LayerNames.push_back(slotName(layer->getName()));
        LayerIds.push_back(id);
    }
    sortWithIds(LayerNames, LayerIds);
}

int Plot_OldJob::FindBlockName(const std::wstring& name) const {
    return findNoCase(BlockNames, name);
}
int Plot_OldJob::FindLayerName(const std::wstring& name) const {
    return findNoCase(LayerNames, name);
}
int Plot_OldJob::FindChosenBlock(const std::wstring& name) const {
    return findNoCase(ChosenBlocks, name);
}
int Plot_OldJob::FindChosenLayer(const std::wstring& name) const {
    return findNoCase(ChosenLayers, name);
}
void Plot_OldJob::AddChosenBlock(const std::wstring& name) {
    addNoCase(ChosenBlocks, name);
}
void Plot_OldJob::AddChosenLayer(const std::wstring& name) {
    addNoCase(ChosenLayers, name);
}
void Plot_OldJob::ChooseBlockAt(int index) {
    // Indices outside the name list are ignored.
    if (index >= 0 && std::size_t(index) < BlockNames.size()) AddChosenBlock(BlockNames[std::size_t(index)]);
}
void Plot_OldJob::ChooseLayerAt(int index) {
    if (index >= 0 && std::size_t(index) < LayerNames.size()) AddChosenLayer(LayerNames[std::size_t(index)]);
}
void Plot_OldJob::RemoveChosenBlock(const std::wstring& name) {
    removeNoCase(ChosenBlocks, name);
}
void Plot_OldJob::RemoveChosenLayer(const std::wstring& name) {
    removeNoCase(ChosenLayers, name);
}
void Plot_OldJob::ChosenBlocksFirst() {
    chosenFirst(BlockNames, BlockIds, ChosenBlocks);
}
void Plot_OldJob::ChosenLayersFirst() {
    chosenFirst(LayerNames, LayerIds, ChosenLayers);
}

bool Plot_OldJob::PickBlocks() {
    std::vector<cad::ObjectId> ids;
    // A cancelled selection leaves the chosen blocks unchanged. Only a successful selection
    // replaces them.
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择图块：", L"insert", ids, false, false)) return false;
    ChosenBlocks.clear();
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::forRead);
        int index = -1;
        // References whose record is not in BlockIds, for instance one outside the current space's
        // list, are skipped.
        if (ref && Plot_FindIdIndex(BlockIds, ref->blockTableRecord(), index)) ChooseBlockAt(index);
    }
    return true;
}

bool Plot_OldJob::PickLayers() {
    std::vector<cad::ObjectId> ids;
    if (!Cad_Helper::SelectWithPrompt(L"\n选择图层：", ids, false, false)) return false;
    ChosenLayers.clear();
    for (cad::ObjectId id : ids) {
        int index = -1;
        // Each selected entity contributes its layer. Layers missing from LayerIds are skipped.
        if (Plot_FindIdIndex(LayerIds, Cad_Helper::GetEntityLayer(id), index)) ChooseLayerAt(index);
    }
    return true;
}

// ---- areas ----

void Plot_OldJob::CollectByBlock() {
    if (ChosenBlocks.empty()) {
        Plot_HostAlert(L"请先选择指定图块名 !");
        return;
    }
    std::vector<cad::ObjectId> ids;
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择打印范围<全部>：", L"insert", ids, true, false)) return;
    // Enter takes the references of every space; only the current space is plotted.
    std::vector<cad::ObjectId> kept;
    // Only references in the current space whose block name is among the chosen blocks become
    // areas.
    for (cad::ObjectId id : keepOwnedBy(ids, currentSpaceId())) {
        cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::forRead);
        int index = -1;
        if (ref && Plot_FindIdIndex(BlockIds, ref->blockTableRecord(), index) &&
            FindChosenBlock(BlockNames[std::size_t(index)]) >= 0)
            kept.push_back(id);
    }
    AreasFromEntities(kept);
}

void Plot_OldJob::CollectByLayer() {
    if (ChosenLayers.empty()) {
        Plot_HostAlert(L"请先选择指定图层名 !");
        return;
    }
    std::vector<cad::ObjectId> ids;
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择打印范围<全部>：", L"LWPOLYLINE", ids, true, false))
        return;
    std::vector<cad::ObjectId> kept;
    for (cad::ObjectId id : keepOwnedBy(ids, currentSpaceId())) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        int index = -1;
        // Only rectangular polylines on a chosen layer in the current space become areas.
        if (e && Frame_IsRectPolyline(e.get()) && Plot_FindIdIndex(LayerIds, e->layerId(), index) &&
            FindChosenLayer(LayerNames[std::size_t(index)]) >= 0)
            kept.push_back(id);
    }
    AreasFromEntities(kept);
}

void Plot_OldJob::CollectByRectangles() {
    std::vector<cad::ObjectId> ids;
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择代表打印范围的矩形：", L"LWPOLYLINE", ids, false, false))
        return;
    std::vector<cad::ObjectId> kept;
    // No space filter here: every selected rectangular polyline counts.
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        if (e && Frame_IsRectPolyline(e.get())) kept.push_back(id);
    }
    AreasFromEntities(kept);
}

void Plot_OldJob::AreasFromEntities(const std::vector<cad::ObjectId>& ids) {
    // Replaces the previous areas with one per entity, measured by its plot extents.
    AreaMins.clear();
    AreaMaxs.clear();
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        if (!e) continue;
        const cad::Extents3d ext = App_UcsContext.GetPlotExtents(e.get());
        // Nothing plotted, nothing to measure: no area rather than an inverted one.
        if (ext.isEmpty()) continue;
        AreaMins.push_back(ext.minPoint());
        AreaMaxs.push_back(ext.maxPoint());
    }
}

void Plot_OldJob::CollectByPoints() {
    AreaMins.clear();
    AreaMaxs.clear();
    std::vector<cad::ObjectId> lines;
    cad::Editor& ed = cad::editor();
    for (;;) {
        cad::Point3d first, second;
        std::wstring secondPrompt;
        // The first area has no undo option. Later first-point prompts accept U, which drops the
        // last area and erases its two diagonals; any other keyword just prompts again.
        if (AreaMins.empty()) {
            if (ed.getPoint(nullptr, L"\n选择打印范围第一点:", first) != cad::PromptStatus::normal) break;
            secondPrompt = L"\n选择打印范围第二点:";
        } else {
            ed.initGet(0, L"u U");
            const cad::PromptStatus s = ed.getPoint(nullptr, L"\n选择打印范围第一点[U-Undo]:", first);
            if (s == cad::PromptStatus::keyword) {
                std::wstring kw;
                ed.getInput(kw);
                if (!kw.empty() && (kw[0] == L'u' || kw[0] == L'U')) {
                    AreaMins.pop_back();
                    AreaMaxs.pop_back();
                    std::vector<cad::ObjectId> last;
                    for (int i = 0; i < 2 && !lines.empty(); ++i) {
                        last.push_back(lines.back());
                        lines.pop_back();
                    }
                    Cad_Helper::EraseEntities(last);
                }
                continue;
            }
            // Anything other than a point, such as Enter or Esc, ends collection and keeps the
            // areas gathered so far. Corners are stored unsorted; NormaliseAreas orders them.
            if (s != cad::PromptStatus::normal) break;
            secondPrompt = L"\n选择打印范围第二点[回车完成选择]:";
        }
        if (ed.getPoint(&first, secondPrompt, second) != cad::PromptStatus::normal) break;
        AreaMins.push_back(first);
        AreaMaxs.push_back(second);
        addDiagonals(first, second, lines);
    }
    // The temporary diagonals are erased whichever way the loop ended.
    Cad_Helper::EraseEntities(lines);
}

void Plot_OldJob::CollectByDrawingSet() {
    AreaMins.clear();
    AreaMaxs.clear();
    std::vector<cad::ObjectId> lines;
    for (;;) {
        std::vector<cad::ObjectId> ids;
        if (!Cad_Helper::SelectWithPrompt(L"\n选择打印图集:", ids, false, false)) break;
        // Each selection becomes one area: its plot extents grown by Margin on every side. For
        // example, extents (0,0)-(100,50) with margin 5 give (-5,-5)-(105,55). An empty selection
        // adds nothing and prompts again.
        const cad::Extents3d ext = App_UcsContext.GetIdsPlotExtents(ids);
        if (ext.isEmpty()) continue;
        const cad::Point3d lo = ext.minPoint(), hi = ext.maxPoint();
        const cad::Point3d a(lo.x - Margin, lo.y - Margin, lo.z), b(hi.x + Margin, hi.y + Margin, hi.z);
        AreaMins.push_back(a);
        AreaMaxs.push_back(b);
        addDiagonals(a, b, lines);
    }
    Cad_Helper::EraseEntities(lines);
}

void Plot_OldJob::Collect(int frameKind) {
    switch (frameKind) {
    case Plot_OldByBlock:
        CollectByBlock();
        break;
    case Plot_OldByLayer:
        CollectByLayer();
        break;
    case Plot_OldByRectangles:
        CollectByRectangles();
        break;
    case Plot_OldByPoints:
        CollectByPoints();
        break;
    case Plot_OldByDrawingSet:
        CollectByDrawingSet();
        break;
    // An unknown kind leaves the areas as they were.
    default:
        break;
    }
}

void Plot_OldJob::NormaliseAreas() {
    // Extra entries of the longer vector are dropped. Each pair is sorted into min and max
    // corners, and z is set to 0.
    const std::size_t n = std::min(AreaMins.size(), AreaMaxs.size());
    AreaMins.resize(n);
    AreaMaxs.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const cad::Point3d a = AreaMins[i], b = AreaMaxs[i];
        AreaMins[i] = cad::Point3d(std::min(a.x, b.x), std::min(a.y, b.y), 0);
        AreaMaxs[i] = cad::Point3d(std::max(a.x, b.x), std::max(a.y, b.y), 0);
    }
    // An area inside another disappears; of two equal ones the earlier. The
    // areas are taken in order, each against all others as they stand at
    // that moment: a later area with its own corners, an earlier one that
    // stayed with its own, an earlier one that disappeared as the point at
    // the origin it became.
    using Key = Area_Containers::Key;
    const auto containerKey = [](const cad::Point3d& lo, const cad::Point3d& hi) {
        return Key{lo.x - kInsideTolerance, lo.y - kInsideTolerance, -(hi.x + kInsideTolerance),
                   -(hi.y + kInsideTolerance)};
    };
    std::vector<Key> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) keys.push_back(containerKey(AreaMins[i], AreaMaxs[i]));
    // At the start, every area with numeric values stands.
    Area_Containers standing(std::move(keys));
    const Key origin = containerKey(cad::Point3d(0, 0, 0), cad::Point3d(0, 0, 0));
    bool anyGone = false;
    for (std::size_t j = 0; j < n; ++j) {
        const cad::Point3d lo = AreaMins[j], hi = AreaMaxs[j];
        const Key inner{lo.x, lo.y, -hi.x, -hi.y};
        // The area itself is taken out before the query, so it cannot contain itself. Every later
        // area still stands, so of two equal areas the later one removes the earlier. For example,
        // with A (0,0)-(10,10) and B (2,2)-(5,5), A's key (-t,-t,-10-t,-10-t) is at most B's
        // (2,2,-5,-5), so B is removed.
        standing.Set(j, false);
        // Once any area has been removed, it stands as a zero-size box at the origin. A later area
        // lying within t of the origin is therefore removed too.
        if (standing.AnyAtMost(inner) || (anyGone && Area_Containers::AtMost(origin, inner))) {
            AreaMins[j] = cad::Point3d(0, 0, 0);
            AreaMaxs[j] = cad::Point3d(0, 0, 0);
            anyGone = true;
        } else {
            standing.Set(j, true);
        }
    }
    std::vector<cad::Point3d> mins, maxs;
    // Areas without positive width and height are dropped here, including the origin points that
    // removed areas became.
    for (std::size_t i = 0; i < n; ++i)
        if (AreaMaxs[i].x - AreaMins[i].x > 0 && AreaMaxs[i].y - AreaMins[i].y > 0) {
            mins.push_back(AreaMins[i]);
            maxs.push_back(AreaMaxs[i]);
        }
    AreaMins = std::move(mins);
    AreaMaxs = std::move(maxs);
}

void Plot_OldJob::OrderAreas() {
    NormaliseAreas();
    // Order 9, or any value outside 1..8, keeps the collection order after normalising.
    if (PlotOrder < 1 || PlotOrder > 8) return;
    // One area after another as the next-frame rule picks it among those
    // left; where it names none, the rest follow in collection order.
    std::vector<cad::Point3d> mins, maxs;
    mins.reserve(AreaMins.size());
    maxs.reserve(AreaMaxs.size());
    // Name_PickOrder yields indices into the normalised vectors, and both vectors are rebuilt in
    // that order.
    for (std::size_t i : Name_PickOrder(AreaMins, AreaMaxs, PlotOrder)) {
        mins.push_back(AreaMins[i]);
        maxs.push_back(AreaMaxs[i]);
    }
    AreaMins = std::move(mins);
    AreaMaxs = std::move(maxs);
}

// ---- run ----

bool Plot_OldJob::PlotAreas() {
    OrderAreas();
    if (AreaMins.empty()) {
        Plot_HostAlert(L"未找到打印区域 !");
        return false;
    }
    const int count = int(AreaMins.size());

    std::vector<cad::ObjectId> markers;
    for (int i = 0; i < count; ++i) {
        const cad::Point3d& lo = AreaMins[std::size_t(i)];
        const cad::Point3d& hi = AreaMaxs[std::size_t(i)];
        // Each area gets a marker with its 1-based sequence number, drawn before the question so
        // the user can see what will be plotted.
        Temp_PlotRec* marker = Frame_NewMarker(cad::Point2d(lo.x, lo.y), cad::Point2d(hi.x, hi.y), i + 1,
                                               App_UcsContext.UcsActive);
        const cad::ObjectId id = Cad_Helper::AppendEntity(marker, 0, true, {}, {});
        if (id.isNull())
            delete marker;
        else
            markers.push_back(id);
    }
    Cad_Helper::UpdateScreen();

    // A device that writes only files (a PDF or picture configuration) asks
    // no write-to-file question but the file name at once: every area gets
    // its own file, named as the PLT files are, in one pass (a second copy
    // would only replace the first).
    std::wstring deviceExtension;
    const bool fileDevice = Plot_LayoutDeviceWritesFiles(deviceExtension);
    // Plotting to PLT files, or to a device that only writes files, means one pass with one file
    // per area.
    const bool toFiles = ToPlt || fileDevice;

    wchar_t question[128];
    if (toFiles)
        std::swprintf(question, 128, L"共有 %d 张图纸打印，现在开始打印 ？", count);
    else
        std::swprintf(question, 128, L"共有 %d 张图纸打印，打印 %d 份，现在开始打印 ？", count, Copies);
    const int answer = ui::messageBox(ui::mainWindow(), question, L"Korvix批打印", ui::MB_YESNO);

    // The flag is false only while the markers are erased, and the markers go whatever the answer
    // is.
    App_WatchMarkerErase = false;
    Cad_Helper::EraseEntities(markers);
    App_WatchMarkerErase = true;
    if (answer != ui::IDYES) return false;

    std::wstring fileBase;
    if (ToPlt) {
        // A cancelled folder dialog ends the run. A trailing backslash is removed before the
        // folder is stored and joined with the drawing title.
        CPathDialog picker(L"Korvix批打印软件", L"请选择放置打印文件的目录：",
                           PltFolder.empty() ? nullptr : PltFolder.c_str(), nullptr);
        if (picker.DoModal() != 1) return false;
        std::wstring folder = picker.GetPathName();
        if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        SetPltFolder(folder);
        fileBase = folder + L"\\" + Cad_Helper::GetDrawingTitle();
    } else if (fileDevice) {
        fileBase = Plot_SourceFolder() + L"\\" + Cad_Helper::GetDrawingTitle();
    }

    // FILEDIA 0 makes the plot's file prompts take typed answers. The guard restores the variable
    // when the function returns.
    Cad_Helper::SetShortVar(L"FILEDIA", 0);
    Cad_RestoreFileDia fileDia;
    const bool paperSpace = Cad_Helper::IsPaperSpace();
    // Paper runs repeat the whole area sequence once per copy. For example, 3 areas and 2 copies
    // give the order 1,2,3,1,2,3.
    const int passes = toFiles ? 1 : Copies;
    for (int pass = 1; pass <= passes; ++pass) {
        for (int k = 1; k <= count; ++k) {
            const cad::Point3d& lo = AreaMins[std::size_t(k - 1)];
            const cad::Point3d& hi = AreaMaxs[std::size_t(k - 1)];
            std::wstring file;
            if (toFiles) {
                file = fileDevice ? Plot_OldFileName(fileBase, k, deviceExtension)
                                  : Plot_OldPltFileName(fileBase, k);
                // Any earlier file of the same name is deleted before the area is plotted to it.
                File_DeleteFile(file);
            }
            std::wstring orientation;
            // A width at least equal to the height gives "L", otherwise "P". For example, 420×297
            // gives "L". Without auto-rotate the answer stays empty.
            if (AutoRotate) orientation = std::fabs(hi.x - lo.x) >= std::fabs(hi.y - lo.y) ? L"L" : L"P";
            Plot_OldScript(lo, hi, orientation, paperSpace, toFiles, file, fileDevice);
        }
    }
    return true;
}

std::wstring Plot_OldFileName(const std::wstring& base, int k, const std::wstring& extension) {
    // Numbers are padded to three digits: 7 gives "-007", 42 gives "-042", 123 gives "-123", and
    // 1000 gives "-1000".
    const wchar_t* lead = k < 10 ? L"-00" : k < 100 ? L"-0" : L"-";
    return base + lead + std::to_wstring(k) + L"." + extension;
}

std::wstring Plot_OldPltFileName(const std::wstring& base, int k) {
    return Plot_OldFileName(base, k, L"plt");
}

bool Plot_LayoutDeviceWritesFiles(std::wstring& extension) {
    extension.clear();
    bool printerSet = false, paperSet = false;
    std::wstring device, paper;
    Plot_GetLayoutDeviceState(printerSet, paperSet, device, paper);
    cad::DeviceInfo info;
    // Returns false, with an empty extension, when no printer is set, the device is not found, or
    // it can also print to paper.
    if (!printerSet || cad::findPlotDevice(device, info) != cad::Status::ok || !info.fileOnly) return false;
    extension = info.extension();
    return true;
}

std::vector<std::wstring> Plot_OldScriptAnswers(const std::wstring& orientation, bool paperSpace, bool toFile,
                                                const std::wstring& fileName, bool fileDevice) {
    // The answers fill the -plot command line in order: eight fixed answers, then 10 empty ones in
    // paper space or 8 in model space, then the file part. For example, a paper run in model space
    // gives 8+8+3 = 19 answers.
    std::vector<std::wstring> answers = {L"y", L"", L"", L"", L"", orientation, L"", L"W"};
    answers.insert(answers.end(), paperSpace ? 10 : 8, L"");
    // A file-only device takes the file name at once. A PLT run first answers Y to writing a file.
    // A paper run answers N.
    if (fileDevice)
        answers.insert(answers.end(), {fileName, L"", L"Y"});
    else if (toFile)
        answers.insert(answers.end(), {L"Y", fileName, L"", L"Y"});
    else
        answers.insert(answers.end(), {L"N", L"", L"Y"});
    return answers;
}

void Plot_OldScript(const cad::Point3d& corner1, const cad::Point3d& corner2, const std::wstring& orientation,
                    bool paperSpace, bool toFile, const std::wstring& fileName, bool fileDevice) {
    // The plot settings object exists only within its scope, so it is destroyed after setting the
    // window and before the -plot command is issued.
    Layout_DocumentLock lock;
    {
        // Reads the style sheets, device and media lists on the way.
        Layout_PlotSettings settings;
        settings.SetWindow(cad::Point2d(corner1.x, corner1.y), cad::Point2d(corner2.x, corner2.y), 0.0);
    }
    std::vector<cad::CommandArg> args = {cad::CommandArg::str(L"-plot")};
    for (const std::wstring& a : Plot_OldScriptAnswers(orientation, paperSpace, toFile, fileName, fileDevice))
        args.push_back(cad::CommandArg::str(a));
    cad::command(args);
}

void Plot_HostAlert(const std::wstring& text) {
    ui::appMessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

bool Plot_FindIdIndex(const std::vector<cad::ObjectId>& ids, cad::ObjectId id, int& index) {
    // On a miss, index is left unchanged.
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    index = int(it - ids.begin());
    return true;
}

// ---- stored settings ----

bool Plot_OldJob::SetPltFolder(const std::wstring& folder) {
    // A longer folder cut to fit would name another folder.
    if (folder.size() > kNameChars) return false;
    // A folder that is too long is refused and the previous folder is kept.
    PltFolder = folder;
    return true;
}

void Plot_OldJob::SaveToDrawing(int frameKind) {
    cad::ResBuf* head = nullptr;
    cad::ResBuf* cur = nullptr;
    // Records the first cell that was created, so the chain has a head even though each append
    // only advances cur.
    auto keep = [&](bool made) {
        if (made && !head) head = cur;
    };
    keep(Cad_RbAppendInt(cur, AutoRotate));
    keep(Cad_RbAppendInt(cur, PlotOrder));
    keep(Cad_RbAppendInt(cur, frameKind));
    keep(Cad_RbAppendInt(cur, Copies));
    keep(Cad_RbAppendInt(cur, ToPlt));
    keep(Cad_RbAppendDouble(cur, Margin));
    // The folder and the names are written capped at the slot length.
    keep(Cad_RbAppendString(cur, PltFolder, kNameChars));
    for (const auto* names : {&ChosenBlocks, &ChosenLayers}) {
        keep(Cad_RbAppendInt(cur, int(names->size())));
        for (const std::wstring& name : *names) keep(Cad_RbAppendString(cur, name, kNameChars));
    }
    cad::ResBufChain chain(head);
    Cad_WriteNamedXrecord(cad::workingDatabase(), kSettingsKey, chain.get());
    // The plot order also becomes the configuration's default, which LoadFromDrawing uses when a
    // drawing has no record.
    ZUzuz_Config.Defaults.SortType = PlotOrder;
}

void Plot_OldJob::LoadFromDrawing(int& frameKind) {
    // Defaults come first: the configured order, and no chosen names. A missing or damaged record
    // leaves these defaults.
    PlotOrder = ZUzuz_Config.Defaults.SortType;
    ChosenBlocks.clear();
    ChosenLayers.clear();
    // BuildBlockList and BuildLayerList must already have run, because the stored names are kept
    // only when the current lists contain them.
    ChosenBlocks.reserve(BlockNames.size());
    ChosenLayers.reserve(LayerNames.size());
    cad::ResBufChain chain;
    if (!Cad_ReadNamedXrecord(cad::workingDatabase(), kSettingsKey, chain)) return;
    // A damaged record is not read in part: the defaults stay.
    StoredSettings s;
    if (!readStored(chain.get(), s)) return;
    AutoRotate = s.AutoRotate;
    PlotOrder = s.PlotOrder;
    frameKind = s.FrameKind;
    // The dialog stores at least one copy; a count below that is read as the default 1.
    Copies = s.Copies >= 1 ? s.Copies : 1;
    ToPlt = s.ToPlt;
    Margin = s.Margin;
    // A stored folder longer than the slot is refused, and the current folder stays.
    SetPltFolder(s.PltFolder);
    for (const std::wstring& name : s.Blocks)
        if (FindBlockName(name) >= 0) AddChosenBlock(name);
    for (const std::wstring& name : s.Layers)
        if (FindLayerName(name) >= 0) AddChosenLayer(name);
}
