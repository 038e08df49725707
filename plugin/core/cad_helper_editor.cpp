// The CAD helper's editor family: prompt and fence selections, selection sets
// and id lists, the host's "copy" command, system variables and the drawing
// title.
#include "core/cad_helper.h"

#include "cad/commands.h"
#include "cad/sysvars.h"

#include <unordered_set>

using cad::ObjectId;
using cad::PromptStatus;
using cad::Status;

namespace {

// Prompts go through a buffer of 256 wide characters.
constexpr std::size_t kPromptChars = 255;
// DWGNAME is read into a buffer of 260 wide characters.
constexpr std::size_t kTitleChars = 259;
// The host's restype of a 3D point cell.
constexpr int kRt3dPoint = 5009;

// The one-pair filter of DXF type names (group 0).
cad::ResBufChain typeFilter(const std::wstring& types) {
    // The chain owns its single cell, so the filter lives only as long as the returned object;
    // both Types wrappers keep it in a local for the whole selection.
    return cad::ResBufChain(cad::newRbString(0, types));
}

// Asks ssget in mode X, which takes the whole drawing without prompting, narrowed by the same
// filter when one is given.
PromptStatus selectAll(const cad::ResBuf* filter, cad::SelectionSet& ss) {
    cad::Editor::SelectRequest all;
    all.mode = L"X";
    all.filter = filter;
    return cad::editor().ssget(all, ss);
}

} // namespace

bool Cad_Helper::SelectWithPrompt(const std::wstring& prompt, std::vector<ObjectId>& ids, bool allowAll,
                                  bool single) {
    return SelectWithPromptFilter(prompt, nullptr, ids, allowAll, single);
}

bool Cad_Helper::SelectWithPromptFilter(const std::wstring& prompt, const cad::ResBuf* filter,
                                        std::vector<ObjectId>& ids, bool allowAll, bool single) {
    // ids is emptied first, so it holds only this selection even when the prompt fails.
    ids.clear();
    cad::Editor::SelectRequest rq;
    rq.mode = single ? L"_:S:$" : L"_:$";
    // Prompts longer than 255 characters are cut, so a 300-character prompt keeps its first 255
    // and still fits the 256-character buffer with its terminator.
    rq.addPrompt = prompt.substr(0, kPromptChars);
    rq.removePrompt = L"";
    rq.filter = filter;
    cad::SelectionSet ss;
    PromptStatus s = cad::editor().ssget(rq, ss);
    // Only the error status, and only with allowAll, falls back to the whole drawing; a cancel or
    // any other status returns false.
    if (s != PromptStatus::normal) {
        // Enter on an empty selection takes the whole drawing when allowed.
        if (!allowAll || s != PromptStatus::error) return false;
        // The set is emptied before it is reused for the whole-drawing selection.
        ss.clear();
        if (selectAll(filter, ss) != PromptStatus::normal) return false;
    }
    AddSelectionToIds(ss, ids);
    // True only when at least one id came back.
    return !ids.empty();
}

bool Cad_Helper::SelectWithPromptTypes(const std::wstring& prompt, const std::wstring& types,
                                       std::vector<ObjectId>& ids, bool allowAll, bool single) {
    cad::ResBufChain filter = typeFilter(types);
    return SelectWithPromptFilter(prompt, filter.get(), ids, allowAll, single);
}

// Returns 0 when nothing was chosen, 1 when the user picked objects and 2 when an error status led
// to the whole unfiltered drawing; ids is cleared first.
int Cad_Helper::SelectOrAll(const std::wstring& prompt, std::vector<ObjectId>& ids) {
    ids.clear();
    cad::Editor::SelectRequest rq;
    rq.mode = L"_:$";
    rq.addPrompt = prompt.substr(0, kPromptChars);
    cad::SelectionSet ss;
    int mode = 0;
    PromptStatus s = cad::editor().ssget(rq, ss);
    if (s == PromptStatus::normal) {
        mode = 1;
    } else if (s == PromptStatus::error) {
        ss.clear();
        if (selectAll(nullptr, ss) == PromptStatus::normal) mode = 2;
    }
    if (mode == 0) return 0;
    AddSelectionToIds(ss, ids);
    // An empty result counts as 0 even in mode 2, for example a drawing with no entities.
    return ids.empty() ? 0 : mode;
}

