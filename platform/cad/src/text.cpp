// Text entities: single-line text, multiline text as an object of the drawing (its layout is
// in mtext_layout.cpp, the measure of characters in text_metrics.cpp), attribute definitions
// and attributes.
#include "cad/text.h"

#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/symbol_tables.h"
#include "dxf_codec.h"
#include "internal.h"
#include "mtext_layout.h"
#include "os/codepage.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace cad {

// Attribute definitions and attributes are registered as kinds of `Text`, so they share its
// geometry and drawing.
CAD_RX_DEFINE_MEMBERS(Text, Entity, L"AcDbText", L"TEXT")
CAD_RX_DEFINE_MEMBERS(MText, Entity, L"AcDbMText", L"MTEXT")
CAD_RX_DEFINE_MEMBERS(AttributeDefinition, Text, L"AcDbAttributeDefinition", L"ATTDEF")
CAD_RX_DEFINE_MEMBERS(Attribute, Text, L"AcDbAttribute", L"ATTRIB")

namespace {

// Where underlines, overlines and strike-through lines run, in text heights above the
// baseline.
constexpr double kUnderlineAt = -0.2;
constexpr double kOverlineAt = 1.2;
constexpr double kStrikeAt = 0.5;

// A line drawn along part of a text, between two character positions, at a height above
// the baseline (in text heights).
struct TextLine {
    // `from` and `to` are positions in the expanded string: `from` is included and `to` is not.
    // `at` is in text heights.
    std::size_t from = 0, to = 0;
    double at = kUnderlineAt;
};

// The special characters of single-line text: %%d degree, %%c diameter,
// %%p plus-minus, %%% percent; %%u and %%o switch underline and overline on
// and off (a line left on runs to the end), and are given in lines.
std::wstring expandSpecials(const std::wstring& s, std::vector<TextLine>* lines = nullptr) {
    std::wstring r;
    bool on[2] = {false, false}; // underline, overline
    std::size_t from[2] = {0, 0};
    // Closing a line records it only if lines are wanted and it covers at least one character.
    // Either way, the next line starts at the current output length.
    auto toggle = [&](int k) {
        if (on[k] && lines && r.size() > from[k])
            lines->push_back({from[k], r.size(), k == 1 ? kOverlineAt : kUnderlineAt});
        on[k] = !on[k];
        from[k] = r.size();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A code needs two percent signs and a third character, so a trailing "%%" is copied as it
        // is. The code letter is matched without regard to case ("%%D" works as "%%d"). An unknown
        // code such as "%%x" is copied unchanged.
        if (s[i] == L'%' && i + 2 < s.size() && s[i + 1] == L'%') {
            wchar_t c = wchar_t(std::towlower(s[i + 2]));
            if (c == L'd') { r += L'\u00B0'; i += 2; continue; }
            if (c == L'c') { r += L'\u2300'; i += 2; continue; }
            if (c == L'p') { r += L'\u00B1'; i += 2; continue; }
            if (c == L'%') { r += L'%'; i += 2; continue; }
            // For example, "%%uAB%%u" yields "AB" with one underline over positions 0 to 2.
            if (c == L'u' || c == L'o') { toggle(c == L'o' ? 1 : 0); i += 2; continue; }
        }
        r += s[i];
    }
    // An underline or overline still on at the end is closed at the end of the text.
    for (int k = 0; k < 2; ++k)
        if (on[k]) toggle(k);
    return r;
}

// A line of text as the draw context takes it, with its underlines and
// overlines: straight lines at the text's slant, placed by the advances that
// place its characters.
void drawTextLine(DrawContext& ctx, const Point3d& position, const Vector3d& along, const Vector3d& up,
                  double oblique, const std::wstring& text, ObjectId style, const std::vector<TextLine>& lines) {
    ctx.text(position, along, up, oblique, text, style);
    if (lines.empty()) return;
    // `x[i]` is where character `i` starts, in character advance units. The `along` vector then
    // scales these units to drawing units.
    std::vector<double> x(text.size() + 1, 0.0);
    for (std::size_t i = 0; i < text.size(); ++i) x[i + 1] = x[i] + characterAdvance(text[i]);
    // The slant shifts a line sideways by tan(oblique) times its height above the baseline, so it
    // leans with the glyphs. With a zero-length baseline vector there is no slant.
    Vector3d slant = along.isZeroLength() ? Vector3d() : along.normal() * (up.length() * std::tan(oblique));
    for (const TextLine& l : lines) {
        double y = l.at;
        Point3d base = position + up * y + slant * y;
        // Line ends past the text are clamped to its end.
        ctx.polyline(std::vector<Point3d>{base + along * x[std::min(l.from, text.size())],
                                          base + along * x[std::min(l.to, text.size())]});
    }
}

Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    Vector3d r = n.transformedBy(m).normal();
    // A normal that a transform collapses to zero length falls back to the Z axis.
    return r.isZeroLength() ? Vector3d::zAxis() : r;
}

} // namespace

// ---- single-line text ----

Text::Text(const Point3d& position, const std::wstring& text, ObjectId style, double height, double rotation)
    : position_(position), alignment_(position), text_(text), height_(height > 0 ? height : 2.5),
      rotation_(rotation), style_(style) {}

