/*
 * Holds the plug-in's host listeners and the flags they share. The editor reactor rebuilds the
 * menu after commands or variable changes that reload menus. It also erases the frame markers
 * while a drawing is saved and erases them back in when the save ends or aborts. The document
 * reactor feeds Doc_ReactorList, which gives each document one database reactor, and moves the
 * input-point monitor to the document coming up. The database reactor gathers appended entities
 * while App_CollectAppended is set, and turns an erased marker into a deleted row of the open
 * batch dialog. The monitor draws a blinking badge beside the cursor.
 */
#include "core/reactors.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/host_menu.h"

#include "frames/frame_markers.h"

#include "cad/curves.h"
#include "cad/document.h"
#include "cad/symbol_tables.h"
#include "cad/entity.h"
#include "cad/sysvars.h"

#include <algorithm>

bool App_MenuRebuildPending = false;
// While false, objectErased ignores every erasure; App_EditOwnEntities clears it during its own
// edits.
bool App_WatchMarkerErase = true;
bool App_CollectAppended = false;
std::vector<cad::ObjectId> App_AppendedIds;
const std::vector<int> App_EmptyRowList;
bool App_BadgeOn = false;
std::wstring App_BadgeText;
// Flips on each badge drawing, so the two bars swap their colours from one cursor move to the
// next.
bool App_BadgeBlink = true;

MyAcEditorReactor* App_EditorReactor = nullptr;
Doc_ReactorList* App_DocReactors = nullptr;
MyInputPointFilter App_InputFilter;
cad::Document* App_MonitorDocument = nullptr;

namespace {

// Every document the monitor was added to and is still on.
std::vector<cad::Document*> monitored;

} // namespace

// ---- editor reactor --------------------------------------------------------

void MyAcEditorReactor::commandEnded(const std::wstring& cmdName) {
    // These names are matched without regard to case, and any of them ending triggers a rebuild; a
    // request left pending by sysVarChanged triggers one after any command.
    static const wchar_t* const reloads[] = {L"OPTIONS", L"CUI", L"MENU", L"MENUBAR", L"WSCURRENT"};
    bool rebuild = App_MenuRebuildPending;
    for (const wchar_t* name : reloads) rebuild = rebuild || App_EqualNoCase(cmdName, name);
    if (!rebuild) return;
    App_BuildMenu();
    App_MenuRebuildPending = false;
}

void MyAcEditorReactor::sysVarChanged(const std::wstring& varName, bool /*success*/) {
    // The menu is not rebuilt here; the flag makes the next command end do it.
    if (App_EqualNoCase(varName, L"MENUBAR") || App_EqualNoCase(varName, L"WSCURRENT"))
        App_MenuRebuildPending = true;
}

namespace {

bool isMarker(const cad::DbObject* obj) {
    return obj && (obj->isKindOf(Temp_PlotRec::desc()) || obj->isKindOf(Temp_PlotRec2::desc()));
}

// The frame markers of the drawing's model and paper spaces, not erased.
std::vector<cad::ObjectId> markersOf(cad::Database* db) {
    std::vector<cad::ObjectId> markers;
    cad::BlockTable* table = nullptr;
    // A drawing whose block table cannot be opened gives no markers.
    if (db->getBlockTable(table, cad::OpenMode::forRead) != cad::Status::ok) return markers;
    std::vector<cad::ObjectId> records = table->recordIds();
    // The table is closed once its record ids are copied, before any record is opened.
    table->close();
    for (cad::ObjectId recordId : records) {
        cad::ObjectPtr<cad::BlockTableRecord> record(recordId, cad::OpenMode::forRead);
        // Only layout records, the model and paper spaces, are searched, so markers inside block
        // definitions are not hidden.
        if (!record || !record->isLayout()) continue;
        for (cad::ObjectId id : record->entityIds(true))
            if (isMarker(cad::ObjectPtr<cad::Entity>(id, cad::OpenMode::forRead).get()))
                markers.push_back(id);
    }
    return markers;
}

// Erases or unerases an entity with its layer unlocked for the time.
void setErasedUnlocked(cad::ObjectId id, bool erasing) {
    cad::ObjectId layerId;
    {
        // The entity is opened in its own scope just to read its layer, and it is closed before
        // the layer is opened for writing.
        cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead, true);
        if (!entity) return;
        layerId = entity->layerId();
    }
    bool wasLocked = false;
    {
        cad::ObjectPtr<cad::LayerTableRecord> layer(layerId, cad::OpenMode::forWrite);
        // Only a layer that was locked is unlocked and later locked again; when the layer cannot
        // be opened, the erase is still tried.
        if (layer && layer->isLocked()) {
            wasLocked = true;
            layer->setIsLocked(false);
        }
    }
    {
        cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forWrite, true);
        if (entity) entity->erase(erasing);
    }
    if (wasLocked) {
        cad::ObjectPtr<cad::LayerTableRecord> layer(layerId, cad::OpenMode::forWrite);
        if (layer) layer->setIsLocked(true);
    }
}

} // namespace

