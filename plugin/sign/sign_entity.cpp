/*
 * Implements the signature entities: filing of outlines and signature fields, drawing them,
 * walking the drawing's signatures, and yyyymmdd date arithmetic. The outline lives in Sign_Base
 * as LoopSizes and Vertices, and loopRanges turns these into vertex index ranges for the solid
 * fill, the full drawing and the sparse outline alike. KX_Sign_Class keeps its check flags as a
 * cache: dwgInFields and Sign_AnyUnauthorised call CheckAuthorisation, which stamps Generation,
 * and subWorldDraw rechecks only when Sign_Generation has moved. The date helpers convert between
 * yyyymmdd values and day counts, so that DaysLeft and Sign_AddDays can do plain integer
 * arithmetic.
 */
#include "sign/sign_entity.h"

#include "sign/sign_library.h"
#include "sign/sign_switches.h"

#include "core/app_entry.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/settings_storage.h"

#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/draw_context.h"
#include "cad/filer.h"
#include "cad/hatch.h"
#include "cad/rx_class.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/clock.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The hatch lines of a full drawing are m / 200 apart (m the smaller side of
// the outline's box); an outline far longer than it is wide would need
// millions of them, so beyond this ratio only its loops are drawn.
constexpr double kMaxHatchAspect = 1000.0;

// Each of the three accessors keeps one class descriptor pointer in a function-local static that
// starts null, and hands out a reference so that App_LookUpClass and App_RegisterEntityClass work
// on that same pointer.
const cad::RxClass*& baseClass() {
    static const cad::RxClass* cls = nullptr;
    return cls;
}
const cad::RxClass*& signClass() {
    static const cad::RxClass* cls = nullptr;
    return cls;
}
const cad::RxClass*& tempClass() {
    static const cad::RxClass* cls = nullptr;
    return cls;
}

// The index ranges [first, end) of the loops, each within the vertices.
struct LoopRange {
    std::size_t first, end;
    bool hole;
};
// Walks the sizes in order, taking each loop's vertex count from the magnitude of its size.
// Example: sizes {5, -4} with 9 vertices give [0,5) outer and [5,9) hole. With only 7 vertices the
// second loop would need 9, so the walk stops and it and any later loops are dropped. A size of 0
// gives an empty range marked as a hole, because the test is size < 1.
std::vector<LoopRange> loopRanges(const std::vector<int>& sizes, std::size_t vertexCount) {
    std::vector<LoopRange> ranges;
    std::size_t a = 0;
    for (int size : sizes) {
        const std::size_t n = std::size_t(std::abs(static_cast<long>(size)));
        if (a + n > vertexCount) break;
        ranges.push_back({a, a + n, size < 1});
        a += n;
    }
    return ranges;
}

// A hatch of the loops (polyline loops, bulges 0: external for a loop of at
// least one vertex, 0x40 for a hole) with the pattern, not in a drawing.
std::unique_ptr<cad::Hatch> loopHatch(const Sign_Base& e, const wchar_t* pattern, double scale) {
    auto hatch = std::make_unique<cad::Hatch>();
    hatch->setNormal(cad::Vector3d(0, 0, 1));
    hatch->setElevation(0.0);
    hatch->setAssociative(false);
    // A scale of 0, as the solid fill passes, leaves the hatch's own scale in place.
    if (scale > 0.0) hatch->setPatternScale(scale);
    hatch->setPattern(cad::Hatch::PatternType::predefined, pattern);
    for (const LoopRange& r : loopRanges(e.LoopSizes, e.Vertices.size())) {
        std::vector<cad::Point2d> points;
        for (std::size_t i = r.first; i < r.end; ++i) points.push_back({e.Vertices[i].x, e.Vertices[i].y});
        hatch->appendLoop(r.hole ? 0x40 : 1, points, std::vector<double>(points.size(), 0.0));
    }
    return hatch;
}

// A temporary light polyline through the points with the width, in the
// entity's traits, drawn into the context.
void drawThinPolyline(const Sign_Base& e, cad::DrawContext& ctx, const std::vector<cad::Point2d>& points,
                      double width) {
    cad::Polyline pl;
    for (std::size_t i = 0; i < points.size(); ++i) pl.addVertexAt(unsigned(i), points[i], 0.0, width, width);
    pl.setPropertiesFrom(&e);
    ctx.draw(pl);
}

// Days since 1970-01-01 of a civil date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Maps March to 0 through February to 11, and (153 * index + 2) / 5 gives the days before that
    // month. January has index 10 and gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