Status Text::setPosition(const Point3d& p) { CAD_ASSERT_WRITE(); position_ = p; return Status::ok; }
Status Text::setAlignmentPoint(const Point3d& p) { CAD_ASSERT_WRITE(); alignment_ = p; return Status::ok; }
Status Text::setHorizontalMode(TextHorzMode m) { CAD_ASSERT_WRITE(); horz_ = m; return Status::ok; }
Status Text::setVerticalMode(TextVertMode m) { CAD_ASSERT_WRITE(); vert_ = m; return Status::ok; }
Status Text::setTextString(const std::wstring& s) { CAD_ASSERT_WRITE(); text_ = s; return Status::ok; }
Status Text::setRotation(double r) { CAD_ASSERT_WRITE(); rotation_ = r; return Status::ok; }
Status Text::setOblique(double a) { CAD_ASSERT_WRITE(); oblique_ = a; return Status::ok; }
// The normal is stored at unit length.
Status Text::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status Text::setThickness(double t) { CAD_ASSERT_WRITE(); thickness_ = t; return Status::ok; }
Status Text::setGenerationFlags(int f) { CAD_ASSERT_WRITE(); generation_ = f; return Status::ok; }

Status Text::setHeight(double h) {
    CAD_ASSERT_WRITE();
    if (h <= 0) return Status::invalidInput;
    height_ = h;
    return Status::ok;
}

Status Text::setWidthFactor(double w) {
    CAD_ASSERT_WRITE();
    if (w <= 0) return Status::invalidInput;
    widthFactor_ = w;
    return Status::ok;
}

Status Text::setTextStyle(ObjectId id) {
    CAD_ASSERT_WRITE();
    // A null style is accepted. Any other id must open as a text style record.
    if (!id.isNull() && !peekAs<TextStyleTableRecord>(id)) return Status::invalidInput;
    style_ = id;
    return Status::ok;
}

void Text::layout(Point3d& start, double& length, double& h, double& wf) const {
    // Positions are kept in object coordinates for texts of a tilted normal,
    // world coordinates otherwise: the text's own axes come from its rotation.
    std::wstring shown = expandSpecials(text_);
    // Computes where the baseline starts (`start`), how long the text runs (`length`), and the
    // height and width factor it is drawn with. For example, 4 units of advance at height 2.5 and
    // width factor 1 give a length of 10.
    h = height_;
    wf = widthFactor_;
    double adv = 0;
    for (wchar_t c : shown) adv += characterAdvance(c);
    length = adv * h * wf;
    // The axes come from the rotation alone. They are only used for the justified modes at the
    // end.
    Vector3d u(std::cos(rotation_), std::sin(rotation_), 0), v(-std::sin(rotation_), std::cos(rotation_), 0);
    // With the default alignment the baseline starts at the insertion point, and the alignment
    // point plays no part.
    if (isDefaultAlignment()) {
        start = position_;
        return;
    }
    // For aligned and fit, the text spans from the position to the alignment point. Aligned
    // rescales the height and fit rescales the width factor. For example, a distance of 20 with
    // advance 4 and height 2.5 gives a width factor of 2. An empty text or coincident points keep
    // the stored height and width factor.
    if (horz_ == TextHorzMode::aligned || horz_ == TextHorzMode::fit) {
        double d = Point2d(position_.x, position_.y).distanceTo({alignment_.x, alignment_.y});
        if (adv > 0 && d > 0) {
            if (horz_ == TextHorzMode::aligned) h = d / (adv * wf);
            else wf = d / (adv * h);
        }
        length = d;
        start = position_;
        return;
    }
    // In the other modes the alignment point is the anchor. Centre and middle move left by half
    // the length and right moves by the whole length, so a centred length of 10 starts 5 units
    // before the anchor.
    double dx = 0, dy = 0;
    switch (horz_) {
    case TextHorzMode::center: dx = -length / 2; break;
    case TextHorzMode::right: dx = -length; break;
    case TextHorzMode::middle: dx = -length / 2; break;
    default: break;
    }
    // Middle centres the text vertically whatever the vertical mode is. Otherwise top drops by a
    // full height, middle by half, and the remaining modes keep the baseline at the anchor.
    if (horz_ == TextHorzMode::middle) {
        dy = -h / 2;
    } else {
        switch (vert_) {
        case TextVertMode::middle: dy = -h / 2; break;
        case TextVertMode::top: dy = -h; break;
        default: break;
        }
    }
    start = alignment_ + u * dx + v * dy;
}

double Text::baselineAngle() const {
    // Aligned and fit text runs along the line from the position to the alignment point. If the
    // two coincide, or the difference is not finite, the stored rotation is used instead.
    if (horz_ == TextHorzMode::aligned || horz_ == TextHorzMode::fit) {
        const double dx = alignment_.x - position_.x, dy = alignment_.y - position_.y;
        if ((dx != 0 || dy != 0) && std::isfinite(dx) && std::isfinite(dy)) return std::atan2(dy, dx);
    }
    return rotation_;
}

Status Text::adjustAlignment() {
    CAD_ASSERT_WRITE();
    double len, h, wf;
    Point3d start;
    // Writes the layout back into the stored values: the position becomes the computed baseline
    // start, aligned keeps its derived height, fit keeps its derived width factor, and both take
    // the rotation of their two points.
    layout(start, len, h, wf);
    position_ = start;
    if (horz_ == TextHorzMode::aligned) height_ = h;
    if (horz_ == TextHorzMode::fit) widthFactor_ = wf;
    if (horz_ == TextHorzMode::aligned || horz_ == TextHorzMode::fit)
        rotation_ = normalizeAngle(baselineAngle());
    return Status::ok;
}

