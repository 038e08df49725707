// The plug-in's listeners: the editor reactor that rebuilds the menu, the
// document reactor with one database reactor per open drawing, and the
// input-point monitor that draws the text brush's badge beside the cursor.
// They act only while the global flags below arm them.
#pragma once

#include "cad/database.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/input_point.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// ---- flags and values that arm the listeners --------------------------------

extern bool App_MenuRebuildPending;
extern bool App_WatchMarkerErase;
extern bool App_CollectAppended;
extern std::vector<cad::ObjectId> App_AppendedIds;
extern const std::vector<int> App_EmptyRowList;
extern bool App_BadgeOn;
extern std::wstring App_BadgeText;
extern bool App_BadgeBlink;

// ---- reactors -------------------------------------------------------------

class MyAcEditorReactor : public cad::EditorReactor {
public:
    // Rebuilds the menu after the commands that reload menus or workspaces,
    // or after any command once MENUBAR or WSCURRENT changed.
    void commandEnded(const std::wstring& cmdName) override;
    void sysVarChanged(const std::wstring& varName, bool success) override;
    // Frame markers are temporary: they are taken out of a drawing while it
    // is written to a file and put back when the save completes or fails.
    void beginSave(cad::Database* db, const std::wstring& intendedName) override;
    void saveComplete(cad::Database* db, const std::wstring& actualName) override;
    void abortSave(cad::Database* db) override;

private:
    void RestoreMarkers(cad::Database* db);
    // The markers erased for a save in progress, by drawing.
    std::map<cad::Database*, std::vector<cad::ObjectId>> m_SavedOutMarkers;
};

class MyDocReactor : public cad::DocManagerReactor {
public:
    void documentCreated(cad::Document* doc) override;
    void documentToBeDestroyed(cad::Document* doc) override;
    void documentToBeActivated(cad::Document* doc) override;

    cad::Document* m_LastActivated = nullptr;
};

class MyDbReactor : public cad::DatabaseReactor {
public:
    void objectAppended(const cad::Database* db, const cad::DbObject* obj) override;
    void objectErased(const cad::Database* db, const cad::DbObject* obj, bool erased) override;
};

class MyInputPointFilter : public cad::InputPointMonitor {
public:
    cad::Status monitorInputPoint(cad::InputPointContext& context) override;
};

// The open documents with their database reactors, and the document reactor.
class Doc_ReactorList {
public:
    struct Entry {
        cad::Document* Document = nullptr;
        cad::Database* Database = nullptr; // the drawing the reactor was added to
        MyDbReactor* Reactor = nullptr;
        Entry* Next = nullptr;
    };

    // Builds the document reactor and adds it to the host's document manager.
    Doc_ReactorList();
    ~Doc_ReactorList();
    Doc_ReactorList(const Doc_ReactorList&) = delete;
    Doc_ReactorList& operator=(const Doc_ReactorList&) = delete;

    // Makes the document's entry current, appending a new one with its own
    // database reactor on the document's drawing when there is none.
    void AddDocument(cad::Document* doc);
    // Takes the document's entry out, removing and deleting its database
    // reactor (the document is about to go).
    void RemoveDocument(cad::Document* doc);
    // Removes and deletes the document reactor and, from the last entry to
    // the first, every database reactor; the list is left empty.
    void Clear();

    Entry* First() const { return m_First; }
    Entry* Current() const { return m_Current; }
    MyDocReactor* DocReactor() const { return m_DocReactor; }
    int Count() const;

private:
    Entry* m_First = nullptr;
    Entry* m_Current = nullptr;
    MyDocReactor* m_DocReactor = nullptr;
};

extern MyAcEditorReactor* App_EditorReactor;
extern Doc_ReactorList* App_DocReactors;
extern MyInputPointFilter App_InputFilter;
// The document the monitor was last added to.
extern cad::Document* App_MonitorDocument;

// Runs edits of the plug-in's own entities (markers and other temporary
// entities) that are no change of the user's drawing: the drawing's document
// locked for writing (the edit can come between commands), undo recording
// off, the marker-erase watch off so that no dialog row goes with a marker,
// and the drawing's modified flag (DBMOD) left as it was.
void App_EditOwnEntities(cad::Database* db, const std::function<void()>& edit);

// Adds the monitor to a document (the current one when none is given) unless
// it was last added there.
void App_AttachInputMonitor(cad::Document* doc = nullptr);
// Removes the monitor from every open document it was added to.
void App_DetachInputMonitor();
// The documents the monitor is on now.
const std::vector<cad::Document*>& App_MonitoredDocuments();

// The text brush's badge at the cursor point (world), drawn into the context.
void App_DrawCursorBadge(const cad::Point3d& cursor, cad::DrawContext& context);
// One stroke: a two-vertex light polyline of constant width (width x unit)
// from origin + (x1, y1) x unit to origin + (x2, y2) x unit along the axes.
void App_DrawBadgeStroke(const cad::Point3d& origin, const cad::Vector3d& xAxis, const cad::Vector3d& yAxis,
                         double unit, double width, double x1, double y1, double x2, double y2,
                         cad::DrawContext& context);
