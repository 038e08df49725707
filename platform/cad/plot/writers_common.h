#pragma once
// What the sheet writers share with the sheet builder and with each other that needs neither
// cairo nor zlib (not installed): the outlines of texts and the room they take, the mapping
// from paper to device, strokes, the order of a large sheet's PDF and the text formats. What
// draws through cairo or packs through zlib is in writers_internal.h. Each section names the
// source that holds it.

#include "render.h"

#include "cad/command_line.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cad::plot {

// ---- outlines of texts (text_outlines.cpp) ----

using Path = std::vector<Point2d>;

// The outlines of a text's glyphs as rings in paper coordinates (filled by the non-zero rule),
// flattened to the tolerance (paper units) and cut to the box. Each glyph's path is taken at
// the origin, from the face at a size every font engine takes (an em of kOutlineEm units), and
// placed by its own offset along the baseline and scaled to the text's size: the library
// leaves out glyphs placed far beyond the surface it draws on, so that a path of the whole
// text taken at once would lose every glyph past some text heights from its start. Only what
// may meet the box is flattened finely. None when the face gives no outlines.
std::optional<std::vector<Path>> textOutline(const SheetItem& item, double tolerance, const ClipBox& box);

// The room one kind of the writers' work takes from what is left of the plot's budget: the
// points of the outlines of a sheet's texts (its outlineRoom), or the cuts of its items by the
// rings of their clips (the edges near each piece of an item, see ClipShape::cutOpen; its clipRoom). Past it
// the texts or items after are left out, and one line says so.
class SheetRoom {
public:
    enum Of { outlines, clips };
    SheetRoom(const Sheet& sheet, Of of)
        : left_(of == outlines ? sheet.outlineRoom : sheet.clipRoom), limit_(left_), of_(of) {}
    ~SheetRoom() {
        if (!cut_) return;
        if (of_ == outlines)
            reportLine(L"The outlines of the plot's texts passed " + std::to_wstring(limit_) +
                       L" points; the texts after them were left out.");
        else
            reportLine(L"Cutting the plot's items to their clips passed " + std::to_wstring(limit_) +
                       L" units of work; the items after them were left out.");
    }
    SheetRoom(const SheetRoom&) = delete;
    SheetRoom& operator=(const SheetRoom&) = delete;
    bool full() const { return cut_; }
    std::uint64_t left() const { return cut_ ? 0 : left_; }
    // Takes the units; false (and full) when they do not fit.
    bool take(std::uint64_t units) {
        if (cut_ || units > left_) return !(cut_ = true);
        left_ -= units;
        return true;
    }
    // Takes the points of a text's outline.
    bool take(const std::vector<Path>& rings) {
        std::uint64_t points = 0;
        for (const auto& r : rings) points += r.size();
        return take(points);
    }

private:
    std::uint64_t left_, limit_;
    Of of_;
    bool cut_ = false;
};

// ---- paper to device ----

// The paper of the formats that leave the page unpainted (PDF, PostScript, HPGL/2), whatever
// background the device names.
constexpr Rgb kWhitePaper{255, 255, 255};

// Paper coordinates to device coordinates: (x s, (height - y) s); lines are at least
// minWidth device units wide; pictures are shown with pixelsPerUnit pixels a paper unit, and
// with keepsJpeg a JPEG picture goes into the output as JPEG data (a PDF carries it as it is).
// With a grid, the points of lines fall on it (device units): a file then writes no more digits
// than the device shows. Items drawn as the paper take its colour, or with clearsPaper (a
// picture of a transparent background) leave what lies under them transparent.
struct ToDevice {
    double s;
    double height;
    double minWidth = 0.0;
    double pixelsPerUnit = 0.0;
    bool keepsJpeg = false;
    Rgb paper = kWhitePaper;
    double grid = 0.0;
    bool joinStrokes = false; // strokes drawn alike are joined (see StrokeJoiner)
    bool clearsPaper = false;
    double x(double px) const { return px * s; }
    double y(double py) const { return (height - py) * s; }
    double onGrid(double v) const { return grid > 0 ? std::nearbyint(v / grid) * grid : v; }
    double gx(double px) const { return onGrid(x(px)); }
    double gy(double py) const { return onGrid(y(py)); }
};

// ---- strokes (writers.cpp) ----

bool sameClip(const ClipBox& a, const ClipBox& b);
// Continuous strokes that are drawn alike: colour and width.
bool strokedAlike(const SheetItem& a, const SheetItem& b);
// True when the points that sample an arc (within half a device pixel of it) are fewer numbers
// to write than the arc as the library's curves (a start and a curve of three points for each
// quarter turn at most): small circles go as a few lines.
bool samplesAreShorter(const SheetArc& arc, const std::vector<std::vector<Point2d>>& paths);
// True when an arc can go to a file as curves: its numbers finite, not seen edge-on, and its axes
// within metres of paper at deviceUnitsPerUnit (else the library would divide it by that size,
// and its samples draw it).
bool arcAsCurves(const SheetArc& arc, double deviceUnitsPerUnit);
// The points of a stroke's paths and pieces.
std::size_t strokePoints(const SheetItem& item);
// Points of one joined stroke at most (as many as the sheet joins into one item), so that a
// reader of the file never meets one path of a whole sheet.
constexpr std::size_t kJoinedPoints = std::size_t(1) << 14;

// ---- the vector files (pdf_pass.cpp, pdf_vectors.cpp) ----

// The grid of the vector files, in points: an eighth of a point (576 dpi), as fine as the
// devices' 600 dpi, and a binary fraction that the library keeps exactly.
constexpr double kVectorGrid = 0.125;

// The order of a large sheet's items in its PDF: as they are, but the texts that nothing drawn
// after them covers, which are drawn after everything else (see draw_order.cpp).
std::vector<std::size_t> drawOrder(const Sheet& sheet);

// How a large sheet's PDF is drawn: its items in their order, and where its own items meet the
// texts and pictures cairo draws (positions in that order): before its first item, before each
// stroke or fill that follows a text or picture, before each text or picture whose clip is not
// that of the one before it (a picture with a clip boundary of its own has a clip of its own),
// and after its last item. cairo draws a mark there (drawMark); each text or picture is drawn
// under the clip the writer's content puts in force at the mark before it (a picture's clip
// boundary too: cairo is given no clip).
struct OwnPlan {
    std::vector<std::size_t> order;
    std::vector<std::size_t> marks;
    const SheetItem& at(const Sheet& sheet, std::size_t i) const { return sheet.items[order[i]]; }
};
OwnPlan ownPlan(const Sheet& sheet);

// ---- the text formats (hpgl_dwf.cpp) ----

// The sheet as HPGL/2 and as a DWF 6 ePlot package; fileError when the outlines of a text could
// not be had.
Status writeHpgl(const Sheet& sheet, std::string& out);
Status writeDwf(const Sheet& sheet, std::string& out);

// ---- the DWF package (dwf_package.cpp) ----

// The logical units of a sheet's W2D stream: how many make a millimetre of paper, and the
// extents of the sheet in them.
struct DwfUnits {
    double perMillimetre = 100.0;
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The W2D stream of a sheet packed as a DWF 6 ePlot file: the header "(DWF V06.00)" and a ZIP
// holding the manifest, the page's descriptor (its paper, and the stream's transform to it) and
// the stream. fileError when the archive could not be made.
Status packDwf(const Sheet& sheet, const DwfUnits& units, const std::string& w2d, std::string& out);

} // namespace cad::plot
