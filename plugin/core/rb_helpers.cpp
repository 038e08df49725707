/*
 * Builds and reads the plug-in's result-buffer chains, and stores one chain per name as an xrecord
 * two dictionaries deep under the named-objects dictionary. Each appender makes a cell with a
 * fixed group code and hands it to link, which splices it in after the current cell. Writing takes
 * out and erases any earlier record before it fills the new one.
 */
#include "core/rb_helpers.h"

#include "cad/database.h"
#include "cad/dictionary.h"

namespace {

// Splices cell in after cur and keeps whatever followed cur, so appending in the middle of a chain
// inserts rather than overwrites. A null cell, meaning no cell was made, leaves cur as it was and
// gives false.
bool link(cad::ResBuf*& cur, cad::ResBuf* cell) {
    if (!cell) return false;
    if (cur) {
        cell->next = cur->next;
        cur->next = cell;
    }
    cur = cell;
    return true;
}

} // namespace

bool Cad_RbAppendInt(cad::ResBuf*& cur, int value) {
    return link(cur, cad::newRbInt(90, value));
}

bool Cad_RbAppendDouble(cad::ResBuf*& cur, double value) {
    return link(cur, cad::newRbReal(40, value));
}

bool Cad_RbAppendString(cad::ResBuf*& cur, const std::wstring& value, std::size_t maxChars) {
    // Example: a 120-character text with the default limit keeps only its first 99 characters.
    return link(cur, cad::newRbString(1, value.size() > maxChars ? value.substr(0, maxChars) : value));
}

bool Cad_RbReadInt(const cad::ResBuf*& cur, int& out) {
    if (!cur) return false;
    out = static_cast<int>(cur->integer);
    cur = cur->next;
    return true;
}

bool Cad_RbReadDouble(const cad::ResBuf*& cur, double& out) {
    if (!cur) return false;
    out = cur->real;
    cur = cur->next;
    return true;
}

bool Cad_RbReadString(const cad::ResBuf*& cur, std::wstring& out) {
    if (!cur) return false;
    // A null character ends the text, as it ends a text the settings write
    // back (they store C strings): what is held is what will be stored.
    out = cur->str.substr(0, cur->str.find(L'\0'));
    cur = cur->next;
    return true;
}

bool Cad_ReadNamedXrecord(cad::Database* db, const std::wstring& name, cad::ResBufChain& chain) {
    if (!db) return false;
    cad::ObjectId entryId, recordId;
    {
        // Each dictionary sits in its own scope, so its ObjectPtr ends before the next object is
        // opened.
        cad::ObjectPtr<cad::Dictionary> nod(db->namedObjectsDictionaryId(), cad::OpenMode::forRead);
        if (!nod || nod->getAt(name, entryId) != cad::Status::ok) return false;
    }
    {
        cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forRead);
        if (!entry || entry->getAt(name, recordId) != cad::Status::ok) return false;
    }
    cad::ObjectPtr<cad::Xrecord> record(recordId, cad::OpenMode::forRead);
    if (!record) return false;
    chain = record->chain();
    return true;
}

bool Cad_WriteNamedXrecord(cad::Database* db, const std::wstring& name, const cad::ResBuf* chain) {
    if (!db) return false;
    cad::ObjectId entryId;
    {
        cad::ObjectPtr<cad::Dictionary> nod(db->namedObjectsDictionaryId(), cad::OpenMode::forWrite);
        if (!nod || cad::getOrCreateDictionary(nod.get(), name, entryId) != cad::Status::ok) return false;
    }
    cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forWrite);
    if (!entry) return false;
    cad::ObjectId oldId;
    if (entry->remove(name, &oldId) == cad::Status::ok) {
        cad::ObjectPtr<cad::DbObject> old(oldId, cad::OpenMode::forWrite);
        if (old) old->erase();
    }
    auto* record = new cad::Xrecord;
    cad::ObjectId recordId;
    // When the dictionary does not take the new record, it is deleted here because nothing else
    // holds it.
    if (entry->setAt(name, record, recordId) != cad::Status::ok) {
        delete record;
        return false;
    }
    cad::ObjectPtr<cad::Xrecord> written(record);
    // The entry dictionary is closed before the chain is written into the record, so only the
    // record is still open.
    entry.close();
    written->setFromRbChain(chain);
    return true;
}
