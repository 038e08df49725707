// Moving entities between databases: write-out of a set of entities into a
// new database and insertion of a database as a block. Records that the
// entities use are brought along by name; a name the target has already
// keeps the target's record.

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/mtext.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "dxf_codec.h"
#include "internal.h"
#include "kept_entities.h"

#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace cad {

namespace {

class Cloner {
public:
    Cloner(Database* src, Database* dst) : src_(src), dst_(dst) {}

    // Clones the entity into the open target block; the clone is closed. A reference to a
    // block that does not come along (a layout's block) is left out, and finish() says so: its
    // copy would name a block of the source, or none.
    Status cloneEntityInto(const Entity* e, BlockTableRecord* target, ObjectId* newId = nullptr) {
        if (auto* r = dynamic_cast<const BlockReference*>(e);
            r && peekAs<BlockTableRecord>(r->blockTableRecord()) &&
            mapBlock(r->blockTableRecord()).isNull()) {
            ++leftOut_[peekAs<BlockTableRecord>(r->blockTableRecord())->getName()];
            return Status::notApplicable;
        }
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
        carryReferences(e, id);
        if (newId) *newId = id;
        return Status::ok;
    }

    // Copies what each object owns through its extension dictionary onto its copy (open for
    // write, in a database); names of the objects in what is copied name their copies.
    void carryExtensionDictionaries(const std::vector<std::pair<const DbObject*, DbObject*>>& copies) {
        for (const auto& [src, copy] : copies) map_[src->objectId()] = copy->objectId();
        for (const auto& [src, copy] : copies) copyExtensionDictionary(src, copy);
        finish();
        // The copies themselves (open): what they name of each other names the copies.
        for (const auto& [src, copy] : copies)
            if (namesOthers(src)) fixReferencesOf(src->objectId(), copy);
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
        // Entries naming objects that their dictionary does not own, or that came along
        // already: the copies, where the objects came along; within one drawing the objects
        // that stay, in another drawing nothing.
        for (auto& [dictId, key, srcId] : pendingEntries_) {
            const ObjectId target = mapped(srcId);
            if (target.isNull()) continue;
            ObjectPtr<Dictionary> d(dictId, OpenMode::forWrite);
            if (d && !d->has(key)) d->adoptEntry(key, target);
        }
        for (const auto& [name, count] : leftOut_)
            reportLine(std::to_wstring(count) + (count == 1 ? L" reference" : L" references") +
                       L" of block \"" + name + L"\" " + (count == 1 ? L"was" : L"were") +
                       L" left out of the copy: the block is a layout's and does not come along.");
        leftOut_.clear();
    }

    // The entities of a source block to copy (those of `only`, when given), in the order they
    // are drawn.
    static std::vector<const Entity*> inDrawOrder(const BlockTableRecord& block,
                                                  const std::unordered_set<ObjectId>* only = nullptr) {
        std::vector<const Entity*> out;
        for (ObjectId id : block.drawOrderIds()) {
            if (only && !only->count(id)) continue;
            auto* e = peekAs<Entity>(id);
            if (e && !e->isErased()) out.push_back(e);
        }
        return out;
    }

