// The CAD helper's entity family: appending to a space or a block, the
// spaces and layouts, making lines, light polylines and texts, erasing with
// the layer unlocked for the time, transforms, and the text of text-like
// entities.
#include "core/cad_helper.h"
#include "core/cad_helper_detail.h"

#include "cad/curves.h"
#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/layout.h"
#include "cad/sysvars.h"
#include "cad/text.h"

#include <algorithm>
#include <numbers>

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Status;

namespace {

OpenMode modeOf(bool forWrite) {
    return forWrite ? OpenMode::forWrite : OpenMode::forRead;
}

// The record of the name in the database's block table, opened; the table is
// closed again.
cad::BlockTableRecord* openBlockNamed(cad::Database* db, const wchar_t* name, bool forWrite) {
    // A null database gives null; the table is opened only for reading and closed before the
    // record is opened, so the caller holds just the returned record and must close it.
    if (!db) return nullptr;
    cad::BlockTable* table = nullptr;
    if (db->getBlockTable(table, OpenMode::forRead) != Status::ok) return nullptr;
    ObjectId id;
    Status s = table->getAt(name, id);
    table->close();
    if (s != Status::ok) return nullptr;
    cad::BlockTableRecord* rec = nullptr;
    if (cad::openObject(rec, id, modeOf(forWrite)) != Status::ok) return nullptr;
    return rec;
}

// Colour and layer of an entity and of the sub-entities it carries before it
// joins a drawing (the attributes of a block reference).
void setColorWithSubents(cad::Entity* e, int colorIndex) {
    e->setColorIndex(colorIndex);
    // Other entity kinds get only their own colour; a block reference also passes it to each
    // pending attribute so they match once appended.
    if (auto* ref = dynamic_cast<cad::BlockReference*>(e))
        for (auto& att : ref->pendingAttributes()) att->setColorIndex(colorIndex);
}

void setLayerWithSubents(cad::Entity* e, ObjectId layerId) {
    e->setLayer(layerId);
    if (auto* ref = dynamic_cast<cad::BlockReference*>(e))
        for (auto& att : ref->pendingAttributes()) att->setLayer(layerId);
}

// Hands a new entity to AppendEntity in the current space, closed; frees it
// when it could not be appended.
ObjectId appendNew(std::unique_ptr<cad::Entity> entity, int colorIndex, ObjectId layerId) {
    // Appends to the current space (null owner) and closes the entity; on failure the unique_ptr
    // still owns it and frees it on return.
    ObjectId id = Cad_Helper::AppendEntity(entity.get(), colorIndex, true, layerId, ObjectId());
    if (!id.isNull()) entity.release(); // the drawing owns it now
    return id;
}

// Erases one entity when it can be opened for write.
bool eraseOne(ObjectId id) {
    // An id that cannot be opened for write gives false without erasing anything.
    ObjectPtr<cad::Entity> e(id, OpenMode::forWrite);
    if (!e) return false;
    return e->erase() == Status::ok;
}

void replaceAll(std::wstring& s, const std::wstring& from, const std::wstring& to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // scanned again; replacing \n with \P in A\nB gives A\PB in one pass.
    for (std::size_t pos = s.find(from); pos != std::wstring::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

} // namespace

// ---- appending and spaces ----

ObjectId Cad_Helper::AppendEntity(cad::Entity* entity, int colorIndex, bool close, ObjectId layerId,
                                  ObjectId ownerId) {
    // A null entity gives a null id. The caller keeps ownership of entity until an append
    // succeeds; on any failure it is neither closed nor freed here.
    if (!entity) return ObjectId();
    cad::BlockTableRecord* owner = nullptr;
    // A null ownerId means the current space of the working database, chosen by IsPaperSpace.
    if (ownerId.isNull()) {
        owner = OpenCurrentSpace(cad::workingDatabase(), true);
    } else if (cad::openObject(owner, ownerId, OpenMode::forWrite) != Status::ok) {
        owner = nullptr;
    }
    if (!owner) return ObjectId();
    // The owner is handed to an ObjectPtr so it is released on every return path below.
    ObjectPtr<cad::BlockTableRecord> ownerHold(owner);

    // Only indexes 1 to 256 are applied; 0 or any other value keeps the entity's own colour.
    if (colorIndex >= 1 && colorIndex <= 256) setColorWithSubents(entity, colorIndex);
    if (!layerId.isNull()) setLayerWithSubents(entity, layerId);
    ObjectId id;
    if (owner->appendAcDbEntity(id, entity) != Status::ok) return ObjectId();
    // With close false the entity stays open and the caller must close it.
    if (close) entity->close();
    return id;
}

cad::BlockTableRecord* Cad_Helper::OpenCurrentSpace(cad::Database* db, bool forWrite) {
    return IsPaperSpace() ? OpenPaperSpace(db, forWrite) : OpenModelSpace(db, forWrite);
}

cad::BlockTableRecord* Cad_Helper::OpenModelSpace(cad::Database* db, bool forWrite) {
    return openBlockNamed(db, L"*Model_Space", forWrite);
}

cad::BlockTableRecord* Cad_Helper::OpenPaperSpace(cad::Database* db, bool forWrite) {
    return openBlockNamed(db, L"*Paper_Space", forWrite);
}

bool Cad_Helper::IsPaperSpace() {
    // CVPORT reads 1 when paper space is current; a failed read counts as model space.
    int cvport = 0;
    return cad::getVar(L"CVPORT", cvport) == Status::ok && cvport == 1;
}

void Cad_Helper::ActivateLayoutOf(ObjectId blockRecordId) {
    if (blockRecordId.isNull()) return;
    // Each record is opened in its own block, so it is closed before the next opening and before
    // the layout switch.
    ObjectId layoutId;
    {
        ObjectPtr<cad::BlockTableRecord> rec(blockRecordId, OpenMode::forRead);
        if (!rec) return;
        layoutId = rec->getLayoutId();
    }
    if (layoutId.isNull()) return;
    std::wstring name;
    {
        ObjectPtr<cad::Layout> layout(layoutId, OpenMode::forRead);
        if (!layout) return;
        name = layout->getLayoutName();
    }
    // The host switches layouts through its current-tab variable.
    cad::setVar(L"CTAB", name);
}

// Adds the ids of the block's entities to ids without clearing it; a record that cannot be opened
// adds nothing.
void Cad_Helper::CollectBlockEntities(std::vector<ObjectId>& ids, ObjectId blockRecordId) {
    ObjectPtr<cad::BlockTableRecord> rec(blockRecordId, OpenMode::forRead);
    if (!rec) return;
    for (ObjectId id : rec->entityIds(true)) ids.push_back(id);
}

// ---- creating entities ----

ObjectId Cad_Helper::AddLineAt(double x, double y, double x1, double y1, double x2, double y2, int colorIndex,
                               ObjectId layerId, ObjectId linetypeId) {
    // Both end points are shifted by x, y and lie at z 0; x 10 with x1 2 and x2 5 gives ends at x
    // 12 and 15.
    auto line = std::make_unique<cad::Line>(cad::Point3d(x + x1, y + y1, 0), cad::Point3d(x + x2, y + y2, 0));
    if (!linetypeId.isNull()) line->setLinetype(linetypeId);
    return appendNew(std::move(line), colorIndex, layerId);
}

ObjectId Cad_Helper::AddLine(double x1, double y1, double x2, double y2, int colorIndex, ObjectId layerId,
                             ObjectId linetypeId) {
    return AddLineAt(0, 0, x1, y1, x2, y2, colorIndex, layerId, linetypeId);
}

ObjectId Cad_Helper::AddPolylineAt(double x, double y, const std::vector<cad::Point2d>& points,
                                   int colorIndex, ObjectId layerId, ObjectId linetypeId, double width) {
    auto pline = std::make_unique<cad::Polyline>();
    // Vertices keep the order of points and are numbered from 0; each has bulge 0 and the same
    // start and end width.
    unsigned index = 0;
    for (const cad::Point2d& p : points)
        pline->addVertexAt(index++, cad::Point2d(x + p.x, y + p.y), 0.0, width, width);
    // The polyline is always left open.
    pline->setClosed(false);
    if (!linetypeId.isNull()) pline->setLinetype(linetypeId);
    return appendNew(std::move(pline), colorIndex, layerId);
}

ObjectId Cad_Helper::AddPolyline(const std::vector<cad::Point2d>& points, int colorIndex, ObjectId layerId,
                                 ObjectId linetypeId, double width) {
    return AddPolylineAt(0, 0, points, colorIndex, layerId, linetypeId, width);
}

ObjectId Cad_Helper::AddTextAt(double x, double y, double offsetX, double offsetY, const std::wstring& text,
                               double height, double widthFactor, int justification, double rotationDegrees,
                               int colorIndex, ObjectId layerId, ObjectId styleId) {
    // The same point serves as position and as alignment point.
    const cad::Point3d p(x + offsetX, y + offsetY, 0);
    auto t = std::make_unique<cad::Text>();
    t->setPosition(p);
    t->setTextString(text);
    // justification packs two choices: the remainder by 3 picks left, centre or right and the
    // quotient picks bottom, top or middle; 4 gives centre and top, 6 gives left and middle. From
    // 9 up the vertical mode is left as it was, and negative values can land on the default cases,
    // which change nothing.
    switch (justification % 3) {
    case 0:
        t->setHorizontalMode(cad::TextHorzMode::left);
        break;
    case 1:
        t->setHorizontalMode(cad::TextHorzMode::center);
        break;
    case 2:
        t->setHorizontalMode(cad::TextHorzMode::right);
        break;
    default:
        break;
    }
    switch (justification / 3) {
    case 0:
        t->setVerticalMode(cad::TextVertMode::bottom);
        break;
    case 1:
        t->setVerticalMode(cad::TextVertMode::top);
        break;
    case 2:
        t->setVerticalMode(cad::TextVertMode::middle);
        break;
    default:
        break;
    }
    t->setNormal(cad::Vector3d::zAxis());
    t->setHeight(height);
    if (!styleId.isNull()) t->setTextStyle(styleId);
    // A width factor of 0 or less keeps the text's existing factor.
    if (widthFactor > 0) t->setWidthFactor(widthFactor);
    t->setAlignmentPoint(p);
    // Degrees become radians: 90 gives pi/2.
    t->setRotation(rotationDegrees / 180.0 * std::numbers::pi);
    // The insertion point follows the alignment point, as the host places it.
    if (!t->isDefaultAlignment()) t->adjustAlignment();
    return appendNew(std::move(t), colorIndex, layerId);
}

ObjectId Cad_Helper::AddText(double x, double y, const std::wstring& text, double height, double widthFactor,
                             int justification, double rotationDegrees, int colorIndex, ObjectId layerId,
                             ObjectId styleId) {
    return AddTextAt(0, 0, x, y, text, height, widthFactor, justification, rotationDegrees, colorIndex,
                     layerId, styleId);
}

// ---- erasing ----

bool Cad_Helper::EraseEntity(ObjectId id) {
    // The entity's layer is unlocked for the erase and then set back, so a locked layer stays
    // locked afterwards; an entity that cannot be read has a null layer and is erased as it
    // stands.
    ObjectId layer = GetEntityLayer(id);
    bool wasLocked = false;
    if (!layer.isNull()) {
        wasLocked = GetLayerState(layer, Cad_LayerLocked);
        SetLayerState(layer, Cad_LayerLocked, false);
    }
    bool erased = eraseOne(id);
    if (!layer.isNull()) SetLayerState(layer, Cad_LayerLocked, wasLocked);
    return erased;
}

bool Cad_Helper::EraseEntities(std::vector<ObjectId> ids) {
    // An empty list counts as success.
    if (ids.empty()) return true;
    // Only the first id's layer is unlocked and restored; ids on other layers are erased with
    // their layers as they are.
    ObjectId layer = GetEntityLayer(ids.front());
    bool wasLocked = false;
    if (!layer.isNull()) {
        wasLocked = GetLayerState(layer, Cad_LayerLocked);
        SetLayerState(layer, Cad_LayerLocked, false);
    }
    // One failure makes the result false, but the remaining ids are still tried.
    bool all = true;
    for (ObjectId id : ids)
        if (!eraseOne(id)) all = false;
    if (!layer.isNull()) SetLayerState(layer, Cad_LayerLocked, wasLocked);
    return all;
}

// Erases without touching layer locks and ignores failures.
void Cad_Helper::EraseIds(std::vector<ObjectId> ids) {
    for (ObjectId id : ids) eraseOne(id);
}

bool Cad_Helper::EraseId(ObjectId id) {
    return eraseOne(id);
}

ObjectId Cad_Helper::GetEntityLayer(ObjectId id) {
    ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
    // Null when the entity cannot be opened.
    return e ? e->layerId() : ObjectId();
}

// ---- moving and other edits ----

void Cad_Helper::TransformEntities(std::vector<ObjectId> ids, const cad::Matrix3d& matrix) {
    // Ids that cannot be opened for write are skipped without notice.
    for (ObjectId id : ids) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forWrite);
        if (e) e->transformBy(matrix);
    }
}

