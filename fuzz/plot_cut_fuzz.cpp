// libFuzzer target for the cut of a sheet's items to the rings of their clips, as the segment
// formats (HPGL/2 for PLT, DWF) make it: the input is a small scene (clip rings, the regions
// that layer them, strokes and fills under those regions, a room of work), written to HPGL/2
// with plot::writeSheet and read back, and what each item draws is weighed against an oracle of
// its own (the even-odd rule by counting crossings, distances to edges):
//   - every sampled point of a drawn piece lies where its item shows (within its box and every
//     layer of its region), unless it lies within kNear of an edge;
//   - a fill covers, at points of a grid away from every edge (its own, the box's, the layers',
//     those drawn), exactly what its rings fill and its region shows;
//   - when the cut said no line, every sampled point of a stroke that shows away from the edges
//     is drawn (a cut that passed its room says so, and leaves out the items after it).
//
// The input is a scene as text when it begins with "sheet" (one record a line, numbers as
// strtod reads them, hexadecimal ones too):
//   sheet W H ROOM             the paper and the room of the cut (Sheet::clipRoom)
//   shape K                    a new shape; the ring lines after it are its rings
//   ring X Y X Y ...           a ring of the last shape
//   region K                   a new region; the layer lines after it are its layers
//   layer S DX DY INV          shape S moved by DX,DY (inverted when INV is not 0)
//   item KIND X0 Y0 X1 Y1 R .. an item (0 a stroke, 1 a fill) within the box, under region R
//                              (none when there is no such region); more numbers are ignored
//   path X Y ...               a path of the last item (a ring of a fill)
//   pairs X Y X Y ...          separate segments of the last stroke
// Otherwise the bytes are decoded into a scene (see decodeScene): a sheet, one or two shapes of
// one or two rings, a region of one or two layers, a few items, coordinates on a grid, at the
// points of the rings or a power of ten away from them, the whole scene turned by quarter turns
// (so that points meet edges within rounding, as on a turned sheet) or not.
//
// HPGL/2 rounds to 0.025 mm: kNear and kCovered lie well above that. Coordinates are held within
// kFarthest (rings far past the sheet are the plot builder's to cut first).

#include "cad/command_line.h"
#include "cad/plot/render.h"
#include "fuzz_support.h"
#include "os/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cad::Point2d;
using cad::Vector2d;
using Ring = std::vector<Point2d>;
using Rings = std::vector<Ring>;
namespace plot = cad::plot;

constexpr double kNear = 0.1;     // mm: points this close to an edge are not judged
constexpr double kCovered = 0.05; // mm: a point of a stroke this close to a drawn piece is drawn
constexpr double kFarthest = 1e6; // mm
constexpr std::size_t kMostItems = 64;
constexpr std::size_t kMostPoints = 16384;

struct Scene {
    plot::Sheet sheet;
    // The layers of each item's region as rings moved into place, for the oracle.
    std::vector<std::vector<std::pair<Rings, bool>>> layersOf;
};

// ---- the oracle ----

bool evenOdd(const Rings& rings, const Point2d& p) {
    bool in = false;
    for (const Ring& ring : rings)
        for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
            const Point2d &a = ring[i], &b = ring[(i + 1) % n];
            if ((a.y > p.y) == (b.y > p.y)) continue;
            const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
            if (x > p.x) in = !in;
        }
    return in;
}

