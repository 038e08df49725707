#pragma once
// What a drawing made in memory (one read from no file) holds, in units of the bounds on the
// work of drawing it: 64 an object and 4 a vertex of a light-weight polyline. Kept as the
// drawing grows: objects that joined since the last question are counted once, and a counted
// polyline tells the vertices it gains or loses, so that asking after every change costs only
// what changed.

#include "cad/database.h"

#include <cstdint>

namespace cad::detail {

std::uint64_t ownUnits(const Database& db);
// A polyline of a database gained (delta > 0) or lost vertices.
void noteVertices(const DbObject& polyline, long delta);
// An object of a database was put in the place of another (Database::replaceObject).
void noteReplaced(const Database& db, ObjectId id, const DbObject& old, const DbObject& now);
// The database is destroyed.
void forgetOwnUnits(const Database& db);

} // namespace cad::detail
