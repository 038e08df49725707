#pragma once
// Dictionaries and xrecords: the named-objects dictionary and its nested
// dictionaries, extension dictionaries, and xrecords holding result-buffer
// chains. Keys are compared without regard to case and keep their spelling;
// entries keep the order in which they were added.

#include "cad/db_object.h"
#include "cad/resbuf.h"

#include <string>
#include <utility>
#include <vector>

namespace cad {

class Dictionary : public DbObject {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    Status getAt(const std::wstring& key, ObjectId& id) const;
    template <class T> Status getAt(const std::wstring& key, T*& obj, OpenMode mode) const {
        obj = nullptr;
        ObjectId id;
        Status s = getAt(key, id);
        return s == Status::ok ? openObject(obj, id, mode) : s;
    }
    bool has(const std::wstring& key) const;
    bool has(ObjectId id) const;
    // The key of an entry's object (empty when it is no entry).
    std::wstring nameAt(ObjectId id) const;
    // Adds or replaces the entry (needs a write open). A new object joins the
    // database open for write, to be closed by the caller; a replaced entry's
    // object is erased.
    Status setAt(const std::wstring& key, DbObject* newValue, ObjectId& id);
    // Takes the entry out (the object is not erased).
    Status remove(const std::wstring& key, ObjectId* removedId = nullptr);
    Status remove(ObjectId id);
    // Changes an entry's key; a key in use gives duplicateKey.
    Status setName(const std::wstring& oldKey, const std::wstring& newKey);
    // The entries in order, erased objects left out.
    std::vector<std::pair<std::wstring, ObjectId>> entries() const;
    std::size_t numEntries() const;
    // Changes the key of an entry without an open (used by objects that keep
    // their key in step with their own name, such as layouts).
    void renameEntry(ObjectId id, const std::wstring& newKey);
    // Appends an entry as a drawing file gives it, with no check of its key
    // (file reading: keys that repeat or are empty are kept as read).
    void adoptEntry(const std::wstring& key, ObjectId id) { entries_.emplace_back(key, id); }

    bool isHardOwner() const { return hardOwner_; }
    void setHardOwner(bool v) { hardOwner_ = v; }
    int mergeStyle() const { return mergeStyle_; }
    void setMergeStyle(int m) { mergeStyle_ = m; }
    // A dictionary with a default entry (the file's ACDBDICTIONARYWDFLT).
    bool hasDefault() const { return withDefault_; }
    ObjectId defaultId() const { return defaultId_; }
    void setDefault(ObjectId id) { withDefault_ = true; defaultId_ = id; }

    DbObject* clone() const override;

private:
    std::vector<std::pair<std::wstring, ObjectId>> entries_;
    bool hardOwner_ = false;
    int mergeStyle_ = 1;
    bool withDefault_ = false;
    ObjectId defaultId_;
};

class Xrecord : public DbObject {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    // A copy of the chain, which the caller frees (null when empty).
    Status rbChain(ResBuf*& chain) const;
    ResBufChain chain() const;
    // Replaces the data by a copy of the chain (needs a write open).
    Status setFromRbChain(const ResBuf* chain);
    int mergeStyle() const { return mergeStyle_; }
    void setMergeStyle(int m) { mergeStyle_ = m; }
    DbObject* clone() const override;

private:
    ResBufChain data_;
    int mergeStyle_ = 1;
};

// Creates (or finds) the dictionary under the key of an open parent
// dictionary; the parent must be open for write when the entry is new.
Status getOrCreateDictionary(Dictionary* parent, const std::wstring& key, ObjectId& id);

} // namespace cad
