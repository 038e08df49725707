/*
 * Lets the user place a library signature by picking a first corner and dragging the second while
 * a preview follows the cursor. Sign_Place builds the entry's loops, checks they can be filed,
 * asks for the first point and calls Sign_DragSecondCorner. That raises Sign_JigActive for the
 * drag and runs a Jig_Sign: its sampler records the cursor, update hands it to the Temp_Sign
 * preview, and the preview refits its outline with Sign_FitToCorners on every draw.
 * Sign_Orientation is read on each fit, so a turn made during the drag shows at the next redraw,
 * and the last turn also shapes the appended entity.
 */
#include "sign/sign_place.h"

#include "sign/sign_library.h"

#include "core/cad_helper.h"
#include "core/key_watcher.h"
#include "core/ucs_context.h"

#include "cad/command_line.h"
#include "cad/draw_context.h"
#include "cad/editor.h"

#include <algorithm>
#include <cmath>

namespace {

// Sign_JigActive for the life of one drag, cleared however it ends.
class JigActiveScope {
public:
    // Setting the flag here and clearing it in the destructor clears it on every way out of the
    // drag, including an early return. Copying is deleted so that no second object can clear it
    // too soon.
    JigActiveScope() { Sign_JigActive = true; }
    ~JigActiveScope() { Sign_JigActive = false; }
    JigActiveScope(const JigActiveScope&) = delete;
    JigActiveScope& operator=(const JigActiveScope&) = delete;
};

} // namespace

// ---- fitting ------------------------------------------------------------------

void Sign_FitToCorners(std::vector<cad::Point3d>& vertices, const cad::Point3d& corner1,
                       const cad::Point3d& corner2, double w, double h, const cad::Point3d& centre) {
    double across = w, upward = h;
    if (Sign_Orientation == 1 || Sign_Orientation == 2) {
        // A quarter turn about the centre, exact in both directions.
        const double sign = Sign_Orientation == 1 ? 1.0 : -1.0;
        // For Sign_Orientation 1, (dx, dy) becomes (-dy, dx): a vertex 2 right of the centre ends
        // 2 above it. For 2 it becomes (dy, -dx).
        for (cad::Point3d& v : vertices) {
            const double dx = v.x - centre.x, dy = v.y - centre.y;
            v.x = centre.x - sign * dy;
            v.y = centre.y + sign * dx;
        }
        // After a quarter turn the outline's width and height change places.
        across = h;
        upward = w;
    }
    // Each axis gets its own scale, and a zero extent gives 1 so nothing is divided by zero. For a
    // rectangle 100 by 40 and an outline 50 by 10, sx is 2 and sy is 4, so s is 2 and the width is
    // filled.
    const double sx = across > 0.0 ? std::abs(corner2.x - corner1.x) / across : 1.0;
    const double sy = upward > 0.0 ? std::abs(corner2.y - corner1.y) / upward : 1.0;
    const double s = std::min(sx, sy);
    const double mx = (corner1.x + corner2.x) / 2, my = (corner1.y + corner2.y) / 2;
    for (cad::Point3d& v : vertices)
        v = cad::Point3d(mx + s * (v.x - centre.x), my + s * (v.y - centre.y), 0.0);
}

// ---- the preview and the jig ----------------------------------------------------

bool Temp_Sign::subWorldDraw(cad::DrawContext& ctx) const {
    // CurrentCorner is in world coordinates, while FirstCorner and the vertices are in UCS, so the
    // corner is converted before fitting.
    cad::Point3d corner = CurrentCorner;
    if (App_UcsContext.UcsActive) App_UcsContext.WcsToUcs(corner);
    // The fit works on a copy, so the stored Vertices stay as given and repeated draws never
    // compound.
    std::vector<cad::Point3d> fitted = Vertices;
    Sign_FitToCorners(fitted, FirstCorner, corner, Width, Height, Centre);
    std::size_t a = 0;
    for (int size : LoopSizes) {
        const std::size_t n = std::size_t(std::abs(static_cast<long>(size)));
        // A loop that would run past the vertices ends the drawing, so wrong sizes never index out
        // of range.
        if (a + n > fitted.size()) break;
        // Consecutive points are joined, so a loop of n points gives n - 1 segments. Its last
        // point is not joined back to its first here, and a loop of 0 or 1 points draws nothing.
        for (std::size_t i = a; i + 2 <= a + n; ++i) {
            cad::Point3d p = fitted[i], q = fitted[i + 1];
            if (App_UcsContext.UcsActive) {
                App_UcsContext.UcsToWcs(p);
                App_UcsContext.UcsToWcs(q);
            }
            ctx.polyline(std::vector<cad::Point3d>{p, q});
        }
        a += n;
    }
    return true;
}

