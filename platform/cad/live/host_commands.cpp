// The host's own commands: -PLOTSTAMP, COPY, DRAWORDER, ATTSYNC, CLOSE, MENU, ZOOM (and -PLOT of
// the plot side, cad/plot_engine.h).
#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/layout.h"
#include "cad/menus.h"
#include "cad/plot_engine.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "cad/text.h"
#include "live.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <map>

namespace cad {

namespace {

void plotStampCommand() {
    for (;;) {
        editor().initGet(0, L"On OFF");
        std::wstring kw;
        std::wstring prompt =
            std::wstring(L"\nEnter an option [On/OFF] <") + (plotStampOn() ? L"On" : L"OFF") + L">: ";
        if (editor().getKword(prompt, kw) != PromptStatus::normal) return;
        live::setPlotStamp(kw == L"On");
    }
}

// One copy per call (COPYMODE 1): objects, base point, second point.
void copyCommand() {
    SelectionSet ss;
    Editor::SelectRequest rq;
    if (editor().ssget(rq, ss) != PromptStatus::normal) return;
    Point3d base, second;
    if (editor().getPoint(nullptr, L"\nSpecify base point or [Displacement] <Displacement>: ", base) !=
        PromptStatus::normal)
        return;
    PromptStatus s =
        editor().getPoint(&base, L"\nSpecify second point or <use first point as displacement>: ", second);
    if (s == PromptStatus::none) {
        second = Point3d(base.x * 2, base.y * 2, base.z * 2);
    } else if (s != PromptStatus::normal) {
        return;
    }
    Point3d d;
    editor().trans(Point3d(second.x - base.x, second.y - base.y, second.z - base.z), CoordSys::ucs,
                   CoordSys::wcs, true, d);
    Matrix3d move = Matrix3d::translation(Vector3d(d.x, d.y, d.z));
    for (ObjectId id : ss.ids()) {
        ObjectPtr<Entity> src(id, OpenMode::forRead);
        if (!src) continue;
        Entity* copy = nullptr;
        if (src->getTransformedCopy(move, copy) != Status::ok || !copy) continue;
        ObjectId owner = src->ownerId();
        src.close();
        ObjectPtr<BlockTableRecord> block(owner, OpenMode::forWrite);
        ObjectId newId;
        if (!block || block->appendAcDbEntity(newId, copy) != Status::ok) {
            delete copy;
            continue;
        }
        copy->close();
    }
}

// Moves the objects of one space to the front or the back of its drawing order, or just
// above or under the reference objects.
void reorder(ObjectId spaceId, const std::vector<ObjectId>& moving, const std::wstring& how,
             const std::vector<ObjectId>& refs) {
    ObjectPtr<BlockTableRecord> block(spaceId, OpenMode::forWrite);
    if (!block) return;
    std::vector<ObjectId> order = block->drawOrderIds();
    auto isMoving = [&](ObjectId id) { return std::find(moving.begin(), moving.end(), id) != moving.end(); };
    std::vector<ObjectId> rest, moved;
    for (ObjectId id : order) (isMoving(id) ? moved : rest).push_back(id);
    std::vector<ObjectId> result;
    if (how == L"Front") {
        result = rest;
        result.insert(result.end(), moved.begin(), moved.end());
    } else if (how == L"Back") {
        result = moved;
        result.insert(result.end(), rest.begin(), rest.end());
    } else {
        auto isRef = [&](ObjectId id) { return std::find(refs.begin(), refs.end(), id) != refs.end(); };
        std::size_t at = how == L"Above" ? 0 : rest.size();
        for (std::size_t i = 0; i < rest.size(); ++i)
            if (isRef(rest[i])) {
                if (how == L"Above")
                    at = i + 1;
                else {
                    at = i;
                    break;
                }
            }
        result.assign(rest.begin(), rest.begin() + long(at));
        result.insert(result.end(), moved.begin(), moved.end());
        result.insert(result.end(), rest.begin() + long(at), rest.end());
    }
    block->setEntityOrder(result);
}

void drawOrderCommand() {
    SelectionSet ss;
    Editor::SelectRequest rq;
    if (editor().ssget(rq, ss) != PromptStatus::normal) return;
    editor().initGet(0, L"Above Under Front Back");
    std::wstring how;
    PromptStatus s = editor().getKword(
        L"\nEnter object ordering option [Above objects/Under objects/Front/Back] <Back>: ", how);
    if (s == PromptStatus::none)
        how = L"Back";
    else if (s != PromptStatus::normal)
        return;
    std::vector<ObjectId> refs;
    if (how == L"Above" || how == L"Under") {
        SelectionSet r;
        Editor::SelectRequest rr;
        rr.addPrompt = L"\nSelect reference objects: ";
        if (editor().ssget(rr, r) != PromptStatus::normal) return;
        refs = r.ids();
    }
    std::map<ObjectId, std::vector<ObjectId>> bySpace;
    for (ObjectId id : ss.ids()) {
        ObjectPtr<Entity> e(id, OpenMode::forRead);
        if (e) bySpace[e->ownerId()].push_back(id);
    }
    for (auto& [space, ids] : bySpace) reorder(space, ids, how, refs);
}

ObjectId definitionOf(const BlockReference* ref) {
    ObjectId dyn = ref->dynamicBlockTableRecord();
    return dyn.isNull() ? ref->blockTableRecord() : dyn;
}

// Makes the attributes of one reference again from the block's definitions. A reference with
// an attribute that cannot be opened for write (one on a locked layer) is left as it is, so
// that no tag is kept beside its new copy: false then.
bool syncReference(ObjectId refId, const std::vector<ObjectId>& defs) {
    ObjectPtr<BlockReference> ref(refId, OpenMode::forWrite);
    if (!ref) return ref.openStatus() != Status::onLockedLayer;
    std::vector<ObjectPtr<Attribute>> atts;
    for (ObjectId aid : ref->attributeIds()) {
        ObjectPtr<Attribute> att(aid, OpenMode::forWrite);
        if (att)
            atts.push_back(std::move(att));
        else if (att.openStatus() != Status::wasErased)
            return false;
    }
    std::map<std::wstring, std::wstring> values;
    for (auto& att : atts) {
        values[live::upper(att->tag())] = att->mtextContentsOrText();
        att->erase();
    }
    atts.clear();
    Matrix3d xform = ref->blockTransform();
    for (ObjectId did : defs) {
        ObjectPtr<AttributeDefinition> def(did, OpenMode::forRead);
        if (!def || def->isConstant()) continue;
        auto* att = new Attribute();
        att->setPropertiesFrom(def.get());
        att->setAttributeFromBlock(def.get(), xform);
        auto it = values.find(live::upper(def->tag()));
        if (it != values.end() && !att->isMTextAttribute()) att->setTextString(it->second);
        ObjectId newId;
        if (ref->appendAttribute(newId, att) != Status::ok) {
            delete att;
            continue;
        }
        att->close();
    }
    return true;
}

void attSyncCommand() {
    Database* db = workingDatabase();
    if (!db) return;
    ObjectId blockId;
    for (;;) {
        editor().initGet(0, L"? Name Select");
        std::wstring kw;
        PromptStatus s = editor().getKword(L"\nEnter an option [?/Name/Select] <Select>: ", kw);
        if (s == PromptStatus::none)
            kw = L"Select";
        else if (s != PromptStatus::normal)
            return;
        if (kw == L"?") {
            ObjectPtr<BlockTable> table(db->blockTableId(), OpenMode::forRead);
            if (!table) return;
            for (ObjectId id : table->recordIds()) {
                ObjectPtr<BlockTableRecord> rec(id, OpenMode::forRead);
                if (rec && !rec->isLayout() && rec->hasAttributeDefinitions())
                    printMessage(L"\n  " + rec->getName());
            }
            continue;
        }
        if (kw == L"Name") {
            std::wstring name;
            if (editor().getString(true, L"\nEnter name of block to synchronize: ", name) !=
                PromptStatus::normal)
                return;
            blockId = db->blockId(live::trim(name));
            if (blockId.isNull()) {
                printMessage(L"\nBlock \"" + live::trim(name) + L"\" not found.");
                return;
            }
        } else {
            ObjectId picked;
            Point3d at;
            if (editor().entSel(L"\nSelect a block: ", picked, at) != PromptStatus::normal) return;
            ObjectPtr<BlockReference> ref(picked, OpenMode::forRead);
            if (!ref) {
                printMessage(L"\nThe object is not a block reference.");
                return;
            }
            blockId = definitionOf(ref.get());
        }
        break;
    }
    std::size_t locked = 0;
    if (synchronizeAttributes(blockId, &locked) == Status::notApplicable)
        printMessage(L"\nThis block has no attribute definitions.");
    if (locked != 0)
        printMessage(L"\n" + std::to_wstring(locked) +
                     (locked == 1 ? L" reference was" : L" references were") + L" left as " +
                     (locked == 1 ? L"it is" : L"they are") + L": on a locked layer.");
}

void closeCommand() {
    Document* doc = docManager().curDocument();
    if (!doc) return;
    if (doc->dbmod() != 0) {
        editor().initGet(0, L"Yes No Cancel");
        std::wstring kw;
        PromptStatus s =
            editor().getKword(L"\nSave changes to " + doc->docTitle() + L"? [Yes/No/Cancel] <Yes>: ", kw);
        if (s == PromptStatus::none)
            kw = L"Yes";
        else if (s != PromptStatus::normal)
            return;
        if (kw == L"Cancel") return;
        if (kw == L"Yes") {
            std::wstring path = doc->fileName();
            if (path.empty() &&
                editor().getString(true, L"\nSave drawing as: ", path) != PromptStatus::normal)
                return;
            std::wstring message;
            if (docManager().saveDocumentAs(doc, path, kOwnDrawingVersion, &message) != Status::ok) {
                printMessage(L"\nCannot save " + path + L": " + message);
                return;
            }
        }
    }
    docManager().closeDocument(doc);
}

// ---- ZOOM ----
//
// The host's prompts and the options that change the view of the current viewport:
//   Specify corner of window, enter a scale factor (nX or nXP), or
//   [All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>:
// a point is the first corner of a window ("Specify opposite corner: "); Window asks both
// corners ("Specify first corner: "); Extents fits the extents of the current space; All
// fits the extents and the limits together; Center asks "Specify center point: " and
// "Enter magnification or height <H>: " (a height, or nX for the current height / n); nX
// at the first prompt zooms about the view's centre; Enter is the real-time zoom, which
// waits for Esc or Enter and changes nothing here. Dynamic, Previous, Scale and Object are not
// offered by this host: they are named as such and the view stays. A scale relative to paper
// space (nXP) is not read: it gets the answer to any input not understood, and the view stays.

// A height as the host shows it (four decimals).
std::wstring zoomNumber(double v) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.4f", v);
    return buf;
}

// "nX" (n > 0): the factor n.
bool zoomFactor(const std::wstring& text, double& n) {
    if (text.size() < 2 || std::towupper(static_cast<wint_t>(text.back())) != L'X') return false;
    return live::parseReal(text.substr(0, text.size() - 1), n) && n > 0;
}

// The current view fitted to a box of world coordinates (seen along the view direction).
Status zoomToWorldBox(const Extents3d& box) {
    if (box.isEmpty()) return Status::invalidInput;
    ViewData v;
    if (Status s = editor().getCurrentView(v); s != Status::ok) return s;
    const Point3d& a = box.minPoint();
    const Point3d& b = box.maxPoint();
    Extents3d dcs;
    for (int i = 0; i < 8; ++i) {
        Point3d c((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z), d;
        editor().trans(c, CoordSys::wcs, CoordSys::dcs, false, d);
        dcs.addPoint(d);
    }
    // A hair of room, so that what lies on the edge of the box is inside the view.
    const double w = dcs.maxPoint().x - dcs.minPoint().x, h = dcs.maxPoint().y - dcs.minPoint().y;
    const double room = std::max(w, h) * 1e-9 + 1e-9;
    v.center = Point2d((dcs.minPoint().x + dcs.maxPoint().x) / 2, (dcs.minPoint().y + dcs.maxPoint().y) / 2);
    v.width = w + 2 * room;
    v.height = h + 2 * room;
    return editor().setCurrentView(v);
}

// The extents of the current space (recomputed as the host does), empty when it holds nothing.
Extents3d currentSpaceExtents() {
    Database* db = workingDatabase();
    Extents3d ext;
    if (!db) return ext;
    const bool paper = live::currentSpaceId(db) != db->modelSpaceId();
    db->updateExt(paper);
    const HeaderValue* mn = db->headerVar(paper ? L"$PEXTMIN" : L"$EXTMIN");
    const HeaderValue* mx = db->headerVar(paper ? L"$PEXTMAX" : L"$EXTMAX");
    if (mn && mx && mn->point.x <= mx->point.x && mn->point.y <= mx->point.y) {
        ext.addPoint(mn->point);
        ext.addPoint(mx->point);
    }
    return ext;
}

Extents3d currentSpaceLimits() {
    Database* db = workingDatabase();
    Extents3d lim;
    if (!db) return lim;
    const bool paper = live::currentSpaceId(db) != db->modelSpaceId();
    const HeaderValue* mn = db->headerVar(paper ? L"$PLIMMIN" : L"$LIMMIN");
    const HeaderValue* mx = db->headerVar(paper ? L"$PLIMMAX" : L"$LIMMAX");
    if (mn && mx) {
        lim.addPoint(Point3d(mn->point.x, mn->point.y, 0));
        lim.addPoint(Point3d(mx->point.x, mx->point.y, 0));
    }
    return lim;
}

void zoomWindowFrom(const Point3d& first) {
    Point3d second;
    if (editor().getCorner(first, L"\nSpecify opposite corner: ", second) != PromptStatus::normal) return;
    if (std::fabs(second.x - first.x) < 1e-12 && std::fabs(second.y - first.y) < 1e-12) {
        printMessage(L"\n*Invalid window*");
        return;
    }
    editor().zoomWindow(first, second);
}

void zoomCenter() {
    Point3d centre;
    if (editor().getPoint(nullptr, L"\nSpecify center point: ", centre) != PromptStatus::normal) return;
    ViewData v;
    if (editor().getCurrentView(v) != Status::ok) return;
    double height = v.height;
    for (;;) {
        std::wstring answer;
        if (editor().getString(false, L"\nEnter magnification or height <" + zoomNumber(v.height) + L">: ",
                               answer) != PromptStatus::normal)
            return;
        double n = 0;
        if (answer.empty()) break;
        if (zoomFactor(answer, n)) {
            height = v.height / n;
            break;
        }
        if (live::parseReal(answer, n) && n > 0) {
            height = n;
            break;
        }
        printMessage(L"\nRequires a distance, numberX, or option keyword.");
    }
    Point3d d;
    editor().trans(centre, CoordSys::ucs, CoordSys::dcs, false, d);
    v.center = Point2d(d.x, d.y);
    v.width = 0;
    v.height = height;
    editor().setCurrentView(v);
}

void zoomCommand() {
    editor().initGet(InitGet::arbitraryInput, L"All Center Dynamic Extents Previous Scale Window Object");
    Point3d first;
    PromptStatus s =
        editor().getPoint(nullptr,
                          L"\nSpecify corner of window, enter a scale factor (nX or nXP), or\n"
                          L"[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>: ",
                          first);
    if (s == PromptStatus::normal) {
        zoomWindowFrom(first);
        return;
    }
    if (s == PromptStatus::none) {
        // Real time: the view would follow the mouse until Esc or Enter.
        std::wstring answer;
        editor().getString(false, L"\nPress ESC or ENTER to exit, or right-click to display shortcut menu.",
                           answer);
        return;
    }
    if (s != PromptStatus::keyword) return;
    std::wstring kw;
    editor().getInput(kw);
    double n = 0;
    if (kw == L"Extents") {
        Extents3d ext = currentSpaceExtents();
        zoomToWorldBox(ext.isEmpty() ? currentSpaceLimits() : ext);
    } else if (kw == L"All") {
        Extents3d all = currentSpaceLimits();
        all.addExt(currentSpaceExtents());
        zoomToWorldBox(all);
    } else if (kw == L"Window") {
        if (editor().getPoint(nullptr, L"\nSpecify first corner: ", first) == PromptStatus::normal)
            zoomWindowFrom(first);
    } else if (kw == L"Center") {
        zoomCenter();
    } else if (zoomFactor(kw, n)) {
        ViewData v;
        if (editor().getCurrentView(v) != Status::ok) return;
        v.width /= n;
        v.height /= n;
        editor().setCurrentView(v);
    } else if (kw == L"Dynamic" || kw == L"Previous" || kw == L"Scale" || kw == L"Object") {
        printMessage(L"\nZOOM " + kw + L" is not offered by this host; the view stays.");
    } else {
        printMessage(L"\nRequires a point, numberX, numberXP or option keyword; the view stays.");
    }
}

} // namespace

Status synchronizeAttributes(ObjectId blockId, std::size_t* leftLocked) {
    if (leftLocked) *leftLocked = 0;
    Database* db = blockId.database();
    if (!db) return Status::keyNotFound;
    std::vector<ObjectId> defs;
    {
        ObjectPtr<BlockTableRecord> block(blockId, OpenMode::forRead);
        if (!block) return Status::keyNotFound;
        for (ObjectId id : block->entityIds())
            if (id.objectClass() && id.objectClass()->isDerivedFrom(AttributeDefinition::desc()))
                defs.push_back(id);
    }
    if (defs.empty()) return Status::notApplicable;
    // Every reference of the block anywhere in the drawing.
    std::vector<ObjectId> refs;
    {
        ObjectPtr<BlockTable> table(db->blockTableId(), OpenMode::forRead);
        if (!table) return Status::keyNotFound;
        for (ObjectId rid : table->recordIds()) {
            ObjectPtr<BlockTableRecord> rec(rid, OpenMode::forRead);
            if (!rec) continue;
            for (ObjectId id : rec->entityIds()) {
                ObjectPtr<BlockReference> ref(id, OpenMode::forRead);
                if (ref && definitionOf(ref.get()) == blockId) refs.push_back(id);
            }
        }
    }
    for (ObjectId id : refs)
        if (!syncReference(id, defs) && leftLocked) ++*leftLocked;
    return Status::ok;
}

namespace live {

void registerBuiltInCommands() {
    registerHostCommand(L"-PLOTSTAMP", plotStampCommand);
    registerHostCommand(L"COPY", copyCommand);
    registerHostCommand(L"DRAWORDER", drawOrderCommand);
    registerHostCommand(L"ATTSYNC", attSyncCommand);
    registerHostCommand(L"CLOSE", closeCommand);
    registerHostCommand(L"MENU", reloadMenus);
    registerHostCommand(L"-PLOT", plotCommand);
    registerHostCommand(L"ZOOM", zoomCommand);
}

} // namespace live
} // namespace cad
