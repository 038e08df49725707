#pragma once
// What the sources of the sheet writers share that draws through cairo or packs through zlib
// (not installed): cairo's output into a string, the faces and glyphs of texts, the pictures of
// a drawing, the PDF pass and the marks of a large sheet's PDF. Each section names the source
// that holds it. What needs neither is in writers_common.h.

#include "writers_common.h"

#include <cairo.h>
#include <zlib.h>

#include <cstdint>
#include <map>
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

// ---- the PDF pass (pdf_pass.cpp) ----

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

// The mark-th mark, drawn with cairo's matrix and clip as a page begins (device units, nothing
// clipped): a fill no item of a sheet makes (see pdf_vectors.cpp).
void drawMark(cairo_t* cr, std::size_t mark, double width, double height);

// Puts the sheet's strokes and fills in place of the marks in the one page of a PDF of cairo's
// that holds its texts and marks (its content left plain), with points at pointsPerUnit a paper
// unit, on the grid of an eighth of a point: the page's content stream anew, compressed as it is
// written, with the cross-reference table moved by as much. False, with the file as it was, when
// the file is not laid out as cairo lays it out or its marks are not those drawn.
bool interleaveOwnStreams(std::string& pdf, const Sheet& sheet, const OwnPlan& plan, double pointsPerUnit);

} // namespace cad::plot
