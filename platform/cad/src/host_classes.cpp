/*
 * Touches the descriptor of each of the host's own classes once, so that lookups by class name or
 * DXF name find them before any of their objects exist.
 */
#include "cad/dictionary.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"

namespace cad {

// Registers the host's own classes, so that lookups by name and by DXF name
// know them before any object of theirs is made.
void registerHostClasses() {
    // Calling each desc() is the work; the array only holds the results, and the cast stops an
    // unused-variable warning.
    const RxClass* all[] = {
        DbObject::desc(), Entity::desc(), Curve::desc(), Line::desc(), Circle::desc(), Arc::desc(),
        Ellipse::desc(), Polyline::desc(), Polyline2d::desc(), Polyline3d::desc(), Spline::desc(), Point::desc(),
        Solid::desc(), Text::desc(), MText::desc(), AttributeDefinition::desc(), Attribute::desc(),
        BlockReference::desc(), MInsertBlock::desc(), SpatialFilter::desc(), Hatch::desc(), Dimension::desc(),
        Viewport::desc(), RasterImageDef::desc(), RasterImage::desc(), Wipeout::desc(), Region::desc(),
        PolyFaceMesh::desc(), PolygonMesh::desc(), ProxyEntity::desc(), ForeignEntity::desc(), RawObject::desc(),
        Dictionary::desc(), Xrecord::desc(), PlotSettings::desc(), Layout::desc(), SymbolTable::desc(),
        SymbolTableRecord::desc(), BlockTable::desc(), BlockTableRecord::desc(), LayerTable::desc(),
        LayerTableRecord::desc(), LinetypeTable::desc(), LinetypeTableRecord::desc(), TextStyleTable::desc(),
        TextStyleTableRecord::desc(), ViewTable::desc(), ViewTableRecord::desc(), ViewportTable::desc(),
        ViewportTableRecord::desc(), RegAppTable::desc(), RegAppTableRecord::desc(), DimStyleTable::desc(),
        DimStyleTableRecord::desc(), UcsTable::desc(), UcsTableRecord::desc()};
    (void)all;
}

} // namespace cad
