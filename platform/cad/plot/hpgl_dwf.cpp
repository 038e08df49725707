// The text formats of plotted sheets, HPGL/2 and classic DWF: the sheet's items flattened to
// strokes and filled rings cut to their clips (texts as the outlines of their glyphs, pictures
// left out), written as plotter instructions.
#include "writers_common.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cad::plot {

namespace {

// What the text formats draw: clipped strokes and filled rings.
struct FlatItem {
    bool fill = false;
    bool nonZero = false;
    Rgb color;
    double width = 0.0;
    std::vector<Path> paths;
};

// Cuts what an item draws (open strokes, or rings filled by its rule, all within the box) to each
// layer of its region. Of a layer's rings only what shows around them (a little larger) is taken,
// made of the edges near it (see ClipShape::near), so that an item's cut costs in proportion to
// the edges near it; the work is taken from the room, and false when it does not fit.
// Coordinates go to Clipper in units of a millionth.
bool cutToRegion(FlatItem& f, const ClipRegion& region, const ClipBox& box, SheetRoom& room) {
    constexpr double kUnits = 1e6;
    ClipBox drawn{box.x1, box.y1, box.x0, box.y0};
    for (const Path& path : f.paths)
        for (const Point2d& q : path)
            drawn = {std::min(drawn.x0, q.x), std::min(drawn.y0, q.y), std::max(drawn.x1, q.x), std::max(drawn.y1, q.y)};
    const ClipBox near{std::max(drawn.x0, box.x0) - 1, std::max(drawn.y0, box.y0) - 1,
                       std::min(drawn.x1, box.x1) + 1, std::min(drawn.y1, box.y1) + 1};
    auto toClipper = [&](const Path& path, Vector2d shift) {
        ClipperLib::Path out;
        out.reserve(path.size());
        for (const Point2d& p : path) {
            const Point2d q = p + shift;
            out.push_back({ClipperLib::cInt(std::llround(q.x * kUnits)), ClipperLib::cInt(std::llround(q.y * kUnits))});
        }
        return out;
    };
    auto fromClipper = [&](const ClipperLib::Path& path) {
        Path out;
        out.reserve(path.size());
        for (const auto& q : path) out.push_back({double(q.X) / kUnits, double(q.Y) / kUnits});
        return out;
    };
    for (const ClipLayer& layer : region.layers) {
        if (f.paths.empty()) return true;
        ClipperLib::Paths rings;
        std::uint64_t work = 0;
        const Vector2d s = layer.shift;
        for (const Path& ring : layer.shape->near({near.x0 - s.x, near.y0 - s.y, near.x1 - s.x, near.y1 - s.y}, work))
            if (ring.size() > 2) rings.push_back(toClipper(ring, s));
        if (!room.take(work)) return false;
        if (rings.empty() && !layer.inverted) {
            f.paths.clear();
            return true;
        }
        if (rings.empty()) continue;
        ClipperLib::Clipper clipper;
        for (const Path& path : f.paths)
            if (path.size() >= 2) clipper.AddPath(toClipper(path, {}), ClipperLib::ptSubject, f.fill);
        clipper.AddPaths(rings, ClipperLib::ptClip, true);
        const ClipperLib::ClipType how = layer.inverted ? ClipperLib::ctDifference : ClipperLib::ctIntersection;
        const ClipperLib::PolyFillType subjectRule =
            f.nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
        std::vector<Path> kept;
        if (f.fill) {
            ClipperLib::Paths out;
            clipper.Execute(how, out, subjectRule, ClipperLib::pftEvenOdd);
            for (const auto& ring : out)
                if (ring.size() > 2) kept.push_back(fromClipper(ring));
            // Clipper gives rings that fill by either rule alike.
        } else {
            ClipperLib::PolyTree tree;
            clipper.Execute(how, tree, ClipperLib::pftNonZero, ClipperLib::pftEvenOdd);
            ClipperLib::Paths open;
            ClipperLib::OpenPathsFromPolyTree(tree, open);
            for (const auto& piece : open)
                if (piece.size() >= 2) kept.push_back(fromClipper(piece));
        }
        f.paths = std::move(kept);
    }
    return true;
}

// False when a text's outlines could not be had.
// The sheet's items as flat items, each handed on as it is made, so that the outputs hold one
// at a time.
template <class Emit> bool flatten(const Sheet& sheet, Emit&& emit) {
    SheetRoom room(sheet, SheetRoom::outlines);
    SheetRoom clipRoom(sheet, SheetRoom::clips);
    for (const SheetItem& item : sheet.items) {
        FlatItem f;
        f.color = item.color;
        f.width = item.width;
        switch (item.kind) {
        case SheetItem::Kind::stroke:
            // Dashed strokes become their dashes, each a segment of its own (a dot one of no
            // length), laid along the pieces of their paths near the clip.
            if (item.dashes.empty()) {
                for (const auto& p : item.paths)
                    for (auto& piece : clipPolyline(p, item.clip)) f.paths.push_back(std::move(piece));
            } else {
                const double grow = item.width;
                const ClipBox near{item.clip.x0 - grow, item.clip.y0 - grow, item.clip.x1 + grow, item.clip.y1 + grow};
                for (const DashedStretch& s : dashesNear(item.paths, item.dashes, item.dashOffset, near, near))
                    for (const auto& p : s.paths)
                        for (const auto& dash : s.dashed ? dashPath(p, item.dashes, s.offset) : std::vector<Path>{p})
                            for (auto& piece : clipPolyline(dash, item.clip)) f.paths.push_back(std::move(piece));
            }
            for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2)
                for (auto& piece : clipPolyline({item.pairs[i], item.pairs[i + 1]}, item.clip))
                    f.paths.push_back(std::move(piece));
            break;
        case SheetItem::Kind::fill:
            f.fill = true;
            for (const auto& r : item.paths) {
                Path c = clipRing(r, item.clip);
                if (c.size() > 2) f.paths.push_back(std::move(c));
            }
            break;
        case SheetItem::Kind::text:
            f.fill = true;
            f.nonZero = true;
            if (room.full()) break;
            if (auto rings = textOutline(item, 0.02, item.clip)) {
                if (room.take(*rings)) f.paths = std::move(*rings);
            } else {
                return false;
            }
            break;
        case SheetItem::Kind::image:
            // Pictures are not carried by the text formats.
            break;
        }
        if (item.region && !cutToRegion(f, *item.region, item.clip, clipRoom)) break;
        if (!f.paths.empty()) emit(std::move(f));
    }
    return true;
}

