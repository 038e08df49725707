/*
 * Keeps a list of keys paired with object ids, where keys match without regard to case and lookups
 * pass over erased objects; layouts take their name from their key in the owning dictionary. setAt
 * either adds a new object to the dictionary's database with the dictionary as owner, or gives an
 * object already in that database a new owner, and it erases the object that a replaced key
 * pointed to. An Xrecord holds a result-buffer chain that is copied on every read and write.
 * PlotSettings and Layout copy their fields one by one when cloned. Layout::setLayoutName checks
 * its entry in the owner dictionary and renames it before it stores the name.
 */
#include "cad/dictionary.h"

#include "cad/database.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "internal.h"

namespace cad {

CAD_RX_DEFINE_MEMBERS(Dictionary, DbObject, L"AcDbDictionary", L"DICTIONARY")
CAD_RX_DEFINE_MEMBERS(Xrecord, DbObject, L"AcDbXrecord", L"XRECORD")

Status Dictionary::getAt(const std::wstring& key, ObjectId& id) const {
    // The id is cleared first, so a failed lookup leaves a null id. An entry stored as "FOO"
    // answers to "foo", but only while its object is not erased.
    id = ObjectId();
    for (const auto& [k, v] : entries_)
        if (equalNoCase(k, key) && !v.isErased()) {
            id = v;
            return Status::ok;
        }
    return Status::keyNotFound;
}

bool Dictionary::has(const std::wstring& key) const {
    ObjectId id;
    return getAt(key, id) == Status::ok;
}

// The first entry holding the id decides the result, so a listed object that has been erased gives
// false.
bool Dictionary::has(ObjectId id) const {
    for (const auto& e : entries_)
        if (e.second == id) return !id.isErased();
    return false;
}

// Erased objects are not skipped here, and an id that is not in the dictionary gives an empty
// string.
std::wstring Dictionary::nameAt(ObjectId id) const {
    for (const auto& e : entries_)
        if (e.second == id) return e.first;
    return {};
}

Status Dictionary::setAt(const std::wstring& key, DbObject* newValue, ObjectId& id) {
    id = ObjectId();
    if (!newValue || key.empty()) return Status::invalidInput;
    if (!database()) return Status::notInDatabase;
    if (!isWriteEnabled() || !isReadEnabled()) return Status::notOpenForWrite;
    // An object owned by another database is refused. An object with no database yet is added to
    // this one, and the dictionary becomes its owner.
    if (newValue->database() && newValue->database() != database()) return Status::alreadyInDb;
    if (!newValue->database()) {
        Status s = database()->addObject(id, newValue, objectId());
        if (s != Status::ok) return s;
    } else {
        id = newValue->objectId();
        newValue->setOwnerId(objectId());
    }
    // An existing key is replaced in place, so its position is kept, and the stored key takes the
    // caller's spelling.
    for (auto& e : entries_) {
        if (!equalNoCase(e.first, key)) continue;
        // Setting a key to the id it already holds keeps that object. Any other object under the
        // key is erased if it can be opened for write, and left as it is otherwise.
        if (e.second != id) {
            // The replaced entry's object goes.
            DbObject* old = nullptr;
            if (openObject(old, e.second, OpenMode::forWrite) == Status::ok) {
                old->erase();
                old->close();
            }
        }
        e = {key, id};
        recordModified();
        return Status::ok;
    }
    // New keys are appended, so entries() lists them in insertion order.
    entries_.emplace_back(key, id);
    recordModified();
    return Status::ok;
}

// Only the first matching entry is dropped, and its object is not erased. This differs from
// replacement in setAt.
Status Dictionary::remove(const std::wstring& key, ObjectId* removedId) {
    if (!isWriteEnabled()) return Status::notOpenForWrite;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!equalNoCase(it->first, key)) continue;
        if (removedId) *removedId = it->second;
        entries_.erase(it);
        recordModified();
        return Status::ok;
    }
    return Status::keyNotFound;
}

Status Dictionary::remove(ObjectId id) {
    if (!isWriteEnabled()) return Status::notOpenForWrite;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second != id) continue;
        entries_.erase(it);
        recordModified();
        return Status::ok;
    }
    return Status::keyNotFound;
}

// When several entries match oldKey, the last one found is renamed. An erased entry under newKey
// does not block the rename. Renaming "a" to "A" works because the oldKey branch is tested first.
Status Dictionary::setName(const std::wstring& oldKey, const std::wstring& newKey) {
    if (!isWriteEnabled()) return Status::notOpenForWrite;
    if (newKey.empty()) return Status::invalidInput;
    auto found = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (equalNoCase(it->first, oldKey)) found = it;
        else if (equalNoCase(it->first, newKey) && !it->second.isErased()) return Status::duplicateKey;
    }
    if (found == entries_.end()) return Status::keyNotFound;
    found->first = newKey;
    recordModified();
    return Status::ok;
}

std::vector<std::pair<std::wstring, ObjectId>> Dictionary::entries() const {
    std::vector<std::pair<std::wstring, ObjectId>> r;
    for (const auto& e : entries_)
        if (!e.second.isErased()) r.push_back(e);
    return r;
}

// The count covers only entries whose objects are not erased, the same ones entries() lists.
std::size_t Dictionary::numEntries() const { return entries().size(); }

DbObject* Dictionary::clone() const {
    // A copy of the dictionary itself; its entries belong to the original.
    auto* d = new Dictionary;
    d->copyBaseFrom(*this);
    d->hardOwner_ = hardOwner_;
    d->mergeStyle_ = mergeStyle_;
    d->withDefault_ = withDefault_;
    return d;
}

