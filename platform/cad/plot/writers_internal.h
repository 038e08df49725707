#pragma once
// What the sources of the sheet writers share (not installed): cairo's output into a string,
// the faces and glyphs of texts, the outlines of texts, the mapping from paper to device, the
// pictures of a drawing, the PDF pass and the text formats. Each section names the source that
// holds it.

#include "render.h"

#include "cad/command_line.h"

#include <cairo.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace cad::plot {

// ---- cairo's streams (writers.cpp) ----

// Appends what cairo writes to the std::string the closure points at.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length);

// ---- faces and glyphs (text_faces.cpp) ----

// The font caches of cairo and fontconfig are emptied when the process ends, so that leak
// checkers see nothing left behind.
void releaseAtExit();

// The face of a glyph (0: the plot face, k: the k-th fallback face) at the size that makes
// the plot face's capitals one unit tall: a text's height is the height of its capitals.
// Measured once on the "H" (flat top, on the baseline).
// In a style (1 bold, 2 italic, 3 both), the face of that style. The size is scaled by scale.
void setTextFontAtCapitalHeight(cairo_t* cr, int face = 0, int style = 0, double scale = 1.0);

// The glyphs of a text as the plot draws them: each character's glyph of the plot face, placed
// along the baseline by characterAdvance, the measure by which texts are laid out (in text
// heights, the unit of the text's own axes), with the characters and their clusters so that
// readers of a PDF get the text back. Control characters advance but draw nothing.
// A text's glyphs come in runs of one face each: the plot face, or a fallback face for the
// characters it lacks.
struct PlacedText {
    int face = 0;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
};

// In a style, each glyph is the styled face's own for the character where it has one.
std::vector<PlacedText> placeGlyphs(const std::wstring& text, int style = 0);

// The style a text is drawn in: 1 bold, 2 italic, 3 both.
int styleOf(const SheetItem& item);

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

// The room the outlines of a sheet's texts take their points from: what is left of the plot's
// budget. A text whose outline does not fit is left out, with those after it, and one line
// says so.
class OutlineRoom {
public:
    explicit OutlineRoom(const Sheet& sheet) : left_(sheet.outlineRoom), limit_(sheet.outlineRoom) {}
    ~OutlineRoom() {
        if (cut_)
            reportLine(L"The outlines of the plot's texts passed " + std::to_wstring(limit_) +
                       L" points; the texts after them were left out.");
    }
    OutlineRoom(const OutlineRoom&) = delete;
    OutlineRoom& operator=(const OutlineRoom&) = delete;
    bool full() const { return cut_; }
    // Takes the points of a text's outline; false (and full) when they do not fit.
    bool take(const std::vector<std::vector<Point2d>>& rings) {
        std::uint64_t points = 0;
        for (const auto& r : rings) points += r.size();
        if (cut_ || points > left_) return !(cut_ = true);
        left_ -= points;
        return true;
    }

private:
    std::uint64_t left_, limit_;
    bool cut_ = false;
};

// The room the cuts of a sheet's items by the rings of their clips take their work from (the
// edges near each item, see ClipShape::near): the sheet's clipRoom. Past it the items after are
// left out, and one line says so.
class ClipRoom {
public:
    explicit ClipRoom(const Sheet& sheet) : left_(sheet.clipRoom), limit_(sheet.clipRoom) {}
    ~ClipRoom() {
        if (cut_)
            reportLine(L"Cutting the plot's items to their clips passed " + std::to_wstring(limit_) +
                       L" units of work; the items after them were left out.");
    }
    ClipRoom(const ClipRoom&) = delete;
    ClipRoom& operator=(const ClipRoom&) = delete;
    bool full() const { return cut_; }
    // Takes the units; false (and full) when they do not fit.
    bool take(std::uint64_t units) {
        if (cut_ || units > left_) return !(cut_ = true);
        left_ -= units;
        return true;
    }

private:
    std::uint64_t left_, limit_;
    bool cut_ = false;
};

// ---- paper to device ----