// The inverse of daysFromCivil, returning yyyymmdd directly. Trace for 0: doe 135080, yoe 369, y
// 1969, doy 306, mp 10, d 1, m 1, giving (1969 + 1) * 10000 + 100 + 1 = 19700101.
int civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the shifted year that began the previous March, so the year
    // is raised by one for them.
    return int((y + (m <= 2)) * 10000 + m * 100 + d);
}
// The days of a yyyymmdd date; false when it names no calendar date.
bool dateDays(int yyyymmdd, long long& days) {
    if (yyyymmdd < 10101) return false;
    const int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    days = daysFromCivil(y, unsigned(m), unsigned(d));
    return true;
}

// The name as filed: escaped, at most Sign_MaxNameUnits units, cut before a
// character whose escape would not fit whole.
std::wstring filedName(const std::wstring& name) {
    const std::wstring kept = name.substr(0, name.find(L'\0'));
    if (kept.empty()) return Cfg_EscapeToken(kept);
    std::wstring out;
    for (wchar_t c : kept) {
        const std::wstring piece = Cfg_EscapeToken(std::wstring(1, c));
        if (out.size() + piece.size() > Sign_MaxNameUnits) break;
        out += piece;
    }
    return out;
}

} // namespace

// Each count is filed as int16, so loop count, vertex count and every size must lie within ±32767;
// since the bound is symmetric, -32767 also passes. Whether the sizes sum to the vertex count is
// not tested here.
bool Sign_OutlineFits(const std::vector<int>& loopSizes, const std::vector<cad::Point3d>& vertices) {
    if (loopSizes.size() > std::size_t(Sign_MaxOutlineCount)) return false;
    if (vertices.size() > std::size_t(Sign_MaxOutlineCount)) return false;
    for (int size : loopSizes)
        if (size > Sign_MaxOutlineCount || size < -Sign_MaxOutlineCount) return false;
    return true;
}

// ---- Sign_Base ----------------------------------------------------------------

Sign_Base::Sign_Base(std::vector<int> loopSizes, std::vector<cad::Point3d> vertices)
    : LoopSizes(std::move(loopSizes)), Vertices(std::move(vertices)) {}

const cad::RxClass* Sign_Base::desc() {
    return App_LookUpClass(baseClass(), L"Sign_Base");
}
const cad::RxClass* Sign_Base::isA() const {
    return desc();
}
void Sign_Base::rxInit() {
    App_RegisterEntityClass(baseClass(), L"Sign_Base", [] { return new Sign_Base; });
}

// Writes the base entity fields, the loop count, the sizes, the vertex count and the points;
// dwgInFields reads them back in this same order.
cad::Status Sign_Base::dwgOutFields(cad::DwgFiler* filer) const {
    cad::Entity::dwgOutFields(filer);
    // Counts that 16 bits cannot hold are never filed cut: such an outline is
    // filed empty, so that what is filed reads back consistently.
    const bool fits = Sign_OutlineFits(LoopSizes, Vertices);
    filer->writeInt16(std::int16_t(fits ? LoopSizes.size() : 0));
    if (fits)
        for (int size : LoopSizes) filer->writeInt16(std::int16_t(size));
    filer->writeInt16(std::int16_t(fits ? Vertices.size() : 0));
    if (fits)
        for (const cad::Point3d& p : Vertices) filer->writePoint3d(p);
    return filer->filerStatus();
}

// Both lists are cleared first, so every early exit leaves an empty outline. Example: sizes {5,
// -4} give a total of 9, and exactly 9 points must follow or the outline is dropped.
cad::Status Sign_Base::dwgInFields(cad::DwgFiler* filer) {
    cad::Entity::dwgInFields(filer);
    LoopSizes.clear();
    Vertices.clear();
    std::int16_t loops = 0;
    // A negative count returns invalidInput, and KX_Sign_Class::dwgInFields then returns before
    // reading its own fields.
    if (filer->readInt16(&loops) != cad::Status::ok || loops < 0) return cad::Status::invalidInput;
    long total = 0;
    for (int i = 0; i < loops; ++i) {
        std::int16_t size = 0;
        if (filer->readInt16(&size) != cad::Status::ok) break;
        LoopSizes.push_back(size);
        // Magnitudes are summed because hole sizes are negative.
        total += std::abs(long(size));
    }
    std::int16_t count = 0;
    if (filer->readInt16(&count) != cad::Status::ok || count < 0) {
        LoopSizes.clear();
        return cad::Status::invalidInput;
    }
    for (int i = 0; i < count; ++i) {
        cad::Point3d p;
        if (filer->readPoint3d(&p) != cad::Status::ok) break;
        Vertices.push_back(p);
    }
    // Loops that do not cover the vertices exactly make no outline.
    if (total != long(Vertices.size())) {
        LoopSizes.clear();
        Vertices.clear();
    }
    return filer->filerStatus();
}

