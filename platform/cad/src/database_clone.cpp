// Moving entities between databases: write-out of a set of entities into a
// new database and insertion of a database as a block. Records that the
// entities use are brought along by name; a name the target has already
// keeps the target's record.

#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "internal.h"

#include <unordered_map>

namespace cad {

namespace {

class Cloner {
public:
    Cloner(Database* src, Database* dst) : src_(src), dst_(dst) {}

    // Clones the entity into the open target block; the clone is closed.
    Status cloneEntityInto(const Entity* e, BlockTableRecord* target, ObjectId* newId = nullptr) {
        auto* copy = dynamic_cast<Entity*>(e->clone());
        if (!copy) return Status::notApplicable;
        remap(e, copy);
        ObjectId id;
        Status s = target->appendAcDbEntity(id, copy);
        if (s != Status::ok) {
            delete copy;
            return s;
        }
        copyExtensionDictionary(e, copy);
        copy->close();
        map_[e->objectId()] = id;
        if (newId) *newId = id;
        return Status::ok;
    }

    // Ids of viewport clip entities are mapped once everything is copied.
    void finish() {
        for (auto& [viewportId, clipId] : pendingClips_) {
            ObjectPtr<Viewport> vp(viewportId, OpenMode::forWrite, false, true);
            if (!vp) continue;
            auto it = map_.find(clipId);
            vp->setNonRectClipEntityId(it == map_.end() ? ObjectId() : it->second);
        }
        for (auto& [srcId, dstId] : pendingReferences_) fixReferences(srcId, dstId);
    }

    ObjectId mapLayer(ObjectId id) { return mapRecord(id, dst_->layerTableId()); }
    ObjectId mapLinetype(ObjectId id) { return mapRecord(id, dst_->linetypeTableId()); }
    ObjectId mapTextStyle(ObjectId id) { return mapRecord(id, dst_->textStyleTableId()); }
    ObjectId mapDimStyle(ObjectId id) { return mapRecord(id, dst_->dimStyleTableId()); }

    ObjectId mapBlock(ObjectId srcBlock) {
        if (auto it = map_.find(srcBlock); it != map_.end()) return it->second;
        auto* rec = peekAs<BlockTableRecord>(srcBlock);
        if (!rec || rec->isLayout()) return {};
        std::wstring name = rec->getName();
        ObjectId existing = dst_->blockId(name);
        if (!existing.isNull() && !rec->isAnonymous()) {
            map_[srcBlock] = existing;
            return existing;
        }
        ObjectPtr<BlockTable> table(dst_->blockTableId(), OpenMode::forWrite);
        if (!table) return {};
        auto* copy = static_cast<BlockTableRecord*>(rec->clone());
        if (rec->isAnonymous()) {
            // Anonymous blocks get a free name of their kind ("*U", "*D", ...).
            std::wstring prefix = name.substr(0, std::min<std::size_t>(2, name.size()));
            int n = 1;
            do {
                name = prefix + std::to_wstring(n++);
            } while (table->has(name));
        }
        copy->setName(name);
        ObjectId id;
        if (table->add(id, copy) != Status::ok) {
            delete copy;
            return {};
        }
        map_[srcBlock] = id;
        table.close();
        copyExtensionDictionary(rec, copy);
        carryReferences(rec, id);
        for (ObjectId eid : rec->allEntityIds()) {
            auto* e = peekAs<Entity>(eid);
            if (e && !e->isErased()) cloneEntityInto(e, copy);
        }
        copy->close();
        // A dynamic block's definition comes along with its anonymous block.
        if (rec->isAnonymous()) {
            ResBufChain x(rec->xData(L"AcDbBlockRepBTag"));
            for (ResBuf* rb = x.get(); rb; rb = rb->next)
                if (rb->restype == 1005) mapBlock(src_->idFromHandle(Handle(rb->integer)));
        }
        return id;
    }