void App_EditOwnEntities(cad::Database* db, const std::function<void()>& edit) {
    if (!db) return;
    cad::Document* doc = cad::docManager().documentOf(db);
    // The document is unlocked at the end only when this call locked it.
    const bool locked = doc && cad::docManager().lockDocument(doc) == cad::Status::ok;
    // The change counter is kept so it can be set back after edit, leaving the drawing's modified
    // state as it was.
    const int dbmod = doc ? doc->dbmod() : 0;
    // undoRecording gives the earlier state, and passing its negation back below restores it.
    const bool undo = db->undoRecording();
    db->disableUndoRecording(true);
    const bool watch = App_WatchMarkerErase;
    // Turned off so objectErased deletes no dialog rows for markers this edit erases; the earlier
    // value, not true, is put back afterwards.
    App_WatchMarkerErase = false;
    edit();
    App_WatchMarkerErase = watch;
    db->disableUndoRecording(!undo);
    if (doc) cad::setDbmod(db, dbmod);
    if (locked) cad::docManager().unlockDocument(doc);
}

void MyAcEditorReactor::beginSave(cad::Database* db, const std::wstring& /*intendedName*/) {
    if (!db) return;
    // Markers still erased by a save whose end never arrived come back first, so their ids are not
    // overwritten in the map.
    RestoreMarkers(db); // a save that never told its end
    std::vector<cad::ObjectId> markers = markersOf(db);
    // With no markers no map entry is made, so RestoreMarkers does nothing later for this drawing.
    if (markers.empty()) return;
    App_EditOwnEntities(db, [&] {
        for (cad::ObjectId id : markers) setErasedUnlocked(id, true);
    });
    // The ids stay here per drawing until saveComplete or abortSave erases them back in.
    m_SavedOutMarkers[db] = std::move(markers);
}

void MyAcEditorReactor::saveComplete(cad::Database* db, const std::wstring& /*actualName*/) {
    RestoreMarkers(db);
}

void MyAcEditorReactor::abortSave(cad::Database* db) {
    RestoreMarkers(db);
}

void MyAcEditorReactor::RestoreMarkers(cad::Database* db) {
    auto it = m_SavedOutMarkers.find(db);
    if (it == m_SavedOutMarkers.end()) return;
    // The ids are moved out and the map entry is removed before the edit, so a second call for the
    // same drawing does nothing.
    std::vector<cad::ObjectId> markers = std::move(it->second);
    m_SavedOutMarkers.erase(it);
    App_EditOwnEntities(db, [&] {
        for (cad::ObjectId id : markers) setErasedUnlocked(id, false);
    });
}

// ---- document reactor ------------------------------------------------------

void MyDocReactor::documentCreated(cad::Document* doc) {
    if (App_DocReactors) App_DocReactors->AddDocument(doc);
    // The host tells of a new or activated document before it becomes the
    // current one: the monitor goes to that document, which is current next.
    App_AttachInputMonitor(doc);
}

