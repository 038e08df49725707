#include "synthetic_drawing.h"

#include "cad/entities.h"
#include "cad/symbol_tables.h"

#include <cmath>
#include <random>
#include <string>

namespace bench {

using namespace cad;

Point2d frameOrigin(std::size_t frame, std::size_t frames) {
    auto side = std::size_t(std::ceil(std::sqrt(double(frames))));
    return {double(frame % side) * kPitch, double(frame / side) * kPitch};
}

namespace {

Polyline* rect(double x0, double y0, double x1, double y1) {
    auto* p = new Polyline;
    p->addVertexAt(0, {x0, y0});
    p->addVertexAt(1, {x1, y0});
    p->addVertexAt(2, {x1, y1});
    p->addVertexAt(3, {x0, y1});
    p->setClosed(true);
    return p;
}

} // namespace

void makeSyntheticDrawing(Database& db, std::size_t entities, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::size_t frames = (entities + kEntitiesPerFrame - 1) / kEntitiesPerFrame;
    ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
    std::size_t made = 0;
    auto add = [&](Entity* e) {
        if (made >= entities) {
            delete e;
            return;
        }
        ms->appendAcDbEntity(e);
        e->close();
        ++made;
    };
    for (std::size_t f = 0; f < frames && made < entities; ++f) {
        Point2d o = frameOrigin(f, frames);
        double x0 = o.x, y0 = o.y, x1 = x0 + kFrameWidth, y1 = y0 + kFrameHeight;
        add(rect(x0, y0, x1, y1));
        add(rect(x0 + 25, y0 + 10, x1 - 10, y1 - 10));
        // Title block: 180 x 56 in the lower right corner, five rows and a column line.
        double tx0 = x1 - 10 - 180, ty0 = y0 + 10, ty1 = ty0 + 56;
        add(new Line({tx0, ty0, 0}, {tx0, ty1, 0}));
        for (int r = 1; r <= 4; ++r) add(new Line({tx0, ty0 + r * 11.2, 0}, {x1 - 10, ty0 + r * 11.2, 0}));
        add(new Line({tx0 + 60, ty0, 0}, {tx0 + 60, ty1, 0}));
        const wchar_t* labels[] = {L"DWG NO.", L"REV.", L"TITLE", L"DATE"};
        for (int r = 0; r < 4; ++r) {
            add(new Text({tx0 + 2, ty0 + r * 11.2 + 3, 0}, labels[r], {}, 3.5));
            add(new Text({tx0 + 62, ty0 + r * 11.2 + 3, 0}, L"S-" + std::to_wstring(f) + L"-" + std::to_wstring(r), {}, 3.5));
        }
        // Content inside the inner border, above the title block.
        double cx0 = x0 + 30, cy0 = y0 + 80, cw = kFrameWidth - 45, ch = kFrameHeight - 95;
        std::size_t content = kEntitiesPerFrame - 2 - 6 - 8;
        for (std::size_t k = 0; k < content && made < entities; ++k) {
            double x = cx0 + unit(rng) * cw, y = cy0 + unit(rng) * ch;
            switch (k % 5) {
            case 0: add(new Line({x, y, 0}, {x + unit(rng) * 20, y + unit(rng) * 20, 0})); break;
            case 1: add(new Circle({x, y, 0}, {0, 0, 1}, 1 + unit(rng) * 5)); break;
            case 2: add(new Arc({x, y, 0}, {0, 0, 1}, 2 + unit(rng) * 5, 0, 1 + unit(rng) * 4)); break;
            case 3: add(rect(x, y, x + 5 + unit(rng) * 10, y + 5 + unit(rng) * 10)); break;
            default: add(new Text({x, y, 0}, L"NOTE " + std::to_wstring(k), {}, 2.5)); break;
            }
        }
    }
}

} // namespace bench