void Cad_Helper::RotateEntities(std::vector<ObjectId> ids, double angle, const cad::Point3d& centre) {
    // The rotation turns about the z axis through centre and is applied to each entity in turn.
    TransformEntities(std::move(ids), cad::Matrix3d::rotation(angle, cad::Vector3d::zAxis(), centre));
}

void Cad_Helper::RotateEntity(ObjectId id, double angle, const cad::Point3d& centre) {
    RotateEntities({id}, angle, centre);
}

// Returns the open status when the object cannot be opened for write; otherwise recording is
// turned off when enabled is false and on when it is true.
Status Cad_Helper::SetUndoRecording(ObjectId id, bool enabled) {
    ObjectPtr<cad::DbObject> o(id, OpenMode::forWrite);
    if (!o) return o.openStatus();
    o->disableUndoRecording(!enabled);
    return Status::ok;
}

void Cad_Helper::DeleteObjects(std::vector<cad::DbObject*>& objects) {
    // Each pointer is deleted and set to null, so the vector keeps its size and a second call
    // deletes nothing, since delete on null does nothing.
    for (cad::DbObject*& o : objects) {
        delete o;
        o = nullptr;
    }
}

// ---- reading text ----

int Cad_Helper::GetEntityText(const cad::Entity* entity, std::wstring& text) {
    // The raw text is discarded.
    std::wstring raw;
    return GetEntityTextEx(entity, text, raw);
}