void MyDocReactor::documentToBeActivated(cad::Document* doc) {
    // The host announces "no document" when the last one goes: nothing to
    // watch then, and the current document is not the one meant.
    if (!doc) return;
    // AddDocument runs only for a document other than the last one activated; a repeated
    // activation only moves the monitor.
    if (doc != m_LastActivated) {
        if (App_DocReactors) App_DocReactors->AddDocument(doc);
        m_LastActivated = doc;
    }
    App_AttachInputMonitor(doc);
}

void MyDocReactor::documentToBeDestroyed(cad::Document* doc) {
    if (App_DocReactors) App_DocReactors->RemoveDocument(doc);
    // The document takes its input-point manager with it.
    monitored.erase(std::remove(monitored.begin(), monitored.end(), doc), monitored.end());
    // Every pointer that names the closing document is cleared here.
    if (App_MonitorDocument == doc) App_MonitorDocument = nullptr;
    if (m_LastActivated == doc) m_LastActivated = nullptr;
    if (App_BatchDocument == doc) App_BatchDocument = nullptr;
}

// ---- database reactor ------------------------------------------------------

void MyDbReactor::objectAppended(const cad::Database* /*db*/, const cad::DbObject* obj) {
    if (!App_CollectAppended || !obj) return;
    // Only entities are collected; other objects appended in the meantime are ignored.
    if (dynamic_cast<const cad::Entity*>(obj)) App_AppendedIds.push_back(obj->objectId());
}

void MyDbReactor::objectErased(const cad::Database* db, const cad::DbObject* obj, bool erased) {
    // Unerasing (erased false) is ignored, and so are markers without a positive serial number.
    if (!App_WatchMarkerErase || !erased || !obj) return;
    auto* marker = dynamic_cast<const Temp_PlotRec*>(obj);
    if (!marker || marker->SerialNo <= 0) return;
    const int serial = marker->SerialNo;
    // Only a marker of the open dialog's own drawing, while that drawing is
    // current, stands for one of the dialog's rows.
    cad::Document* current = cad::docManager().curDocument();
    if (!App_BatchDocument || App_BatchDocument != current || current->database() != db) return;
    App_BatchDialog* dlg = nullptr;
    // With App_PlotList1 set, App_DlgZUzuz1 is taken, or else App_DlgZUzuz3; otherwise
    // App_DlgZUzuz2 is taken, and only when App_PlotList2 is set.
    if (App_PlotList1) {
        if (App_DlgZUzuz1)
            dlg = App_DlgZUzuz1;
        else if (App_DlgZUzuz3)
            dlg = App_DlgZUzuz3;
    } else if (App_PlotList2 && App_DlgZUzuz2) {
        dlg = App_DlgZUzuz2;
    }
    // Serial numbers count from 1 and rows from 0, so a marker with serial 3 deletes row 2.
    if (dlg) dlg->DeleteRows(serial - 1, 0, App_EmptyRowList);
}

// ---- the list of documents -------------------------------------------------

Doc_ReactorList::Doc_ReactorList() : m_DocReactor(new MyDocReactor) {
    // The document reactor stays registered for the life of the list, and Clear takes it off.
    cad::docManager().addReactor(m_DocReactor);
}

Doc_ReactorList::~Doc_ReactorList() {
    Clear();
}

int Doc_ReactorList::Count() const {
    int n = 0;
    for (Entry* e = m_First; e; e = e->Next) ++n;
    return n;
}

void Doc_ReactorList::AddDocument(cad::Document* doc) {
    if (!doc) return;
    Entry* last = nullptr;
    // A document already in the list becomes current and gets no second reactor.
    for (Entry* e = m_First; e; e = e->Next) {
        if (e->Document == doc) {
            m_Current = e;
            return;
        }
        last = e;
    }
    auto* entry = new Entry;
    entry->Document = doc;
    entry->Database = doc->database();
    entry->Reactor = new MyDbReactor;
    // A document without a database still gets an entry and a reactor, but that reactor listens to
    // nothing.
    if (entry->Database) entry->Database->addReactor(entry->Reactor);
    (last ? last->Next : m_First) = entry;
    m_Current = entry;
}