    // A target block whose entities were copied, in drawing order, from a source block that
    // has a sort table gets one too, listing the copies in that order; so a written drawing
    // keeps the source's draw order for readers that go by the table.
    static void keepSortTable(const BlockTableRecord& from, ObjectId toId) {
        if (from.sortTableId().isNull()) return;
        ObjectPtr<BlockTableRecord> to(toId, OpenMode::forWrite);
        if (to && to->entityCount() != 0) to->addSortTable();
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
        copy->close();
        carryReferences(rec, id);
        blocksToFill_.push_back({rec, id});
        fillBlocks();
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
    // The contents of the blocks copied, from a work list: a block's references add the blocks
    // they name to it, so that blocks nested as deep as a file likes are copied without recursion.
    void fillBlocks() {
        if (filling_) return;
        filling_ = true;
        for (std::size_t next = 0; next < blocksToFill_.size(); ++next) {
            auto [rec, id] = blocksToFill_[next];
            {
                ObjectPtr<BlockTableRecord> copy(id, OpenMode::forWrite);
                if (!copy) continue;
                for (const Entity* e : inDrawOrder(*rec)) cloneEntityInto(e, copy.get());
            }
            keepSortTable(*rec, id);
            // A dynamic block's definition comes along with its anonymous block.
            if (rec->isAnonymous()) {
                ResBufChain x(rec->xData(L"AcDbBlockRepBTag"));
                for (ResBuf* rb = x.get(); rb; rb = rb->next)
                    if (rb->restype == 1005) mapBlock(src_->idFromHandle(Handle(rb->integer)));
            }
        }
        blocksToFill_.clear();
        filling_ = false;
    }

    // Brings along a record that an object names by handle (a block, a layer, a linetype, a
    // text or dimension style), as the entity's own names of them are; null for others.
    ObjectId mapNamedRecord(ObjectId srcId) {
        auto* rec = peekAs<SymbolTableRecord>(srcId);
        if (!rec) return {};
        if (dynamic_cast<const BlockTableRecord*>(rec)) return mapBlock(srcId);
        const ObjectId table = rec->ownerId();
        if (table == src_->layerTableId()) return mapLayer(srcId);
        if (table == src_->linetypeTableId()) return mapLinetype(srcId);
        if (table == src_->textStyleTableId()) return mapTextStyle(srcId);
        if (table == src_->dimStyleTableId()) return mapDimStyle(srcId);
        return {};
    }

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
        carryReferences(rec, id);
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
        if (auto* t = dynamic_cast<Text*>(copy))
            t->setTextStyle(mapTextStyle(static_cast<const Text*>(src)->textStyle()));
        if (auto* m = dynamic_cast<MText*>(copy))
            m->setTextStyle(mapTextStyle(static_cast<const MText*>(src)->textStyle()));
        if (auto* r = dynamic_cast<BlockReference*>(copy)) {
            r->setBlockTableRecord(mapBlock(static_cast<const BlockReference*>(src)->blockTableRecord()));
            for (auto& att : r->pendingAttributes()) {
                auto* srcAtt = att.get();
                att->setLayer(
                    mapLayer(peekAs<LayerTableRecord>(srcAtt->layerId()) ? srcAtt->layerId() : ObjectId()));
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
        if (RawGroups* groups = keptGroups(copy)) {
            // What a kept entity names by handle or by name comes along (its block, its text
            // style ...); its handles are mapped at the end.
            if (RawGroup* g = keptEntityBlockNameGroup(keptType(copy), *groups))
                if (auto* b = peekAs<BlockTableRecord>(mapBlock(src_->blockId(g->value))))
                    g->value = b->getName();
            for (const RawGroup& g : *groups)
                if (isMappedPointer(g.code)) mapNamedRecord(src_->idFromHandle(handleOf(g)));
        }
    }

    // The groups of an entity kept as its file groups (null for others), and its file type.
    static const RawGroups* keptGroups(const DbObject* e) {
        if (auto* p = dynamic_cast<const ProxyEntity*>(e)) return &p->groups;
        if (auto* f = dynamic_cast<const ForeignEntity*>(e)) return &f->groups;
        return nullptr;
    }
    static RawGroups* keptGroups(DbObject* e) {
        return const_cast<RawGroups*>(keptGroups(static_cast<const DbObject*>(e)));
    }
    static std::wstring keptType(const DbObject* e) {
        if (auto* p = dynamic_cast<const ProxyEntity*>(e)) return p->originalDxfName;
        return e->isA() ? e->isA()->dxfName() : std::wstring();
    }
    static Handle handleOf(const RawGroup& g) {
        return Handle(dxf::parseHex(std::string(g.value.begin(), g.value.end())));
    }
    // Pointer groups whose handles follow the objects they name into a copy; 320-329 name
    // objects by handles that are kept as they stand.
    static bool isMappedPointer(int code) {
        return kindOfGroupCode(code) == RbKind::objectId && (code < 320 || code > 329);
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
    // open for write: the dictionary, the entries it owns (dictionaries, xrecords, spatial
    // filters; raw objects only when they name no other object) and, in turn, what each of
    // those owns the same way, and what an xrecord owns by its 350 and 360 groups. A work
    // list, not recursion: a file can nest dictionaries as deep as it likes. Each source
    // object is copied once; an entry naming an object that its dictionary does not own (a
    // layout, the named-objects dictionary) or one that came along already names the copy, or
    // goes when the object stays behind. Ids and handles in the copies are mapped once
    // everything is copied (finish()).
    void copyExtensionDictionary(const DbObject* src, DbObject* copy) {
        std::vector<std::pair<const DbObject*, ObjectId>> todo; // (source owner, its copy)
        addExtensionDictionary(src, copy, todo);
        while (!todo.empty()) {
            const DbObject* from = todo.back().first;
            const ObjectId to = todo.back().second;
            todo.pop_back();
            if (auto* dict = dynamic_cast<const Dictionary*>(from)) {
                ObjectPtr<Dictionary> d(to, OpenMode::forWrite);
                if (!d) continue;
                for (const auto& kv : dict->entries()) {
                    const auto& key = kv.first;
                    const auto& id = kv.second;
                    DbObject* obj = peekObject(id);
                    if (!obj || obj->isErased()) continue;
                    if (map_.count(id) || obj->ownerId() != dict->objectId()) {
                        pendingEntries_.push_back({to, key, id});
                        continue;
                    }
                    copyOwned(obj, todo,
                              [&](DbObject* entry, ObjectId& newId) { return d->setAt(key, entry, newId); });
                }
            } else {
                ResBufChain data = static_cast<const Xrecord*>(from)->chain();
                for (ResBuf* rb = data.get(); rb; rb = rb->next) {
                    DbObject* obj = rb->restype == 350 || rb->restype == 360 ? peekObject(rb->id) : nullptr;
                    if (!obj || obj->isErased() || map_.count(rb->id) || obj->ownerId() != from->objectId())
                        continue;
                    copyOwned(obj, todo, [&](DbObject* owned, ObjectId& newId) {
                        return dst_->addObject(newId, owned, to);
                    });
                }
            }
        }
    }

    // Copies an owned object through `add` (which puts the copy, open, under its owner's copy)
    // and queues what it owns in turn.
    template <class Add>
    void copyOwned(DbObject* obj, std::vector<std::pair<const DbObject*, ObjectId>>& todo, Add add) {
        if (!copiesWithItsDictionary(obj)) return;
        DbObject* copy = obj->clone();
        ObjectId newId;
        if (!copy || add(copy, newId) != Status::ok) {
            delete copy;
            return;
        }
        map_[obj->objectId()] = newId;
        addExtensionDictionary(obj, copy, todo);
        copy->close();
        carryReferences(obj, newId);
        if (dynamic_cast<const Dictionary*>(obj) || dynamic_cast<const Xrecord*>(obj))
            todo.push_back({obj, newId});
    }

    // Gives the open copy an extension dictionary where the source has one, its entries to
    // be copied from the work list.
    void addExtensionDictionary(const DbObject* src, DbObject* copy,
                                std::vector<std::pair<const DbObject*, ObjectId>>& todo) {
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
        if (namesOthers(src)) pendingReferences_.push_back({src->objectId(), dstId});
    }

    // Whether an object holds ids or handles that its copy must map.
    static bool namesOthers(const DbObject* src) {
        auto* dict = dynamic_cast<const Dictionary*>(src);
        auto* text = dynamic_cast<const MText*>(src);
        return !src->xdataChains().empty() || dynamic_cast<const Xrecord*>(src) ||
               (dict && dict->hasDefault()) ||
               (text && (!text->linkedColumns.empty() || !text->columnOf.isNull())) || keptGroups(src);
    }

    // The copy of a source object (null when it stayed behind).
    ObjectId copyOf(ObjectId srcId) const {
        auto it = map_.find(srcId);
        return it == map_.end() ? ObjectId() : it->second;
    }
    // What a copy names in place of a source object: its copy; one that stayed behind is null
    // in another drawing, and goes on being named within one drawing.
    ObjectId mapped(ObjectId srcId) const {
        const ObjectId copy = copyOf(srcId);
        return copy.isNull() && src_ == dst_ ? srcId : copy;
    }

    // Ids and handles of the source in a chain: those of objects copied become the copies',
    // the others null, so that no copy names an object of another drawing (within one drawing
    // they go on naming their objects). The handles of 320-329 are kept as they stand: they
    // name what has that handle in the target, and where the target has no such object the
    // cell keeps the handle alone. True if any changed.
    bool remapChain(ResBuf* chain) {
        bool changed = false;
        for (ResBuf* rb = chain; rb; rb = rb->next) {
            const RbKind k = kindOfGroupCode(rb->restype);
            if (k == RbKind::objectId && rb->id.database() == src_) {
                if (isMappedPointer(rb->restype)) {
                    rb->id = mapped(rb->id);
                } else {
                    const Handle h = rb->id.handle();
                    rb->id = dst_->idFromHandle(h);
                    rb->integer = rb->id.isNull() ? std::int64_t(h) : 0;
                }
                changed = true;
            } else if (k == RbKind::handle) {
                const ObjectId copy = copyOf(src_->idFromHandle(Handle(rb->integer)));
                if (copy.isNull() && src_ == dst_) continue;
                rb->integer = std::int64_t(copy.handle());
                changed = true;
            }
        }
        return changed;
    }

    // The references of a copy: its xdata's handles, an xrecord's ids and handles, the default
    // entry of a dictionary, the linked columns of a text, the pointer groups of an entity kept
    // as its groups.
    void fixReferences(ObjectId srcId, ObjectId dstId) {
        ObjectPtr<DbObject> obj(dstId, OpenMode::forWrite, false, true);
        if (obj) fixReferencesOf(srcId, obj.get());
    }
    void fixReferencesOf(ObjectId srcId, DbObject* obj) {
        ResBufChain x(obj->xData());
        if (remapChain(x.get())) obj->setXData(x.get());
        if (auto* rec = dynamic_cast<Xrecord*>(obj)) {
            ResBufChain data = rec->chain();
            if (remapChain(data.get())) rec->setFromRbChain(data.get());
        }
        if (auto* d = dynamic_cast<Dictionary*>(obj); d && d->hasDefault()) {
            auto* from = peekAs<Dictionary>(srcId);
            d->setDefault(from ? mapped(from->defaultId()) : ObjectId());
        }
        if (auto* m = dynamic_cast<MText*>(obj)) {
            std::vector<ObjectId> linked;
            for (ObjectId id : m->linkedColumns)
                if (ObjectId c = mapped(id); !c.isNull()) linked.push_back(c);
            m->linkedColumns = linked;
            m->columnOf = mapped(m->columnOf);
        }
        if (RawGroups* groups = keptGroups(obj))
            for (RawGroup& g : *groups)
                if (isMappedPointer(g.code) && handleOf(g) != 0) {
                    const ObjectId copy = copyOf(src_->idFromHandle(handleOf(g)));
                    if (copy.isNull() && src_ == dst_) continue;
                    const Handle h = copy.handle();
                    const std::string hex = dxf::formatHex(h);
                    g.value.assign(hex.begin(), hex.end());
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
    std::vector<std::tuple<ObjectId, std::wstring, ObjectId>>
        pendingEntries_;                                                     // (dictionary copy, key, source)
    std::vector<std::pair<const BlockTableRecord*, ObjectId>> blocksToFill_; // (source, copy)
    std::map<std::wstring, std::size_t> leftOut_; // references left out, by their block's name
    bool filling_ = false;
};

} // namespace

void copyExtensionDictionaries(const std::vector<std::pair<const DbObject*, DbObject*>>& copies) {
    if (!copies.empty())
        Cloner(copies.front().first->database(), copies.front().second->database())
            .carryExtensionDictionaries(copies);
}

Status Database::wblock(std::unique_ptr<Database>& out, const std::vector<ObjectId>& ids,
                        const Point3d& base) {
    out.reset();
    std::unordered_set<ObjectId> chosen;
    ObjectId owner;
    for (ObjectId id : ids) {
        auto* e = peekAs<Entity>(id);
        if (!e || id.database() != this || e->isErased()) continue;
        if (!owner.isNull() && e->ownerId() != owner) return Status::invalidInput;
        owner = e->ownerId();
        chosen.insert(id);
    }
    auto* space = peekAs<BlockTableRecord>(owner);
    if (chosen.empty() || !space) return Status::invalidInput;
    auto db = std::make_unique<Database>(true);
    db->setInsbase(base);
    db->setLtscale(ltscale());
    db->setCeltscale(celtscale());
    db->setMeasurement(measurement());
    Cloner cloner(this, db.get());
    {
        // The copies in the order the source draws them.
        ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::forWrite);
        if (!ms) return ms.openStatus();
        for (const Entity* e : Cloner::inDrawOrder(*space, &chosen)) cloner.cloneEntityInto(e, ms.get());
    }
    Cloner::keepSortTable(*space, db->modelSpaceId());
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
    for (const Entity* e : Cloner::inDrawOrder(*sourceMs)) cloner.cloneEntityInto(e, rec);
    rec->close();
    Cloner::keepSortTable(*sourceMs, blockId);
    for (ObjectId id : sourceMs->allEntityIds()) cloner.collectClipFixes(id);
    cloner.finish();
    return Status::ok;
}

} // namespace cad
