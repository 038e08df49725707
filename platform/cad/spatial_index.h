#pragma once
// Spatial index over the entities of one space (model space or a layout's
// paper-space block) for window, crossing and fence queries. Entities are
// bucketed by their geometric extents in a uniform grid; a query visits only
// the cells it touches and then tests each candidate's drawn geometry, so
// its cost grows with what the query meets, not with the drawing. The index
// follows changes to the database (appended, modified and erased entities)
// through a database reactor.
//
// Results come in drawing order (the order of the space's entities as its sort table
// arranges them: BlockTableRecord::drawOrderIds).
// Invisible entities and those on off or frozen layers are not selected,
// as the host's selections do not see them.

#include "cad/database.h"
#include "cad/geometry.h"

#include <memory>
#include <vector>

namespace cad {

class SpatialIndex {
public:
    // Indexes the space's entities now.
    SpatialIndex(Database* db, ObjectId spaceId);
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // Entities lying wholly inside the box.
    std::vector<ObjectId> window(const Point2d& a, const Point2d& b) const;
    // Entities inside the box or crossing its border.
    std::vector<ObjectId> crossing(const Point2d& a, const Point2d& b) const;
    // Entities whose drawn geometry the open polyline through the points meets.
    std::vector<ObjectId> fence(const std::vector<Point2d>& points) const;
    // What drawing the box may show: the entities whose extents meet it and those without
    // extents, whatever their visibility or layer, in drawing order (as the space now
    // orders its entities).
    std::vector<ObjectId> touching(const Point2d& a, const Point2d& b) const;

    ObjectId spaceId() const { return space_; }
    std::size_t size() const;

    struct Impl;

private:
    Database* db_;
    ObjectId space_;
    std::unique_ptr<Impl> impl_;
};

} // namespace cad