std::array<Point3d, 4> Text::boundingPoints() const {
    double len, h, wf;
    Point3d s;
    layout(s, len, h, wf);
    const double angle = baselineAngle();
    Vector3d u(std::cos(angle), std::sin(angle), 0), v(-std::sin(angle), std::cos(angle), 0);
    // A text mirrored in X runs backwards along its baseline, and one mirrored in Y is upside
    // down. The same flips are applied when it is drawn.
    if (isMirroredInX()) u = -u;
    if (isMirroredInY()) v = -v;
    // The ink of the glyphs, stretched along the baseline as the layout stretches the advance.
    const std::wstring shown = expandSpecials(text_);
    const TextInk ink = textInk(shown);
    double advance = 0;
    for (wchar_t ch : shown) advance += characterAdvance(ch);
    // `along` is the drawing length of one advance unit. It is normally height times width factor,
    // but for aligned and fit it is the point distance divided by the advance (a distance of 20
    // over an advance of 4 gives 5). An empty text falls back to height times width factor.
    const double along = advance > 0 ? len / advance : h * wf;
    const double slant = std::tan(oblique_);
    // `x` is in advance units and `y` in text heights. The oblique angle shifts a point along the
    // baseline by its height times tan(oblique).
    auto at = [&](double x, double y) { return s + u * (x * along + y * h * slant) + v * (y * h); };
    std::array<Point3d, 4> c{at(ink.left, ink.bottom), at(ink.right, ink.bottom), at(ink.right, ink.top),
                             at(ink.left, ink.top)};
    // For a tilted normal the corners are computed in the text's plane and then carried into world
    // coordinates.
    if (!(normal_ == Vector3d::zAxis())) {
        Matrix3d o = Matrix3d::planeToWorld(normal_);
        for (auto& p : c) p.transformBy(o);
    }
    return c;
}

Status Text::subGetGeomExtents(Extents3d& ext) const {
    // The extents are reset first and then hold only the four ink corners.
    ext = Extents3d();
    for (const auto& p : boundingPoints()) ext.addPoint(p);
    return Status::ok;
}

Status Text::subTransformBy(const Matrix3d& m) {
    // The text's own axes after the transform must stay perpendicular; the
    // height follows the up axis, the width factor the ratio of the two.
    Matrix3d o = normal_ == Vector3d::zAxis() ? Matrix3d() : Matrix3d::planeToWorld(normal_);
    // The text's own axes are first taken from its plane into world coordinates, so the transform
    // is applied to them as they are drawn.
    Vector3d u = Vector3d(std::cos(rotation_), std::sin(rotation_), 0).transformedBy(o);
    Vector3d v = Vector3d(-std::sin(rotation_), std::cos(rotation_), 0).transformedBy(o);
    Vector3d mu = u.transformedBy(m), mv = v.transformedBy(m);
    double lu = mu.length(), lv = mv.length();
    // A transform that collapses either axis is refused. A sheared one is also refused, using a
    // tolerance relative to the axis lengths. Unequal scaling along the two axes is accepted.
    if (lu <= 0 || lv <= 0) return Status::degenerateGeometry;
    if (std::fabs(mu.dotProduct(mv)) > 1e-9 * lu * lv) return Status::cannotScaleNonUniformly;
    Vector3d n = transformNormal(m, normal_);
    // The text is mirrored when the transformed axes turn the other way round the new normal. The
    // normal is then reversed and bit 2 of the generation flags is toggled.
    bool mirrored = mu.crossProduct(mv).dotProduct(n) < 0;
    if (mirrored) n = -n;
    // Both points go from the text's plane to world, through the transform, and into the plane of
    // the new normal.
    Point3d pw = position_.transformedBy(o).transformedBy(m), aw = alignment_.transformedBy(o).transformedBy(m);
    Matrix3d toOcs = n == Vector3d::zAxis() ? Matrix3d() : Matrix3d::worldToPlane(n);
    position_ = pw.transformedBy(toOcs);
    alignment_ = aw.transformedBy(toOcs);
    Vector3d du = mu.transformedBy(toOcs);
    rotation_ = normalizeAngle(std::atan2(du.y, du.x));
    normal_ = n;
    // Height follows the up axis and the width factor follows the ratio of the axes. For example,
    // scaling x by 2 on an unrotated text keeps the height and doubles the width factor.
    height_ *= lv;
    widthFactor_ *= lu / lv;
    thickness_ *= lv;
    if (mirrored) generation_ ^= 2;
    return Status::ok;
}

bool Text::subWorldDraw(DrawContext& ctx) const {
    double len, h, wf;
    Point3d s;
    // The layout's height and width factor size the `along` and `up` vectors, so aligned and fit
    // text is drawn at its derived size. The lines come from the same expansion of the special
    // characters.
    layout(s, len, h, wf);
    Matrix3d o = normal_ == Vector3d::zAxis() ? Matrix3d() : Matrix3d::planeToWorld(normal_);
    const double angle = baselineAngle();
    Vector3d u(std::cos(angle), std::sin(angle), 0), v(-std::sin(angle), std::cos(angle), 0);
    if (isMirroredInX()) u = -u;
    if (isMirroredInY()) v = -v;
    std::vector<TextLine> lines;
    std::wstring shown = expandSpecials(text_, &lines);
    drawTextLine(ctx, s.transformedBy(o), (u * (h * wf)).transformedBy(o), (v * h).transformedBy(o), oblique_, shown,
                 style_, lines);
    return true;
}

void Text::copyTextFrom(const Text& o) {
    // Copies the entity state and every text field, including both justification modes.
    copyEntityFrom(o);
    position_ = o.position_;
    alignment_ = o.alignment_;
    text_ = o.text_;
    height_ = o.height_;
    widthFactor_ = o.widthFactor_;
    rotation_ = o.rotation_;
    oblique_ = o.oblique_;
    style_ = o.style_;
    normal_ = o.normal_;
    thickness_ = o.thickness_;
    generation_ = o.generation_;
    horz_ = o.horz_;
    vert_ = o.vert_;
}

DbObject* Text::clone() const {
    auto* t = new Text;
    t->copyTextFrom(*this);
    return t;
}

// ---- multiline text ----