Status Xrecord::rbChain(ResBuf*& chain) const {
    // The caller gets its own copy of the chain, and data_ is left unchanged.
    chain = copyChain(data_.get());
    return Status::ok;
}

ResBufChain Xrecord::chain() const { return ResBufChain(copyChain(data_.get())); }

Status Xrecord::setFromRbChain(const ResBuf* chain) {
    CAD_ASSERT_WRITE();
    // A copy is stored, so what the caller passed stays the caller's.
    data_.reset(copyChain(chain));
    return Status::ok;
}

DbObject* Xrecord::clone() const {
    auto* x = new Xrecord;
    x->copyBaseFrom(*this);
    x->data_.reset(copyChain(data_.get()));
    x->mergeStyle_ = mergeStyle_;
    return x;
}

// An existing key must name a Dictionary; otherwise the result is wrongObjectType with a null id.
// A missing key gets a new dictionary, which is closed once setAt has accepted it.
Status getOrCreateDictionary(Dictionary* parent, const std::wstring& key, ObjectId& id) {
    id = ObjectId();
    if (!parent) return Status::invalidInput;
    if (parent->getAt(key, id) == Status::ok) {
        if (!peekAs<Dictionary>(id)) {
            id = ObjectId();
            return Status::wrongObjectType;
        }
        return Status::ok;
    }
    auto* d = new Dictionary;
    Status s = parent->setAt(key, d, id);
    if (s != Status::ok) {
        // setAt fails only before it adds d or when adding d fails, so d is deleted here.
        delete d;
        return s;
    }
    d->close();
    return Status::ok;
}

// ---- layouts ----

CAD_RX_DEFINE_MEMBERS(PlotSettings, DbObject, L"AcDbPlotSettings", L"PLOTSETTINGS")
CAD_RX_DEFINE_MEMBERS(Layout, PlotSettings, L"AcDbLayout", L"LAYOUT")

void PlotSettings::copyPlotSettingsFrom(const PlotSettings& o) {
    // Only the plot fields are copied. Clones take the base object's data separately through
    // copyBaseFrom.
    plotSettingsName = o.plotSettingsName;
    plotConfigurationName = o.plotConfigurationName;
    canonicalMediaName = o.canonicalMediaName;
    plotViewName = o.plotViewName;
    currentStyleSheet = o.currentStyleSheet;
    leftMargin = o.leftMargin;
    bottomMargin = o.bottomMargin;
    rightMargin = o.rightMargin;
    topMargin = o.topMargin;
    paperWidth = o.paperWidth;
    paperHeight = o.paperHeight;
    plotOrigin = o.plotOrigin;
    plotWindowMin = o.plotWindowMin;
    plotWindowMax = o.plotWindowMax;
    customScaleNumerator = o.customScaleNumerator;
    customScaleDenominator = o.customScaleDenominator;
    plotLayoutFlags = o.plotLayoutFlags;
    plotPaperUnits = o.plotPaperUnits;
    plotRotation = o.plotRotation;
    plotType = o.plotType;
    standardScaleType = o.standardScaleType;
    shadePlotMode = o.shadePlotMode;
    shadePlotResLevel = o.shadePlotResLevel;
    shadePlotCustomDpi = o.shadePlotCustomDpi;
    standardScale = o.standardScale;
    paperImageOrigin = o.paperImageOrigin;
    plotTransparency = o.plotTransparency;
}

DbObject* PlotSettings::clone() const {
    auto* p = new PlotSettings;
    p->copyBaseFrom(*this);
    p->copyPlotSettingsFrom(*this);
    return p;
}

Status Layout::setLayoutName(const std::wstring& name) {
    CAD_ASSERT_WRITE();
    if (name.empty()) return Status::invalidInput;
    // The name check runs only when the owner is a dictionary. With any other owner, the name is
    // simply stored.
    if (auto* dict = peekAs<Dictionary>(ownerId())) {
        ObjectId other;
        // A key held by this layout itself, even in a different case, is not a clash.
        if (dict->getAt(name, other) == Status::ok && other != objectId()) return Status::duplicateKey;
        // The layout dictionary's key follows the layout's name.
        dict->renameEntry(objectId(), name);
    }
    name_ = name;
    return Status::ok;
}

Status Layout::setTabOrder(int order) {
    CAD_ASSERT_WRITE();
    tabOrder_ = order;
    return Status::ok;
}

Status Layout::setBlockTableRecordId(ObjectId id) {
    CAD_ASSERT_WRITE();
    block_ = id;
    return Status::ok;
}

bool Layout::isModelLayout() const {
    // The block record decides when it resolves. Without it, the name is compared to "Model"
    // ignoring case.
    auto* b = peekAs<BlockTableRecord>(block_);
    return b ? b->isModelSpace() : equalNoCase(name_, L"Model");
}

DbObject* Layout::clone() const {
    auto* l = new Layout;
    l->copyBaseFrom(*this);
    l->copyPlotSettingsFrom(*this);
    l->limMin = limMin;
    l->limMax = limMax;
    l->extMin = extMin;
    l->extMax = extMax;
    l->insertionBase = insertionBase;
    l->layoutFlags = layoutFlags;
    l->name_ = name_;
    l->tabOrder_ = tabOrder_;
    return l;
}

} // namespace cad

namespace cad {
// Every entry holding the id takes the new key. No duplicate check is made here; setLayoutName
// makes it before calling.
void Dictionary::renameEntry(ObjectId id, const std::wstring& newKey) {
    for (auto& e : entries_)
        if (e.second == id) e.first = newKey;
}
} // namespace cad
