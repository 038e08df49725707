// The CAD helper's table family: the layers that were hidden when a command
// began, finding or creating layers and setting their properties and states,
// attribute values by tag, and the names of linetypes, text styles and blocks.
#include "core/cad_helper.h"
#include "core/cad_helper_detail.h"

#include "cad/color.h"
#include "cad/document.h"
#include "cad/text.h"

#include <cwchar>

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Status;

// The one shared helper object; RememberHiddenLayers fills its FrozenLayers and OffLayers.
Cad_Helper App_CadHelper;

namespace {

// The name of a record of the class R; false and an empty name otherwise.
template <class R> bool recordName(ObjectId id, std::wstring& name) {
    // name is cleared first, so a false return always leaves it empty; R decides which record
    // class the id must open as.
    name.clear();
    if (id.isNull()) return false;
    ObjectPtr<R> rec(id, OpenMode::forRead);
    if (!rec) return false;
    name = rec->getName();
    return true;
}

} // namespace

void Cad_Helper::RememberHiddenLayers() {
    // Both lists are emptied on each call, even when the layer table cannot be read; a layer that
    // is both frozen and off goes into both.
    FrozenLayers.clear();
    OffLayers.clear();
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    cad::LayerTable* table = nullptr;
    if (db->getLayerTable(table, OpenMode::forRead) != Status::ok) return;
    std::vector<ObjectId> ids = table->recordIds(true);
    table->close();
    for (ObjectId id : ids) {
        ObjectPtr<cad::LayerTableRecord> layer(id, OpenMode::forRead);
        if (!layer) continue;
        if (layer->isFrozen()) FrozenLayers.push_back(id);
        if (layer->isOff()) OffLayers.push_back(id);
    }
}

// existed becomes 1 when the layer is already present, else stays 0; the table is opened for write
// up front so a new record can be added under the same hold.
ObjectId Cad_Helper::GetOrAddLayer(const std::wstring& name, int& existed) {
    existed = 0;
    cad::Database* db = cad::workingDatabase();
    if (!db) return ObjectId();
    cad::LayerTable* table = nullptr;
    if (db->getLayerTable(table, OpenMode::forWrite) != Status::ok) return ObjectId();
    ObjectPtr<cad::LayerTable> tableHold(table);
    // Every record is read and the first match wins, comparing without case, so Walls finds a
    // layer named WALLS.
    for (ObjectId id : table->recordIds(true)) {
        ObjectPtr<cad::LayerTableRecord> layer(id, OpenMode::forRead);
        if (layer && cad_helper_detail::EqualsNoCase(layer->getName(), name)) {
            existed = 1;
            return id;
        }
    }
    auto layer = std::make_unique<cad::LayerTableRecord>();
    // A name the table rejects gives a null id; the unique_ptr frees the record that was never
    // added.
    if (layer->setName(name) != Status::ok) return ObjectId();
    ObjectId id;
    if (table->add(id, layer.get()) != Status::ok) return ObjectId();
    layer.release()->close(); // the drawing owns it now
    return id;
}

ObjectId Cad_Helper::EnsureLayer(const std::wstring& name) {
    int existed = 0;
    return GetOrAddLayer(name, existed);
}

ObjectId Cad_Helper::EnsureLayerColor(const std::wstring& name, int colorIndex) {
    ObjectId id = EnsureLayer(name);
    // The colour is set even when the layer existed before.
    SetLayerColor(id, colorIndex);
    return id;
}

void Cad_Helper::SetLayerColor(ObjectId layerId, int colorIndex) {
    ObjectPtr<cad::LayerTableRecord> layer(layerId, OpenMode::forWrite);
    if (layer) layer->setColor(cad::Color::fromIndex(colorIndex));
}

void Cad_Helper::SetLayerLinetype(ObjectId layerId, const std::wstring& linetypeName) {
    // Linetype files are loaded only when the name is not yet in the table.
    if (GetLinetypeId(linetypeName).isNull()) {
        if (cad::Database* db = cad::workingDatabase()) {
            // Both files are tried; the second finds the name taken when the first had it.
            db->loadLineTypeFile(linetypeName, L"acad.lin");
            db->loadLineTypeFile(linetypeName, L"acadiso.lin");
        }
    }
    ObjectId linetype = GetLinetypeId(linetypeName);
    // A layer always names a linetype record: without one the drawing would be broken.
    if (linetype.isNull()) return;
    ObjectPtr<cad::LayerTableRecord> layer(layerId, OpenMode::forWrite);
    if (layer) layer->setLinetypeObjectId(linetype);
}