Status MText::setLocation(const Point3d& p) { CAD_ASSERT_WRITE(); location_ = p; return Status::ok; }
Status MText::setContents(const std::wstring& s) { CAD_ASSERT_WRITE(); contents_ = s; return Status::ok; }
Status MText::setAttachment(Attachment a) { CAD_ASSERT_WRITE(); attachment_ = a; return Status::ok; }
Status MText::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
// Sets the box height, which is separate from the text height that `setTextHeight` sets.
Status MText::setHeight(double h) { CAD_ASSERT_WRITE(); boxHeight_ = h; return Status::ok; }

Status MText::setDirection(const Vector3d& d) {
    CAD_ASSERT_WRITE();
    if (d.isZeroLength()) return Status::invalidInput;
    // A zero direction is refused. Any other direction is stored at unit length.
    direction_ = d.normal();
    return Status::ok;
}

double MText::rotation() const {
    // The angle is measured in the plane of the normal. `setRotation` does the reverse, so a set
    // rotation reads back as the same normalized angle.
    Vector3d d = direction_.transformedBy(Matrix3d::worldToPlane(normal_));
    return normalizeAngle(std::atan2(d.y, d.x));
}

Status MText::setRotation(double r) {
    CAD_ASSERT_WRITE();
    direction_ = Vector3d(std::cos(r), std::sin(r), 0).transformedBy(Matrix3d::planeToWorld(normal_));
    return Status::ok;
}

Status MText::setTextHeight(double h) {
    CAD_ASSERT_WRITE();
    if (h <= 0) return Status::invalidInput;
    textHeight_ = h;
    return Status::ok;
}

Status MText::setWidth(double w) {
    CAD_ASSERT_WRITE();
    // A width of zero is accepted, and only negative widths are refused.
    if (w < 0) return Status::invalidInput;
    width_ = w;
    return Status::ok;
}

Status MText::setTextStyle(ObjectId id) {
    CAD_ASSERT_WRITE();
    if (!id.isNull() && !peekAs<TextStyleTableRecord>(id)) return Status::invalidInput;
    style_ = id;
    return Status::ok;
}

Status MText::setLineSpacingFactor(double f) {
    CAD_ASSERT_WRITE();
    // The factor must lie between 0.25 and 4, both ends included.
    if (f < 0.25 || f > 4.0) return Status::invalidInput;
    spacing_ = f;
    return Status::ok;
}

std::wstring MText::text() const { return stripMTextCodes(contents_); }

std::vector<MText::LineRun> MText::layoutLines() const {
    // The layout is shared, and the caller gets its own copy of the runs.
    return laidOut(*this)->runs;
}

void MText::frame(double& left, double& bottom, double& right, double& top) const {
    const std::shared_ptr<const MTextLayout> l = laidOut(*this);
    left = l->left;
    bottom = l->bottom;
    right = l->right;
    top = l->top;
}

double MText::actualWidth() const {
    auto runs = layoutLines();
    // Spans from the leftmost run start to the rightmost run end. With no runs the width is 0.
    double mn = 0, mx = 0;
    bool any = false;
    for (const auto& r : runs) {
        double a = r.offset.x, b = r.offset.x + textWidth(r.text, r.height, r.widthFactor);
        mn = any ? std::min(mn, a) : a;
        mx = any ? std::max(mx, b) : b;
        any = true;
    }
    return any ? mx - mn : 0.0;
}

double MText::actualHeight() const {
    auto runs = layoutLines();
    if (runs.empty()) return 0.0;
    // Spans from the lowest baseline to the highest run top (offset plus height). An empty layout
    // gives 0.
    double top = -1e300, bottom = 1e300;
    for (const auto& r : runs) {
        top = std::max(top, r.offset.y + r.height);
        bottom = std::min(bottom, r.offset.y);
    }
    return top - bottom;
}

double MText::backgroundMargin() const {
    // Only flags 1, 2 or 16 (fill, background fill or frame) give a margin.
    if (!(backgroundFlags & (1 | 2 | 16))) return 0.0;
    // Scales outside the host's range of 1 to 5 are taken as its nearest end.
    double scale = std::isfinite(backgroundScale) ? std::clamp(backgroundScale, 1.0, 5.0) : 1.5;
    // The margin is the scale minus one, times the clamped text height. For example, a scale of
    // 1.5 gives half of it, and a scale that is not finite is taken as 1.5.
    return (scale - 1.0) * clampSize(textHeight_);
}

// The border polyline older writers add for a text's frame (listed in the extended data of
// "ACAD" under "ACAD_MTEXT_TEXT_BORDERS"), when it is still in the drawing.
static bool hasBorderEntity(const MText& m) {
    Database* db = m.database();
    if (!db) return false;
    ResBufChain x(m.xData(L"ACAD"));
    bool inBorders = false;
    for (const ResBuf* rb = x.get(); rb; rb = rb->next) {
        // String groups open and close the borders section. Only handle groups (1005) between the
        // markers are looked up.
        if (rb->restype == 1000) {
            if (rb->str == L"ACAD_MTEXT_TEXT_BORDERS_BEGIN") inBorders = true;
            if (rb->str == L"ACAD_MTEXT_TEXT_BORDERS_END") inBorders = false;
        } else if (inBorders && rb->restype == 1005) {
            ObjectId id = db->idFromHandle(Handle(rb->integer));
            // A handle back to this text, or to another multiline text, does not count. The first
            // live entity of any other kind ends the search.
            const auto* e = id == m.objectId() ? nullptr : peekAs<Entity>(id);
            if (e && !e->isErased() && !dynamic_cast<const MText*>(e)) return true;
        }
    }
    return false;
}

bool MText::isDrawnByMainText() const {
    // A text that names no main text, or names itself, is drawn on its own.
    if (columnOf.isNull() || columnOf == objectId()) return false;
    const auto* main = peekAs<MText>(columnOf);
    // A main text is no linked column itself: links never run in a circle.
    return main && !main->isErased() && main->columnOf.isNull() &&
           std::find(main->linkedColumns.begin(), main->linkedColumns.end(), objectId()) !=
               main->linkedColumns.end();
}