// Unlike the prompt routines, ids is not cleared: each call adds new ids to what earlier fences
// left there.
bool Cad_Helper::SelectFence(std::vector<ObjectId>& ids, std::vector<cad::Point3d> points) {
    return SelectFenceFilter(nullptr, ids, std::move(points));
}

bool Cad_Helper::SelectFenceFilter(const cad::ResBuf* filter, std::vector<ObjectId>& ids,
                                   std::vector<cad::Point3d> points) {
    cad::ResBufChain fence = PointsToResbuf(points);
    // No points give no chain, so an empty point list fails before the host is asked.
    if (!fence) return false;
    cad::SelectionSet ss;
    if (cad::editor().ssgetFence(fence.get(), filter, ss) != PromptStatus::normal) return false;
    // A set beside the list keeps the check for ids already listed linear in
    // the list and the selection, however many fences a caller runs.
    std::unordered_set<ObjectId> listed(ids.begin(), ids.end());
    for (ObjectId id : ss.ids())
        if (listed.insert(id).second) ids.push_back(id);
    // True when the fence touched anything, even if every id it found was already listed.
    return !ss.empty();
}

bool Cad_Helper::SelectFenceTypes(const std::wstring& types, std::vector<ObjectId>& ids,
                                  std::vector<cad::Point3d> points) {
    cad::ResBufChain filter = typeFilter(types);
    return SelectFenceFilter(filter.get(), ids, std::move(points));
}

// Appends in the set's order and leaves the set empty, so the same set can be filled again.
void Cad_Helper::AddSelectionToIds(cad::SelectionSet& ss, std::vector<ObjectId>& ids) {
    for (std::size_t i = 0; i < ss.length(); ++i) ids.push_back(ss.name(i));
    ss.clear();
}

// Old members are dropped first, so the set holds exactly ids, in their order.
void Cad_Helper::IdsToSelection(std::vector<ObjectId> ids, cad::SelectionSet& ss) {
    ss.clear();
    for (ObjectId id : ids) ss.add(id);
}

// Links one 3D-point cell per point in the given order; head owns the chain, so an empty list
// yields an empty chain.
cad::ResBufChain Cad_Helper::PointsToResbuf(const std::vector<cad::Point3d>& points) {
    cad::ResBufChain head;
    cad::ResBuf* last = nullptr;
    for (const cad::Point3d& p : points) {
        cad::ResBuf* rb = cad::newRbPoint(kRt3dPoint, p);
        if (!rb) return cad::ResBufChain(); // the cells made so far go with head
        if (last)
            last->next = rb;
        else
            head.reset(rb);
        last = rb;
    }
    return head;
}

void Cad_Helper::CopyPoint3d(const cad::Point3d& from, cad::Point3d& to) {
    to = from;
}

// Runs the host's copy command with the set, Enter to end the selection, then the base point from
// and the second point to; the result is the set's ids after the command, or empty when it did not
// end normally.
std::vector<ObjectId> Cad_Helper::CopyEntities(std::vector<ObjectId> ids, const cad::Point3d& from,
                                               const cad::Point3d& to) {
    cad::SelectionSet ss;
    IdsToSelection(std::move(ids), ss);
    PromptStatus s =
        cad::command({cad::CommandArg::str(L"copy"), cad::CommandArg::ss(ss), cad::CommandArg::enter(),
                      cad::CommandArg::pt(from), cad::CommandArg::pt(to)});
    if (s != PromptStatus::normal) return {};
    return ss.ids();
}

// value keeps its old content when the variable cannot be read; the int read is narrowed to short.
void Cad_Helper::GetShortVar(const std::wstring& name, short& value) {
    int v = 0;
    if (cad::getVar(name, v) == Status::ok) value = static_cast<short>(v);
}

Status Cad_Helper::GetRealVar(const std::wstring& name, double& value) {
    return cad::getVar(name, value);
}

std::wstring Cad_Helper::GetStringVar(const std::wstring& name) {
    std::wstring value;
    // A failed read yields an empty string, so callers cannot tell a missing variable from an
    // empty one.
    if (cad::getVar(name, value) != Status::ok) value.clear();
    return value;
}

bool Cad_Helper::SetShortVar(const std::wstring& name, short value) {
    return cad::setVar(name, static_cast<int>(value)) == Status::ok;
}

std::wstring Cad_Helper::GetDrawingTitle() {
    std::wstring name = GetStringVar(L"DWGNAME").substr(0, kTitleChars);
    std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot != 0) name.erase(dot);
    return name;
}