    ObjectId mapImageDef(ObjectId srcDef) {
        if (auto it = map_.find(srcDef); it != map_.end()) return it->second;
        auto* def = peekAs<RasterImageDef>(srcDef);
        if (!def) return {};
        std::wstring key;
        if (auto* dict = peekAs<Dictionary>(src_->imageDictionaryId())) key = dict->nameAt(srcDef);
        if (key.empty()) key = L"IMAGE";
        ObjectId dictId;
        if (dst_->createImageDictionary(dictId) != Status::ok) return {};
        ObjectPtr<Dictionary> dict(dictId, OpenMode::forWrite);
        if (!dict) return {};
        ObjectId existing;
        if (dict->getAt(key, existing) == Status::ok) {
            map_[srcDef] = existing;
            return existing;
        }
        auto* copy = static_cast<RasterImageDef*>(def->clone());
        ObjectId id;
        if (dict->setAt(key, copy, id) != Status::ok) {
            delete copy;
            return {};
        }
        copyExtensionDictionary(def, copy);
        copy->close();
        map_[srcDef] = id;
        return id;
    }

private:
    ObjectId mapRecord(ObjectId srcId, ObjectId dstTableId) {
        if (srcId.isNull()) return {};
        if (auto it = map_.find(srcId); it != map_.end()) return it->second;
        auto* rec = peekAs<SymbolTableRecord>(srcId);
        if (!rec) return {};
        auto* table = peekAs<SymbolTable>(dstTableId);
        ObjectId existing;
        if (table && table->getAt(rec->getName(), existing) == Status::ok) {
            map_[srcId] = existing;
            return existing;
        }
        ObjectPtr<SymbolTable> t(dstTableId, OpenMode::forWrite);
        if (!t) return {};
        auto* copy = static_cast<SymbolTableRecord*>(rec->clone());
        ObjectId id;
        if (t->add(id, copy) != Status::ok) {
            delete copy;
            return {};
        }
        if (auto* layer = dynamic_cast<LayerTableRecord*>(copy)) {
            // The layer's linetype comes along too.
            t.close();
            layer->setLinetypeObjectId(mapLinetype(static_cast<LayerTableRecord*>(rec)->linetypeObjectId()));
        }
        if (auto* lt = dynamic_cast<LinetypeTableRecord*>(copy); lt && !lt->elements().empty()) {
            // So do the text styles of a complex linetype.
            t.close();
            std::vector<LinetypeElement> elements = lt->elements();
            for (auto& e : elements) e.style = mapTextStyle(e.style);
            lt->setElements(elements);
        }
        copyExtensionDictionary(rec, copy);
        copy->close();
        map_[srcId] = id;
        return id;
    }

    void remap(const Entity* src, Entity* copy) {
        // Common properties go by name into the target.
        copy->setLayer(src->layer());
        ObjectId layer = mapLayer(src->layerId());
        if (!layer.isNull()) copy->setLayer(layer);
        ObjectId lt = mapLinetype(src->linetypeId());
        if (!lt.isNull()) copy->setLinetype(lt);
        for (ResBuf* app : src->xdataChains()) ensureRegApp(app->str);
        if (auto* t = dynamic_cast<Text*>(copy)) t->setTextStyle(mapTextStyle(static_cast<const Text*>(src)->textStyle()));
        if (auto* m = dynamic_cast<MText*>(copy))
            m->setTextStyle(mapTextStyle(static_cast<const MText*>(src)->textStyle()));
        if (auto* r = dynamic_cast<BlockReference*>(copy)) {
            r->setBlockTableRecord(mapBlock(static_cast<const BlockReference*>(src)->blockTableRecord()));
            for (auto& att : r->pendingAttributes()) {
                auto* srcAtt = att.get();
                att->setLayer(mapLayer(peekAs<LayerTableRecord>(srcAtt->layerId()) ? srcAtt->layerId() : ObjectId()));
                att->setTextStyle(mapTextStyle(srcAtt->textStyle()));
            }
        }
        if (auto* d = dynamic_cast<Dimension*>(copy)) {
            auto* sd = static_cast<const Dimension*>(src);
            d->setDimBlockId(mapBlock(sd->dimBlockId()));
            d->setDimensionStyle(mapDimStyle(sd->dimensionStyle()));
        }
        if (auto* img = dynamic_cast<RasterImage*>(copy); img && !dynamic_cast<Wipeout*>(copy)) {
            ObjectId def = mapImageDef(static_cast<const RasterImage*>(src)->imageDefId());
            if (!def.isNull()) {
                Vector2d size = img->imageSize();
                img->setImageDefId(def);
                img->setImageSize(size);
            }
        }
        if (auto* vp = dynamic_cast<Viewport*>(copy)) {
            auto* sv = static_cast<const Viewport*>(src);
            std::vector<ObjectId> frozen;
            for (ObjectId l : sv->frozenLayers)
                if (ObjectId m = mapLayer(l); !m.isNull()) frozen.push_back(m);
            vp->frozenLayers = frozen;
            vp->setNonRectClipEntityId(ObjectId());
        }
    }

