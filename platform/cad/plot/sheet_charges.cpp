// What a sheet charges to the plot's budget of generated geometry: its items, the points of
// its clip rings and the dashes of its dashed curves.
#include "sheet_builder.h"

#include "cad/block_reference.h"

namespace cad::plot::sheet_builder {

// Charges generated geometry (units of the plot's budget); false when block contents may not
// add it for want of room.
bool SheetBuilder::charge(std::uint64_t units) {
    if (!geometry_) return true;
    if (NestingLevel::insideContents()) return geometry_->take(units);
    geometry_->charge(units);
    return true;
}

// Charges new items of the sheet (a joined stroke is none); false when block contents may
// not add them for want of room.
bool SheetBuilder::chargeItems(std::initializer_list<const SheetItem*> items) {
    std::uint64_t units = 0;
    for (const SheetItem* item : items)
        if (item) units += itemUnits(*item);
    return charge(units);
}

// Charges points of clip rings; false when block contents may not add them for want of room.
bool SheetBuilder::chargePoints(std::uint64_t points) {
    return charge(points);
}

// Takes the dashes of a dashed curve; false when the budget has no room for them (the curve is
// then drawn continuous).
bool SheetBuilder::chargeDashes(std::uint64_t dashes) {
    return !geometry_ || geometry_->takePieces(dashes, false);
}

} // namespace cad::plot::sheet_builder