// With the switch at 0 or no loops nothing is drawn, yet success is still reported. The hatch is
// evaluated before drawing so its fill exists.
bool Sign_Base::subWorldDraw(cad::DrawContext& ctx) const {
    if (Sign_DrawSwitch == 0 || LoopSizes.empty()) return true;
    auto hatch = loopHatch(*this, L"SOLID", 0.0);
    hatch->setPropertiesFrom(this);
    hatch->evaluateHatch();
    ctx.draw(*hatch);
    return true;
}

// Only the vertices move; the loop sizes stay valid because the count is unchanged.
cad::Status Sign_Base::subTransformBy(const cad::Matrix3d& m) {
    for (cad::Point3d& p : Vertices) p = p.transformedBy(m);
    return cad::Status::ok;
}

// The extents come from the vertices alone, so an empty outline adds no point.
cad::Status Sign_Base::subGetGeomExtents(cad::Extents3d& ext) const {
    for (const cad::Point3d& p : Vertices) ext.addPoint(p);
    return cad::Status::ok;
}

// ---- KX_Sign_Class ------------------------------------------------------------

KX_Sign_Class::KX_Sign_Class() : Generation(Sign_Generation) {}

KX_Sign_Class::KX_Sign_Class(int signerNumber, const std::wstring& name, std::vector<int> loopSizes,
                             std::vector<cad::Point3d> vertices)
    : Sign_Base(std::move(loopSizes), std::move(vertices)), SignerNumber(signerNumber), Name(name),
      Generation(Sign_Generation) {}

const cad::RxClass* KX_Sign_Class::desc() {
    return App_LookUpClass(signClass(), L"KX_Sign_Class");
}
const cad::RxClass* KX_Sign_Class::isA() const {
    return desc();
}
void KX_Sign_Class::rxInit() {
    App_RegisterEntityClass(signClass(), L"KX_Sign_Class", [] { return new KX_Sign_Class; });
}

// The field order (version, signer, escaped name, code, dates, both flags) must match dwgInFields.
cad::Status KX_Sign_Class::dwgOutFields(cad::DwgFiler* filer) const {
    Sign_Base::dwgOutFields(filer);
    filer->writeInt32(App_Version);
    filer->writeInt32(SignerNumber);
    filer->writeString(filedName(Name));
    filer->writeInt32(Code);
    filer->writeInt32(StartDate);
    filer->writeInt32(EndDate);
    filer->writeBool(CodeCheck);
    filer->writeBool(ValidityCheck);
    return filer->filerStatus();
}

// The name is replaced only on a successful read, after unescaping. CheckAuthorisation then
// recomputes the flags against the current library. A flag it does not set, such as ValidityCheck
// when the signer is missing or the code differs, keeps the filed value.
cad::Status KX_Sign_Class::dwgInFields(cad::DwgFiler* filer) {
    if (const cad::Status s = Sign_Base::dwgInFields(filer); s != cad::Status::ok) return s;
    std::int32_t version = 0;
    filer->readInt32(&version);
    filer->readInt32(&SignerNumber);
    std::wstring name;
    if (filer->readString(&name) == cad::Status::ok) {
        Cfg_UnescapeToken(name);
        Name = name;
    }
    filer->readInt32(&Code);
    filer->readInt32(&StartDate);
    filer->readInt32(&EndDate);
    filer->readBool(&CodeCheck);
    filer->readBool(&ValidityCheck);
    CheckAuthorisation();
    return filer->filerStatus();
}

// Generation is stamped first so that drawing skips the recheck until Sign_Generation changes.
// Four cases: no library entry fails; a library code below 1 passes both checks without a date
// test; equal positive codes take validity from DaysLeft; anything else fails the code check.
bool KX_Sign_Class::CheckAuthorisation() const {
    Generation = Sign_Generation;
    const KX_Sign* entry = Sign_GlobalLibrary.FindBySigner(SignerNumber);
    if (!entry) {
        CodeCheck = false;
        return false;
    }
    if (entry->Code < 1) {
        CodeCheck = ValidityCheck = true;
        return true;
    }
    if (Code > 0 && Code == entry->Code) {
        // This must come before DaysLeft, which returns 0 while CodeCheck is false.
        CodeCheck = true;
        ValidityCheck = DaysLeft() > 0;
        return ValidityCheck;
    }
    CodeCheck = false;
    return false;
}