// Paper coordinates to device coordinates: (x s, (height - y) s); lines are at least
// minWidth device units wide; pictures are shown with pixelsPerUnit pixels a paper unit, and
// with keepsJpeg a JPEG picture goes into the output as JPEG data (a PDF carries it as it is).
// With a grid, the points of lines fall on it (device units): a file then writes no more digits
// than the device shows.
struct ToDevice {
    double s;
    double height;
    double minWidth = 0.0;
    double pixelsPerUnit = 0.0;
    bool keepsJpeg = false;
    Rgb paper{255, 255, 255};
    double grid = 0.0;
    bool joinStrokes = false; // strokes drawn alike are joined (see StrokeJoiner)
    double x(double px) const { return px * s; }
    double y(double py) const { return (height - py) * s; }
    double onGrid(double v) const { return grid > 0 ? std::nearbyint(v / grid) * grid : v; }
    double gx(double px) const { return onGrid(x(px)); }
    double gy(double py) const { return onGrid(y(py)); }
};

// ---- pictures (pictures.cpp) ----

// A JPEG of rows of 3 bytes a pixel at quality 90; a negative dpi states no density.
bool encodeJpeg(const std::vector<unsigned char>& rgb, int width, int height, double dpi, std::string& out);

// Puts a pHYs chunk (pixels per metre) after the header chunk of a PNG.
void addPngDensity(std::string& png, double dpi);

// The pictures of one drawing of a sheet, each file decoded once (a JPEG that would go into a
// PDF as it is and turns out damaged, twice): at the largest size any of its images is shown at
// (within what the sheet granted each), and scaled by cairo for the others; each brightness,
// contrast and fade an image of it asks for is a copy made once. A file that cannot be decoded
// is said once on the command line and draws nothing; so is one cut short, which draws the rows
// it holds.
class Pictures {
public:
    Pictures(const Sheet& sheet, const ToDevice& d);
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    cairo_surface_t* get(const SheetItem& item);

private:
    struct File {
        int width = 1, height = 1;
        bool tried = false;
        bool adjusted = false;
        bool jpeg = false; // the file is a JPEG
        cairo_surface_t* surface = nullptr;
        std::map<std::tuple<int, int, int>, cairo_surface_t*> looks;
    };
    bool keepsJpeg_;
    Rgb paper_;
    std::map<std::wstring, File> files_;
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

// ---- the PDF pass (pdf_pass.cpp) ----

// The grid of the vector files, in points: an eighth of a point (576 dpi), as fine as the
// devices' 600 dpi, and a binary fraction that the library keeps exactly.
constexpr double kVectorGrid = 0.125;

// zlib's stream at its fastest level, compressed as it is given.
class FastDeflate {
public:
    FastDeflate();
    ~FastDeflate();
    FastDeflate(const FastDeflate&) = delete;
    FastDeflate& operator=(const FastDeflate&) = delete;
    // data[0, size) goes in; with finish, the stream ends. False when zlib fails.
    bool put(const char* data, std::size_t size, bool finish);
    std::string& packed() { return packed_; }

private:
    z_stream z_{};
    bool ok_ = false;
    std::string packed_;
};

// The writer's own pass (see setPdfPass).
bool rewritePdf(const std::string& in, std::string& out, bool compress);

// The pass in force (see setPdfPass).
PdfPass& pdfPassSlot();

// A PDF surface at version 1.4 (see rewritePdf); with plainStreams its streams are left without
// compression for the pass. cairo reads the switch when it makes the surface; plots run on one
// thread, and the environment is as it was after.
cairo_surface_t* pdfSurface(std::string& bytes, double width, double height, bool plainStreams);

// ---- the writer's own page streams (pdf_vectors.cpp) ----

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
// The mark-th mark, drawn with cairo's matrix and clip as a page begins (device units, nothing
// clipped): a fill no item of a sheet makes (see pdf_vectors.cpp).
void drawMark(cairo_t* cr, std::size_t mark, double width, double height);

// Puts the sheet's strokes and fills in place of the marks in the one page of a PDF of cairo's
// that holds its texts and marks (its content left plain), with points at pointsPerUnit a paper
// unit, on the grid of an eighth of a point: the page's content stream anew, compressed as it is
// written, with the cross-reference table moved by as much. False, with the file as it was, when
// the file is not laid out as cairo lays it out or its marks are not those drawn.
bool interleaveOwnStreams(std::string& pdf, const Sheet& sheet, const OwnPlan& plan, double pointsPerUnit);

// ---- the text formats (hpgl_dwf.cpp) ----

// The sheet as HPGL/2 and as a classic DWF stream; fileError when the outlines of a text could
// not be had.
Status writeHpgl(const Sheet& sheet, std::string& out);
Status writeDwf(const Sheet& sheet, std::string& out);

} // namespace cad::plot
