#pragma once
// Database objects: the common base of everything a drawing database holds,
// the rules of opening and closing, and the RAII holder that closes an
// opened object on every path.
//
// Opening: any number of readers, or one writer. A write open fails while
// readers hold the object (wasOpenForRead), any open fails while a writer
// holds it (wasOpenForWrite), an erased object opens only when asked for
// erased objects, and an entity on a locked layer cannot be opened for write.
// Objects that are not in a database are owned by whoever made them and are
// neither opened nor closed.

#include "cad/filer.h"
#include "cad/object_id.h"
#include "cad/resbuf.h"
#include "cad/rx_class.h"
#include "cad/status.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cad {

class Database;

class DbObject {
public:
    DbObject() = default;
    virtual ~DbObject();
    DbObject(const DbObject&) = delete;
    DbObject& operator=(const DbObject&) = delete;

    static const RxClass* desc();
    virtual const RxClass* isA() const;
    bool isKindOf(const RxClass* cls) const { return isA() && isA()->isDerivedFrom(cls); }

    ObjectId objectId() const { return id_; }
    ObjectId ownerId() const { return owner_; }
    // Sets the owner of an object (a dictionary entry, an attribute's reference).
    Status setOwnerId(ObjectId owner);
    Database* database() const { return db_; }
    Handle handle() const;

    bool isErased() const { return erased_; }
    bool isReadEnabled() const { return readers_ > 0 || writer_; }
    bool isWriteEnabled() const { return writer_ || !db_; }
    bool isNewObject() const { return !db_; }
    // True when changes may be made now: the object is open for write or is
    // not in a database. Changes made through setters check it.
    bool assertWriteEnabled() const { return isWriteEnabled(); }

    // Closes one open. A write open's changes are announced to the database
    // reactors now: objectErased when the erase state changed, objectModified
    // when anything else changed.
    Status close();
    // Erases (true) or unerases (false); needs a write open. Erasing an
    // erased object, or unerasing a live one, changes nothing.
    Status erase(bool erasing = true);
    Status upgradeOpen();
    Status downgradeOpen();
    // Marks the object changed so that close announces it.
    void recordModified();

    // Undo recording of this object (the host keeps no undo records of it
    // while switched off).
    void disableUndoRecording(bool disable) { undoDisabled_ = disable; }
    bool isUndoRecordingDisabled() const { return undoDisabled_; }

    // The extension dictionary (null when there is none).
    ObjectId extensionDictionary() const { return extDict_; }
    // Creates the extension dictionary when there is none; needs a write
    // open and a database.
    Status createExtensionDictionary();

    // Extended data: a chain of application groups (1001 name, then its
    // 1000..1071 groups). xData returns a copy the caller frees (all
    // applications for an empty name); setXData replaces the applications
    // the chain names.
    ResBuf* xData(const std::wstring& appName = L"") const;
    Status setXData(const ResBuf* chain);

    // Filing of the class's own fields (the base files nothing).
    virtual Status dwgOutFields(DwgFiler* filer) const;
    virtual Status dwgInFields(DwgFiler* filer);

    // A copy that belongs to no database. The host's classes copy their
    // fields; other classes are made by their class factory and filed across.
    virtual DbObject* clone() const;

    // Called by erase before the state changes; a failure stops the erase.
    virtual Status subErase(bool erasing);

protected:
    // Copies the base fields (extension data, not the identity) of another object.
    virtual void copyBaseFrom(const DbObject& other);

private:
    friend class Database;
    Database* db_ = nullptr;
    ObjectId id_;
    ObjectId owner_;
    ObjectId extDict_;
    std::vector<ResBuf*> xdataApps_; // one chain per application, owned
    int readers_ = 0;
    bool writer_ = false;
    bool erased_ = false;
    bool erasedAtOpen_ = false;
    bool modified_ = false;
    bool undoDisabled_ = false;

public:
    // Internal access for the database and its file reader.
    const std::vector<ResBuf*>& xdataChains() const { return xdataApps_; }
    void setExtensionDictionaryId(ObjectId id) { extDict_ = id; }
};

// Opens an object of the class T (or derived). A class mismatch closes the
// object again and gives wrongObjectType. A write open of an entity on a locked
// layer fails with onLockedLayer unless openOnLockedLayer is set: the lock guards
// a user's edits, while the host's own reading, writing and cloning pass it.
Status openObject(DbObject*& obj, ObjectId id, OpenMode mode, bool openErased = false,
                  bool openOnLockedLayer = false);
template <class T>
Status openObject(T*& obj, ObjectId id, OpenMode mode, bool openErased = false, bool openOnLockedLayer = false) {
    obj = nullptr;
    DbObject* o = nullptr;
    Status s = openObject(o, id, mode, openErased, openOnLockedLayer);
    if (s != Status::ok) return s;
    obj = dynamic_cast<T*>(o);
    if (!obj) {
        o->close();
        return Status::wrongObjectType;
    }
    return Status::ok;
}

// The host's class test and cast of an opened object.
template <class T> T* objectCast(DbObject* o) { return dynamic_cast<T*>(o); }
template <class T> const T* objectCast(const DbObject* o) { return dynamic_cast<const T*>(o); }

// Holds one open of an object and closes it when it goes out of scope.
template <class T> class ObjectPtr {
public:
    ObjectPtr() = default;
    ObjectPtr(ObjectId id, OpenMode mode, bool openErased = false, bool openOnLockedLayer = false) {
        open(id, mode, openErased, openOnLockedLayer);
    }
    // Takes over an object that is open already (for example one just appended).
    explicit ObjectPtr(T* alreadyOpen) : obj_(alreadyOpen), status_(alreadyOpen ? Status::ok : Status::notOpen) {}
    ~ObjectPtr() { close(); }
    ObjectPtr(const ObjectPtr&) = delete;
    ObjectPtr& operator=(const ObjectPtr&) = delete;
    ObjectPtr(ObjectPtr&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)), status_(o.status_) {}
    ObjectPtr& operator=(ObjectPtr&& o) noexcept {
        if (this != &o) {
            close();
            obj_ = std::exchange(o.obj_, nullptr);
            status_ = o.status_;
        }
        return *this;
    }

    Status open(ObjectId id, OpenMode mode, bool openErased = false, bool openOnLockedLayer = false) {
        close();
        status_ = openObject(obj_, id, mode, openErased, openOnLockedLayer);
        return status_;
    }
    Status openStatus() const { return status_; }
    Status close() {
        if (!obj_) return Status::notOpen;
        T* o = std::exchange(obj_, nullptr);
        return o->database() ? o->close() : Status::ok;
    }
    // Gives up the open without closing; the caller closes.
    T* release() { return std::exchange(obj_, nullptr); }

    T* get() const { return obj_; }
    T* operator->() const { return obj_; }
    T& operator*() const { return *obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

private:
    T* obj_ = nullptr;
    Status status_ = Status::notOpen;
};

} // namespace cad
