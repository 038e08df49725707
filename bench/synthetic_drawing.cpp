/*
 * Fills a database with a drawing of exactly the requested number of model-space entities,
 * reproducible for a given seed. One TITLE block definition is made first. Then frames are laid
 * out on a square grid, each holding two border rectangles, a reference to that block carrying
 * four attributes, and random content cycling through lines, circles, arcs, rectangles, texts and
 * hatches. Every entity passes through one counting helper, so generation stops at the count even
 * in mid-frame.
 */
#include "synthetic_drawing.h"

#include "cad/block_reference.h"
#include "cad/entities.h"
#include "cad/hatch.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"

#include <cmath>
#include <random>
#include <string>

namespace bench {

using namespace cad;

// Frames fill a square grid row by row; e.g. 10 frames give side ceil(sqrt(10)) = 4, so frame 5
// sits at (1, 1) times kPitch.
Point2d frameOrigin(std::size_t frame, std::size_t frames) {
    auto side = std::size_t(std::ceil(std::sqrt(double(frames))));
    return {double(frame % side) * kPitch, double(frame / side) * kPitch};
}

namespace {

// The title block: 180 x 56, five rows and a column line, the labels and one
// attribute definition per row; its base point is its lower left corner.
constexpr double kTitleWidth = 180.0;
constexpr double kTitleHeight = 56.0;
// 56 / 11.2 gives five equal rows, split by the four lines at r * kRow for r from 1 to 4.
constexpr double kRow = 11.2;
const wchar_t* const kLabels[] = {L"图号 DWG NO.", L"版本 REV.", L"图名 TITLE", L"日期 DATE"};
const wchar_t* const kTags[] = {L"DWGNO", L"REV", L"TITLE", L"DATE"};

Polyline* rect(double x0, double y0, double x1, double y1) {
    auto* p = new Polyline;
    p->addVertexAt(0, {x0, y0});
    p->addVertexAt(1, {x1, y0});
    p->addVertexAt(2, {x1, y1});
    p->addVertexAt(3, {x0, y1});
    p->setClosed(true);
    return p;
}

// Returns an empty id when the block table cannot be opened for writing; the caller then
// references that empty id.
ObjectId makeTitleBlock(Database& db) {
    BlockTable* table = nullptr;
    if (db.getBlockTable(table, OpenMode::forWrite) != Status::ok) return {};
    auto* def = new BlockTableRecord;
    def->setName(L"TITLE");
    ObjectId id;
    table->add(id, def);
    table->close();
    auto put = [def](Entity* e) {
        def->appendAcDbEntity(e);
        e->close();
    };
    put(rect(0, 0, kTitleWidth, kTitleHeight));
    for (int r = 1; r <= 4; ++r) put(new Line({0, r * kRow, 0}, {kTitleWidth, r * kRow, 0}));
    put(new Line({60, 0, 0}, {60, kTitleHeight, 0}));
    for (int r = 0; r < 4; ++r) {
        put(new Text({2, r * kRow + 3, 0}, kLabels[r], {}, 3.5));
        // Placed at x 62, just right of the column line at x 60, on the same row as its label.
        put(new AttributeDefinition({62, r * kRow + 3, 0}, L"", kTags[r], kTags[r]));
    }
    def->close();
    return id;
}

} // namespace

void makeSyntheticDrawing(Database& db, std::size_t entities, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Rounds up, so a partial last frame still gets its borders; e.g. 12 entities at 5 per frame
    // give (12 + 4) / 5 = 3 frames.
    const std::size_t frames = (entities + kEntitiesPerFrame - 1) / kEntitiesPerFrame;
    const ObjectId title = makeTitleBlock(db);
    ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
    std::size_t made = 0;
    // Once made reaches entities, any further entity is deleted instead of appended, keeping the
    // count exact.
    auto add = [&](Entity* e) {
        if (made >= entities) {
            delete e;
            return;
        }
        ms->appendAcDbEntity(e);
        e->close();
        ++made;
    };
    // A1, A2, A3, A1, A2 in turn: every fifth frame from the first is an A1.
    const double sizes[5][2] = {
        {kFrameWidth, kFrameHeight}, {594, 420}, {420, 297}, {kFrameWidth, kFrameHeight}, {594, 420}};
    for (std::size_t f = 0; f < frames && made < entities; ++f) {
        const Point2d o = frameOrigin(f, frames);
        const double width = sizes[f % 5][0], height = sizes[f % 5][1];
        const double x0 = o.x, y0 = o.y, x1 = x0 + width, y1 = y0 + height;
        add(rect(x0, y0, x1, y1));
        add(rect(x0 + 25, y0 + 10, x1 - 10, y1 - 10));
        // Puts the title block's lower right corner on the inner border's lower right corner, 10
        // in from the frame.
        const double tx0 = x1 - 10 - kTitleWidth, ty0 = y0 + 10;
        auto* ref = new BlockReference({tx0, ty0, 0}, title);
        for (int r = 0; r < 4; ++r)
            ref->appendAttribute(new Attribute({tx0 + 62, ty0 + r * kRow + 3, 0},
                                               L"S-" + std::to_wstring(f) + L"-" + std::to_wstring(r),
                                               kTags[r]));
        add(ref);
        // Content inside the inner border, above the title block.
        const double cx0 = x0 + 30, cy0 = y0 + kTitleHeight + 24, cw = width - 45,
                     ch = height - kTitleHeight - 39;
        // The two borders and the title reference are the other three entities, so a full frame
        // holds kEntitiesPerFrame.
        const std::size_t content = kEntitiesPerFrame - 3;
        for (std::size_t k = 0; k < content && made < entities; ++k) {
            // Leaving 20 at the far sides keeps the longest lines, up to 20 in each axis, inside
            // the content area.
            const double x = cx0 + unit(rng) * (cw - 20), y = cy0 + unit(rng) * (ch - 20);
            switch (k % 6) {
            case 0:
                add(new Line({x, y, 0}, {x + unit(rng) * 20, y + unit(rng) * 20, 0}));
                break;
            case 1:
                add(new Circle({x, y, 0}, {0, 0, 1}, 1 + unit(rng) * 5));
                break;
            case 2:
                add(new Arc({x, y, 0}, {0, 0, 1}, 2 + unit(rng) * 5, 0, 1 + unit(rng) * 4));
                break;
            case 3:
                add(rect(x, y, x + 5 + unit(rng) * 10, y + 5 + unit(rng) * 10));
                break;
            case 4:
                add(new Text({x, y, 0}, L"说明 NOTE " + std::to_wstring(k), {}, 2.5));
                break;
            default: {
                auto* h = new Hatch;
                h->setPattern(Hatch::PatternType::predefined, L"ANSI31");
                const double s = 3 + unit(rng) * 8;
                h->appendLoop(1, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, {});
                add(h);
                break;
            }
            }
        }
    }
}

} // namespace bench