// Numbers of the text formats are written within what a plotter's coordinates take: a value
// past +-1e12 units is held there and one that is not a number at all is written as 0, so no
// instruction carries "inf", a wrapped integer or more digits than its buffer.
constexpr double kLargestCoordinate = 1e12;

double heldNumber(double v) {
    if (!std::isfinite(v)) return 0.0;
    return std::clamp(v, -kLargestCoordinate, kLargestCoordinate);
}

std::string intText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", std::llround(heldNumber(v)));
    return buf;
}

// A pen width of three decimals.
std::string widthText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::max(heldNumber(v), 0.0));
    return buf;
}

} // namespace

// HPGL/2: plotter units of 0.025 mm, one pen whose colour and width are set as needed, drawing
// with round ends and joins as the other formats do (so that a dot, a segment of no length,
// shows).
Status writeHpgl(const Sheet& sheet, std::string& out) {
    const double u = 40.0;
    out = "IN;PS" + intText(sheet.width * u) + "," + intText(sheet.height * u) +
          ";NP2;CR0,255,0,255,0,255;SP1;LA1,4,2,4;\n";
    Rgb color{0, 0, 0};
    double width = -1;
    bool first = true;
    char buf[96];
    const bool flat = flatten(sheet, [&](FlatItem&& f) {
        if (first || !(f.color == color)) {
            std::snprintf(buf, sizeof buf, "PC1,%d,%d,%d;", f.color.r, f.color.g, f.color.b);
            out += buf;
            color = f.color;
            first = false;
        }
        if (!f.fill && f.width != width) {
            out += "PW" + widthText(f.width) + ",1;";
            width = f.width;
        }
        auto coords = [&](const Path& p, std::size_t from) {
            std::string s;
            for (std::size_t i = from; i < p.size(); ++i) {
                if (i > from) s += ",";
                s += intText(p[i].x * u) + "," + intText(p[i].y * u);
            }
            return s;
        };
        if (f.fill) {
            bool firstRing = true;
            for (const Path& r : f.paths) {
                out += "PU" + intText(r[0].x * u) + "," + intText(r[0].y * u) + ";";
                out += firstRing ? "PM0;" : "PM1;";
                out += "PD" + coords(r, 1) + ";";
                firstRing = false;
            }
            out += f.nonZero ? "PM2;FP1;\n" : "PM2;FP0;\n";
        } else {
            for (const Path& p : f.paths)
                out += "PU" + intText(p[0].x * u) + "," + intText(p[0].y * u) + ";PD" + coords(p, 1) + ";\n";
        }
    });
    if (!flat) return Status::fileError;
    out += "PU;SP0;PG;\n";
    return Status::ok;
}

// A classic DWF stream of ASCII opcodes, in logical units of 0.01 mm:
//   (DWF V06.00)               header
//   (View x0,y0 x1,y1)         the paper
//   (Background r,g,b,255)
//   C r,g,b,255                colour of what follows
//   (LineWeight n)             line width in logical units
//   L n x,y ...                polyline of n points
//   P n x,y ...                filled polygon of n points (rings of one area follow each other,
//                              between (Contours) and (EndContours))
//   (EndOfDWF)
Status writeDwf(const Sheet& sheet, std::string& out) {
    const double u = 100.0;
    char buf[96];
    out = "(DWF V06.00)\n";
    out += "(View 0,0 " + intText(sheet.width * u) + "," + intText(sheet.height * u) + ")\n";
    std::snprintf(buf, sizeof buf, "(Background %d,%d,%d,255)\n", sheet.background.r, sheet.background.g,
                  sheet.background.b);
    out += buf;
    auto points = [&](const Path& p) {
        std::string s = std::to_string(p.size());
        for (const auto& q : p) s += " " + intText(q.x * u) + "," + intText(q.y * u);
        return s;
    };
    const bool flat = flatten(sheet, [&](FlatItem&& f) {
        std::snprintf(buf, sizeof buf, "C %d,%d,%d,255\n", f.color.r, f.color.g, f.color.b);
        out += buf;
        if (f.fill) {
            bool several = f.paths.size() > 1;
            if (several) out += "(Contours)\n";
            for (const Path& r : f.paths) out += "P " + points(r) + "\n";
            if (several) out += "(EndContours)\n";
        } else {
            out += "(LineWeight " + intText(std::max(f.width, 0.0) * u) + ")\n";
            for (const Path& p : f.paths) out += "L " + points(p) + "\n";
        }
    });
    if (!flat) return Status::fileError;
    out += "(EndOfDWF)\n";
    return Status::ok;
}

} // namespace cad::plot