// yyyymmdd integers compare in date order, so the range test needs no conversion. An end date one
// day after today gives 2 days left. Dates of -1 fail the range test because today exceeds -1. The
// result is clamped to the largest int.
int KX_Sign_Class::DaysLeft() const {
    if (!CodeCheck) return 0;
    const int today = Sign_Today();
    if (today < StartDate || today > EndDate) return 0;
    long long end = 0, now = 0;
    if (!dateDays(EndDate, end) || !dateDays(today, now)) return 0;
    const long long left = end - now + 1;
    return left > 0 ? int(std::min<long long>(left, 0x7fffffff)) : 0;
}

// The labels are fixed wide strings printed one field per line, with the flags shown as 1 or 0.
void KX_Sign_Class::subList() const {
    cad::printMessage(L"\n签名：\n");
    cad::printMessage(L"人员编号 " + std::to_wstring(SignerNumber) + L"\n");
    cad::printMessage(L"人员姓名 " + Name + L"\n");
    cad::printMessage(L"授权开始期限 " + std::to_wstring(StartDate) + L"\n");
    cad::printMessage(L"授权终止期限 " + std::to_wstring(EndDate) + L"\n");
    cad::printMessage(L"是否通过授权码认证 " + std::to_wstring(CodeCheck ? 1 : 0) + L"\n");
    cad::printMessage(L"是否通过有效期限认证 " + std::to_wstring(ValidityCheck ? 1 : 0) + L"\n");
}

// A stale generation triggers a recheck. A passing signature is drawn in full. A failing one draws
// nothing while Sign_PlotMode is nonzero and the sparse outline otherwise.
bool KX_Sign_Class::subWorldDraw(cad::DrawContext& ctx) const {
    if (Sign_DrawSwitch == 0 || LoopSizes.empty()) return true;
    if (Generation != Sign_Generation) CheckAuthorisation();
    if (CodeCheck && ValidityCheck) {
        Sign_DrawFull(*this, ctx);
        return true;
    }
    if (Sign_PlotMode != 0) return true;
    // The sparse outline: every third edge of each loop, its first always.
    for (const LoopRange& r : loopRanges(LoopSizes, Vertices.size()))
        for (std::size_t k = r.first; k + 2 <= r.end; k += 3)
            ctx.polyline(std::vector<cad::Point3d>{Vertices[k], Vertices[k + 1]});
    return true;
}

// ---- Temp_Sign ----------------------------------------------------------------

Temp_Sign::Temp_Sign(const cad::Point3d& firstCorner, std::vector<int> loopSizes,
                     std::vector<cad::Point3d> vertices)
    : FirstCorner(firstCorner), Vertices(std::move(vertices)), LoopSizes(std::move(loopSizes)) {
    // Width, height and centre of the outline's box are computed once, from the stored copy of the
    // vertices.
    Cad_Helper::GetPoints3dBox(Vertices, Width, Height, Centre);
}

const cad::RxClass* Temp_Sign::desc() {
    return App_LookUpClass(tempClass(), L"Temp_Sign");
}
const cad::RxClass* Temp_Sign::isA() const {
    return desc();
}
void Temp_Sign::rxInit() {
    App_RegisterEntityClass(tempClass(), L"Temp_Sign", [] { return new Temp_Sign; });
}

// Only the base entity fields are written and read; corners, outline and box are not filed.
cad::Status Temp_Sign::dwgOutFields(cad::DwgFiler* filer) const {
    cad::Entity::dwgOutFields(filer);
    return filer->filerStatus();
}
cad::Status Temp_Sign::dwgInFields(cad::DwgFiler* filer) {
    cad::Entity::dwgInFields(filer);
    return filer->filerStatus();
}
cad::Status Temp_Sign::subErase(bool erasing) {
    return cad::Entity::subErase(erasing);
}

// Uses the same three names that the rxInit functions register.
void Sign_DeleteClasses() {
    cad::ClassRegistry& registry = cad::ClassRegistry::instance();
    for (const wchar_t* name : {L"Sign_Base", L"KX_Sign_Class", L"Temp_Sign"}) registry.deleteClass(name);
}

// ---- drawing and walks ----------------------------------------------------------