    void ensureRegApp(const std::wstring& name) {
        if (name.empty()) return;
        auto* t = peekAs<RegAppTable>(dst_->regAppTableId());
        if (!t || t->has(name)) return;
        ObjectPtr<RegAppTable> table(dst_->regAppTableId(), OpenMode::forWrite);
        auto* r = new RegAppTableRecord;
        r->setName(name);
        if (table->add(r) == Status::ok)
            r->close();
        else
            delete r;
    }

    // Copies what the object owns through its extension dictionary onto its copy, which is
    // open for write: the dictionary, its entries (dictionaries, xrecords, spatial filters; raw
    // objects only when they name no other object) and, in turn, what each of those owns the
    // same way. A work list, not recursion: a file can nest dictionaries as deep as it likes.
    // Each source object is copied once, so a dictionary that lists an owner of its own ends
    // the walk. Ids and handles in the copies are mapped once everything is copied (finish()).
    void copyExtensionDictionary(const DbObject* src, DbObject* copy) {
        std::vector<std::pair<const Dictionary*, ObjectId>> todo; // (source, its copy)
        addExtensionDictionary(src, copy, todo);
        while (!todo.empty()) {
            auto [from, to] = todo.back();
            todo.pop_back();
            ObjectPtr<Dictionary> d(to, OpenMode::forWrite);
            if (!d) continue;
            for (const auto& [key, id] : from->entries()) {
                DbObject* obj = peekObject(id);
                if (!obj || obj->isErased() || map_.count(id) || !copiesWithItsDictionary(obj)) continue;
                DbObject* entry = obj->clone();
                ObjectId newId;
                if (!entry || d->setAt(key, entry, newId) != Status::ok) {
                    delete entry;
                    continue;
                }
                map_[id] = newId;
                addExtensionDictionary(obj, entry, todo);
                entry->close();
                carryReferences(obj, newId);
                if (auto* sub = dynamic_cast<const Dictionary*>(obj)) todo.push_back({sub, newId});
            }
        }
    }

    // Gives the open copy an extension dictionary where the source has one, its entries to
    // be copied from the work list.
    void addExtensionDictionary(const DbObject* src, DbObject* copy,
                                std::vector<std::pair<const Dictionary*, ObjectId>>& todo) {
        const ObjectId extId = src->extensionDictionary();
        auto* ext = peekAs<Dictionary>(extId);
        if (!ext || extId.isErased() || map_.count(extId) || copy->createExtensionDictionary() != Status::ok)
            return;
        map_[extId] = copy->extensionDictionary();
        todo.push_back({ext, copy->extensionDictionary()});
    }

    // Objects of a dictionary that come along with it: no entities or records (they belong to
    // their blocks and tables), no raw object that names another (its names are not mapped).
    static bool copiesWithItsDictionary(const DbObject* obj) {
        if (dynamic_cast<const Entity*>(obj) || dynamic_cast<const SymbolTableRecord*>(obj) ||
            dynamic_cast<const SymbolTable*>(obj))
            return false;
        if (auto* raw = dynamic_cast<const RawObject*>(obj))
            for (const auto& g : raw->groups) {
                const RbKind k = kindOfGroupCode(g.code);
                if (k == RbKind::objectId || k == RbKind::handle) return false;
            }
        return true;
    }

    // The applications of the copy's xdata are registered in the target; the ids and handles
    // it holds are mapped at the end (fixReferences).
    void carryReferences(const DbObject* src, ObjectId dstId) {
        for (ResBuf* app : src->xdataChains()) ensureRegApp(app->str);
        auto* dict = dynamic_cast<const Dictionary*>(src);
        if (!src->xdataChains().empty() || dynamic_cast<const Xrecord*>(src) || (dict && dict->hasDefault()))
            pendingReferences_.push_back({src->objectId(), dstId});
    }