double toSegment(const Point2d& p, const Point2d& a, const Point2d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    double t = l > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool nearRings(const Rings& rings, const Point2d& p, double d) {
    for (const Ring& ring : rings)
        for (std::size_t i = 0, n = ring.size(); i < n; ++i)
            if (toSegment(p, ring[i], ring[(i + 1) % n]) < d) return true;
    return false;
}

bool nearPaths(const Rings& paths, const Point2d& p, double d) {
    for (const Ring& path : paths) {
        if (path.size() == 1 && toSegment(p, path[0], path[0]) < d) return true;
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            if (toSegment(p, path[i], path[i + 1]) < d) return true;
    }
    return false;
}

// Where an item shows: within its box and every layer of its region.
bool shows(const Scene& s, std::size_t k, const Point2d& p) {
    const plot::ClipBox& b = s.sheet.items[k].clip;
    if (!(p.x > b.x0 && p.x < b.x1 && p.y > b.y0 && p.y < b.y1)) return false;
    for (const auto& [rings, inverted] : s.layersOf[k])
        if (evenOdd(rings, p) == inverted) return false;
    return true;
}

// Whether p lies within kNear of the edge of the item's box or of a layer of its region.
bool nearClip(const Scene& s, std::size_t k, const Point2d& p) {
    const plot::ClipBox& b = s.sheet.items[k].clip;
    const double dx = std::max({b.x0 - p.x, p.x - b.x1, 0.0}), dy = std::max({b.y0 - p.y, p.y - b.y1, 0.0});
    const double inside = std::min({p.x - b.x0, b.x1 - p.x, p.y - b.y0, b.y1 - p.y});
    if (inside > 0 ? inside < kNear : std::hypot(dx, dy) < kNear) return true;
    for (const auto& layer : s.layersOf[k])
        if (nearRings(layer.first, p, kNear)) return true;
    return false;
}

// ---- the scene ----

bool usable(double v) {
    return std::isfinite(v) && std::fabs(v) <= kFarthest;
}

// The layers of an item's region in place, for the oracle.
std::vector<std::pair<Rings, bool>> layersInPlace(const plot::SheetItem& item) {
    std::vector<std::pair<Rings, bool>> layers;
    if (!item.region) return layers;
    for (const plot::ClipLayer& layer : item.region->layers) {
        Rings rings = layer.shape->rings();
        for (Ring& ring : rings)
            for (Point2d& p : ring) p = p + layer.shift;
        layers.emplace_back(std::move(rings), layer.inverted);
    }
    return layers;
}

// Gives the items of the scene colours of their own (by which their pieces are told apart in
// the file) and their layers in place.
void finishScene(Scene& s) {
    for (std::size_t k = 0; k < s.sheet.items.size(); ++k) {
        plot::SheetItem& item = s.sheet.items[k];
        item.color = cad::Rgb{std::uint8_t(k + 1), 77, 0};
        item.width = 0.25;
        s.layersOf.push_back(layersInPlace(item));
    }
}

// A scene written as text (see the top of this file); false when it is not one this target takes.
bool parseScene(const std::string& text, Scene& s) {
    std::istringstream in(text);
    std::vector<Rings> shapes;
    std::vector<std::vector<std::shared_ptr<const plot::ClipShape>>> made;
    struct Layer {
        std::size_t shape;
        Vector2d shift;
        bool inverted;
    };
    std::vector<std::vector<Layer>> regions;
    struct Item {
        plot::SheetItem item;
        double region;
    };
    std::vector<Item> items;
    std::size_t points = 0;
    bool sheet = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        std::vector<double> v;
        for (std::string n; words >> n;) {
            char* end = nullptr;
            const double d = std::strtod(n.c_str(), &end);
            if (end == n.c_str() || *end) return false;
            if (!usable(d) && word != "sheet") return false;
            v.push_back(d);
        }
        points += v.size() / 2;
        if (points > kMostPoints) return false;
        auto pointsOf = [&](std::size_t from) {
            Ring r;
            for (std::size_t i = from; i + 1 < v.size(); i += 2) r.push_back({v[i], v[i + 1]});
            return r;
        };
        if (word == "sheet") {
            if (v.size() != 3 || !(v[0] > 0 && v[0] <= 1e4 && v[1] > 0 && v[1] <= 1e4) || !(v[2] >= 0))
                return false;
            s.sheet.width = v[0], s.sheet.height = v[1];
            s.sheet.clipRoom = v[2] >= 1.8e19 ? ~std::uint64_t(0) : std::uint64_t(v[2]);
            sheet = true;
        } else if (word == "shape") {
            shapes.emplace_back();
        } else if (word == "ring") {
            if (shapes.empty()) return false;
            shapes.back().push_back(pointsOf(0));
        } else if (word == "region") {
            regions.emplace_back();
        } else if (word == "layer") {
            if (regions.empty() || v.size() != 4 || !(v[0] >= 0 && v[0] < double(shapes.size())))
                return false;
            regions.back().push_back({std::size_t(v[0]), {v[1], v[2]}, v[3] != 0});
        } else if (word == "item") {
            if (v.size() < 6 || items.size() >= kMostItems || (v[0] != 0 && v[0] != 1)) return false;
            Item i;
            i.item.kind = v[0] == 0 ? plot::SheetItem::Kind::stroke : plot::SheetItem::Kind::fill;
            i.item.clip = {v[1], v[2], v[3], v[4]};
            i.region = v[5];
            items.push_back(std::move(i));
        } else if (word == "path") {
            if (items.empty() || v.empty()) return false;
            items.back().item.paths.push_back(pointsOf(0));
        } else if (word == "pairs") {
            if (items.empty() || items.back().item.kind != plot::SheetItem::Kind::stroke) return false;
            const Ring r = pointsOf(0);
            items.back().item.pairs.insert(items.back().item.pairs.end(), r.begin(),
                                           r.begin() + std::ptrdiff_t(r.size() / 2 * 2));
        } else {
            return false;
        }
    }
    if (!sheet) return false;
    std::vector<std::shared_ptr<const plot::ClipShape>> shapeOf;
    for (Rings& rings : shapes) shapeOf.push_back(std::make_shared<const plot::ClipShape>(std::move(rings)));
    std::vector<std::shared_ptr<const plot::ClipRegion>> regionOf;
    for (const auto& layers : regions) {
        auto region = std::make_shared<plot::ClipRegion>();
        for (const Layer& l : layers) region->layers.emplace_back(shapeOf[l.shape], l.shift, l.inverted);
        regionOf.push_back(region);
    }
    for (Item& i : items) {
        if (i.region >= 0 && i.region < double(regionOf.size()))
            i.item.region = regionOf[std::size_t(i.region)];
        s.sheet.items.push_back(std::move(i.item));
    }
    finishScene(s);
    return true;
}

