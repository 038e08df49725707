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
        copy->close();
        map_[e->objectId()] = id;
        copyExtensionDictionary(e, id);
        if (newId) *newId = id;
        return Status::ok;
    }

    // Ids of viewport clip entities are mapped once everything is copied.
    void finish() {
        for (auto& [viewportId, clipId] : pendingClips_) {
            ObjectPtr<Viewport> vp(viewportId, OpenMode::forWrite);
            if (!vp) continue;
            auto it = map_.find(clipId);
            vp->setNonRectClipEntityId(it == map_.end() ? ObjectId() : it->second);
        }
        for (auto& [dstId, srcHandle] : pendingXdataHandles_) fixXdataHandles(dstId);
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
        copyExtensionDictionary(rec, id);
        if (rec->xdataChains().size()) pendingXdataHandles_.push_back({id, 0});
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

    // Copies an extension dictionary tree (dictionaries, xrecords, spatial
    // filters; raw objects only when they name no other object).
    void copyExtensionDictionary(const DbObject* src, ObjectId dstId) {
        auto* ext = peekAs<Dictionary>(src->extensionDictionary());
        if (!ext || src->extensionDictionary().isErased()) return;
        ObjectPtr<DbObject> owner(dstId, OpenMode::forWrite);
        if (!owner || owner->createExtensionDictionary() != Status::ok) return;
        ObjectId dstDict = owner->extensionDictionary();
        owner.close();
        copyDictionaryEntries(ext, dstDict);
    }

    void copyDictionaryEntries(const Dictionary* src, ObjectId dstDictId) {
        for (const auto& [key, id] : src->entries()) {
            DbObject* obj = peekObject(id);
            if (!obj) continue;
            if (auto* raw = dynamic_cast<RawObject*>(obj)) {
                bool refers = false;
                for (const auto& g : raw->groups) {
                    RbKind k = kindOfGroupCode(g.code);
                    refers = refers || k == RbKind::objectId || k == RbKind::handle;
                }
                if (refers) continue;
            }
            DbObject* copy = obj->clone();
            if (!copy) continue;
            ObjectPtr<Dictionary> d(dstDictId, OpenMode::forWrite);
            ObjectId newId;
            if (!d || d->setAt(key, copy, newId) != Status::ok) {
                delete copy;
                continue;
            }
            copy->close();
            d.close();
            if (auto* sub = dynamic_cast<Dictionary*>(obj)) copyDictionaryEntries(sub, newId);
        }
    }

    void fixXdataHandles(ObjectId dstId) {
        ObjectPtr<DbObject> obj(dstId, OpenMode::forWrite);
        if (!obj) return;
        ResBufChain x(obj->xData());
        bool changed = false;
        for (ResBuf* rb = x.get(); rb; rb = rb->next) {
            if (rb->restype != 1005) continue;
            ObjectId srcId = src_->idFromHandle(Handle(rb->integer));
            auto it = map_.find(srcId);
            rb->integer = it == map_.end() ? 0 : std::int64_t(it->second.handle());
            changed = true;
        }
        if (changed) obj->setXData(x.get());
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
    std::vector<std::pair<ObjectId, Handle>> pendingXdataHandles_;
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
