#pragma once
// The plotted sheet: what a plot puts on the paper, in paper coordinates (millimetres, or
// pixels for raster devices; y upwards, origin at the paper's lower-left corner), and the
// writers that turn it into the device's file.

#include "cad/color.h"
#include "cad/geometry.h"
#include "cad/layout.h"
#include "cad/plot_devices.h"
#include "cad/status.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace cad::plot {

struct ClipBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
};

// What the rings of a clip are whatever way they are turned, mirrored or moved, found once and
// shared by the shapes made of them: whether no two of their edges meet but where one follows
// the other (1), or some do (0); -1: not known yet.
struct ClipFacts {
    int simple = -1;
};

// The rings of a clip (even-odd), made once and shared by every place they show at: the layers
// of clip regions name them with a shift. Besides the rings, their box, and an index of their
// edges (a grid, made when first asked for), by which what an item needs of them costs in
// proportion to the edges near it.
class ClipShape {
public:
    // Runs of a repeated point are kept once. facts: those of the same rings placed elsewhere.
    explicit ClipShape(std::vector<std::vector<Point2d>> rings, std::shared_ptr<ClipFacts> facts = nullptr);
    ~ClipShape();
    ClipShape(const ClipShape&) = delete;
    ClipShape& operator=(const ClipShape&) = delete;

    const std::vector<std::vector<Point2d>>& rings() const { return rings_; }
    std::size_t points() const { return points_; }
    // The box of the rings (empty when there are none).
    const ClipBox& box() const { return box_; }
    // The pieces of open paths within the rings moved by shift (outside them, with outside), in
    // the paths' order and direction; a piece along an edge of the rings counts as within (and
    // as outside), and a point of the rings a path only touches changes nothing. Each segment is
    // cut by the edges the index finds along it. Adds the units of work spent (cells and edges
    // looked at, points made) to work, and stops, false, once work passes limit. hair: the
    // distance within which points and edges are one (cutHair of the sheet; 0: that of a sheet
    // as large as the rings and the shift).
    bool cutOpen(const std::vector<std::vector<Point2d>>& paths, Vector2d shift, bool outside,
                 std::vector<std::vector<Point2d>>& out, std::uint64_t& work, std::uint64_t limit,
                 double hair = 0) const;
    // The rings of a fill (filled by either rule alike: no two overlap, and what they fill lies
    // on their left; they may share edges and points) cut alike: closed rings that fill by either
    // rule what the fill and the rings moved by shift share (or what of the fill lies outside
    // them), made of the fill's edges and the pieces of the rings' edges within it, split where
    // two of those cross, so that rings that cross themselves cut as they clip. Work, limit and
    // hair as for cutOpen. layer: the place of the rings among the layers of the fill's region
    // (the rings are taken a part of a hair aside, a step further for each layer, so that the
    // edges one layer leaves in the fill never lie on the edges of another, which may share
    // sides with it).
    bool cutFill(const std::vector<std::vector<Point2d>>& rings, Vector2d shift, bool outside,
                 std::vector<std::vector<Point2d>>& out, std::uint64_t& work, std::uint64_t limit,
                 double hair = 0, unsigned layer = 0) const;

    // Counts in found the points where the rings' edges cross or touch each other (each edge
    // at each such point), adding the work of finding them (as for cutOpen) and each more for
    // each point found to work: false once work passes limit.
    bool crossingsOf(std::uint64_t each, std::uint64_t& found, std::uint64_t& work, std::uint64_t limit) const;
    // Whether p lies within the rings by the even-odd rule; the cells and edges looked at are
    // added to work.
    bool covers(const Point2d& p, std::uint64_t& work) const;

private:
    struct Index;
    struct Cutter;
    const Index& index(std::uint64_t& work) const;
    std::vector<std::vector<Point2d>> rings_;
    std::size_t points_ = 0;
    ClipBox box_;
    std::shared_ptr<ClipFacts> facts_;
    mutable std::vector<signed char> sides_; // of each ring, once the rings are known simple
    mutable std::unique_ptr<Index> index_;
};