// The bytes of the input, one at a time; 0 past its end.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    unsigned next() { return at < size ? data[at++] : 0; }
};

// A scene decoded from bytes:
//   byte: flags (1: an A3 sheet, else A4; bits 1-2: quarter turns of the whole scene; 8: the
//         second layer inverted; 16: a second shape; 32: a room of 2^(10 + byte % 16) units of
//         work, the next byte; 64: the first layer inverted; 128: a second layer)
//   each shape: a byte, its rings (1 + bit 0), and for each ring a byte (3 + byte % 14 points)
//   and its points
//   the second layer: its shape and a shift of whole millimetres (three bytes)
//   a byte: the items (1 + byte % 6), each a byte (bit 0 a fill, bit 1 a box of its own between
//   two points, bit 2 no region, bits 3-4 its paths or rings less one, bit 5 four pairs) and its
//   points
// A point is 1 + 2 bytes, or more: tag below 160 a point of a 64-step grid over the paper a
// quarter past each side; tag below 224 a point of the rings made so far moved a power of ten
// (1e-1 to 1e-12 mm, by the tag) along one of eight directions; else a point on the edge between
// two points of the rings, at a fraction of 256 (a fourth byte).
bool decodeScene(const std::uint8_t* data, std::size_t size, Scene& s) {
    Bytes in{data, size};
    const unsigned flags = in.next();
    s.sheet.width = (flags & 1) ? 420 : 297, s.sheet.height = (flags & 1) ? 297 : 210;
    if (flags & 32) s.sheet.clipRoom = std::uint64_t(1) << (10 + in.next() % 16);
    std::vector<Point2d> made; // the points of the rings, for points near them
    auto point = [&]() {
        const unsigned tag = in.next(), a = in.next(), b = in.next();
        const double w = s.sheet.width, h = s.sheet.height;
        if (tag < 160 || made.empty())
            return Point2d(-w / 4 + (a % 64) * (w * 1.5 / 63), -h / 4 + (b % 64) * (h * 1.5 / 63));
        if (tag < 224) {
            const Point2d at = made[a % made.size()];
            const double d = std::pow(10.0, -1.0 - double((tag - 160) % 12));
            const double angle = (b % 8) * std::numbers::pi / 4;
            return Point2d(at.x + d * std::cos(angle), at.y + d * std::sin(angle));
        }
        const Point2d p = made[a % made.size()], q = made[b % made.size()];
        const double t = in.next() / 256.0;
        return Point2d(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t);
    };
    std::vector<std::shared_ptr<const plot::ClipShape>> shapes;
    for (int k = 0; k < ((flags & 16) ? 2 : 1); ++k) {
        const unsigned form = in.next();
        Rings rings(1 + (form & 1));
        for (Ring& ring : rings) {
            const unsigned n = 3 + in.next() % 14;
            for (unsigned i = 0; i < n; ++i) {
                ring.push_back(point());
                made.push_back(ring.back());
            }
        }
        shapes.push_back(std::make_shared<const plot::ClipShape>(std::move(rings)));
    }
    auto region = std::make_shared<plot::ClipRegion>();
    region->layers.emplace_back(shapes[0], Vector2d(), (flags & 64) != 0);
    if (flags & 128) {
        const unsigned which = in.next();
        const double dx = int(in.next() % 9) - 4, dy = int(in.next() % 9) - 4;
        region->layers.emplace_back(shapes[which % shapes.size()], Vector2d(dx, dy), (flags & 8) != 0);
    }
    const unsigned items = 1 + in.next() % 6;
    for (unsigned k = 0; k < items && in.at < in.size; ++k) {
        const unsigned form = in.next();
        plot::SheetItem item;
        item.kind = (form & 1) ? plot::SheetItem::Kind::fill : plot::SheetItem::Kind::stroke;
        item.clip = {0, 0, s.sheet.width, s.sheet.height};
        if (form & 2) {
            const Point2d a = point(), b = point();
            item.clip = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        }
        if (!(form & 4)) item.region = region;
        for (unsigned j = 0; j <= ((form >> 3) & 3); ++j) {
            Ring path;
            const unsigned n = (form & 1 ? 3 : 2) + in.next() % 12;
            for (unsigned i = 0; i < n; ++i) path.push_back(point());
            item.paths.push_back(std::move(path));
        }
        if ((form & 32) && !(form & 1))
            for (int i = 0; i < 8; ++i) item.pairs.push_back(point());
        s.sheet.items.push_back(std::move(item));
    }
    // Quarter turns about the origin, as a turned sheet places the drawing: by a matrix of the
    // angle's cosine and sine, which are not exactly 0 and 1.
    if (const unsigned turns = (flags >> 1) & 3) {
        const double angle = turns * std::numbers::pi / 2, c = std::cos(angle), sn = std::sin(angle);
        const double w = s.sheet.width, h = s.sheet.height;
        const double tx = turns == 1 ? h : turns == 2 ? w : 0, ty = turns == 3 ? w : turns == 2 ? h : 0;
        auto turn = [&](Point2d& p) { p = Point2d(p.x * c - p.y * sn + tx, p.x * sn + p.y * c + ty); };
        if (turns != 2) std::swap(s.sheet.width, s.sheet.height);
        auto turnedRegion = std::make_shared<plot::ClipRegion>();
        std::vector<std::shared_ptr<const plot::ClipShape>> turned;
        for (const auto& shape : shapes) {
            Rings rings = shape->rings();
            for (Ring& r : rings)
                for (Point2d& p : r) turn(p);
            turned.push_back(std::make_shared<const plot::ClipShape>(std::move(rings)));
        }
        for (const plot::ClipLayer& l : region->layers) {
            const std::size_t which =
                std::size_t(std::find(shapes.begin(), shapes.end(), l.shape) - shapes.begin());
            const Vector2d shift(l.shift.x * c - l.shift.y * sn, l.shift.x * sn + l.shift.y * c);
            turnedRegion->layers.emplace_back(turned[which], shift, l.inverted);
        }
        for (plot::SheetItem& item : s.sheet.items) {
            for (Ring& r : item.paths)
                for (Point2d& p : r) turn(p);
            for (Point2d& p : item.pairs) turn(p);
            Point2d a(item.clip.x0, item.clip.y0), b(item.clip.x1, item.clip.y1);
            turn(a), turn(b);
            item.clip = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            if (item.region) item.region = turnedRegion;
        }
    }
    finishScene(s);
    return true;
}