void Doc_ReactorList::RemoveDocument(cad::Document* doc) {
    Entry* prev = nullptr;
    for (Entry* e = m_First; e; prev = e, e = e->Next) {
        if (e->Document != doc) continue;
        (prev ? prev->Next : m_First) = e->Next;
        // When the current entry is removed, the head becomes current, or null when the list is
        // now empty; a document not in the list leaves everything unchanged.
        if (m_Current == e) m_Current = m_First;
        if (e->Database) e->Database->removeReactor(e->Reactor);
        delete e->Reactor;
        delete e;
        return;
    }
}

void Doc_ReactorList::Clear() {
    if (m_DocReactor) {
        cad::docManager().removeReactor(m_DocReactor);
        delete m_DocReactor;
        m_DocReactor = nullptr;
    }
    std::vector<Entry*> entries;
    // All entries are gathered first and then freed from last to first.
    for (Entry* e = m_First; e; e = e->Next) entries.push_back(e);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Entry* e = *it;
        // A drawing whose document closed without telling has gone with it.
        if (e->Database && cad::docManager().contains(e->Document)) e->Database->removeReactor(e->Reactor);
        delete e->Reactor;
        delete e;
    }
    m_First = m_Current = nullptr;
}

// ---- input-point monitor ---------------------------------------------------

const std::vector<cad::Document*>& App_MonitoredDocuments() {
    return monitored;
}

void App_AttachInputMonitor(cad::Document* doc) {
    // When no document is given, the current one is used.
    if (!doc) doc = cad::docManager().curDocument();
    // Nothing changes when the document already holds the monitor; monitors added to earlier
    // documents stay on them, and monitored records each document once.
    if (!doc || doc == App_MonitorDocument) return;
    if (doc->inputPointManager()) {
        doc->inputPointManager()->addPointMonitor(&App_InputFilter);
        if (std::find(monitored.begin(), monitored.end(), doc) == monitored.end()) monitored.push_back(doc);
    }
    // The document counts as the monitor's even when it has no input-point manager, so it is not
    // tried again until another document takes over.
    App_MonitorDocument = doc;
}

void App_DetachInputMonitor() {
    for (cad::Document* doc : monitored)
        if (cad::docManager().contains(doc) && doc->inputPointManager())
            doc->inputPointManager()->removePointMonitor(&App_InputFilter);
    monitored.clear();
    App_MonitorDocument = nullptr;
}

cad::Status MyInputPointFilter::monitorInputPoint(cad::InputPointContext& context) {
    if (context.drawContext) App_DrawCursorBadge(context.rawPoint, *context.drawContext);
    // The badge never changes or rejects the input point.
    return cad::Status::ok;
}

// ---- the badge -------------------------------------------------------------

void App_DrawBadgeStroke(const cad::Point3d& origin, const cad::Vector3d& xAxis, const cad::Vector3d& yAxis,
                         double unit, double width, double x1, double y1, double x2, double y2,
                         cad::DrawContext& context) {
    // Badge coordinates are in units along the axes; with unit 0.375, an x1 of -16.25 puts the
    // start 6.09375 along -x from origin.
    cad::Point3d a = origin + xAxis * (x1 * unit) + yAxis * (y1 * unit);
    cad::Point3d b = origin + xAxis * (x2 * unit) + yAxis * (y2 * unit);
    cad::Polyline stroke;
    stroke.setColor(context.traits().color);
    cad::Vector3d normal = xAxis.crossProduct(yAxis).normal();
    stroke.setNormal(normal);
    // The polyline's own plane: its vertices are 2D in the plane of the axes.
    cad::Matrix3d toPlane = cad::Matrix3d::worldToPlane(normal);
    cad::Point3d pa = a.transformedBy(toPlane);
    cad::Point3d pb = b.transformedBy(toPlane);
    // Both ends lie in the axes' plane, so the plane z of the first point serves as the polyline's
    // elevation.
    stroke.setElevation(pa.z);
    stroke.addVertexAt(0, cad::Point2d(pa.x, pa.y));
    stroke.addVertexAt(1, cad::Point2d(pb.x, pb.y));
    // Widths are in badge units too and are scaled like the coordinates.
    stroke.setConstantWidth(width * unit);
    context.draw(stroke);
}