// A clip of an item besides its box (a block's clip, a viewport's boundary): each layer shows
// what lies within its shape's rings moved by its shift (by the even-odd rule), or outside them
// where it is inverted; an item shows where every layer shows it.
struct ClipLayer {
    ClipLayer() = default;
    // A layer of rings of its own.
    ClipLayer(std::vector<std::vector<Point2d>> rings, bool inverted);
    ClipLayer(std::shared_ptr<const ClipShape> shape, Vector2d shift, bool inverted)
        : shape(std::move(shape)), shift(shift), inverted(inverted) {}
    std::shared_ptr<const ClipShape> shape;
    Vector2d shift;
    bool inverted = false;
};
struct ClipRegion {
    std::vector<ClipLayer> layers;
};

// A ring without the points within tolerance of the point kept before them (detail the device
// cannot show); a ring that would keep fewer than three points keeps three of its own.
std::vector<Point2d> thinRing(const std::vector<Point2d>& ring, double tolerance);

// An elliptical arc on the paper: center + u cos t + v sin t for t from start over sweep.
struct SheetArc {
    Point2d center;
    Vector2d u, v;
    double start = 0.0, sweep = 0.0;
};

// A value an item may hold, kept apart from it: absent, it costs the item a pointer (most items
// of a large sheet hold none). Copied with its holder.
template <class T> class Held {
public:
    Held() = default;
    Held(const T& v) : p_(std::make_unique<T>(v)) {}
    Held(T&& v) : p_(std::make_unique<T>(std::move(v))) {}
    Held(const Held& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Held(Held&&) noexcept = default;
    Held& operator=(const Held& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Held& operator=(Held&&) noexcept = default;
    Held& operator=(const T& v) { return *this = Held(v); }
    Held& operator=(T&& v) { return *this = Held(std::move(v)); }
    explicit operator bool() const { return p_ != nullptr; }
    T& emplace() { return *(p_ = std::make_unique<T>()); }
    void reset() { p_.reset(); }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }

private:
    std::unique_ptr<T> p_;
};

// What a text item draws: the baseline starts at pos; dir runs along it (the height times the
// width factor) and up from it to the top of the capitals (the height; the slant of oblique text
// is in up); the face is drawn at capitalScale(). ink: the box on the paper of its glyphs' ink
// and advance (empty: not known).
struct SheetText {
    std::wstring string;
    Point2d pos;
    Vector2d dir, up;
    ClipBox ink;
};

// What a picture item draws: the picture's lower-left corner and the vectors of its width and
// height, and the most pixels it is decoded with across and up (what the sheet's resolution
// shows of it, within the plot's budget); the ring of its clip boundary (empty: the whole picture
// is shown), showing what lies outside it when inverted; the brightness, contrast and fade it is
// shown with (0 to 100; 50, 50, 0 show the picture as it is).
struct SheetPicture {
    std::wstring file;
    Point2d origin;
    Vector2d u, v;
    int pixelWidth = 0, pixelHeight = 0;
    std::vector<Point2d> imageClip;
    bool imageClipInverted = false;
    int brightness = 50, contrast = 50, fade = 0;
};

// An item of a sheet. A sheet may hold millions: what only some kinds draw is held apart.
struct SheetItem {
    enum class Kind : std::uint8_t { stroke, fill, text, image };
    Kind kind = Kind::stroke;
    // text: drawn from the face's bold or italic style (the face made bold or slanted by the
    // font engine where it has no such style)
    bool bold = false, italic = false;
    // Drawn as the paper the output shows (which no plot style maps), whatever color holds
    // (the sheet's background): what the drawing covers with its background, as wipeouts and
    // the masks of texts do. That paper is the background a picture paints or a DWF declares,
    // white on the page a PDF, PostScript or HPGL/2 leaves unpainted, and in a picture of a
    // transparent background the item clears what lies under it.
    bool paper = false;
    Rgb color;
    double width = 0.0; // stroke width in paper units
    // stroke: open or closed polylines; fill: rings filled by the even-odd rule
    std::vector<std::vector<Point2d>> paths;
    // stroke: separate straight pieces as consecutive pairs of points (a hatch's pattern: one
    // item for all its lines)
    std::vector<Point2d> pairs;
    // stroke: the linetype as a dash array in paper units, alternately drawn and left out,
    // beginning with a drawn length (0: a dot); every path starts dashOffset into it. Empty:
    // continuous.
    std::vector<double> dashes;
    double dashOffset = 0.0;
    // stroke: the exact curve that paths (one polyline) sample; the outputs that can draw
    // curves draw it in place of the polyline
    Held<SheetArc> arc;
    Held<SheetText> text;       // text
    Held<SheetPicture> picture; // image
    ClipBox clip;
    // Shown only within this region too (null: the box alone); items drawn alike share one.
    std::shared_ptr<const ClipRegion> region;
};

// The items of a sheet, in their order: held in blocks of a fixed size, so that a sheet of
// millions grows without copying or moving what it holds, and without room left unused
// beyond its last block.
class SheetItems {
public:
    SheetItems() = default;
    ~SheetItems() { clear(); }
    SheetItems(SheetItems&& o) noexcept : blocks_(std::move(o.blocks_)), size_(o.size_) { o.size_ = 0; }
    SheetItems& operator=(SheetItems&& o) noexcept {
        if (this != &o) {
            clear();
            blocks_ = std::move(o.blocks_);
            size_ = o.size_;
            o.size_ = 0;
        }
        return *this;
    }
    SheetItems(const SheetItems& o) {
        for (const SheetItem& i : o) push_back(i);
    }
    SheetItems& operator=(const SheetItems& o) {
        if (this != &o) {
            clear();
            for (const SheetItem& i : o) push_back(i);
        }
        return *this;
    }
    SheetItems(std::initializer_list<SheetItem> items) {
        for (const SheetItem& i : items) push_back(i);
    }
    SheetItems& operator=(std::initializer_list<SheetItem> items) {
        clear();
        for (const SheetItem& i : items) push_back(i);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        for (std::size_t i = 0; i < size_; ++i) (*this)[i].~SheetItem();
        for (SheetItem* block : blocks_) std::allocator<SheetItem>().deallocate(block, kBlock);
        blocks_.clear();
        size_ = 0;
    }
    SheetItem& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const SheetItem& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    SheetItem& front() { return (*this)[0]; }
    const SheetItem& front() const { return (*this)[0]; }
    SheetItem& back() { return (*this)[size_ - 1]; }
    const SheetItem& back() const { return (*this)[size_ - 1]; }
    void push_back(SheetItem&& item) {
        new (slot()) SheetItem(std::move(item));
        ++size_;
    }
    void push_back(const SheetItem& item) {
        new (slot()) SheetItem(item);
        ++size_;
    }

    template <class Items, class Item> class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SheetItem;
        using difference_type = std::ptrdiff_t;
        using pointer = Item*;
        using reference = Item&;
        Iterator(Items* items, std::size_t at) : items_(items), at_(at) {}
        Item& operator*() const { return (*items_)[at_]; }
        Item* operator->() const { return &(*items_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        Items* items_;
        std::size_t at_;
    };
    using iterator = Iterator<SheetItems, SheetItem>;
    using const_iterator = Iterator<const SheetItems, const SheetItem>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    static constexpr std::size_t kBlock = 4096;
    // Where the next item is made (not yet counted).
    SheetItem* slot() {
        if (size_ == blocks_.size() * kBlock) {
            blocks_.reserve(blocks_.size() + 1);
            blocks_.push_back(std::allocator<SheetItem>().allocate(kBlock));
        }
        return &blocks_[size_ / kBlock][size_ % kBlock];
    }
    std::vector<SheetItem*> blocks_; // each of kBlock items, the first size_ of them made
    std::size_t size_ = 0;
};

struct Sheet {
    double width = 0.0, height = 0.0; // paper units
    bool pixels = false;
    double dpi = 600.0;
    // The finest detail the sheet is generated with, in paper units, when it is drawn for a
    // picture coarser than its device (a preview): curves, dashes, hatches and pictures are made
    // no finer than that picture's pixel. 0: the device's own pixel.
    double detail = 0.0;
    // The device's background: what a picture paints under the sheet and a DWF declares (the
    // formats that leave the page unpainted show white paper).
    Rgb background{255, 255, 255};
    bool transparentBackground = false;
    SheetItems items;
    // The points the outputs that draw texts as the outlines of their glyphs (HPGL, DWF, and
    // texts too large for the font engine) may generate for them: what the plot's budget left.
    // Texts whose outlines do not fit are left out, and that is said.
    std::uint64_t outlineRoom = ~std::uint64_t(0);
    // The work the outputs that cut items to the rings of their clips near each item (DWF and
    // HPGL) may spend on it: as much as the plot's budget allows for geometry.
    std::uint64_t clipRoom = ~std::uint64_t(0);
};

// The hair of the cuts of a sheet's items to the rings of their clips (ClipShape::cutOpen and
// cutFill): one for the whole sheet, from its size, far less than any device shows.
inline double cutHair(const Sheet& sheet) { return 1e-9 * (1 + std::max(sheet.width, sheet.height)); }

// The units of a plot's budget a sheet item costs besides its points: a unit holds at most
// 32 bytes of a sheet, so that what a sheet holds follows what the budget counts. What an item
// holds apart costs its own units besides.
constexpr std::uint64_t kSheetItemUnits = (sizeof(SheetItem) + 31) / 32;
inline std::uint64_t itemUnits(const SheetItem& item) {
    return kSheetItemUnits + (item.arc ? (sizeof(SheetArc) + 31) / 32 : 0) +
           (item.text ? (sizeof(SheetText) + 31) / 32 : 0) + (item.picture ? (sizeof(SheetPicture) + 31) / 32 : 0);
}

// A linetype's pattern (positive dashes, negative gaps, 0 dots) times unit as a dash array
// of a stroke, and the offset at which a path starts in it. False when the pattern draws
// continuous: no gaps, nothing drawn, or lengths that are not finite.
bool dashArray(const std::vector<double>& pattern, double unit, std::vector<double>& dashes, double& offset);

// The drawn pieces of a path under a dash array (a dot is a piece of two equal points).
std::vector<std::vector<Point2d>> dashPath(const std::vector<Point2d>& path,
                                           const std::vector<double>& dashes, double offset);

// A stretch of a dashed stroke near a box: its paths, drawn from offset into the dash array, or
// (dashed false) drawn whole, its dashes laid already. whole: the paths are the stroke's own,
// uncut, and the exact curve they sample still stands for them.
struct DashedStretch {
    std::vector<std::vector<Point2d>> paths;
    double offset = 0.0;
    bool dashed = true;
    bool whole = false;
};

// What a dash array draws of a stroke's paths near a box (the stroke's clip grown by what its
// width and caps reach): a path that lies within keep (a box around it) stays whole; one that
// reaches out of keep is cut to the box, each piece starting as far into the array as the whole
// path has come there, so that the dashes in the box lie where the whole path has them and none
// is laid far outside it. A piece shorter than an element of the array is laid out here (a dash
// longer than the piece draws it as a plain stroke, an exact curve it samples still standing for
// a whole path; a gap draws nothing), so that no length a writer is given exceeds the piece.
std::vector<DashedStretch> dashesNear(const std::vector<std::vector<Point2d>>& paths,
                                      const std::vector<double>& dashes, double offset, const ClipBox& box,
                                      const ClipBox& keep);

// The pieces of a polyline inside the box.
std::vector<std::vector<Point2d>> clipPolyline(const std::vector<Point2d>& path, const ClipBox& b);
// A ring cut to the box (Sutherland-Hodgman; the box is convex).
std::vector<Point2d> clipRing(const std::vector<Point2d>& ring, const ClipBox& b);

// Lays out one sheet: the settings' plot area of the layout on the paper of the device.
// invalidInput with a message when the area is empty or the scale cannot be worked out.
// detail: the sheet's detail (Sheet::detail; 0: the device's pixel).
Status buildSheet(ObjectId layoutId, const PlotSettings& ps, const DeviceInfo& device, const MediaInfo& media,
                  Sheet& sheet, std::wstring& message, double detail = 0.0);

// The file of a device kind (pdf, png, jpeg, postscript, hpgl, dwf; printer: PostScript
// pages). fileError when the writer fails: the sheet could not be drawn whole (the drawing library
// ended in an error state) or its file could not be made; bytes are then not the sheet.
Status writeSheet(const Sheet& sheet, DeviceKind kind, std::string& bytes);

// How many times this process has drawn the items of a sheet (into a file, a picture or a
// preview): each output is drawn once.
std::uint64_t sheetsDrawn();

// How many groups the writers have pushed for the items under clip regions (each painted through
// its region once): PostScript draws each run of items under a region as one, a picture a run
// where clipping each item by the region would cost more than the group's pixels.
std::uint64_t regionGroupsPushed();
// With false, pictures clip every item by its region and push no group; gives the setting in
// force before. Tests compare the two ways.
bool setPictureRegionGroups(bool on);

// The pass over every PDF a sheet is written to (see pdf_pass.cpp): it takes cairo's file and
// gives it rewritten, with compress its plain streams compressed; false when the file is not
// laid out as it expects, and cairo's file is then written as it is. Tests put a pass of their
// own in place (null: the writer's own) and get the one in force before.
using PdfPass = bool (*)(const std::string& in, std::string& out, bool compress);
PdfPass setPdfPass(PdfPass pass);

// The points from which a PDF sheet is a large one (2^18; its items' points and the rings of
// their clips as often as they are written): its file compressed as it is made and its strokes
// and fills around its texts and pictures written by the writer's own streams. The fuzz
// target sets fewer, so that the sheets small inputs make take that way too; gives the number
// in force before.
std::size_t setManyPdfPoints(std::size_t points);

// The sheet as a PNG whose longer side has maxSide pixels, on a background colour.
Status previewPicture(const Sheet& sheet, const Rgb& background, int maxSide, std::string& png);

// The pixels per paper unit at which the sheet's file shows pictures: the pixels of a picture
// sheet, the device's resolution (at most 300 dpi) on paper.
double picturePixelsPerUnit(const Sheet& sheet);

// A character's glyph and its advance in text heights at width factor 1 (the face drawn at
// capitalScale()): in the plot face, or where the plot face lacks the character, in a
// fallback face that fontconfig finds for it (face > 0), or as an equivalent character one of
// them has (the diameter sign as the empty-set sign); else the plot face's box of a missing
// character. Not measured when the face cannot be loaded or has no single glyph for the
// character. Texts are laid out by this measure (characterAdvance) and drawn with their glyphs
// placed by it.
struct FaceGlyph {
    unsigned long index = 0;
    double advance = 0.0;
    // The glyph's ink from its origin, in text heights (y up): left and right along the
    // baseline, bottom (below the baseline: negative) and top.
    double inkLeft = 0.0, inkRight = 0.0, inkBottom = 0.0, inkTop = 0.0;
    bool measured = false;
    int face = 0; // 0: the plot face; k: the k-th fallback face
};
// In a style (1 bold, 2 italic, 3 both), the glyph's ink is that of the glyph as drawn in the
// style: the face's own bold or italic glyph, slanted where the face has no italic style; its
// advance stays the upright one, which places the glyphs of every style.
FaceGlyph faceGlyph(wchar_t ch, int style = 0);

// The text face every plot uses.
void* plotFontFace();
// The size of the plot face, in text heights, at which its capitals are as tall as the text's
// height (a text's height is the height of its capital letters).
double capitalScale();

} // namespace cad::plot