// The scene as text (the form parseScene reads), for a finding's report.
std::string sceneText(const Scene& s) {
    std::string out;
    char buf[64];
    auto number = [&](double v) {
        std::snprintf(buf, sizeof buf, " %.17g", v);
        out += buf;
    };
    auto points = [&](const char* word, const Ring& r) {
        out += word;
        for (const Point2d& p : r) number(p.x), number(p.y);
        out += "\n";
    };
    out += "sheet";
    number(s.sheet.width), number(s.sheet.height);
    out += " " + std::to_string(s.sheet.clipRoom) + "\n";
    std::vector<const plot::ClipShape*> shapes;
    std::vector<const plot::ClipRegion*> regions;
    for (const plot::SheetItem& item : s.sheet.items) {
        const plot::ClipRegion* r = item.region.get();
        if (!r || std::find(regions.begin(), regions.end(), r) != regions.end()) continue;
        regions.push_back(r);
        for (const plot::ClipLayer& l : r->layers)
            if (std::find(shapes.begin(), shapes.end(), l.shape.get()) == shapes.end())
                shapes.push_back(l.shape.get());
    }
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        out += "shape " + std::to_string(k) + "\n";
        for (const Ring& r : shapes[k]->rings()) points("ring", r);
    }
    for (std::size_t k = 0; k < regions.size(); ++k) {
        out += "region " + std::to_string(k) + "\n";
        for (const plot::ClipLayer& l : regions[k]->layers) {
            out += "layer " +
                   std::to_string(std::find(shapes.begin(), shapes.end(), l.shape.get()) - shapes.begin());
            number(l.shift.x), number(l.shift.y);
            out += l.inverted ? " 1\n" : " 0\n";
        }
    }
    for (const plot::SheetItem& item : s.sheet.items) {
        out += item.kind == plot::SheetItem::Kind::fill ? "item 1" : "item 0";
        number(item.clip.x0), number(item.clip.y0), number(item.clip.x1), number(item.clip.y1);
        const auto at = std::find(regions.begin(), regions.end(), item.region.get());
        out += " " + std::to_string(at == regions.end() ? -1 : at - regions.begin()) + "\n";
        for (const Ring& r : item.paths) points("path", r);
        if (!item.pairs.empty()) points("pairs", item.pairs);
    }
    return out;
}

