/*
 * Reads a frame's title-block field text. ReadField maps the field to a region and a rotation,
 * then tries five sources in order and stops at the first non-empty text: the frame's own
 * attributes, fenced texts, attribute-definition tags, attributes of other crossed references, and
 * texts inside exploded references. Each reader clears ids and refills them with the entities it
 * used; for centred fields it moves those entities so their extents centre on the region's centre.
 * Texts made of several pieces are put in reading order in the frame's own axes and joined with
 * the line joiner. The reader is installed into the title-block steps during static
 * initialisation.
 */
#include "frames/title_fields.h"

#include "frames/frame_order.h"
#include "frames/frame_rect.h"
#include "frames/frame_region.h"
#include "frames/temp_entities.h"
#include "frames/tk_library.h"
#include "rodozazad/box_cover.h"

#include "core/cad_helper.h"
#include "core/txt_helpers.h"
#include "core/ucs_context.h"

#include "cad/block_reference.h"
#include "cad/rx_class.h"
#include "cad/text.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <utility>

namespace {

using cad::Extents3d;
using cad::ObjectId;
using cad::OpenMode;
using cad::Point3d;

// The fence of every strategy but the first: nine lines over the region.
constexpr int kFenceLines = 8;

// The search resumes after the inserted text, so a replacement that contains `what` is not
// expanded again; e.g. "a" to "aa" in "a" gives "aa".
void replaceAll(std::wstring& s, const std::wstring& what, const std::wstring& with) {
    for (std::size_t at = s.find(what); at != std::wstring::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// Only the region's x and y are passed; its z is dropped.
std::vector<Point3d> fenceOver(const Extents3d& region) {
    const Point3d& lo = region.minPoint();
    const Point3d& hi = region.maxPoint();
    return Frame_BuildZigzagFence(lo.x, lo.y, hi.x, hi.y, kFenceLines);
}

Point3d centreOf(const Extents3d& box) {
    return Ucs_Context::GetExtentsCentre(box);
}

bool isCentred(int field) {
    // Fields are numbered from 1 while CentreFields is indexed from 0; a field outside
    // 1..TkLib_FieldCount is never centred.
    return field >= 1 && field <= TkLib_FieldCount && ::TK_Library.CentreFields[std::size_t(field - 1)] != 0;
}

// Moves the entities by (to - from), a vector of the coordinates of the search.
void moveEntities(const std::vector<ObjectId>& ids, const Point3d& from, const Point3d& to) {
    // The shift is built in the search's user coordinates and turned into a world vector, because
    // the entities are transformed in world coordinates.
    cad::Vector3d shift(to.x - from.x, to.y - from.y, 0.0);
    App_UcsContext.UcsToWcsVector(shift);
    Cad_Helper::TransformEntities(ids, cad::Matrix3d::translation(shift));
}

// The positions of the boxes in reading order: turned by minus the frame's
// rotation, then taken one at a time by the next-box rule of plot order 1.
std::vector<std::size_t> readingOrder(const std::vector<Extents3d>& boxes, double rotation) {
    // Each box gets an entry, even an empty one left unturned, so the returned positions match the
    // input indices one to one.
    const cad::Matrix3d turn = cad::Matrix3d::rotation(-rotation, cad::Vector3d::zAxis());
    std::vector<Name_PlacedBox> placed;
    placed.reserve(boxes.size());
    for (Extents3d b : boxes) {
        if (!b.isEmpty()) b.transformBy(turn);
        placed.push_back({cad::ObjectId(), {b.minPoint().x, b.minPoint().y}, {b.maxPoint().x, b.maxPoint().y}});
    }
    return Name_PositionOrder(placed, 1);
}

template <class T> void reorder(std::vector<T>& items, const std::vector<std::size_t>& order) {
    std::vector<T> sorted;
    sorted.reserve(items.size());
    // Each index in order picks one item and moves it out of the old vector; the result has as
    // many items as order has indices.
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// The texts that are not empty, joined by the line joiner.
std::wstring joinTexts(const std::vector<std::wstring>& texts) {
    // Example: {"A", "", "B"} gives "A", the joiner, then "B"; an empty text adds no joiner.
    std::wstring joined;
    for (const std::wstring& text : texts) {
        if (text.empty()) continue;
        if (!joined.empty()) joined += Field_LineJoiner;
        joined += text;
    }
    return joined;
}

std::wstring attributeText(const cad::Attribute& attribute) {
    // A multi-line attribute is read from its MText contents and cleaned like an MText.
    if (attribute.isMTextAttribute())
        return Frame_FieldTextOf(Cad_TextMulti, attribute.mtextContentsOrText());
    return Frame_FieldTextOf(Cad_TextSingle, attribute.textString());
}

// The shown attributes of the reference with a text, whose extents have
// their centre in the region, in the reference's order.
struct AttributesRead {
    std::vector<ObjectId> Ids;
    std::vector<Extents3d> Boxes;
    std::vector<std::wstring> Texts;
};

AttributesRead attributesInRegion(ObjectId blockRefId, const Extents3d& region) {
    AttributesRead found;
    std::vector<ObjectId> attributeIds;
    {
        cad::ObjectPtr<cad::BlockReference> reference(blockRefId, OpenMode::forRead);
        if (!reference) return found;
        attributeIds = reference->attributeIds();
    }
    for (ObjectId id : attributeIds) {
        cad::ObjectPtr<cad::Attribute> attribute(id, OpenMode::forRead);
        if (!attribute || !Frame_IsEntityShown(attribute.get())) continue;
        Extents3d box;
        App_UcsContext.GetAttributeExtents(attribute.get(), box);
        // An attribute is kept when the centre of its extents lies in the region, even if part of
        // it sticks out.
        if (box.isEmpty() || !Frame_PointInBox(centreOf(box), region)) continue;
        std::wstring text = attributeText(*attribute);
        if (text.empty()) continue;
        found.Ids.push_back(id);
        found.Boxes.push_back(box);
        found.Texts.push_back(std::move(text));
    }
    return found;
}

bool isTchTextClass(const cad::Entity& entity) {
    const cad::RxClass* cls = entity.isA();
    if (!cls) return false;
    std::wstring name = cls->dxfName();
    // The DXF name is upper-cased, so the match ignores letter case.
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name == L"TCH_TEXT" || name == L"TCH_MTEXT";
}

// Erases the temporary entities of one reference on every path.
struct TempEntitiesEraser {
    ~TempEntitiesEraser() { App_TempEntities.EraseAll(); }
};

} // namespace

bool Frame_PointInBox(const cad::Point3d& point, const cad::Extents3d& box) {
    const Point3d& lo = box.minPoint();
    const Point3d& hi = box.maxPoint();
    // Bounds are inclusive and z is ignored.
    return lo.x <= point.x && point.x <= hi.x && lo.y <= point.y && point.y <= hi.y;
}

bool Frame_IsEntityShown(const cad::Entity* entity) {
    // A null entity, an invisible one, or one whose layer is in App_CadHelper's frozen or off list
    // counts as hidden.
    if (!entity || entity->visibility() == cad::Visibility::invisible) return false;
    const ObjectId layer = entity->layerId();
    const auto listed = [&layer](const std::vector<ObjectId>& layers) {
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    };
    return !listed(App_CadHelper.FrozenLayers) && !listed(App_CadHelper.OffLayers);
}

std::wstring Frame_FieldTextOf(int kind, std::wstring text) {
    switch (kind) {
    case Cad_TextMulti:
    case Cad_TextTchMulti:
        // Multi-line kinds lose their formatting, and paragraph breaks and newlines both become
        // the line joiner.
        Txt_StripMTextFormat(text);
        replaceAll(text, L"\\P", Field_LineJoiner);
        replaceAll(text, L"\n", Field_LineJoiner);
        break;
    case Cad_TextSingle:
    case Cad_TextTch:
        break;
    default:
        // Other kinds give an empty text, which joinTexts then skips.
        return {};
    }
    Txt_TrimBlanks(text);
    return text;
}

std::wstring Frame_JoinTextsInOrder(std::vector<cad::ObjectId>& ids, double rotation, cad::Extents3d& box) {
    std::vector<ObjectId> kept;
    std::vector<Extents3d> boxes;
    std::vector<std::wstring> texts;
    for (ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> entity(id, OpenMode::forRead);
        if (!entity) continue;
        std::wstring raw;
        const int kind = Cad_Helper::GetEntityText(entity.get(), raw);
        const Extents3d extents = App_UcsContext.GetPlotExtents(entity.get());
        // box collects the extents of every entity that opens; an entity with an empty text is
        // still kept in ids but adds nothing to the joined string.
        box.addExt(extents);
        kept.push_back(id);
        boxes.push_back(extents);
        texts.push_back(Frame_FieldTextOf(kind, std::move(raw)));
    }
    const std::vector<std::size_t> order = readingOrder(boxes, rotation);
    // kept and texts are reordered by the same permutation, so ids come back in reading order.
    reorder(kept, order);
    reorder(texts, order);
    ids = std::move(kept);
    return joinTexts(texts);
}

std::wstring Frame_JoinAttributesInOrder(std::vector<cad::ObjectId>& ids, std::vector<cad::Extents3d>& boxes,
                                         std::vector<std::wstring>& texts, double rotation) {
    // The three parallel vectors are reordered by one permutation, so they stay aligned index by
    // index.
    const std::vector<std::size_t> order = readingOrder(boxes, rotation);
    reorder(ids, order);
    reorder(boxes, order);
    reorder(texts, order);
    return joinTexts(texts);
}

std::wstring Frame_JoinPiecesInOrder(const std::vector<const cad::Entity*>& pieces,
                                     const cad::Extents3d& region, double rotation) {
    std::vector<Extents3d> boxes;
    std::vector<std::wstring> texts;
    for (const cad::Entity* piece : pieces) {
        if (!Frame_IsEntityShown(piece)) continue;
        const Extents3d extents = App_UcsContext.GetPlotExtents(piece);
        // Unlike attributes, a piece must pass the cover test against the region, with tolerance
        // 0.1.
        if (extents.isEmpty() || !Plot_IsBoxCovered(region.minPoint(), region.maxPoint(), extents.minPoint(),
                                                    extents.maxPoint(), 0.1))
            continue;
        std::wstring raw;
        const int kind = Cad_Helper::GetEntityText(piece, raw);
        boxes.push_back(extents);
        texts.push_back(Frame_FieldTextOf(kind, std::move(raw)));
    }
    const std::vector<std::size_t> order = readingOrder(boxes, rotation);
    reorder(texts, order);
    return joinTexts(texts);
}

std::wstring Frame_ReadOwnAttributes(cad::ObjectId blockRefId, cad::Extents3d region, int field,
                                     std::vector<cad::ObjectId>& ids, double rotation) {
    // Field 3 joins every attribute in the region; every other field takes the single nearest one.
    if (field == 3) return Frame_ReadAttributesInOrder(blockRefId, region, field, ids, rotation);
    return Frame_ReadNearestAttribute(blockRefId, region, field, ids, rotation);
}

std::wstring Frame_ReadAttributesInOrder(cad::ObjectId blockRefId, cad::Extents3d region, int field,
                                         std::vector<cad::ObjectId>& ids, double rotation) {
    // ids are cleared first, so an empty result leaves them empty.
    ids.clear();
    AttributesRead found = attributesInRegion(blockRefId, region);
    if (found.Ids.empty()) return {};
    std::wstring text = Frame_JoinAttributesInOrder(found.Ids, found.Boxes, found.Texts, rotation);
    if (isCentred(field)) {
        Extents3d all;
        for (const Extents3d& box : found.Boxes) all.addExt(box);
        // The centre of the attributes' combined extents is moved onto the region's centre.
        moveEntities(found.Ids, centreOf(all), centreOf(region));
    }
    ids = std::move(found.Ids);
    return text;
}

std::wstring Frame_ReadNearestAttribute(cad::ObjectId blockRefId, cad::Extents3d region, int field,
                                        std::vector<cad::ObjectId>& ids, double /*rotation*/) {
    ids.clear();
    const AttributesRead found = attributesInRegion(blockRefId, region);
    if (found.Ids.empty()) return {};
    const Point3d centre = centreOf(region);
    const auto distance = [&centre](const Extents3d& box) {
        const Point3d c = centreOf(box);
        return std::hypot(c.x - centre.x, c.y - centre.y);
    };
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < found.Ids.size(); ++i)
        if (distance(found.Boxes[i]) < distance(found.Boxes[nearest])) nearest = i;
    ids.push_back(found.Ids[nearest]);
    if (isCentred(field)) moveEntities(ids, centreOf(found.Boxes[nearest]), centre);
    return found.Texts[nearest];
}

std::wstring Frame_ReadFenceTexts(cad::Extents3d region, double rotation, int field,
                                  std::vector<cad::ObjectId>& ids) {
    ids.clear();
    Cad_Helper::SelectFenceTypes(L"Text,MText,TCH_TEXT,TCH_MTEXT", ids, fenceOver(region));
    if (ids.empty()) return {};
    Extents3d all;
    std::wstring text = Frame_JoinTextsInOrder(ids, rotation, all);
    // When the joined text is empty, ids still hold the crossed texts; the next reader in
    // ReadField clears them.
    if (!text.empty() && isCentred(field)) moveEntities(ids, centreOf(all), centreOf(region));
    return text;
}

std::wstring Frame_ReadAttDefTag(cad::Extents3d region, int field, std::vector<cad::ObjectId>& ids) {
    ids.clear();
    std::vector<ObjectId> crossed;
    Cad_Helper::SelectFence(crossed, fenceOver(region));
    const Point3d centre = centreOf(region);
    ObjectId best;
    Extents3d bestBox;
    std::wstring bestTag;
    double bestDistance = 0.0;
    for (ObjectId id : crossed) {
        cad::ObjectPtr<cad::AttributeDefinition> definition(id, OpenMode::forRead);
        if (!definition) continue;
        Extents3d box;
        App_UcsContext.GetGeomExtents(definition.get(), box);
        if (box.isEmpty() || !Frame_PointInBox(centreOf(box), region)) continue;
        std::wstring tag = definition->tag();
        Txt_TrimBlanks(tag);
        if (tag.empty()) continue;
        const Point3d c = centreOf(box);
        const double distance = std::hypot(c.x - centre.x, c.y - centre.y);
        // The null test lets the first qualifying definition in regardless of the starting
        // distance 0; later ones must be strictly closer, so a tie keeps the earlier one.
        if (!best.isNull() && distance >= bestDistance) continue;
        best = id;
        bestBox = box;
        bestTag = std::move(tag);
        bestDistance = distance;
    }
    if (best.isNull()) return {};
    ids.push_back(best);
    if (isCentred(field)) moveEntities(ids, centreOf(bestBox), centre);
    return bestTag;
}

std::wstring Frame_ReadOtherBlockAttributes(cad::ObjectId frameRefId, cad::Extents3d region, int field,
                                            std::vector<cad::ObjectId>& ids, double rotation) {
    ids.clear();
    std::vector<ObjectId> references;
    Cad_Helper::SelectFenceTypes(L"insert", references, fenceOver(region));
    for (ObjectId id : references) {
        // The frame's own reference is skipped, since the first strategy already read it; the
        // first other reference giving text wins, in selection order.
        if (id == frameRefId) continue;
        std::wstring text = Frame_ReadOwnAttributes(id, region, field, ids, rotation);
        if (!text.empty()) return text;
    }
    ids.clear();
    return {};
}

std::wstring Frame_ReadNestedTexts(cad::Extents3d region, double rotation, int /*field*/) {
    std::vector<ObjectId> references;
    Cad_Helper::SelectFenceTypes(L"insert", references, fenceOver(region));
    for (ObjectId id : references) {
        cad::EntityList pieces;
        {
            cad::ObjectPtr<cad::BlockReference> reference(id, OpenMode::forRead);
            // A reference that fails to open or explode is skipped.
            if (!reference || reference->explode(pieces) != cad::Status::ok) continue;
        }
        std::wstring text;
        {
            // Declared first, the eraser is destroyed last, after `added` has closed the entities
            // it holds open, so EraseAll can then open them for write.
            const TempEntitiesEraser eraser;
            std::vector<const cad::Entity*> candidates;
            // The foreign texts go into the drawing to be read; they stay
            // open for read while they are joined.
            std::vector<cad::ObjectPtr<cad::Entity>> added;
            for (auto& piece : pieces) {
                if (!piece) continue;
                const cad::RxClass* cls = piece->isA();
                if (cls == cad::Text::desc() || cls == cad::MText::desc()) {
                    candidates.push_back(piece.get());
                } else if (isTchTextClass(*piece) && App_TempEntities.Add(piece.get())) {
                    cad::Entity* inDrawing = piece.release();
                    cad::ObjectPtr<cad::Entity> open(inDrawing->objectId(), OpenMode::forRead);
                    if (open) {
                        candidates.push_back(open.get());
                        added.push_back(std::move(open));
                    }
                }
            }
            text = Frame_JoinPiecesInOrder(candidates, region, rotation);
        } // the temporary entities are closed and erased here; the pieces go with the list
        if (!text.empty()) return text;
    }
    return {};
}

std::wstring Plot_Drawing2::ReadField(const TK_Customization* definition, cad::ObjectId blockRefId, int field,
                                      std::vector<cad::ObjectId>& ids) {
    ids.clear();
    // Example: field 3 maps to region Frame_RegionFieldA + 2; a null definition or a field out of
    // range gives an empty text and no ids.
    if (!definition || field < 1 || field > TkLib_FieldCount) return {};
    Extents3d region;
    double rotation = 0.0;
    if (!MapRegion(definition, blockRefId, Frame_RegionFieldA + field - 1, region, rotation)) return {};

    std::wstring text = Frame_ReadOwnAttributes(blockRefId, region, field, ids, rotation);
    if (text.empty()) text = Frame_ReadFenceTexts(region, rotation, field, ids);
    if (text.empty()) text = Frame_ReadAttDefTag(region, field, ids);
    if (text.empty()) text = Frame_ReadOtherBlockAttributes(blockRefId, region, field, ids, rotation);
    if (text.empty()) {
        // The nested reader reports no ids, since its pieces are gone once it returns.
        ids.clear();
        text = Frame_ReadNestedTexts(region, rotation, field);
    }
    // Drawing number, revision and date are one line each.
    if (field == 1 || field == 2 || field == 4) replaceAll(text, Field_LineJoiner, L"");
    return text;
}

void Frame_InstallFieldReading() {
    Frame_TitleBlockStepsInstance().ReadField = [](Plot_Drawing2& record, int field,
                                                   std::vector<cad::ObjectId>& ids) {
        return Plot_Drawing2::ReadField(record.Definition.get(), record.BlockRefId, field, ids);
    };
}

namespace {

// The module reads the fields of every frame its searches keep.
const bool kInstalled = [] {
    // Runs during static initialisation of this unit, so the step is installed when the module
    // loads.
    Frame_InstallFieldReading();
    return true;
}();

} // namespace