std::array<Point3d, 4> MText::boundingPoints() const {
    // A linked column is drawn by its main text: its own contents laid out at its own place, in
    // the main text's column width, stand for it, so that measuring each column of a long text
    // does not lay out the whole.
    const std::shared_ptr<const MTextLayout> laid = laidOut(*this);
    const MTextLayout& l = *laid;
    // The fill and the frame reach their margin beyond the text's frame.
    const double margin = backgroundMargin();
    // The box is the frame widened by the margin, grown further wherever the ink reaches beyond
    // it.
    const double x0 = std::min(l.left - margin, l.inkLeft), x1 = std::max(l.right + margin, l.inkRight);
    const double y0 = std::min(l.bottom - margin, l.inkBottom), y1 = std::max(l.top + margin, l.inkTop);
    // The second axis is the normal crossed with the direction, so the box lies in the text's
    // plane.
    Vector3d u = direction_.normal(), v = normal_.crossProduct(u).normal();
    auto at = [&](double x, double y) { return location_ + u * x + v * y; };
    return {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
}

Status MText::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    for (const Point3d& q : boundingPoints()) ext.addPoint(q);
    return Status::ok;
}

Status MText::subTransformBy(const Matrix3d& m) {
    Vector3d u = direction_.normal(), v = normal_.crossProduct(u).normal();
    Vector3d mu = u.transformedBy(m), mv = v.transformedBy(m);
    double lu = mu.length(), lv = mv.length();
    if (lu <= 0 || lv <= 0) return Status::degenerateGeometry;
    // Unlike single-line text, multiline text accepts only a uniform scale without shear.
    if (std::fabs(lu - lv) > 1e-9 * lu || std::fabs(mu.dotProduct(mv)) > 1e-9 * lu * lv)
        return Status::cannotScaleNonUniformly;
    location_.transformBy(m);
    Vector3d n = transformNormal(m, normal_);
    if (mu.crossProduct(mv).dotProduct(n) < 0) n = -n; // multiline text is never mirrored
    normal_ = n;
    direction_ = mu.normal();
    textHeight_ *= lv;
    width_ *= lu;
    boxHeight_ *= lv;
    // Every stored length follows the transform: lengths across the text scale with the up axis
    // and widths with the direction axis.
    definedHeight *= lv;
    columns.width *= lu;
    columns.gutter *= lu;
    for (double& h : columns.heights) h *= lv;
    extendedDataHeight *= lv;
    // The embedded data is brought up to date. The older extended-data column settings are updated
    // only if they were read from there.
    updateEmbeddedObject(lu, lv);
    if (columnsInExtendedData) updateExtendedColumns();
    return Status::ok;
}

void MText::updateEmbeddedObject(double scaleAlong, double scaleUp) {
    // The embedded data repeats the direction (10), the location (11), the
    // width (40), the defined height (41), the written size (42, 43) and the
    // columns' width, gutter and heights (44, 45, 46): they follow the text.
    auto text = [](double v) {
        std::string n = dxf::formatReal(v);
        return std::wstring(n.begin(), n.end());
    };
    // Only the first group of each coordinate code is replaced. `c / 10 - 1` maps 10, 20, 30 and
    // likewise 11, 21, 31 to indexes 0, 1, 2.
    bool direction[3] = {false, false, false}, location[3] = {false, false, false};
    std::size_t height = 0;
    for (RawGroup& g : embeddedObject) {
        int c = g.code;
        if ((c == 10 || c == 20 || c == 30) && !direction[c / 10 - 1]) {
            direction[c / 10 - 1] = true;
            g.value = text(c == 10 ? direction_.x : c == 20 ? direction_.y : direction_.z);
        } else if ((c == 11 || c == 21 || c == 31) && !location[c / 10 - 1]) {
            location[c / 10 - 1] = true;
            g.value = text(c == 11 ? location_.x : c == 21 ? location_.y : location_.z);
        } else if (c == 40) {
            g.value = text(width_);
        } else if (c == 41) {
            g.value = text(definedHeight);
        } else if (c == 42 || c == 43) {
            // The written sizes are not kept as members, so each is rescaled from its own stored
            // value.
            g.value = text(dxf::parseReal(os::toUtf8(g.value)) * (c == 42 ? scaleAlong : scaleUp));
        } else if (c == 44) {
            g.value = text(columns.width);
        } else if (c == 45) {
            g.value = text(columns.gutter);
        } else if (c == 46 && height < columns.heights.size()) {
            g.value = text(columns.heights[height++]);
        }
    }
}