// ---- what the file draws ----

struct Drawn {
    Rings strokes;
    std::vector<Rings> fills;
};

// The pieces and filled areas of an HPGL/2 file by the item (the colour) that drew them, in
// millimetres.
std::vector<Drawn> readHpgl(const std::string& hpgl, std::size_t items) {
    std::vector<Drawn> drawn(items);
    std::size_t item = 0;
    bool valid = false, polygon = false;
    Point2d pen;
    Rings rings;
    std::size_t at = 0;
    while (at < hpgl.size()) {
        std::size_t end = hpgl.find(';', at);
        if (end == std::string::npos) end = hpgl.size();
        std::string cmd = hpgl.substr(at, end - at);
        at = end + 1;
        cmd.erase(0, std::min(cmd.size(), cmd.find_first_not_of(" \r\n")));
        if (cmd.size() < 2) continue;
        const std::string op = cmd.substr(0, 2);
        std::vector<double> v;
        std::istringstream numbers(cmd.substr(2));
        for (std::string n; std::getline(numbers, n, ',');) v.push_back(std::strtod(n.c_str(), nullptr));
        Ring points;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) points.push_back({v[i] / 40, v[i + 1] / 40});
        if (op == "PC" && v.size() == 4) {
            valid = v[2] == 77 && v[1] >= 1 && v[1] <= double(items);
            item = valid ? std::size_t(v[1]) - 1 : 0;
        } else if (op == "PU") {
            if (!points.empty()) pen = points.back();
        } else if (op == "PM" && !v.empty() && v[0] != 2) {
            polygon = true;
            if (v[0] == 0) rings.clear();
            rings.push_back({pen});
        } else if (op == "PM") {
            polygon = false;
        } else if (op == "PD") {
            if (polygon && !rings.empty()) {
                rings.back().insert(rings.back().end(), points.begin(), points.end());
            } else if (valid) {
                points.insert(points.begin(), pen);
                drawn[item].strokes.push_back(points);
            }
            if (!points.empty()) pen = points.back();
        } else if (op == "FP" && valid) {
            drawn[item].fills.push_back(std::move(rings));
            rings.clear();
        }
    }
    return drawn;
}

const Scene* judged = nullptr;        // the scene being judged, shown with a finding
const std::string* written = nullptr; // and its file, kept with FUZZ_DUMP

[[noreturn]] void finding(const char* what, std::size_t item, const Point2d& p) {
    std::fprintf(stderr, "cut: %s (item %zu, at %.17g, %.17g)\ncommand line:\n%s\nscene:\n%s", what, item,
                 p.x, p.y, os::toUtf8(cad::commandLineText()).c_str(),
                 judged ? sceneText(*judged).c_str() : "");
    // FUZZ_DUMP=PREFIX keeps the scene in PREFIX.scene and the file in PREFIX.plt.
    if (const char* dump = std::getenv("FUZZ_DUMP")) {
        if (judged) std::ofstream(std::string(dump) + ".scene", std::ios::binary) << sceneText(*judged);
        if (written) std::ofstream(std::string(dump) + ".plt", std::ios::binary) << *written;
    }
    std::abort();
}