void Sign_DrawFull(const Sign_Base& e, cad::DrawContext& ctx) {
    // m, the smaller side of the box, sets both the line width and the hatch spacing.
    double w = 0.0, h = 0.0;
    cad::Point3d centre;
    Cad_Helper::GetPoints3dBox(e.Vertices, w, h, centre);
    const double m = std::min(w, h);

    // Metric hatch patterns for the time of the drawing.
    int measurement = 1;
    // The old value is restored at the end only when it could be read.
    const bool hadMeasurement = cad::getVar(L"MEASUREMENT", measurement) == cad::Status::ok;
    cad::setVar(L"MEASUREMENT", 1);

    // The width never exceeds 0.0001. For example, m = 50 gives 0.0001, and m = 0.05 gives
    // 0.00005.
    const double t = std::min(m / 1000, 0.0001);
    for (const LoopRange& r : loopRanges(e.LoopSizes, e.Vertices.size())) {
        std::vector<cad::Point2d> points;
        for (std::size_t i = r.first; i < r.end; ++i) points.push_back({e.Vertices[i].x, e.Vertices[i].y});
        drawThinPolyline(e, ctx, points, t);
    }

    // Lines m / 200 apart; an outline without area has none.
    if (m > 0.0 && std::max(w, h) / m <= kMaxHatchAspect) {
        // Dividing by 3.175 takes the pattern's spacing at scale 1 under metric patterns to be
        // 3.175, so the lines fall m / 200 apart. For m = 100 the scale is about 0.1575 and the
        // spacing 0.5.
        auto hatch = loopHatch(e, L"ANSI31", m / 200 / 3.175);
        hatch->setPropertiesFrom(&e);
        cad::EntityList pieces;
        // The hatch is exploded and only its line pieces are kept, each redrawn as a thin
        // polyline, so the hatch itself is never drawn.
        if (hatch->evaluateHatch() == cad::Status::ok && hatch->explode(pieces) == cad::Status::ok) {
            for (const auto& piece : pieces) {
                const auto* line = cad::objectCast<cad::Line>(piece.get());
                if (!line) continue;
                drawThinPolyline(
                    e, ctx,
                    {{line->startPoint().x, line->startPoint().y}, {line->endPoint().x, line->endPoint().y}},
                    t);
            }
        }
    }
    if (hadMeasurement) cad::setVar(L"MEASUREMENT", measurement);
}

// Collects the record ids and closes the table before opening any record. Each record is closed
// when its ObjectPtr leaves scope, before its entities are opened. A missing working database or
// block table ends the walk silently.
void Sign_ForEachSignature(const std::function<bool(cad::ObjectId id, const KX_Sign_Class& sign)>& fn) {
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    std::vector<cad::ObjectId> records;
    {
        cad::BlockTable* table = nullptr;
        if (db->getBlockTable(table, cad::OpenMode::forRead) != cad::Status::ok || !table) return;
        records = table->recordIds(true);
        table->close();
    }
    const cad::RxClass* signClassDesc = KX_Sign_Class::desc();
    for (cad::ObjectId recordId : records) {
        std::vector<cad::ObjectId> entities;
        {
            cad::ObjectPtr<cad::BlockTableRecord> record(recordId, cad::OpenMode::forRead);
            if (!record) continue;
            entities = record->entityIds(true);
        }
        for (cad::ObjectId id : entities) {
            cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead);
            if (!entity || !signClassDesc || !entity->isKindOf(signClassDesc)) continue;
            const auto* sign = cad::objectCast<KX_Sign_Class>(entity.get());
            // A callback returning false ends the walk over all records, not just the current one.
            if (sign && !fn(id, *sign)) return;
        }
    }
}

// Each signature is rechecked, which updates its cached flags. The walk stops at the first
// failure, so found stays false only when every signature passes.
bool Sign_AnyUnauthorised() {
    bool found = false;
    Sign_ForEachSignature([&](cad::ObjectId, const KX_Sign_Class& sign) {
        sign.CheckAuthorisation();
        found = !sign.CodeCheck || !sign.ValidityCheck;
        return !found;
    });
    return found;
}

// Packs the local date as year * 10000 + month * 100 + day.
int Sign_Today() {
    const os::LocalTime now = os::localTime();
    return now.year * 10000 + now.month * 100 + now.day;
}

// An input that is no calendar date, such as -1, comes back unchanged. Otherwise civilFromDays
// handles month and year carries, so a 31st of December plus one day becomes the 1st of January of
// the next year.
int Sign_AddDays(int yyyymmdd, int days) {
    long long base = 0;
    if (!dateDays(yyyymmdd, base)) return yyyymmdd;
    return civilFromDays(base + days);
}