// The older form's column settings: pairs of a group code (1070) and its value (1070 or
// 1040); the heights (50) are a count and as many values.
bool MText::takeColumnsFromExtendedData(std::vector<Handle>& linked) {
    ResBufChain x(xData(L"ACAD"));
    enum class Part { none, info, height, columns } part = Part::none;
    bool found = false;
    Columns cols;
    double height = 0.0;
    int code = -1;           // the setting whose value comes next
    std::size_t heights = 0; // column heights still to come
    // A size must be a real (1040) and finite, and anything else reads as 0.
    auto size = [](const ResBuf* rb) {
        return rb->restype == 1040 && std::isfinite(rb->real) ? rb->real : 0.0;
    };
    for (const ResBuf* rb = x.get(); rb; rb = rb->next) {
        if (rb->restype == 1000) {
            const std::wstring& s = rb->str;
            // Each string group selects the section that follows, and any other string leaves all
            // sections. Only a column-info section makes the data count as found.
            part = s == L"ACAD_MTEXT_COLUMN_INFO_BEGIN"      ? Part::info
                   : s == L"ACAD_MTEXT_DEFINED_HEIGHT_BEGIN" ? Part::height
                   : s == L"ACAD_MTEXT_COLUMNS_BEGIN"        ? Part::columns
                                                             : Part::none;
            found = found || part == Part::info;
            code = -1;
            heights = 0;
            continue;
        }
        if (part == Part::height && rb->restype == 1040) height = size(rb);
        // Linked handles are appended to the caller's vector even when the call returns false.
        if (part == Part::columns && rb->restype == 1005) linked.push_back(Handle(rb->integer));
        if (part != Part::info) continue;
        // After code 50, that many real groups are read as heights. Any other group cancels the
        // rest.
        if (heights > 0 && rb->restype == 1040) {
            cols.heights.push_back(size(rb));
            --heights;
            continue;
        }
        heights = 0;
        long long value = rb->restype == 1070 || rb->restype == 1071 ? rb->integer : 0;
        // Groups pair up: the first gives the setting code and the second its value. For example,
        // 1070 76 followed by 1070 3 sets three columns, and 1070 50, 1070 2, 1040 5, 1040 6 gives
        // heights {5, 6}.
        if (code < 0) {
            code = int(value);
            continue;
        }
        switch (code) {
        case 75:
            cols.type = int(std::clamp<long long>(value, 0, 2));
            break;
        case 76:
            cols.count = int(std::clamp<long long>(value, 0, 32767));
            break;
        case 78:
            cols.flowReversed = value != 0;
            break;
        case 79:
            cols.autoHeight = value != 0;
            break;
        case 48:
            cols.width = size(rb);
            break;
        case 49:
            cols.gutter = size(rb);
            break;
        case 50:
            heights = std::size_t(std::clamp<long long>(value, 0, 32767));
            break;
        default:
            break;
        }
        code = -1;
    }
    // Without a column-info section the columns, height and flag are left as they were.
    if (!found) return false;
    columns = cols;
    extendedDataHeight = height;
    columnsInExtendedData = true;
    return true;
}

// Repeats the reading walk of `takeColumnsFromExtendedData` and writes the current values into the
// same groups, so the count and order of groups never change.
void MText::updateExtendedColumns() {
    ResBuf* x = xData(L"ACAD");
    ResBufChain hold(x);
    bool info = false, height = false;
    int code = -1;
    std::size_t heightIndex = 0, heights = 0;
    for (ResBuf* rb = x; rb; rb = rb->next) {
        if (rb->restype == 1000) {
            info = rb->str == L"ACAD_MTEXT_COLUMN_INFO_BEGIN";
            height = rb->str == L"ACAD_MTEXT_DEFINED_HEIGHT_BEGIN";
            code = -1;
            heights = 0;
            continue;
        }
        if (height && rb->restype == 1040) rb->real = extendedDataHeight;
        if (!info) continue;
        if (heights > 0 && rb->restype == 1040) {
            // Height groups beyond the stored list keep their old values.
            if (heightIndex < columns.heights.size()) rb->real = columns.heights[heightIndex++];
            --heights;
            continue;
        }
        heights = 0;
        if (code < 0) {
            // Unlike the reader, this walk takes a setting code only from a 1070 group. Any other
            // group makes the code 0.
            code = rb->restype == 1070 ? int(rb->integer) : 0;
            continue;
        }
        if (code == 48 && rb->restype == 1040) rb->real = columns.width;
        if (code == 49 && rb->restype == 1040) rb->real = columns.gutter;
        if (code == 50) heights = std::size_t(std::clamp<long long>(rb->integer, 0, 32767));
        code = -1;
    }
    // The edited chain is written back only if the text had any data of "ACAD".
    if (x) setXData(x);
}

// The extended data of "ACAD" without the sections that describe a multiline text (its columns,
// their links, its defined height, its borders): what a piece of it keeps. Null when nothing is
// left.
static ResBuf* withoutMTextSections(const ResBuf* acad) {
    ResBuf* first = nullptr;
    ResBuf** tail = &first;
    bool inSection = false;
    for (const ResBuf* rb = acad; rb; rb = rb->next) {
        // Only string groups starting with ACAD_MTEXT_ mark sections. Those ending in _BEGIN or
        // _END open and close one, and the markers themselves are dropped. Other ACAD_MTEXT_
        // strings outside a section are kept.
        const bool marks = rb->restype == 1000 && rb->str.rfind(L"ACAD_MTEXT_", 0) == 0;
        if (marks && rb->str.size() > 6 && rb->str.compare(rb->str.size() - 6, 6, L"_BEGIN") == 0) {
            inSection = true;
            continue;
        }
        if (marks && rb->str.size() > 4 && rb->str.compare(rb->str.size() - 4, 4, L"_END") == 0) {
            inSection = false;
            continue;
        }
        if (inSection) continue;
        *tail = copyChain(rb, rb->next);
        tail = &(*tail)->next;
    }
    return first;
}

Status MText::subExplode(EntityList& pieces) const {
    Vector3d u = direction_.normal(), v = normal_.crossProduct(u).normal();
    double rot = rotation();
    // The pieces share the text's properties and its extended data but the sections that
    // describe the multiline text (a handle for each of its columns would be copied into every
    // piece).
    Text common;
    // A prototype carries the shared properties and the trimmed extended data. Each piece then
    // copies them from it.
    common.copyEntityFrom(*this);
    if (ResBufChain acad(xData(L"ACAD")); acad) {
        ResBufChain kept(withoutMTextSections(acad.get()));
        common.setXData(kept.get());
    }
    for (const auto& r : layoutLines()) {
        auto t = std::make_unique<Text>();
        t->copyEntityFrom(common);
        // The normal is set before the position, because the position is given in that normal's
        // plane.
        t->setNormal(normal_);
        Point3d w = location_ + u * r.offset.x + v * r.offset.y;
        Point3d p = normal_ == Vector3d::zAxis() ? w : w.transformedBy(Matrix3d::worldToPlane(normal_));
        t->setPosition(p);
        // The alignment point equals the position, so each piece starts its baseline at its run's
        // offset.
        t->setAlignmentPoint(p);
        t->setTextString(r.text);
        // A run without a height of its own takes the text height.
        t->setHeight(r.height > 0 ? r.height : textHeight_);
        t->setWidthFactor(r.widthFactor);
        t->setOblique(r.oblique);
        t->setRotation(rot);
        if (!style_.isNull()) t->setTextStyle(style_);
        // A run's own colour overrides the colour copied from the text.
        if (r.hasColor) t->setColor(r.color);
        pieces.push_back(std::move(t));
    }
    return Status::ok;
}