void checkStroke(const Scene& s, std::size_t k, const Drawn& d, bool whole) {
    for (const Ring& piece : d.strokes)
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const Point2d a = piece[i], b = piece[i + 1 < piece.size() ? i + 1 : i];
            if (i + 1 == piece.size() && piece.size() > 1) break;
            for (double t : {0.25, 0.5, 0.75}) {
                const Point2d p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
                if (!shows(s, k, p) && !nearClip(s, k, p))
                    finding("a piece drawn where its item does not show", k, p);
            }
        }
    if (!whole) return;
    const plot::SheetItem& item = s.sheet.items[k];
    std::vector<std::pair<Point2d, Point2d>> segments;
    for (const Ring& path : item.paths)
        for (std::size_t i = 0; i + 1 < path.size(); ++i) segments.push_back({path[i], path[i + 1]});
    for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2)
        segments.push_back({item.pairs[i], item.pairs[i + 1]});
    const int each = int(std::clamp<std::size_t>(1024 / std::max<std::size_t>(segments.size(), 1), 1, 8));
    for (const auto& [a, b] : segments)
        for (int j = 0; j < each; ++j) {
            const double t = (j + 0.5) / each;
            const Point2d p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            if (shows(s, k, p) && !nearClip(s, k, p) && !nearPaths(d.strokes, p, kCovered))
                finding("a point of a stroke that shows is not drawn", k, p);
        }
}

void checkFill(const Scene& s, std::size_t k, const Drawn& d, bool whole) {
    const plot::SheetItem& item = s.sheet.items[k];
    Rings drawn;
    for (const Rings& area : d.fills) drawn.insert(drawn.end(), area.begin(), area.end());
    if (item.paths.empty()) return;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Ring& r : item.paths)
        for (const Point2d& p : r)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    x0 = std::max({x0, item.clip.x0, -kFarthest});
    y0 = std::max({y0, item.clip.y0, -kFarthest});
    x1 = std::min({x1, item.clip.x1, kFarthest});
    y1 = std::min({y1, item.clip.y1, kFarthest});
    if (!(x0 < x1 && y0 < y1)) return;
    constexpr int kGrid = 41;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const Point2d p(x0 + (i + 0.377) / kGrid * (x1 - x0), y0 + (j + 0.619) / kGrid * (y1 - y0));
            if (nearClip(s, k, p) || nearRings(item.paths, p, kNear) || nearRings(drawn, p, kNear)) continue;
            const bool want = shows(s, k, p) && evenOdd(item.paths, p);
            // Each area drawn fills by the even-odd rule; what the item draws is their union.
            const bool got =
                std::any_of(d.fills.begin(), d.fills.end(), [&](const Rings& a) { return evenOdd(a, p); });
            if (got && !want) finding("a fill drawn where it does not fill or its item does not show", k, p);
            if (want && !got && whole) finding("a fill left out where it fills and its item shows", k, p);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzzsupport::openSandbox();
        return true;
    }();
    (void)ready;
    Scene s;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool scene = text.rfind("sheet", 0) == 0 ? parseScene(text, s) : decodeScene(data, size, s);
    if (!scene || s.sheet.items.empty()) return 0;
    judged = &s;
    // FUZZ_SCENE=1 shows every scene as text (a decoded input in the form a seed takes).
    if (std::getenv("FUZZ_SCENE")) std::fputs(sceneText(s).c_str(), stderr);
    cad::clearCommandLineText();
    std::string hpgl;
    if (plot::writeSheet(s.sheet, cad::DeviceKind::hpgl, hpgl) != cad::Status::ok)
        finding("a sheet of strokes and fills was not written", 0, {});
    written = &hpgl;
    // A cut that passed its room says so, and may leave out what comes after: only what is
    // drawn is judged then.
    const bool whole = cad::commandLineText().empty();
    const std::vector<Drawn> drawn = readHpgl(hpgl, s.sheet.items.size());
    for (std::size_t k = 0; k < s.sheet.items.size(); ++k) {
        if (s.sheet.items[k].kind == plot::SheetItem::Kind::fill) {
            if (!drawn[k].strokes.empty()) finding("a fill drawn as strokes", k, {});
            checkFill(s, k, drawn[k], whole);
        } else {
            if (!drawn[k].fills.empty()) finding("a stroke drawn as a fill", k, {});
            checkStroke(s, k, drawn[k], whole);
        }
    }
    cad::clearCommandLineText();
    judged = nullptr;
    written = nullptr;
    return 0;
}
