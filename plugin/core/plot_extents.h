// The store of block contents boxes behind Ucs_Context's block walk.
//
// For each block definition it keeps the box of what the walk counts inside
// it, in the definition's own coordinates (before any reference places it),
// with whether anything was counted at all. The hidden-layer lists of
// App_CadHelper are held as sets for the walk; a change of either list
// empties the store. Entries are forgotten when an outermost command starts
// or ends, when Forget is called (the context's preparation and reset), and
// when the drawing tells that an entity of a kept definition, a kept
// definition itself or a clip was appended, changed or erased.
#pragma once

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class Ucs_ExtentsCache : public cad::DatabaseReactor, public cad::EditorReactor {
public:
    // What the walk counted in one definition.
    struct Contents {
        bool Opened = false;  // the definition could be opened
        bool Counted = false; // at least one entity was counted
        bool Complete = true; // every live entity could be read (only complete results are kept)
        cad::Extents3d Box;   // in the definition's coordinates
    };

    Ucs_ExtentsCache() = default;
    ~Ucs_ExtentsCache() override;
    Ucs_ExtentsCache(const Ucs_ExtentsCache&) = delete;
    Ucs_ExtentsCache& operator=(const Ucs_ExtentsCache&) = delete;

    // Takes the current hidden-layer lists; empties the store when they changed.
    void SyncLayers(const std::vector<cad::ObjectId>& frozen, const std::vector<cad::ObjectId>& off);
    // The walk of a definition, from the store when it is there.
    Contents ContentsOf(cad::ObjectId blockId);
    void Forget();
    // Listens to the editor for command starts and ends (again after the
    // host dropped its listeners).
    void ListenToCommands();
    std::size_t Size() const { return entries_.size(); }

    // cad::DatabaseReactor
    void objectAppended(const cad::Database* db, const cad::DbObject* obj) override;
    void objectModified(const cad::Database* db, const cad::DbObject* obj) override;
    void objectErased(const cad::Database* db, const cad::DbObject* obj, bool erased) override;
    void goodbye(const cad::Database* db) override;
    // cad::EditorReactor
    void commandWillStart(const std::wstring& cmdName) override;
    void commandEnded(const std::wstring& cmdName) override;
    void commandCancelled(const std::wstring& cmdName) override;
    void commandFailed(const std::wstring& cmdName) override;

private:
    struct Entry {
        bool Busy = false; // being walked (a definition that holds itself ends here)
        bool Counted = false;
        cad::Extents3d Box;
    };
    Contents walk(cad::ObjectId blockId);
    void watch(cad::Database* db);
    void touched(const cad::DbObject* obj);
    void commandBoundary();

    std::unordered_map<cad::ObjectId, Entry> entries_;
    std::vector<cad::ObjectId> frozenList_, offList_;
    std::unordered_set<cad::ObjectId> frozen_, off_;
    std::vector<cad::Database*> watched_; // the databases listened to (each tells its end)
};