int Cad_Helper::GetEntityTextEx(const cad::Entity* entity, std::wstring& text, std::wstring& raw) {
    // Both outputs are cleared first, so Cad_TextNone always comes with empty strings, and plain
    // and multiline texts leave raw empty.
    text.clear();
    raw.clear();
    if (!entity) return Cad_TextNone;
    if (auto* t = dynamic_cast<const cad::Text*>(entity)) {
        text = t->textString();
        return Cad_TextSingle;
    }
    if (auto* mt = dynamic_cast<const cad::MText*>(entity)) {
        text = mt->contents();
        return Cad_TextMulti;
    }
    // Other entities are matched by their class's DXF name, ignoring case; only the two TCH names
    // are read, anything else is Cad_TextNone.
    const cad::RxClass* cls = entity->isA();
    if (!cls) return Cad_TextNone;
    int kind = Cad_TextNone;
    if (cad_helper_detail::EqualsNoCase(cls->dxfName(), L"TCH_TEXT"))
        kind = Cad_TextTch;
    else if (cad_helper_detail::EqualsNoCase(cls->dxfName(), L"TCH_MTEXT"))
        kind = Cad_TextTchMulti;
    else
        return Cad_TextNone;

    // The entity's data list is read and the first group 1 string becomes raw; without one raw
    // stays empty but the kind is still returned.
    cad::ResBufChain data(cad::entGet(entity->objectId()));
    if (!data) return Cad_TextNone;
    for (const cad::ResBuf* rb = data.get(); rb; rb = rb->next) {
        if (rb->restype == 1) {
            raw = rb->str;
            break;
        }
    }
    // text is raw with carriage returns dropped, newlines written as \P and every ^C removed;
    // A\r\nB^C gives A\PB.
    text = raw;
    text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
    replaceAll(text, L"\n", L"\\P");
    replaceAll(text, L"^C", L"");
    return kind;
}

