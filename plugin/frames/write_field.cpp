// Writing a title-block field back into the drawing: the new text goes into
// the first entity the field was read from, and the field's other entities
// are emptied, so that the drawing shows what the frame list shows.
#include "frames/plot_drawing2.h"

#include "core/ucs_context.h"

#include "cad/text.h"

namespace {

using cad::Extents3d;
using cad::ObjectId;
using cad::OpenMode;

// The extents a field entity is centred by, in the coordinates of the search;
// false for a class whose text cannot be written.
bool fieldExtents(const cad::Entity* entity, Extents3d& box) {
    box = Extents3d();
    if (auto* definition = dynamic_cast<const cad::AttributeDefinition*>(entity))
        return App_UcsContext.GetGeomExtents(definition, box);
    if (auto* attribute = dynamic_cast<const cad::Attribute*>(entity))
        return App_UcsContext.GetAttributeExtents(attribute, box);
    if (dynamic_cast<const cad::Text*>(entity) || dynamic_cast<const cad::MText*>(entity)) {
        box = App_UcsContext.GetPlotExtents(entity);
        return true;
    }
    return false;
}

// Sets what the entity shows: an attribute definition's tag, an attribute's
// or a text's string, a multiline text's contents (format codes in the new
// text take effect). False for any other class.
bool setFieldText(cad::Entity* entity, const std::wstring& text) {
    if (auto* definition = dynamic_cast<cad::AttributeDefinition*>(entity))
        return definition->setTag(text) == cad::Status::ok;
    if (auto* single = dynamic_cast<cad::Text*>(entity))
        return single->setTextString(text) == cad::Status::ok;
    if (auto* multi = dynamic_cast<cad::MText*>(entity)) return multi->setContents(text) == cad::Status::ok;
    return false;
}

} // namespace

bool Plot_Drawing2::WriteField(int field, const std::wstring& text) {
    if (field < 1 || field > TkLib_FieldCount) return false;
    const std::vector<ObjectId> ids = FieldIds[std::size_t(field - 1)];
    if (ids.empty()) return false;

    Extents3d before;
    {
        cad::ObjectPtr<cad::Entity> first(ids.front(), OpenMode::forWrite);
        if (!first) return false;
        // A class whose text cannot be written (a foreign text read by the
        // fence) changes nothing and says so.
        if (!fieldExtents(first.get(), before) || !setFieldText(first.get(), text)) return false;
    }
    // The other entities of the field would still show their parts of the
    // old text beside the new one.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        cad::ObjectPtr<cad::Entity> other(ids[i], OpenMode::forWrite);
        if (other) setFieldText(other.get(), std::wstring());
    }

    if (::TK_Library.CentreFields[std::size_t(field - 1)] == 0) return true;
    cad::ObjectPtr<cad::Entity> first(ids.front(), OpenMode::forWrite);
    if (!first) return true;
    Extents3d after;
    fieldExtents(first.get(), after);
    const cad::Point3d from = Ucs_Context::GetExtentsCentre(after);
    const cad::Point3d to = Ucs_Context::GetExtentsCentre(before);
    cad::Vector3d shift(to.x - from.x, to.y - from.y, 0.0);
    App_UcsContext.UcsToWcsVector(shift);
    first->transformBy(cad::Matrix3d::translation(shift));
    return true;
}