Jig_Sign::Jig_Sign(const cad::Point3d& firstCorner, std::vector<int> loopSizes,
                   std::vector<cad::Point3d> vertices)
    : FirstCorner(firstCorner), Vertices(std::move(vertices)), LoopSizes(std::move(loopSizes)) {}

cad::Jig::DragStatus Jig_Sign::sampler() {
    cad::Point3d p;
    const DragStatus status = acquirePoint(p);
    // When the point has not moved, noChange lets the host skip a redraw, but a cancel or other
    // non-normal status is still passed on.
    if (p.isEqualTo(CurrentCorner)) return status != normal ? status : noChange;
    CurrentCorner = p;
    return status;
}

bool Jig_Sign::update() {
    // Preview is null until Sign_RunJig makes it.
    if (Preview) Preview->CurrentCorner = CurrentCorner;
    return true;
}

cad::Entity* Jig_Sign::entity() const {
    return Preview.get();
}

cad::Jig::DragStatus Sign_RunJig(Jig_Sign& jig) {
    jig.Preview = std::make_unique<Temp_Sign>(jig.FirstCorner, jig.LoopSizes, jig.Vertices);
    jig.Preview->CurrentCorner = jig.CurrentCorner;
    return jig.drag();
}

bool Sign_DragSecondCorner(const std::vector<int>& loopSizes, const std::vector<cad::Point3d>& vertices,
                           const cad::Point3d& firstCorner, cad::Point3d& secondCorner) {
    cad::printMessage(L"\n选择第二点 [按Tab键-->改变签名方向] :");
    JigActiveScope active;
    Jig_Sign jig(firstCorner, loopSizes, vertices);
    const cad::Jig::DragStatus status = Sign_RunJig(jig);
    // secondCorner is written only on a normal end and otherwise keeps its value.
    if (status == cad::Jig::normal) secondCorner = jig.CurrentCorner;
    return status == cad::Jig::normal;
}

// ---- placement ----------------------------------------------------------------

cad::ObjectId Sign_Place(const KX_Sign& entry) {
    if (entry.Shapes.empty()) return {};
    std::vector<int> loopSizes;
    std::vector<cad::Point3d> vertices;
    entry.BuildLoops(loopSizes, vertices);
    // A placed signature files its counts in 16 bits.
    if (!Sign_OutlineFits(loopSizes, vertices)) {
        cad::printMessage(L"\n签名轮廓的环或顶点超过 32767 个，无法插入 !");
        return {};
    }

    cad::Point3d first;
    if (cad::editor().getPoint(nullptr, L"\n选择第一点:", first) != cad::PromptStatus::normal) return {};
    cad::Point3d second;
    if (!Sign_DragSecondCorner(loopSizes, vertices, first, second)) return {};
    // The drag gives world coordinates; they are turned to UCS to match the first point for the
    // fit, and the result is turned back to world.
    if (App_UcsContext.UcsActive) App_UcsContext.WcsToUcs(second);
    Sign_FitToCorners(vertices, first, second, entry.Width, entry.Height, cad::Point3d(0, 0, 0));
    if (App_UcsContext.UcsActive)
        for (cad::Point3d& v : vertices) App_UcsContext.UcsToWcs(v);

    int existed = 0;
    const cad::ObjectId layer = Cad_Helper::GetOrAddLayer(L"KX_Sign", existed);
    // Only a layer that was just made gets the colour, so an existing layer keeps its own.
    if (!layer.isNull() && !existed) Cad_Helper::SetLayerColor(layer, 118);

    auto sign = std::make_unique<KX_Sign_Class>(entry.SignerNumber, entry.Name, std::move(loopSizes),
                                                std::move(vertices));
    sign->CheckAuthorisation();
    const cad::ObjectId id = Cad_Helper::AppendEntity(sign.get(), 0, true, layer, cad::ObjectId());
    // Ownership is released only when the append gave an id; otherwise the unique_ptr deletes the
    // entity on return.
    if (!id.isNull()) sign.release();
    return id;
}