// ---- point lists ----

void Cad_Helper::GetPoints2dBounds(const std::vector<cad::Point2d>& points, double& minX, double& maxX,
                                   double& minY, double& maxY) {
    // An empty list leaves all four outputs untouched; otherwise they start at the first point, so
    // no sentinel values are needed.
    if (points.empty()) return;
    minX = maxX = points.front().x;
    minY = maxY = points.front().y;
    for (const cad::Point2d& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
}

// z is ignored. An empty list gives zero size and the origin; points (0,0) and (4,2) give width 4,
// height 2 and centre (2,1,0).
void Cad_Helper::GetPoints3dBox(const std::vector<cad::Point3d>& points, double& width, double& height,
                                cad::Point3d& centre) {
    if (points.empty()) {
        width = height = 0;
        centre = cad::Point3d(0, 0, 0);
        return;
    }
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const cad::Point3d& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    width = maxX - minX;
    height = maxY - minY;
    centre = cad::Point3d((maxX + minX) / 2, (maxY + minY) / 2, 0);
}

void Cad_CopyPoint2d(const cad::Point2d& from, cad::Point2d& to) {
    to = from;
}

// z is set to 0.
cad::Point3d Cad_Point3dFrom2d(const cad::Point2d& p) {
    return cad::Point3d(p.x, p.y, 0);
}
