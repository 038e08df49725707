/*
 * Keeps, per database serial, a running total of units over the object slots counted so far.
 * ownUnits weighs only the slots added since its last call, at 64 an object plus 4 a vertex of a
 * polyline. noteVertices and noteReplaced adjust the total only for slots already counted, and
 * forgetOwnUnits drops the entry.
 */
#include "own_units.h"

#include "cad/curves.h"

#include <unordered_map>

namespace cad::detail {

namespace {

// Per database serial (a serial names one database for good; swapped contents take their
// serial along): the slots counted so far and their units.
struct Counted {
    // The next slot to count: every slot below it is already in units.
    std::uint32_t through = 0;
    std::uint64_t units = 0;
};

std::unordered_map<std::uint32_t, Counted>& counted() {
    static std::unordered_map<std::uint32_t, Counted> all;
    return all;
}

std::uint64_t unitsOf(const DbObject* obj) {
    if (!obj) return 0;
    std::uint64_t units = 64;
    if (auto* p = dynamic_cast<const Polyline*>(obj)) units += 4 * std::uint64_t(p->numVerts());
    return units;
}

} // namespace

std::uint64_t ownUnits(const Database& db) {
    Counted& c = counted()[db.serial()];
    for (; c.through < db.objectCount(); ++c.through)
        c.units += unitsOf(db.peek(ObjectId::fromParts(db.serial(), c.through)));
    return c.units;
}

void noteVertices(const DbObject& polyline, long delta) {
    const Database* db = polyline.database();
    if (!db) return;
    auto it = counted().find(db->serial());
    // A slot at or past through is not counted yet and is weighed in full when ownUnits reaches
    // it, so adjusting it now would count its vertices twice.
    if (it == counted().end() || polyline.objectId().slot() >= it->second.through) return;
    it->second.units = std::uint64_t(std::int64_t(it->second.units) + 4 * std::int64_t(delta));
}

void noteReplaced(const Database& db, ObjectId id, const DbObject& old, const DbObject& now) {
    auto it = counted().find(db.serial());
    if (it == counted().end() || id.slot() >= it->second.through) return;
    it->second.units = it->second.units - unitsOf(&old) + unitsOf(&now);
}

void forgetOwnUnits(const Database& db) {
    counted().erase(db.serial());
}

} // namespace cad::detail