void Cad_Helper::SetLayerLineWeight(ObjectId layerId, int lineWeight) {
    ObjectPtr<cad::LayerTableRecord> layer(layerId, OpenMode::forWrite);
    if (layer) layer->setLineWeight(lineWeight);
}

// Returns false when the layer cannot be opened and true for any kind other than off, frozen or
// locked.
bool Cad_Helper::GetLayerState(ObjectId layerId, int kind) {
    ObjectPtr<cad::LayerTableRecord> layer(layerId, OpenMode::forRead);
    if (!layer) return false;
    switch (kind) {
    case Cad_LayerOff:
        return layer->isOff();
    case Cad_LayerFrozen:
        return layer->isFrozen();
    case Cad_LayerLocked:
        return layer->isLocked();
    default:
        return true;
    }
}

void Cad_Helper::SetLayerState(ObjectId layerId, int kind, bool value) {
    // Kinds outside the range from Cad_LayerOff to Cad_LayerPlottable are ignored before the layer
    // is opened.
    if (kind < Cad_LayerOff || kind > Cad_LayerPlottable) return;
    ObjectPtr<cad::LayerTableRecord> layer(layerId, OpenMode::forWrite);
    if (!layer) return;
    switch (kind) {
    case Cad_LayerOff:
        layer->setIsOff(value);
        break;
    case Cad_LayerFrozen:
        layer->setIsFrozen(value);
        break;
    case Cad_LayerLocked:
        layer->setIsLocked(value);
        break;
    case Cad_LayerPlottable:
        layer->setIsPlottable(value);
        break;
    default:
        break;
    }
}

void Cad_Helper::SetAttributeText(cad::BlockReference* reference, const std::wstring& tag,
                                  const std::wstring& text) {
    if (!reference) return;
    // Every attribute whose tag matches, without regard to case, takes the text, not just the
    // first one.
    for (ObjectId id : reference->attributeIds()) {
        ObjectPtr<cad::Attribute> att(id, OpenMode::forWrite);
        if (att && cad_helper_detail::EqualsNoCase(att->tag(), tag)) att->setTextString(text);
    }
}

void Cad_Helper::SetAttributeTextId(ObjectId referenceId, const std::wstring& tag, const std::wstring& text) {
    // The reference itself is only read; each attribute is opened for write on its own. Ids of
    // other entity kinds are ignored.
    ObjectPtr<cad::Entity> e(referenceId, OpenMode::forRead);
    if (auto* ref = dynamic_cast<cad::BlockReference*>(e.get())) SetAttributeText(ref, tag, text);
}

void Cad_Helper::SetAttributeTextAll(std::vector<ObjectId> ids, const std::wstring& tag,
                                     const std::wstring& text) {
    for (ObjectId id : ids) SetAttributeTextId(id, tag, text);
}

ObjectId Cad_Helper::GetLinetypeId(const std::wstring& name) {
    cad::Database* db = cad::workingDatabase();
    if (!db) return ObjectId();
    cad::LinetypeTable* table = nullptr;
    if (db->getLinetypeTable(table, OpenMode::forRead) != Status::ok) return ObjectId();
    ObjectId id;
    // A name not in the table gives a null id.
    if (table->getAt(name, id) != Status::ok) id = ObjectId();
    table->close();
    return id;
}

bool Cad_Helper::GetLinetypeName(ObjectId id, std::wstring& name) {
    return recordName<cad::LinetypeTableRecord>(id, name);
}

bool Cad_Helper::GetTextStyleName(ObjectId id, std::wstring& name) {
    return recordName<cad::TextStyleTableRecord>(id, name);
}

bool Cad_Helper::GetBlockNameRaw(ObjectId id, std::unique_ptr<wchar_t[]>& name) {
    std::wstring text;
    if (!recordName<cad::BlockTableRecord>(id, text)) return false;
    // The buffer holds the name plus its terminator: a three-letter name gets four characters.
    name = std::make_unique<wchar_t[]>(text.size() + 1);
    std::wmemcpy(name.get(), text.c_str(), text.size() + 1);
    return true;
}

bool Cad_Helper::GetBlockName(ObjectId id, std::wstring& name) {
    return recordName<cad::BlockTableRecord>(id, name);
}

void Cad_Helper::GetColorRgb(int colorIndex, int& red, int& green, int& blue) {
    // The palette value keeps red in its lowest byte, green in the next and blue in the third;
    // 0x00FF8040 gives red 64, green 128 and blue 255.
    const std::uint32_t value = cad::paletteValue(colorIndex);
    red = int(value & 0xFF);
    green = int((value >> 8) & 0xFF);
    blue = int((value >> 16) & 0xFF);
}
