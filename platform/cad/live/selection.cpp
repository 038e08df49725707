// Selections: ssget in its modes, filters, picks.
#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/layout.h"
#include "cad/spatial_index.h"
#include "cad/sysvars.h"
#include "live.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace cad {

namespace {

Document* curDoc() {
    return docManager().curDocument();
}

Entity* peekEntity(ObjectId id) {
    // Null for an id without a database, for an object that is not an entity, and for an erased
    // entity.
    Database* db = id.database();
    if (!db) return nullptr;
    auto* e = dynamic_cast<Entity*>(db->peek(id));
    return e && !e->isErased() ? e : nullptr;
}

std::wstring dxfNameOf(const Entity* e) {
    // Walks up the class chain to the first class that has a DXF name, falling back to the
    // object's own class name.
    for (const RxClass* c = e->isA(); c; c = c->parent())
        if (!c->dxfName().empty()) return c->dxfName();
    return e->isA() ? e->isA()->name() : std::wstring();
}

std::wstring recordName(ObjectId id) {
    auto* r = id.database() ? dynamic_cast<SymbolTableRecord*>(id.database()->peek(id)) : nullptr;
    return r ? r->getName() : std::wstring();
}

bool leafMatches(const Entity* e, const ResBuf* rb) {
    // Tests one filter cell by its group code: 0, 8, 6 and 2 wildcard-match the type, layer,
    // linetype and block name; 62 and 67 compare integers; any other code fails.
    switch (rb->restype) {
    case 0:
        return live::wcMatch(dxfNameOf(e), rb->str);
    case 8:
        return live::wcMatch(e->layer(), rb->str);
    case 6:
        return live::wcMatch(e->linetype(), rb->str);
    case 2: {
        auto* ref = dynamic_cast<const BlockReference*>(e);
        return ref && live::wcMatch(recordName(ref->blockTableRecord()), rb->str);
    }
    case 62:
        return e->colorIndex() == int(rb->integer);
    case 67: {
        auto* owner =
            e->database() ? dynamic_cast<BlockTableRecord*>(e->database()->peek(e->ownerId())) : nullptr;
        // The space flag is 1 when the owner block is a paper space, otherwise 0, and it must
        // equal the cell's integer.
        return (owner && owner->isPaperSpace() ? 1 : 0) == int(rb->integer);
    }
    default:
        return false;
    }
}

enum class Op { all, any, negate, exactlyOne };

// rb is passed by reference, so a nested call consumes cells up to its closing tag and the caller
// resumes after it. For example, "<OR", 8 "A", 8 "B", "OR>" yields one result: whether the layer
// matches A or B. With no results, all gives true and the others give false; unknown -4 tags add
// no result.
bool evalList(const Entity* e, const ResBuf*& rb, const std::wstring& closing, Op op) {
    std::vector<bool> results;
    while (rb) {
        if (rb->restype == -4) {
            std::wstring tag = live::upper(live::trim(rb->str));
            rb = rb->next;
            if (tag == closing) break;
            if (tag == L"<OR")
                results.push_back(evalList(e, rb, L"OR>", Op::any));
            else if (tag == L"<AND")
                results.push_back(evalList(e, rb, L"AND>", Op::all));
            else if (tag == L"<NOT")
                results.push_back(evalList(e, rb, L"NOT>", Op::negate));
            else if (tag == L"<XOR")
                results.push_back(evalList(e, rb, L"XOR>", Op::exactlyOne));
            // Relational operators compare the next cell for equality here.
            continue;
        }
        results.push_back(leafMatches(e, rb));
        rb = rb->next;
    }
    switch (op) {
    case Op::all:
        return std::all_of(results.begin(), results.end(), [](bool b) { return b; });
    case Op::any:
        return std::any_of(results.begin(), results.end(), [](bool b) { return b; });
    case Op::negate:
        // NOT looks only at its first result; later ones are ignored.
        return !results.empty() && !results.front();
    case Op::exactlyOne:
        return std::count(results.begin(), results.end(), true) == 1;
    }
    return false;
}

struct Box2 {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool valid = false;
};

Box2 boxOf(const Point3d& a, const Point3d& b) {
    // The corners may come in any order; the box is normalised to min and max.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), true};
}

// The view's rectangle in world coordinates when the view looks straight down without a
// twist; otherwise nothing (selections are then not cut to the view).
Box2 viewBoxWorld() {
    ViewData v;
    if (editor().getCurrentView(v) != Status::ok || !(v.height > 0)) return {};
    if (!v.viewDirection.isCodirectionalTo(Vector3d::zAxis()) || std::fabs(v.viewTwist) > 1e-9) return {};
    double w = v.width / 2, h = v.height / 2;
    // The view's center is taken relative to its target, so both are added to reach the world
    // center.
    double cx = v.center.x + v.target.x, cy = v.center.y + v.target.y;
    return {cx - w, cy - h, cx + w, cy + h, true};
}

bool ucsIsTranslation(const Matrix3d& m) {
    // True when the UCS axes equal the world axes, so only the origin moves and a UCS box stays
    // axis-aligned in world.
    return m.xAxis().isEqualTo(Vector3d::xAxis()) && m.yAxis().isEqualTo(Vector3d::yAxis()) &&
           m.zAxis().isEqualTo(Vector3d::zAxis());
}

Matrix3d ucsOf(Document* d) {
    return d ? d->impl()->ucs : Matrix3d::identity();
}

SpatialIndex* currentIndex(Document* d) {
    if (!d) return nullptr;
    ObjectId space = live::currentSpaceId(d->database());
    return space.isNull() ? nullptr : &live::spaceIndex(d, space);
}

std::vector<ObjectId> windowIds(Document* d, const Point3d& a, const Point3d& b, bool crossing) {
    NestingBudget budget(L"the selection");
    SpatialIndex* idx = currentIndex(d);
    if (!idx) return {};
    Matrix3d ucs = ucsOf(d);
    // With a translation-only UCS, the box is cut to the view; a box lying wholly outside the view
    // selects nothing.
    if (ucsIsTranslation(ucs)) {
        Box2 r = boxOf(a.transformedBy(ucs), b.transformedBy(ucs));
        Box2 v = viewBoxWorld();
        if (v.valid) {
            r = {std::max(r.x0, v.x0), std::max(r.y0, v.y0), std::min(r.x1, v.x1), std::min(r.y1, v.y1),
                 true};
            if (r.x0 > r.x1 || r.y0 > r.y1) return {};
        }
        // Crossing takes anything that overlaps the box; window takes only what lies fully inside
        // it.
        return crossing ? idx->crossing(Point2d(r.x0, r.y0), Point2d(r.x1, r.y1))
                        : idx->window(Point2d(r.x0, r.y0), Point2d(r.x1, r.y1));
    }
    // A turned UCS: candidates from the world box of the window, then tested by their extents
    // seen in the UCS.
    Box2 u = boxOf(a, b);
    Extents3d w;
    for (const Point3d& c :
         {Point3d(u.x0, u.y0, 0), Point3d(u.x1, u.y0, 0), Point3d(u.x1, u.y1, 0), Point3d(u.x0, u.y1, 0)})
        w.addPoint(c.transformedBy(ucs));
    std::vector<ObjectId> out;
    Matrix3d toUcs = ucs.inverse();
    for (ObjectId id :
         idx->crossing(Point2d(w.minPoint().x, w.minPoint().y), Point2d(w.maxPoint().x, w.maxPoint().y))) {
        Entity* e = peekEntity(id);
        Extents3d ext;
        if (!e || e->getGeomExtents(ext) != Status::ok) continue;
        ext.transformBy(toUcs);
        const Point3d& mn = ext.minPoint();
        const Point3d& mx = ext.maxPoint();
        bool inside = mn.x >= u.x0 && mn.y >= u.y0 && mx.x <= u.x1 && mx.y <= u.y1;
        bool overlaps = !(mx.x < u.x0 || mn.x > u.x1 || mx.y < u.y0 || mn.y > u.y1);
        if (crossing ? overlaps : inside) out.push_back(id);
    }
    return out;
}

// Cuts a segment to a box (Liang-Barsky); false when nothing of it lies inside.
bool clipSegment(const Box2& b, Point2d& p, Point2d& q) {
    // Shrinks the range t0..t1 edge by edge. An edge parallel to the segment (ps 0) rejects only
    // when the segment lies outside it. For example, with box 0..10 and segment (-5,5) to (5,5),
    // t0 becomes 0.5 and the result is (0,5) to (5,5).
    double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
    const double ps[4] = {-dx, dx, -dy, dy};
    const double qs[4] = {p.x - b.x0, b.x1 - p.x, p.y - b.y0, b.y1 - p.y};
    for (int i = 0; i < 4; ++i) {
        if (ps[i] == 0) {
            if (qs[i] < 0) return false;
            continue;
        }
        double t = qs[i] / ps[i];
        if (ps[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    Point2d a(p.x + t0 * dx, p.y + t0 * dy), c(p.x + t1 * dx, p.y + t1 * dy);
    p = a;
    q = c;
    return true;
}

std::vector<ObjectId> fenceIds(Document* d, const std::vector<Point3d>& ucsPoints) {
    NestingBudget budget(L"the selection");
    SpatialIndex* idx = currentIndex(d);
    // A fence needs at least two points; the points are taken into world XY.
    if (!idx || ucsPoints.size() < 2) return {};
    Matrix3d ucs = ucsOf(d);
    std::vector<Point2d> world;
    for (const Point3d& p : ucsPoints) {
        Point3d w = p.transformedBy(ucs);
        world.emplace_back(w.x, w.y);
    }
    std::vector<std::vector<Point2d>> pieces;
    Box2 v = viewBoxWorld();
    if (!v.valid) {
        pieces.push_back(world);
    } else {
        for (std::size_t i = 0; i + 1 < world.size(); ++i) {
            Point2d a = world[i], b = world[i + 1];
            if (!clipSegment(v, a, b)) continue;
            // Clipped segments that still join stay one polyline, so a fence that leaves the view
            // and comes back becomes separate pieces.
            if (!pieces.empty() && pieces.back().back() == a)
                pieces.back().push_back(b);
            else
                pieces.push_back({a, b});
        }
    }
    std::vector<ObjectId> out;
    // seen drops ids found by more than one piece; with several pieces the result is reordered by
    // slot, and the stable sort keeps the order of equal slots.
    std::unordered_set<ObjectId> seen;
    for (const auto& piece : pieces)
        for (ObjectId id : idx->fence(piece))
            if (seen.insert(id).second) out.push_back(id);
    if (pieces.size() > 1)
        std::stable_sort(out.begin(), out.end(), [](ObjectId a, ObjectId b) { return a.slot() < b.slot(); });
    return out;
}

std::vector<ObjectId> allDrawingIds(Database* db) {
    std::vector<ObjectId> out;
    if (!db) return out;
    // Collects the entities of every layout's block in layout order with no erased test here;
    // ssget's filter check later drops ids whose entity is erased.
    for (ObjectId lid : db->layoutIds()) {
        ObjectPtr<Layout> l(lid, OpenMode::forRead);
        if (!l) continue;
        ObjectPtr<BlockTableRecord> block(l->getBlockTableRecordId(), OpenMode::forRead);
        if (!block) continue;
        for (ObjectId id : block->entityIds()) out.push_back(id);
    }
    return out;
}

// Only the current space, and only entities that peekEntity still returns.
std::vector<ObjectId> currentSpaceIds(Document* d) {
    std::vector<ObjectId> out;
    if (!d) return out;
    ObjectPtr<BlockTableRecord> block(live::currentSpaceId(d->database()), OpenMode::forRead);
    if (block)
        for (ObjectId id : block->entityIds())
            if (peekEntity(id)) out.push_back(id);
    return out;
}

// Half the pick square in world units is PICKBOX pixels times VIEWSIZE over the screen height; for
// example, 3 × 600 / 800 gives 2.25. A screen height or view size that is not positive gives 1e-6.
double pickRadius() {
    int box = 3;
    getVar(L"PICKBOX", box);
    double size = 0;
    getVar(L"VIEWSIZE", size);
    int h = editor().screenHeight();
    if (h <= 0 || size <= 0) return 1e-6;
    return std::max(box, 1) * size / h;
}

PromptStatus finish(const SelectionSet& work, SelectionSet& out) {
    out = work;
    // An empty selection is still copied out, but reports error.
    return out.empty() ? PromptStatus::error : PromptStatus::normal;
}

// The person's side of a selection.
class Picker {
public:
    // rq_ is a reference, so the request must outlive the picker.
    Picker(const Editor::SelectRequest& rq, bool single) : rq_(rq), single_(single) {}

    PromptStatus run(SelectionSet& out) {
        const std::wstring addPrompt =
            rq_.addPrompt.empty() ? std::wstring(L"\nSelect objects: ") : rq_.addPrompt;
        const std::wstring removePrompt =
            rq_.removePrompt.empty() ? std::wstring(L"\nRemove objects: ") : rq_.removePrompt;
        for (;;) {
            const std::wstring& prompt = removing_ ? removePrompt : addPrompt;
            printMessage(prompt);
            live::Input in = live::readAnswer();
            // -1 means nothing to report, -2 cancels the selection, and 0 or more is the number of
            // entities added or removed.
            int changed = -1;
            switch (in.kind) {
            case live::Input::Kind::end:
                live::untoldPrompt(prompt);
                return PromptStatus::cancel;
            case live::Input::Kind::cancel:
                return PromptStatus::cancel;
            case live::Input::Kind::selection:
                changed = apply(in.selection ? in.selection->ids() : std::vector<ObjectId>{});
                break;
            case live::Input::Kind::point:
                changed = pickOrWindow(in.point);
                break;
            case live::Input::Kind::text: {
                std::wstring t = live::trim(in.text);
                // An empty answer ends the selection; finish reports error when nothing was
                // chosen.
                if (t.empty()) return finish(work_, out);
                Point3d p;
                bool has3d = false;
                if (live::parsePoint(t, p, has3d)) {
                    changed = pickOrWindow(p);
                    break;
                }
                std::wstring kw;
                if (!live::matchKeyword(L"Window Crossing Fence ALL Remove Add", t, kw)) {
                    printMessage(L"\n*Invalid selection*");
                    continue;
                }
                if (kw == L"Remove") {
                    removing_ = true;
                    continue;
                }
                if (kw == L"Add") {
                    removing_ = false;
                    continue;
                }
                if (kw == L"ALL")
                    changed = apply(currentSpaceIds(curDoc()));
                else if (kw == L"Fence")
                    changed = fence();
                else
                    changed = window(kw == L"Crossing");
                if (changed == -2) return PromptStatus::cancel;
                break;
            }
            }
            if (changed == -2) return PromptStatus::cancel;
            if (changed >= 0) {
                printMessage(L"\n" + std::to_wstring(changed) + (removing_ ? L" removed" : L" found"));
                // In single mode, the first answer that adds at least one entity ends the
                // selection.
                if (single_ && changed > 0 && !removing_) return finish(work_, out);
            }
        }
    }

private:
    // Adds (or removes) the ids that pass the filter; the number changed.
    int apply(const std::vector<ObjectId>& ids) {
        // Counts only the ids that pass the filter and for which add or remove reports true.
        int n = 0;
        for (ObjectId id : ids) {
            if (!Editor::matchesFilter(id, rq_.filter)) continue;
            if (removing_ ? work_.remove(id) : work_.add(id)) ++n;
        }
        return n;
    }

    // A pick at the point comes first. With no hit, the point becomes a window corner, and an
    // opposite corner to its left (q.x < p.x) makes a crossing. Cancel at the corner gives -2; any
    // other non-normal answer gives 0.
    int pickOrWindow(const Point3d& p) {
        live::pointGiven(p);
        ObjectId hit = live::pickAt(p, rq_.filter);
        if (!hit.isNull()) return apply({hit});
        Point3d q;
        PromptStatus s = editor().getCorner(p, L"\nSpecify opposite corner: ", q);
        if (s == PromptStatus::cancel) return -2;
        if (s != PromptStatus::normal) return 0;
        return apply(windowIds(curDoc(), p, q, q.x < p.x));
    }

    int window(bool crossing) {
        Point3d a, b;
        // Any non-normal answer at either corner cancels the whole selection, not only this
        // window.
        if (editor().getPoint(nullptr, L"\nSpecify first corner: ", a) != PromptStatus::normal) return -2;
        if (editor().getCorner(a, L"\nSpecify opposite corner: ", b) != PromptStatus::normal) return -2;
        return apply(windowIds(curDoc(), a, b, crossing));
    }

    int fence() {
        std::vector<Point3d> pts;
        Point3d p;
        if (editor().getPoint(nullptr, L"\nSpecify first fence point: ", p) != PromptStatus::normal)
            return -2;
        pts.push_back(p);
        for (;;) {
            // Each next point is asked with the previous one as its base; none ends the fence, and
            // any other non-normal answer cancels.
            PromptStatus s = editor().getPoint(&pts.back(), L"\nSpecify next fence point: ", p);
            if (s == PromptStatus::none) break;
            if (s != PromptStatus::normal) return -2;
            pts.push_back(p);
        }
        return apply(fenceIds(curDoc(), pts));
    }

    const Editor::SelectRequest& rq_;
    bool single_;
    bool removing_ = false;
    SelectionSet work_;
};

} // namespace

bool Editor::matchesFilter(ObjectId entity, const ResBuf* filter) {
    // Null or erased ids never match, and a null filter accepts every live entity. The filter is
    // read as an implicit AND; the empty closing tag matches no "-4" cell in practice, so
    // evaluation runs to the end of the list.
    const Entity* e = peekEntity(entity);
    if (!e) return false;
    if (!filter) return true;
    const ResBuf* rb = filter;
    return evalList(e, rb, L"", Op::all);
}

namespace live {

ObjectId pickAt(const Point3d& ucsPoint, const ResBuf* filter) {
    Document* d = curDoc();
    NestingBudget budget(L"the selection");
    SpatialIndex* idx = currentIndex(d);
    if (!idx) return {};
    Point3d w = ucsPoint.transformedBy(ucsOf(d));
    double r = pickRadius();
    // Searches a square of pickRadius around the point in world XY. Hits are scanned from last to
    // first, so the last one the index returns that passes the filter wins.
    std::vector<ObjectId> hits = idx->crossing(Point2d(w.x - r, w.y - r), Point2d(w.x + r, w.y + r));
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (Editor::matchesFilter(*it, filter)) return *it;
    return {};
}

} // namespace live

PromptStatus Editor::ssget(const SelectRequest& request, SelectionSet& ss) {
    // ss is cleared first, so a rejected call leaves it empty. The mode is trimmed and upper-cased
    // with a leading '_' dropped, so "_w" becomes "W".
    ss.clear();
    std::wstring mode = live::upper(live::trim(request.mode));
    if (!mode.empty() && mode[0] == L'_') mode.erase(0, 1);
    Document* d = curDoc();
    SelectionSet work;
    auto take = [&](const std::vector<ObjectId>& ids) {
        for (ObjectId id : ids)
            if (matchesFilter(id, request.filter)) work.add(id);
        return finish(work, ss);
    };
    // With no current document, the working database is used.
    if (mode == L"X") return take(allDrawingIds(d ? d->database() : workingDatabase()));
    if (mode == L"W" || mode == L"C") {
        // W and C take the first two points; more points are ignored.
        if (request.points.size() < 2) return PromptStatus::rejected;
        return take(windowIds(d, request.points[0], request.points[1], mode == L"C"));
    }
    if (mode == L"F") {
        if (request.points.size() < 2) return PromptStatus::rejected;
        return take(fenceIds(d, request.points));
    }
    // An empty mode or one starting with ':' runs the interactive picker; any mode containing
    // ":S", such as ":S:E", stops after the first pick that adds something.
    if (mode.empty() || mode[0] == L':') {
        bool single = mode.find(L":S") != std::wstring::npos;
        Picker picker(request, single);
        return picker.run(ss);
    }
    return PromptStatus::rejected;
}

PromptStatus Editor::ssgetFence(const ResBuf* points, const ResBuf* filter, SelectionSet& ss) {
    SelectRequest rq;
    rq.mode = L"F";
    rq.filter = filter;
    // Only the cells the test accepts give fence points; the others are skipped, and fewer than
    // two points makes ssget reject the call.
    for (const ResBuf* rb = points; rb; rb = rb->next)
        if (rb->kind() == RbKind::point || rb->restype == 5002 || rb->restype == 5009)
            rq.points.push_back(rb->point);
    return ssget(rq, ss);
}

PromptStatus Editor::entSel(const std::wstring& prompt, ObjectId& id, Point3d& pickPoint) {
    // Repeats the prompt until it gets a hit, a selection answer, an empty answer or the end of
    // input.
    const std::wstring shown = prompt.empty() ? std::wstring(L"\nSelect object: ") : prompt;
    for (;;) {
        printMessage(shown);
        live::Input in = live::readAnswer();
        Point3d p;
        bool has3d = false;
        switch (in.kind) {
        case live::Input::Kind::end:
            return live::untoldPrompt(shown);
        case live::Input::Kind::cancel:
            return live::cancelStatus();
        case live::Input::Kind::point:
            p = in.point;
            break;
        case live::Input::Kind::selection:
            // A ready selection answer gives its first entity, with the cursor as the pick point;
            // an empty selection asks again.
            if (in.selection && !in.selection->empty()) {
                id = in.selection->name(0);
                pickPoint = cursorPoint();
                return PromptStatus::normal;
            }
            continue;
        case live::Input::Kind::text:
            // Empty text returns error and leaves id and pickPoint unchanged.
            if (live::trim(in.text).empty()) return PromptStatus::error;
            if (!live::parsePoint(live::trim(in.text), p, has3d)) {
                printMessage(L"\n*Invalid selection*");
                continue;
            }
            break;
        }
        live::pointGiven(p);
        // The pick uses no filter; a miss prints "Nothing found" and asks again.
        ObjectId hit = live::pickAt(p, nullptr);
        if (hit.isNull()) {
            printMessage(L"\nNothing found");
            continue;
        }
        id = hit;
        pickPoint = p;
        return PromptStatus::normal;
    }
}

} // namespace cad