bool MText::subWorldDraw(DrawContext& ctx) const {
    Vector3d u = direction_.normal(), v = normal_.crossProduct(u).normal();
    // A linked column is drawn by its main text.
    if (isDrawnByMainText()) return true;
    // The traits in force on entry are restored after each change of colour, fill or font style.
    DrawTraits saved = ctx.traits();
    const std::shared_ptr<const MTextLayout> laid = laidOut(*this);
    const MTextLayout& layout = *laid;
    if (backgroundFlags & (1 | 2 | 16)) {
        // The fill stands behind the text: it is drawn first.
        double margin = backgroundMargin();
        std::vector<Point3d> box;
        // The background box is the frame widened by the margin on all four sides.
        for (auto [x, y] : {std::pair{layout.left - margin, layout.bottom - margin},
                            std::pair{layout.right + margin, layout.bottom - margin},
                            std::pair{layout.right + margin, layout.top + margin},
                            std::pair{layout.left - margin, layout.top + margin}})
            box.push_back(location_ + u * x + v * y);
        // Only flags 1 or 2 give a fill, so flag 16 alone draws just the frame. A true colour from
        // 0 to 0xFFFFFF takes precedence over a colour index, and flag 2 always uses the
        // background.
        if (backgroundFlags & (1 | 2)) {
            // The window's colour (and a fill without a colour) is the background: on a plot,
            // the paper. A fill of a colour of its own is plotted as that colour is.
            if (!(backgroundFlags & 2) && backgroundTrueColor >= 0 && backgroundTrueColor <= 0xFFFFFF)
                ctx.setTrueColor(Color::fromRgb(std::uint8_t(backgroundTrueColor >> 16),
                                                std::uint8_t(backgroundTrueColor >> 8),
                                                std::uint8_t(backgroundTrueColor)));
            else if (!(backgroundFlags & 2) && backgroundColorIndex >= 1 && backgroundColorIndex <= 255)
                ctx.setColor(backgroundColorIndex);
            else
                ctx.setTrueColor(Color::background());
            ctx.setFillType(true);
            ctx.polygon(box);
            ctx.setFillType(saved.filled);
            ctx.setTrueColor(saved.color);
        }
        // One frame: where the file keeps the frame as a polyline of its own, that one.
        if ((backgroundFlags & 16) && !hasBorderEntity(*this)) {
            // The first corner is repeated to close the frame.
            box.push_back(box.front());
            ctx.polyline(box);
        }
    }
    for (const auto& r : layout.runs) {
        if (r.hasColor) ctx.setTrueColor(r.color);
        std::vector<TextLine> lines;
        // The lines of a run span the whole run.
        if (r.underline) lines.push_back({0, r.text.size(), kUnderlineAt});
        if (r.overline) lines.push_back({0, r.text.size(), kOverlineAt});
        if (r.strikeThrough) lines.push_back({0, r.text.size(), kStrikeAt});
        ctx.setFontStyle(r.bold, r.italic);
        drawTextLine(ctx, location_ + u * r.offset.x + v * r.offset.y, u * (r.height * r.widthFactor), v * r.height,
                     r.oblique, r.text, style_, lines);
        ctx.setFontStyle(saved.bold, saved.italic);
        if (r.hasColor) ctx.setTrueColor(saved.color);
    }
    // Strokes are placed from the text's location along its own axes, like the runs.
    for (const Stroke& st : layout.strokes) {
        if (st.hasColor) ctx.setTrueColor(st.color);
        ctx.polyline(std::vector<Point3d>{location_ + u * st.from.x + v * st.from.y,
                                          location_ + u * st.to.x + v * st.to.y});
        if (st.hasColor) ctx.setTrueColor(saved.color);
    }
    return true;
}

void MText::copyMTextFrom(const MText& o) {
    // Copies the entity state and every multiline field, including the column links in both
    // directions.
    copyEntityFrom(o);
    location_ = o.location_;
    direction_ = o.direction_;
    normal_ = o.normal_;
    contents_ = o.contents_;
    textHeight_ = o.textHeight_;
    width_ = o.width_;
    boxHeight_ = o.boxHeight_;
    attachment_ = o.attachment_;
    style_ = o.style_;
    spacing_ = o.spacing_;
    lineSpacingStyle = o.lineSpacingStyle;
    flowDirection = o.flowDirection;
    columns = o.columns;
    definedHeight = o.definedHeight;
    backgroundFlags = o.backgroundFlags;
    backgroundColorIndex = o.backgroundColorIndex;
    backgroundTrueColor = o.backgroundTrueColor;
    backgroundColorName = o.backgroundColorName;
    backgroundScale = o.backgroundScale;
    backgroundTransparency = o.backgroundTransparency;
    embeddedObject = o.embeddedObject;
    columnsInOwnGroups = o.columnsInOwnGroups;
    columnsInExtendedData = o.columnsInExtendedData;
    extendedDataHeight = o.extendedDataHeight;
    linkedColumns = o.linkedColumns;
    columnOf = o.columnOf;
}

DbObject* MText::clone() const {
    auto* m = new MText;
    m->copyMTextFrom(*this);
    return m;
}