    // Ids and handles of the source in a chain: those of objects copied become the copies',
    // the others null, so that no copy names an object of another drawing. True if any changed.
    bool remapChain(ResBuf* chain) {
        bool changed = false;
        for (ResBuf* rb = chain; rb; rb = rb->next) {
            const RbKind k = kindOfGroupCode(rb->restype);
            if (k == RbKind::objectId && rb->id.database() == src_) {
                auto it = map_.find(rb->id);
                rb->id = it == map_.end() ? ObjectId() : it->second;
                changed = true;
            } else if (k == RbKind::handle) {
                auto it = map_.find(src_->idFromHandle(Handle(rb->integer)));
                rb->integer = it == map_.end() ? 0 : std::int64_t(it->second.handle());
                changed = true;
            }
        }
        return changed;
    }

    // The references of a copy: its xdata's handles, an xrecord's ids and handles, the default
    // entry of a dictionary.
    void fixReferences(ObjectId srcId, ObjectId dstId) {
        ObjectPtr<DbObject> obj(dstId, OpenMode::forWrite, false, true);
        if (!obj) return;
        ResBufChain x(obj->xData());
        if (remapChain(x.get())) obj->setXData(x.get());
        if (auto* rec = dynamic_cast<Xrecord*>(obj.get())) {
            ResBufChain data = rec->chain();
            if (remapChain(data.get())) rec->setFromRbChain(data.get());
        }
        if (auto* d = dynamic_cast<Dictionary*>(obj.get()); d && d->hasDefault()) {
            auto* from = peekAs<Dictionary>(srcId);
            auto it = from ? map_.find(from->defaultId()) : map_.end();
            d->setDefault(it == map_.end() ? ObjectId() : it->second);
        }
    }

public:
    void collectClipFixes(ObjectId srcViewport) {
        auto* sv = peekAs<Viewport>(srcViewport);
        if (!sv || sv->nonRectClipEntityId().isNull()) return;
        auto it = map_.find(srcViewport);
        if (it != map_.end()) pendingClips_.push_back({it->second, sv->nonRectClipEntityId()});
    }

private:
    Database* src_;
    Database* dst_;
    std::unordered_map<ObjectId, ObjectId> map_;
    std::vector<std::pair<ObjectId, ObjectId>> pendingClips_;
    std::vector<std::pair<ObjectId, ObjectId>> pendingReferences_; // (source, copy)
};

} // namespace

Status Database::wblock(std::unique_ptr<Database>& out, const std::vector<ObjectId>& ids, const Point3d& base) {
    out.reset();
    std::vector<const Entity*> ents;
    ObjectId owner;
    for (ObjectId id : ids) {
        auto* e = peekAs<Entity>(id);
        if (!e || id.database() != this || e->isErased()) continue;
        if (!owner.isNull() && e->ownerId() != owner) return Status::invalidInput;
        owner = e->ownerId();
        ents.push_back(e);
    }
    if (ents.empty()) return Status::invalidInput;
    auto db = std::make_unique<Database>(true);
    db->setInsbase(base);
    db->setLtscale(ltscale());
    db->setCeltscale(celtscale());
    db->setMeasurement(measurement());
    Cloner cloner(this, db.get());
    {
        ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::forWrite);
        if (!ms) return ms.openStatus();
        for (const Entity* e : ents) cloner.cloneEntityInto(e, ms.get());
    }
    for (ObjectId id : ids) cloner.collectClipFixes(id);
    cloner.finish();
    out = std::move(db);
    return Status::ok;
}

Status Database::insert(ObjectId& blockId, const std::wstring& blockName, Database* source, bool) {
    blockId = ObjectId();
    if (!source || source == this || blockName.empty()) return Status::invalidInput;
    if (!this->blockId(blockName).isNull()) return Status::duplicateKey;
    auto* sourceMs = peekAs<BlockTableRecord>(source->modelSpaceId());
    if (!sourceMs) return Status::invalidInput;
    Cloner cloner(source, this);
    ObjectPtr<BlockTable> table(blockTable_, OpenMode::forWrite);
    if (!table) return table.openStatus();
    auto* rec = new BlockTableRecord;
    rec->setName(blockName);
    rec->setOrigin(source->insbase());
    Status s = table->add(blockId, rec);
    if (s != Status::ok) {
        delete rec;
        return s;
    }
    table.close();
    for (ObjectId id : sourceMs->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (e && !e->isErased()) cloner.cloneEntityInto(e, rec);
    }
    rec->close();
    for (ObjectId id : sourceMs->allEntityIds()) cloner.collectClipFixes(id);
    cloner.finish();
    return Status::ok;
}

} // namespace cad
