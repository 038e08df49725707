// The store of block contents boxes behind Ucs_Context's block walk.
//
// For each block definition it keeps the box of what the walk counts inside
// it, in the definition's own coordinates (before any reference places it),
// with whether anything was counted at all. The walk goes down as deep as the
// host draws (Cad_MaxNestingDepth levels, a reference in a space being level
// 1; a definition that holds itself ends there too) and says once per command
// what it left out; contents cut by that depth are kept for the level at
// which they were cut, so every definition is walked at most once per level. The hidden-layer lists of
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
    // The walk of a definition for a reference at the nesting level (1: one
    // that stands in a space), from the store when it is there.
    Contents ContentsOf(cad::ObjectId blockId, int level = 1);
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
        bool Counted = false;
        int Height = 0; // levels of references below the definition's own (0: none)
        cad::Extents3d Box;
    };
    // Contents cut by the depth, by definition and level.
    struct CutKey {
        cad::ObjectId Block;
        int Level = 0;
        bool operator==(const CutKey&) const = default;
    };
    struct CutKeyHash {
        std::size_t operator()(const CutKey& k) const {
            return std::hash<cad::ObjectId>()(k.Block) * 131u + std::size_t(k.Level);
        }
    };
    // From the store, else walked: height and cut tell the walk above how deep the
    // contents reach and whether the depth cut them.
    Contents lookup(cad::ObjectId blockId, int level, int& height, bool& cut);
    Contents walk(cad::ObjectId blockId, int level, int& height, bool& cut);
    void watch(cad::Database* db);
    void touched(const cad::DbObject* obj);
    void commandBoundary();

    std::unordered_map<cad::ObjectId, Entry> entries_; // whole contents
    std::unordered_map<CutKey, Entry, CutKeyHash> cut_;
    std::unordered_set<cad::ObjectId> cutBlocks_; // the definitions in cut_
    std::vector<cad::ObjectId> frozenList_, offList_;
    std::unordered_set<cad::ObjectId> frozen_, off_;
    std::vector<cad::Database*> watched_; // the databases listened to (each tells its end)
};