// ---- attribute definitions and attributes ----

AttributeDefinition::AttributeDefinition(const Point3d& position, const std::wstring& text, const std::wstring& tag,
                                         const std::wstring& prompt, ObjectId style)
    : Text(position, text, style), tag_(tag), prompt_(prompt) {}

Status AttributeDefinition::setTag(const std::wstring& t) { CAD_ASSERT_WRITE(); tag_ = t; return Status::ok; }
Status AttributeDefinition::setPrompt(const std::wstring& p) { CAD_ASSERT_WRITE(); prompt_ = p; return Status::ok; }
// Bit 1 of the flags marks an invisible attribute and bit 2 a constant one. Each setter keeps the
// other bits.
Status AttributeDefinition::setInvisible(bool v) { CAD_ASSERT_WRITE(); flags_ = v ? flags_ | 1 : flags_ & ~1; return Status::ok; }
Status AttributeDefinition::setConstant(bool v) { CAD_ASSERT_WRITE(); flags_ = v ? flags_ | 2 : flags_ & ~2; return Status::ok; }

Status AttributeDefinition::setMTextAttributeDefinition(const MText* mt) {
    CAD_ASSERT_WRITE();
    // Stores a clone, so the caller keeps ownership of `mt`. A null pointer clears it.
    mtext_.reset(mt ? static_cast<MText*>(mt->clone()) : nullptr);
    return Status::ok;
}

bool AttributeDefinition::isFreeStanding() const {
    // A definition without an owner, owned by anything but a block record, or owned by a layout's
    // block shows its tag.
    if (ownerId().isNull()) return true;
    auto* owner = peekAs<BlockTableRecord>(ownerId());
    return !owner || owner->isLayout();
}

std::unique_ptr<AttributeDefinition> AttributeDefinition::tagShown() const {
    // A clone of this definition whose text is the tag.
    std::unique_ptr<AttributeDefinition> shown(static_cast<AttributeDefinition*>(clone()));
    shown->setTextString(tag_);
    return shown;
}

Status AttributeDefinition::subGetGeomExtents(Extents3d& ext) const {
    // Inside a block definition that is not a layout, the definition measures and draws its own
    // text. Otherwise its tag is used.
    if (!isFreeStanding()) return Text::subGetGeomExtents(ext);
    return tagShown()->Text::subGetGeomExtents(ext);
}

bool AttributeDefinition::subWorldDraw(DrawContext& ctx) const {
    if (!isFreeStanding()) return Text::subWorldDraw(ctx);
    return tagShown()->Text::subWorldDraw(ctx);
}

DbObject* AttributeDefinition::clone() const {
    auto* a = new AttributeDefinition;
    a->copyTextFrom(*this);
    a->tag_ = tag_;
    a->prompt_ = prompt_;
    a->flags_ = flags_;
    a->lockPosition = lockPosition;
    if (mtext_) a->mtext_.reset(static_cast<MText*>(mtext_->clone()));
    return a;
}

Attribute::Attribute(const Point3d& position, const std::wstring& text, const std::wstring& tag, ObjectId style)
    : Text(position, text, style), tag_(tag) {}

Status Attribute::setTag(const std::wstring& t) { CAD_ASSERT_WRITE(); tag_ = t; return Status::ok; }
Status Attribute::setInvisible(bool v) { CAD_ASSERT_WRITE(); flags_ = v ? flags_ | 1 : flags_ & ~1; return Status::ok; }

Status Attribute::setMTextAttribute(const MText* mt) {
    CAD_ASSERT_WRITE();
    mtext_.reset(mt ? static_cast<MText*>(mt->clone()) : nullptr);
    return Status::ok;
}

// Returns the multiline contents when a multiline attribute is attached, and the single-line text
// otherwise.
std::wstring Attribute::mtextContentsOrText() const { return mtext_ ? mtext_->contents() : textString(); }

Status Attribute::setAttributeFromBlock(const AttributeDefinition* def, const Matrix3d& xform) {
    CAD_ASSERT_WRITE();
    if (!def) return Status::invalidInput;
    // Takes the text, tag, flags, position lock and any multiline form from the definition, but
    // not its prompt. It then transforms the result, which also moves the multiline clone. If the
    // transform fails, the copied values remain and its status is returned.
    copyTextFrom(*def);
    tag_ = def->tag();
    flags_ = def->attributeFlags();
    lockPosition = def->lockPosition;
    mtext_.reset(def->isMTextAttributeDefinition()
                     ? static_cast<MText*>(def->getMTextAttributeDefinition()->clone())
                     : nullptr);
    return subTransformBy(xform);
}

Status Attribute::subGetGeomExtents(Extents3d& ext) const {
    // An attached multiline text gives the extents in place of the single-line text.
    if (mtext_) return mtext_->getGeomExtents(ext);
    return Text::subGetGeomExtents(ext);
}

Status Attribute::subTransformBy(const Matrix3d& m) {
    Status s = Text::subTransformBy(m);
    // The multiline text is transformed only after the single-line transform succeeds.
    if (s == Status::ok && mtext_) s = mtext_->transformBy(m);
    return s;
}

bool Attribute::subWorldDraw(DrawContext& ctx) const {
    // An invisible attribute draws nothing but still reports success.
    if (isInvisible()) return true;
    if (mtext_) return mtext_->worldDraw(ctx);
    return Text::subWorldDraw(ctx);
}

DbObject* Attribute::clone() const {
    auto* a = new Attribute;
    a->copyTextFrom(*this);
    a->tag_ = tag_;
    a->flags_ = flags_;
    a->lockPosition = lockPosition;
    // The multiline text is cloned, so each copy owns its own.
    if (mtext_) a->mtext_.reset(static_cast<MText*>(mtext_->clone()));
    return a;
}

} // namespace cad
