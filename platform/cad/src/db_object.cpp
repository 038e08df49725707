/*
 * Implements the base behaviour shared by database objects: open and close bookkeeping (either one
 * write-open or a count of read-opens), erasing with propagation to owned objects, creating an
 * extension dictionary, per-application extended data, and cloning. Extended data is stored as one
 * result-buffer chain per application, each headed by its 1001 name record, and the object
 * releases these chains itself. The write state snapshots the erase flag when the object is
 * opened, so close() can tell the database what changed.
 */
#include "cad/db_object.h"

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "internal.h"

namespace cad {

const RxClass* DbObject::desc() {
    // Registered once, on first call; the root class is added first so the object class can name
    // it as parent.
    static const RxClass* c = [] {
        const RxClass* root = ClassRegistry::instance().addHostClass(L"AcRxObject", nullptr, L"");
        return ClassRegistry::instance().addHostClass(L"AcDbObject", root, L"");
    }();
    return c;
}
const RxClass* DbObject::isA() const { return desc(); }

DbObject::~DbObject() {
    for (ResBuf* c : xdataApps_) releaseChain(c);
}

Handle DbObject::handle() const { return id_.handle(); }

Status DbObject::setOwnerId(ObjectId owner) {
    owner_ = owner;
    return Status::ok;
}

Status DbObject::close() {
    if (!db_) return Status::notInDatabase;
    // A write-open takes precedence. The database is told whether the erase flag differs from its
    // value at open and whether anything was modified, and both flags are cleared.
    if (writer_) {
        writer_ = false;
        bool eraseChanged = erased_ != erasedAtOpen_;
        bool modified = modified_;
        modified_ = false;
        db_->notifyClosed(this, eraseChanged, modified);
        return Status::ok;
    }
    if (readers_ > 0) {
        --readers_;
        return Status::ok;
    }
    return Status::notOpen;
}

Status DbObject::erase(bool erasing) {
    if (!db_) return Status::notInDatabase;
    if (!writer_) return Status::notOpenForWrite;
    // No change means subErase is not called, so derived hooks run only on a real state change.
    if (erased_ == erasing) return Status::ok;
    Status s = subErase(erasing);
    // A failing subErase leaves the erase flag untouched.
    if (s != Status::ok) return s;
    erased_ = erasing;
    // Objects this one owns go with it: its extension dictionary and, for
    // dictionaries and block references, what they hold.
    if (DbObject* ext = peekObject(extDict_)) ext->erased_ = erasing;
    // Attributes get their flag set directly, not through erase(), so their own subErase hooks do
    // not run.
    if (auto* ref = dynamic_cast<BlockReference*>(this))
        for (ObjectId id : ref->attributeIds())
            if (DbObject* att = peekObject(id)) att->erased_ = erasing;
    return Status::ok;
}

Status DbObject::subErase(bool) { return Status::ok; }

Status DbObject::upgradeOpen() {
    if (!db_) return Status::notInDatabase;
    if (writer_) return Status::ok;
    // Only the sole reader can upgrade; with two readers this returns wasOpenForRead.
    if (readers_ != 1) return readers_ == 0 ? Status::notOpen : Status::wasOpenForRead;
    readers_ = 0;
    writer_ = true;
    erasedAtOpen_ = erased_;
    modified_ = false;
    return Status::ok;
}

Status DbObject::downgradeOpen() {
    if (!db_) return Status::notInDatabase;
    if (!writer_) return Status::notOpen;
    // close() on the writer reports pending changes to the database before the object becomes a
    // reader again.
    close();
    readers_ = 1;
    return Status::ok;
}

void DbObject::recordModified() {
    if (writer_) modified_ = true;
}

Status DbObject::createExtensionDictionary() {
    if (!db_) return Status::notInDatabase;
    if (!writer_) return Status::notOpenForWrite;
    // An existing live dictionary is kept; an erased one is replaced by a new one.
    if (!extDict_.isNull() && !extDict_.isErased()) return Status::ok;
    auto* d = new Dictionary;
    d->setHardOwner(true);
    ObjectId id;
    Status s = db_->addObject(id, d, id_);
    // The new dictionary is deleted here if adding it fails.
    if (s != Status::ok) {
        delete d;
        return s;
    }
    d->close();
    extDict_ = id;
    modified_ = true;
    return Status::ok;
}

ResBuf* DbObject::xData(const std::wstring& appName) const {
    ResBuf* first = nullptr;
    ResBuf* last = nullptr;
    for (ResBuf* app : xdataApps_) {
        // An empty name matches every application, so all chains are joined in stored order, for
        // example A's chain followed by B's.
        if (!appName.empty() && !equalNoCase(app->str, appName)) continue;
        ResBuf* c = copyChain(app);
        if (last)
            last->next = c;
        else
            first = c;
        while (c->next) c = c->next;
        last = c;
    }
    return first;
}

Status DbObject::setXData(const ResBuf* chain) {
    if (!isWriteEnabled()) return Status::notOpenForWrite;
    const ResBuf* rb = chain;
    while (rb) {
        // Every group must begin with a name record. Groups before a bad record have already been
        // applied.
        if (rb->restype != 1001) return Status::invalidInput;
        const ResBuf* end = rb->next;
        while (end && end->restype != 1001) end = end->next;
        // [rb, end) is one application's chain.
        ResBuf* first = copyChain(rb, end);
        bool replaced = false;
        for (auto& app : xdataApps_) {
            // Names match case-insensitively, and a match is replaced in place, keeping its
            // position.
            if (equalNoCase(app->str, rb->str)) {
                releaseChain(app);
                app = first;
                replaced = true;
                break;
            }
        }
        if (!replaced) xdataApps_.push_back(first);
        rb = end;
    }
    // An application with no data after its name is removed.
    for (auto it = xdataApps_.begin(); it != xdataApps_.end();) {
        // Passing only a name record such as "APP" therefore deletes APP's data.
        if (!(*it)->next) {
            releaseChain(*it);
            it = xdataApps_.erase(it);
        } else {
            ++it;
        }
    }
    recordModified();
    return Status::ok;
}

Status DbObject::dwgOutFields(DwgFiler*) const { return Status::ok; }
Status DbObject::dwgInFields(DwgFiler*) { return Status::ok; }

DbObject* DbObject::clone() const {
    const RxClass* cls = isA();
    // The copy is built through the runtime class, filled from a rewound copy filer, and then
    // given deep copies of the extended data.
    DbObject* copy = cls ? cls->create() : nullptr;
    if (!copy) return nullptr;
    DwgFiler filer(FilerType::copyFiler);
    dwgOutFields(&filer);
    filer.rewind();
    copy->dwgInFields(&filer);
    copy->copyBaseFrom(*this);
    return copy;
}

void DbObject::copyBaseFrom(const DbObject& other) {
    for (ResBuf* c : xdataApps_) releaseChain(c);
    xdataApps_.clear();
    for (ResBuf* c : other.xdataApps_) xdataApps_.push_back(copyChain(c));
}

Status openObject(DbObject*& obj, ObjectId id, OpenMode mode, bool openErased, bool openOnLockedLayer) {
    // Cleared first, so the caller sees null on every failure.
    obj = nullptr;
    if (id.isNull()) return Status::nullObjectId;
    Database* db = id.database();
    if (!db) return Status::notInDatabase;
    return db->openObject(obj, id, mode, openErased, openOnLockedLayer);
}

} // namespace cad