void App_DrawCursorBadge(const cad::Point3d& cursor, cad::DrawContext& context) {
    if (!App_BadgeOn) return;
    int screenHeight = cad::editor().screenHeight();
    double viewSize = 0.0;
    if (screenHeight <= 0) return;
    // Without a positive screen height and view size the scale cannot be worked out, so nothing is
    // drawn.
    if (cad::getVar(L"VIEWSIZE", viewSize) != cad::Status::ok || !(viewSize > 0.0)) return;
    // p is drawing units per screen pixel and u is 24/32 of p; a view size of 500 on 1000 pixels
    // gives p 0.5 and u 0.375.
    double p = viewSize / screenHeight;
    double u = 24.0 * p / 32.0;
    cad::Matrix3d ucs;
    cad::editor().getCurrentUcs(ucs);
    cad::Vector3d x = cad::Vector3d(1, 0, 0).transformedBy(ucs).normal();
    cad::Vector3d y = cad::Vector3d(0, 1, 0).transformedBy(ucs).normal();
    int pickBox = 3;
    // pickBox starts at 3, and the result of getVar is not checked.
    cad::getVar(L"PICKBOX", pickBox);
    // The badge is placed to the right of the cursor along the UCS x axis, 25 units plus pickBox
    // pixels away.
    cad::Point3d origin = cursor + x * (25.0 * u + pickBox * p);

    struct Stroke {
        double X1, Y1, X2, Y2, Width;
    };
    static const Stroke frame[] = {
        {-16.25, -14, -16.25, 13, 1.5},   {-8.75, -14, -8.75, 13, 1.5}, {-15.5, -13.25, -9.5, -13.25, 1.5},
        {-15.5, 12.25, -9.5, 12.25, 1.5}, {-12.5, 13, -12.5, 18, 1.5},  {-11.75, 17.25, -4.25, 17.25, 1.5},
        {-5, 16.25, -5, -0.75, 1.5},      {-4.25, 0, -1.5, 0, 1.5},     {-0.75, 3, -0.75, -3, 1.5},
        {0, 2.25, 15, 2.25, 1.5},         {0, -2.25, 15, -2.25, 1.5},   {14.25, 1.5, 14.25, -1.5, 1.5},
    };
    auto draw = [&](const Stroke& s) {
        App_DrawBadgeStroke(origin, x, y, u, s.Width, s.X1, s.Y1, s.X2, s.Y2, context);
    };
    context.setTrueColor(cad::Color::fromRgb(255, 255, 0));
    for (const Stroke& s : frame) draw(s);

    const cad::Color lit = cad::Color::fromRgb(0, 255, 255);
    const cad::Color dim = cad::Color::fromRgb(90, 180, 30);
    // Each call flips the flag: when it was true, the left bar is lit and the right one dim, and
    // the next drawing swaps them.
    bool before = App_BadgeBlink;
    App_BadgeBlink = !before;
    context.setTrueColor(before ? lit : dim);
    draw({-14, -12.5, -14, 11.5, 3});
    context.setTrueColor(App_BadgeBlink ? lit : dim);
    draw({-11, -12.5, -11, 11.5, 3});
    context.setTrueColor(cad::Color::fromRgb(115, 65, 15));
    draw({0, 0, 13.5, 0, 3});

    // The text beside the brush. The draw context takes text styles from
    // the drawing; the badge's shape fonts are given by name where the host
    // offers it, so no style of the drawing is used or made here.
    context.setTrueColor(dim);
    // The text height is 0.9 of 24 pixels, so it scales with the view like the strokes.
    double h = 0.9 * 24.0 * p;
    cad::Vector3d z(0, 0, 1);
    // The up direction is world z crossed with the UCS x axis, not the UCS y axis, scaled to the
    // text height.
    cad::Vector3d up = z.crossProduct(x).normal() * h;
    // The text starts 16 units right of origin and half its height below it, which centres it on
    // origin's line.
    cad::Point3d at = origin + x * (16.0 * u) - y * (h / 2.0);
    context.text(at, x * h, up, 0.0, App_BadgeText, cad::ObjectId());
}
