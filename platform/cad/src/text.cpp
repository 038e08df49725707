#include "cad/text.h"

#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/plot/render.h"
#include "cad/symbol_tables.h"
#include "dxf_codec.h"
#include "internal.h"
#include "os/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <optional>

namespace cad {

CAD_RX_DEFINE_MEMBERS(Text, Entity, L"AcDbText", L"TEXT")
CAD_RX_DEFINE_MEMBERS(MText, Entity, L"AcDbMText", L"MTEXT")
CAD_RX_DEFINE_MEMBERS(AttributeDefinition, Text, L"AcDbAttributeDefinition", L"ATTDEF")
CAD_RX_DEFINE_MEMBERS(Attribute, Text, L"AcDbAttribute", L"ATTRIB")

// ---- metrics ----

namespace {

bool isWide(wchar_t c) {
    unsigned u = unsigned(c);
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

// Where underlines, overlines and strike-through lines run, in text heights above the
// baseline.
constexpr double kUnderlineAt = -0.2;
constexpr double kOverlineAt = 1.2;
constexpr double kStrikeAt = 0.5;

// A line drawn along part of a text, between two character positions, at a height above
// the baseline (in text heights).
struct TextLine {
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
    auto toggle = [&](int k) {
        if (on[k] && lines && r.size() > from[k])
            lines->push_back({from[k], r.size(), k == 1 ? kOverlineAt : kUnderlineAt});
        on[k] = !on[k];
        from[k] = r.size();
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'%' && i + 2 < s.size() && s[i + 1] == L'%') {
            wchar_t c = wchar_t(std::towlower(s[i + 2]));
            if (c == L'd') { r += L'\u00B0'; i += 2; continue; }
            if (c == L'c') { r += L'\u2300'; i += 2; continue; }
            if (c == L'p') { r += L'\u00B1'; i += 2; continue; }
            if (c == L'%') { r += L'%'; i += 2; continue; }
            if (c == L'u' || c == L'o') { toggle(c == L'o' ? 1 : 0); i += 2; continue; }
        }
        r += s[i];
    }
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
    std::vector<double> x(text.size() + 1, 0.0);
    for (std::size_t i = 0; i < text.size(); ++i) x[i + 1] = x[i] + characterAdvance(text[i]);
    Vector3d slant = along.isZeroLength() ? Vector3d() : along.normal() * (up.length() * std::tan(oblique));
    for (const TextLine& l : lines) {
        double y = l.at;
        Point3d base = position + up * y + slant * y;
        ctx.polyline(std::vector<Point3d>{base + along * x[std::min(l.from, text.size())],
                                          base + along * x[std::min(l.to, text.size())]});
    }
}

Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    Vector3d r = n.transformedBy(m).normal();
    return r.isZeroLength() ? Vector3d::zAxis() : r;
}

} // namespace

double characterAdvance(wchar_t ch) {
    // The plot face's own advance; where the face cannot be measured, an estimate
    // by the character's kind.
    plot::FaceGlyph g = plot::faceGlyph(ch);
    if (g.measured) return g.advance;
    return isWide(ch) ? 1.0 : 2.0 / 3.0;
}

TextInk textInk(const std::wstring& s) {
    TextInk ink;
    double x = 0.0;
    for (wchar_t c : s) {
        plot::FaceGlyph g = plot::faceGlyph(c);
        const double advance = g.measured ? g.advance : characterAdvance(c);
        if (g.measured && g.inkRight > g.inkLeft) {
            ink.left = std::min(ink.left, x + g.inkLeft);
            ink.right = std::max(ink.right, x + g.inkRight);
            ink.bottom = std::min(ink.bottom, g.inkBottom);
            ink.top = std::max(ink.top, g.inkTop);
        } else if (!g.measured && c != L' ') {
            // A face that cannot be measured: room for descenders and accents all the same.
            ink.bottom = std::min(ink.bottom, -0.3);
            ink.top = std::max(ink.top, 1.2);
        }
        x += advance;
    }
    ink.right = std::max(ink.right, x);
    return ink;
}

double textWidth(const std::wstring& s, double height, double widthFactor) {
    double w = 0;
    for (wchar_t c : s) w += characterAdvance(c);
    return w * height * widthFactor;
}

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
    if (!id.isNull() && !peekAs<TextStyleTableRecord>(id)) return Status::invalidInput;
    style_ = id;
    return Status::ok;
}

void Text::layout(Point3d& start, double& length, double& h, double& wf) const {
    // Positions are kept in object coordinates for texts of a tilted normal,
    // world coordinates otherwise: the text's own axes come from its rotation.
    std::wstring shown = expandSpecials(text_);
    h = height_;
    wf = widthFactor_;
    double adv = 0;
    for (wchar_t c : shown) adv += characterAdvance(c);
    length = adv * h * wf;
    Vector3d u(std::cos(rotation_), std::sin(rotation_), 0), v(-std::sin(rotation_), std::cos(rotation_), 0);
    if (isDefaultAlignment()) {
        start = position_;
        return;
    }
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
    double dx = 0, dy = 0;
    switch (horz_) {
    case TextHorzMode::center: dx = -length / 2; break;
    case TextHorzMode::right: dx = -length; break;
    case TextHorzMode::middle: dx = -length / 2; break;
    default: break;
    }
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
    if (isMirroredInX()) u = -u;
    if (isMirroredInY()) v = -v;
    // The ink of the glyphs, stretched along the baseline as the layout stretches the advance.
    const std::wstring shown = expandSpecials(text_);
    const TextInk ink = textInk(shown);
    double advance = 0;
    for (wchar_t ch : shown) advance += characterAdvance(ch);
    const double along = advance > 0 ? len / advance : h * wf;
    const double slant = std::tan(oblique_);
    auto at = [&](double x, double y) { return s + u * (x * along + y * h * slant) + v * (y * h); };
    std::array<Point3d, 4> c{at(ink.left, ink.bottom), at(ink.right, ink.bottom), at(ink.right, ink.top),
                             at(ink.left, ink.top)};
    if (!(normal_ == Vector3d::zAxis())) {
        Matrix3d o = Matrix3d::planeToWorld(normal_);
        for (auto& p : c) p.transformBy(o);
    }
    return c;
}

Status Text::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    for (const auto& p : boundingPoints()) ext.addPoint(p);
    return Status::ok;
}

Status Text::subTransformBy(const Matrix3d& m) {
    // The text's own axes after the transform must stay perpendicular; the
    // height follows the up axis, the width factor the ratio of the two.
    Matrix3d o = normal_ == Vector3d::zAxis() ? Matrix3d() : Matrix3d::planeToWorld(normal_);
    Vector3d u = Vector3d(std::cos(rotation_), std::sin(rotation_), 0).transformedBy(o);
    Vector3d v = Vector3d(-std::sin(rotation_), std::cos(rotation_), 0).transformedBy(o);
    Vector3d mu = u.transformedBy(m), mv = v.transformedBy(m);
    double lu = mu.length(), lv = mv.length();
    if (lu <= 0 || lv <= 0) return Status::degenerateGeometry;
    if (std::fabs(mu.dotProduct(mv)) > 1e-9 * lu * lv) return Status::cannotScaleNonUniformly;
    Vector3d n = transformNormal(m, normal_);
    bool mirrored = mu.crossProduct(mv).dotProduct(n) < 0;
    if (mirrored) n = -n;
    Point3d pw = position_.transformedBy(o).transformedBy(m), aw = alignment_.transformedBy(o).transformedBy(m);
    Matrix3d toOcs = n == Vector3d::zAxis() ? Matrix3d() : Matrix3d::worldToPlane(n);
    position_ = pw.transformedBy(toOcs);
    alignment_ = aw.transformedBy(toOcs);
    Vector3d du = mu.transformedBy(toOcs);
    rotation_ = normalizeAngle(std::atan2(du.y, du.x));
    normal_ = n;
    height_ *= lv;
    widthFactor_ *= lu / lv;
    thickness_ *= lv;
    if (mirrored) generation_ ^= 2;
    return Status::ok;
}

bool Text::subWorldDraw(DrawContext& ctx) const {
    double len, h, wf;
    Point3d s;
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

// ---- multiline text: parsing of the format codes ----

namespace {

struct RunFormat {
    double height = 0;       // absolute height
    double widthFactor = 1;
    double oblique = 0;
    Color color;
    bool hasColor = false;
    std::wstring font;
    bool bold = false, italic = false;
    bool underline = false;
    bool overline = false;
    bool strike = false;
    bool operator==(const RunFormat&) const = default;
};

// Stacked text: two pieces, one above the other across a bar ('/'), side by side across a
// diagonal ('#'), or above each other without a bar ('^').
struct Stack {
    std::wstring top, bottom;
    wchar_t kind = 0; // 0: no stack
};

// A run of text in one format, or a stack (its text empty).
struct Run {
    std::wstring text;
    RunFormat fmt;
    Stack stack;
    bool isStack() const { return stack.kind != 0; }
};

// Horizontal alignment of a paragraph's lines in the text's frame; justified lines but the
// paragraph's last reach from one side to the other, their blanks widened.
enum class ParaAlign { byAttachment, left, center, right, justified };

// A paragraph's indents, in text heights of the text's own height: its lines' from the left
// (the first line's from there on by firstIndent, which may be negative) and from the right.
struct ParaIndents {
    double first = 0.0, left = 0.0, right = 0.0;
};

struct Paragraph {
    std::vector<Run> runs;
    ParaAlign align = ParaAlign::byAttachment;
    ParaIndents indents;
    bool columnBreak = false; // begins a new column
};

// A number argument of a format code at i: an optional sign, digits and one
// decimal point, ending at the first character that cannot continue it. i
// moves past it; with no digits there is no number and i stays.
std::optional<double> readNumber(const std::wstring& s, std::size_t& i) {
    std::size_t j = i;
    if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) ++j;
    bool point = false;
    std::size_t digits = 0;
    for (; j < s.size(); ++j) {
        if (s[j] >= L'0' && s[j] <= L'9') ++digits;
        else if (s[j] == L'.' && !point) point = true;
        else break;
    }
    if (digits == 0) return std::nullopt;
    std::string narrow(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(j));
    i = j;
    double v = std::strtod(narrow.c_str(), nullptr);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The ";" that closes a code's argument, taken where it follows.
void skipTerminator(const std::wstring& s, std::size_t& i) {
    if (i < s.size() && s[i] == L';') ++i;
}

// A text argument (font name, paragraph setting, stacked text): up to ";",
// which is taken, or up to the end of its group, whose "}" stays.
std::wstring readTextArg(const std::wstring& s, std::size_t& i) {
    std::size_t end = i;
    while (end < s.size() && s[end] != L';' && s[end] != L'}') ++end;
    std::wstring arg = s.substr(i, end - i);
    i = end;
    skipTerminator(s, i);
    return arg;
}

// Applies a paragraph setting ("\pxqc;", "\pi-3,l3,qr;", "\pi*,l*,r*,q*;") to a paragraph:
// its alignment and its indents ("*" sets one back to none). Tab stops and what is not known
// are passed over.
void applyParagraphSetting(const std::wstring& arg, Paragraph& para) {
    std::size_t from = 0;
    while (from <= arg.size()) {
        std::size_t comma = arg.find(L',', from);
        std::wstring item = arg.substr(from, comma == std::wstring::npos ? std::wstring::npos : comma - from);
        if (!item.empty() && item[0] == L'x') item.erase(0, 1);
        if (item.size() >= 2 && item[0] == L'q') {
            switch (item[1]) {
            case L'l':
            case L'd':
                para.align = ParaAlign::left;
                break;
            case L'j':
                para.align = ParaAlign::justified;
                break;
            case L'c':
                para.align = ParaAlign::center;
                break;
            case L'r':
                para.align = ParaAlign::right;
                break;
            case L'*':
                para.align = ParaAlign::byAttachment;
                break;
            default: break;
            }
        } else if (item.size() >= 2 && (item[0] == L'i' || item[0] == L'l' || item[0] == L'r')) {
            double& indent = item[0] == L'i'   ? para.indents.first
                             : item[0] == L'l' ? para.indents.left
                                               : para.indents.right;
            std::size_t at = 1;
            if (item[1] == L'*') {
                indent = 0.0;
            } else if (std::optional<double> v = readNumber(item, at)) {
                // Indents beyond any frame are taken at a thousand text heights.
                indent = std::clamp(*v, -1000.0, 1000.0);
            }
        }
        if (comma == std::wstring::npos) break;
        from = comma + 1;
    }
}

// The largest size (height, width, factor) a layout takes: sums and products of a few of
// them stay finite.
constexpr double kMaxSize = 1e30;

// A size as the layout takes it: finite, positive and at most kMaxSize; 0 for any other.
double clampSize(double v) {
    return std::isfinite(v) && v > 0 ? std::min(v, kMaxSize) : 0.0;
}

// Paragraphs of runs.
std::vector<Paragraph> parseMText(const std::wstring& s, double baseHeight) {
    std::vector<Paragraph> paras(1);
    // Groups nest at most this deep; braces beyond it are matched but keep
    // the format they open in (damaged contents may hold any number of them).
    constexpr std::size_t kMaxNesting = 256;
    std::vector<RunFormat> stack;
    std::size_t unsaved = 0;
    RunFormat cur;
    cur.height = clampSize(baseHeight);
    auto emit = [&](const std::wstring& t) {
        auto& para = paras.back().runs;
        if (para.empty() || para.back().isStack() || !(para.back().fmt == cur))
            para.push_back({L"", cur, {}});
        para.back().text += t;
    };
    // A new paragraph keeps the alignment and the indents of the one before.
    auto newParagraph = [&](bool columnBreak) {
        Paragraph next;
        next.align = paras.back().align;
        next.indents = paras.back().indents;
        next.columnBreak = columnBreak;
        paras.push_back(std::move(next));
    };
    for (std::size_t i = 0; i < s.size();) {
        wchar_t c = s[i];
        if (c == L'{') {
            if (stack.size() < kMaxNesting) stack.push_back(cur);
            else ++unsaved;
            ++i;
            continue;
        }
        if (c == L'}') {
            if (unsaved) {
                --unsaved;
            } else if (!stack.empty()) {
                cur = stack.back();
                stack.pop_back();
            }
            ++i;
            continue;
        }
        if (c == L'%' && i + 2 < s.size() && s[i + 1] == L'%') {
            wchar_t k = wchar_t(std::towlower(s[i + 2]));
            if (k == L'd') { emit(L"\u00B0"); i += 3; continue; }
            if (k == L'c') { emit(L"\u2300"); i += 3; continue; }
            if (k == L'p') { emit(L"\u00B1"); i += 3; continue; }
            if (k == L'%') { emit(L"%"); i += 3; continue; }
        }
        if (c == L'\n') {
            newParagraph(false);
            ++i;
            continue;
        }
        if (c != L'\\' || i + 1 >= s.size()) {
            emit(std::wstring(1, c));
            ++i;
            continue;
        }
        wchar_t code = s[i + 1];
        i += 2;
        switch (code) {
        case L'P': case L'X': newParagraph(false); break;
        case L'N': newParagraph(true); break;
        case L'~': emit(L" "); break;
        case L'\\': emit(L"\\"); break;
        case L'{': emit(L"{"); break;
        case L'}': emit(L"}"); break;
        case L'L': cur.underline = true; break;
        case L'l': cur.underline = false; break;
        case L'O': cur.overline = true; break;
        case L'o': cur.overline = false; break;
        case L'K':
            cur.strike = true;
            break;
        case L'k':
            cur.strike = false;
            break;
        case L'f': case L'F': {
            // "name|b1|i0|c134|p34": the face, bold and italic on or off, its character set and
            // pitch.
            std::wstring arg = readTextArg(s, i);
            cur.font = arg.substr(0, arg.find(L'|'));
            cur.bold = cur.italic = false;
            for (std::size_t bar = arg.find(L'|'); bar != std::wstring::npos; bar = arg.find(L'|', bar + 1)) {
                if (bar + 2 > arg.size()) break;
                const wchar_t key = arg[bar + 1];
                const bool on = bar + 2 < arg.size() && arg[bar + 2] == L'1';
                if (key == L'b') cur.bold = on;
                if (key == L'i') cur.italic = on;
            }
            break;
        }
        case L'H': case L'W': {
            // "\H2.5;" sets the height, "\H0.5x;" scales it; the same for the width factor.
            std::optional<double> v = readNumber(s, i);
            bool relative = i < s.size() && (s[i] == L'x' || s[i] == L'X');
            if (v && relative) ++i;
            skipTerminator(s, i);
            if (!v) break;
            double& target = code == L'H' ? cur.height : cur.widthFactor;
            double r = relative ? target * *v : *v;
            if (r > 0 && std::isfinite(r)) target = std::min(r, kMaxSize);
            break;
        }
        case L'Q': {
            std::optional<double> v = readNumber(s, i);
            skipTerminator(s, i);
            // The host keeps obliquing within 85 degrees either way.
            if (v) cur.oblique = std::clamp(*v, -85.0, 85.0) * kPi / 180;
            break;
        }
        case L'C': {
            std::optional<double> v = readNumber(s, i);
            skipTerminator(s, i);
            if (!v) break;
            // 0 (by block) and 256 (by layer) give the text's own colour back.
            int index = int(std::clamp(*v, -1.0, 257.0));
            if (index >= 1 && index <= 255) {
                cur.color = Color::fromIndex(index);
                cur.hasColor = true;
            } else if (index == 0 || index == 256) {
                cur.color = Color();
                cur.hasColor = false;
            }
            break;
        }
        case L'c': {
            std::optional<double> v = readNumber(s, i);
            skipTerminator(s, i);
            if (!v || *v < 0 || *v > double(0xFFFFFFFFu)) break;
            auto packed = std::uint32_t(*v);
            // The file's true colour code holds blue in the low byte.
            cur.color = Color::fromRgb(std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16));
            cur.hasColor = true;
            break;
        }
        case L'A': case L'T': {
            // Vertical alignment in the line and tracking: read, not drawn.
            readNumber(s, i);
            skipTerminator(s, i);
            break;
        }
        case L'p':
            applyParagraphSetting(readTextArg(s, i), paras.back());
            break;
        case L'S': {
            // Stacked text "a/b", "a#b", "a^b": split at the first of those not escaped by
            // "\\"; without one, the text as it stands.
            std::wstring arg = readTextArg(s, i);
            Stack stack;
            std::wstring piece;
            for (std::size_t k = 0; k < arg.size(); ++k) {
                wchar_t ch = arg[k];
                if (ch == L'\\' && k + 1 < arg.size()) {
                    piece += arg[++k];
                } else if (!stack.kind && (ch == L'/' || ch == L'#' || ch == L'^')) {
                    stack.kind = ch;
                    stack.top = piece;
                    piece.clear();
                } else {
                    piece += ch;
                }
            }
            if (!stack.kind) {
                emit(piece);
                break;
            }
            stack.bottom = piece;
            paras.back().runs.push_back({L"", cur, stack});
            break;
        }
        case L'U':
            if (i < s.size() && s[i] == L'+' && i + 5 <= s.size()) {
                try {
                    emit(std::wstring(1, wchar_t(std::stoul(s.substr(i + 1, 4), nullptr, 16))));
                    i += 5;
                } catch (...) {
                }
            }
            break;
        default: emit(std::wstring(1, code)); break;
        }
    }
    return paras;
}

} // namespace

std::wstring stripMTextCodes(const std::wstring& contents) {
    std::wstring out;
    auto paras = parseMText(contents, 1.0);
    for (std::size_t p = 0; p < paras.size(); ++p) {
        if (p) out += L'\n';
        for (const auto& r : paras[p].runs) out += r.isStack() ? r.stack.top + L"/" + r.stack.bottom : r.text;
    }
    return out;
}

// ---- multiline text ----

Status MText::setLocation(const Point3d& p) { CAD_ASSERT_WRITE(); location_ = p; return Status::ok; }
Status MText::setContents(const std::wstring& s) { CAD_ASSERT_WRITE(); contents_ = s; return Status::ok; }
Status MText::setAttachment(Attachment a) { CAD_ASSERT_WRITE(); attachment_ = a; return Status::ok; }
Status MText::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status MText::setHeight(double h) { CAD_ASSERT_WRITE(); boxHeight_ = h; return Status::ok; }

Status MText::setDirection(const Vector3d& d) {
    CAD_ASSERT_WRITE();
    if (d.isZeroLength()) return Status::invalidInput;
    direction_ = d.normal();
    return Status::ok;
}

double MText::rotation() const {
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
    if (f < 0.25 || f > 4.0) return Status::invalidInput;
    spacing_ = f;
    return Status::ok;
}

std::wstring MText::text() const { return stripMTextCodes(contents_); }

namespace {

// A straight line a layout draws (the bar or diagonal of a stack), in the text's own axes
// relative to its location.
struct Stroke {
    Point2d from, to;
    Color color;
    bool hasColor = false;
};

// The layout of a multiline text: its runs, its strokes and its frame.
struct MTextLayout {
    std::vector<MText::LineRun> runs;
    std::vector<Stroke> strokes;
    double left = 0, bottom = 0, right = 0, top = 0;
    // The frame and the ink of the runs and strokes.
    double inkLeft = 0, inkBottom = 0, inkRight = 0, inkTop = 0;
};

// Widens the layout's ink box by its runs and strokes.
void addInk(MTextLayout& l) {
    l.inkLeft = l.left, l.inkBottom = l.bottom, l.inkRight = l.right, l.inkTop = l.top;
    auto add = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        l.inkLeft = std::min(l.inkLeft, x), l.inkRight = std::max(l.inkRight, x);
        l.inkBottom = std::min(l.inkBottom, y), l.inkTop = std::max(l.inkTop, y);
    };
    for (const MText::LineRun& r : l.runs) {
        TextInk ink = textInk(r.text);
        if (r.underline) ink.bottom = std::min(ink.bottom, -0.2);
        if (r.overline) ink.top = std::max(ink.top, 1.2);
        const double along = r.height * r.widthFactor, slant = std::tan(r.oblique);
        for (double y : {ink.bottom, ink.top})
            for (double x : {ink.left, ink.right})
                add(r.offset.x + x * along + y * r.height * slant, r.offset.y + y * r.height);
    }
    for (const Stroke& s : l.strokes) {
        add(s.from.x, s.from.y);
        add(s.to.x, s.to.y);
    }
}

// The pieces of a stack are this part of the text's height; their places, in text heights
// above the baseline: the pieces over and under a bar (and of the tolerance form), the bar,
// and the pieces beside a diagonal, which stand kDiagonalWidth text heights apart. The
// diagonal between them is a thin stroke like a slash: it leans kDiagonalRun text heights
// across, from the foot of the lower piece to the top of the upper one, in the middle of the
// room between them.
constexpr double kStackScale = 0.7;
constexpr double kStackTopAt = 0.6, kStackBottomAt = -0.4, kStackBarAt = 0.45;
constexpr double kDiagonalTopAt = 0.45, kDiagonalBottomAt = -0.25, kDiagonalWidth = 0.4, kDiagonalRun = 0.2;
// Room left on either side of a stack over a bar, in text heights.
constexpr double kStackPad = 0.1;

double pieceWidth(const std::wstring& s, const RunFormat& f) {
    return textWidth(s, f.height * kStackScale, f.widthFactor);
}

double runWidth(const Run& r) {
    if (!r.isStack()) return textWidth(r.text, r.fmt.height, r.fmt.widthFactor);
    double h = r.fmt.height, top = pieceWidth(r.stack.top, r.fmt), bottom = pieceWidth(r.stack.bottom, r.fmt);
    if (r.stack.kind == L'#') return top + kDiagonalWidth * h + bottom;
    return std::max(top, bottom) + 2 * kStackPad * h;
}

// How far a run reaches above and below its baseline.
double runAscent(const Run& r) {
    if (!r.isStack()) return r.fmt.height;
    return r.fmt.height * ((r.stack.kind == L'#' ? kDiagonalTopAt : kStackTopAt) + kStackScale);
}
double runDescent(const Run& r) {
    if (!r.isStack()) return r.fmt.height / 3;
    return r.fmt.height * -(r.stack.kind == L'#' ? kDiagonalBottomAt : kStackBottomAt);
}

// True when contents end with a column break ("\\N", not an escaped backslash and "N").
bool endsWithColumnBreak(const std::wstring& s) {
    if (s.size() < 2 || s.back() != L'N') return false;
    std::size_t slashes = 0;
    for (std::size_t i = s.size() - 1; i > 0 && s[i - 1] == L'\\'; --i) ++slashes;
    return slashes % 2 == 1;
}

// The contents a text lays out: its own, then those of the linked columns it draws, each
// beginning a new column (a column's text may end with its column break itself; an empty one
// adds nothing).
std::wstring contentsWithColumns(const MText& m) {
    std::wstring all = m.contents();
    for (ObjectId id : m.linkedColumns) {
        const auto* t = id == m.objectId() ? nullptr : peekAs<MText>(id);
        if (!t || t->isErased() || t->columnOf != m.objectId() || t->contents().empty()) continue;
        if (!endsWithColumnBreak(all)) all += L"\\N";
        all += t->contents();
    }
    return all;
}

// The width of one column of the older form, from where its further columns stand: the host
// writes each as a text of its own at its column's place, a column width and a gutter after the
// one before, while the width its settings give may be another (the text's whole width). 0 when
// the first linked column does not stand beyond the gutter along the text's direction, on its
// baseline: the settings' width then holds.
double linkedColumnWidth(const MText& m, double gutter) {
    for (ObjectId id : m.linkedColumns) {
        const auto* t = id == m.objectId() ? nullptr : peekAs<MText>(id);
        if (!t || t->isErased() || t->columnOf != m.objectId()) continue;
        const Vector3d u = m.direction().normal(), v = m.normal().crossProduct(u).normal();
        const Vector3d apart = t->location() - m.location();
        const double along = apart.dotProduct(u), across = apart.dotProduct(v);
        if (!std::isfinite(along) || !std::isfinite(across) || along <= gutter ||
            std::fabs(across) > 1e-6 * along)
            return 0.0;
        return clampSize(along - gutter);
    }
    return 0.0;
}

} // namespace

// Lines wrap at the reference width (at a column's width in columns): lines
// break at blanks, or between two wide characters; a stack is not broken.
// Lines then go into the columns; each line stands in its column by its
// paragraph's alignment, or by the attachment.
static MTextLayout layOut(const MText& m) {
    const std::vector<Paragraph> paras = parseMText(contentsWithColumns(m), m.textHeight());
    const MText::Columns& cols = m.columns;
    const double baseHeight = clampSize(m.textHeight());
    double columnWidth = clampSize(cols.width) > 0 ? clampSize(cols.width) : clampSize(m.width());
    if (m.columnsInExtendedData)
        if (double placed = linkedColumnWidth(m, clampSize(cols.gutter)); placed > 0) columnWidth = placed;
    bool inColumns = (cols.type == 1 || cols.type == 2) && columnWidth > 0;
    double gutter = inColumns ? clampSize(cols.gutter) : 0.0;
    double wrap = inColumns ? columnWidth : clampSize(m.width());
    struct Line {
        std::vector<Run> runs;
        double width = 0;
        double ascent = 0, descent = 0;
        ParaAlign align = ParaAlign::byAttachment;
        bool columnBreak = false;
        double indent = 0, rightIndent = 0; // from the column's sides
        bool lastOfParagraph = false;
    };
    std::vector<Line> lines;
    for (const auto& para : paras) {
        // Indents in drawing units: the first line's, the others', the right one.
        const double left = para.indents.left * baseHeight;
        const double firstLeft = std::max(0.0, (para.indents.left + para.indents.first) * baseHeight);
        const double right = std::max(0.0, para.indents.right * baseHeight);
        auto newLine = [&](double indent) {
            lines.emplace_back();
            lines.back().align = para.align;
            lines.back().indent = indent;
            lines.back().rightIndent = right;
        };
        newLine(firstLeft);
        lines.back().columnBreak = para.columnBreak;
        // Puts a piece on the line, or on a new one when the line is full.
        auto place = [&](Run r) {
            double w = runWidth(r);
            Line& ln = lines.back();
            const double room = wrap - ln.indent - ln.rightIndent;
            if (wrap > 0 && ln.width > 0 && ln.width + w > room + 1e-9) {
                newLine(std::max(0.0, left));
                // A line does not begin with the blank that broke it.
                if (!r.isStack() && !r.text.empty() && r.text[0] == L' ') {
                    r.text.erase(0, 1);
                    w = runWidth(r);
                }
            }
            Line& target = lines.back();
            if (!r.isStack() && !target.runs.empty() && !target.runs.back().isStack() &&
                target.runs.back().fmt == r.fmt)
                target.runs.back().text += r.text;
            else
                target.runs.push_back(r);
            target.width += w;
            target.ascent = std::max(target.ascent, runAscent(r));
            target.descent = std::max(target.descent, runDescent(r));
        };
        for (const auto& run : para.runs) {
            if (run.isStack()) {
                place(run);
                continue;
            }
            std::wstring piece;
            auto flush = [&] {
                if (!piece.empty()) place(Run{piece, run.fmt, {}});
                piece.clear();
            };
            for (wchar_t ch : run.text) {
                if (ch == L' ' || isWide(ch)) {
                    flush();
                    piece = std::wstring(1, ch);
                    if (isWide(ch)) flush();
                    continue;
                }
                piece += ch;
            }
            flush();
        }
        if (lines.back().ascent == 0) {
            lines.back().ascent = baseHeight;
            lines.back().descent = baseHeight / 3;
        }
        lines.back().lastOfParagraph = true;
    }

    // Line spacing: "at least" spaces a line from the one above by what the two reach
    // below and above their baselines and a third of the text height between them, never
    // less than the text height's pitch (5/3 of it); "exactly" (style 2) by that pitch.
    const double factor = m.lineSpacingFactor();
    const double pitch = baseHeight * 5.0 / 3.0;
    auto gap = [&](const Line& above, const Line& below) {
        if (m.lineSpacingStyle == 2) return factor * pitch;
        return factor * std::max(pitch, above.descent + below.ascent + baseHeight / 3);
    };

    // Columns: a line goes on in the next column after a column break, or
    // when it would end below the column's height; static columns stop at
    // their count (the last holds the rest), dynamic ones at none.
    std::size_t maxColumns = !inColumns ? 1 : cols.type == 1 ? std::size_t(std::max(cols.count, 1)) : lines.size();
    const double definedHeight = clampSize(m.definedHeight) > 0        ? clampSize(m.definedHeight)
                                 : clampSize(m.extendedDataHeight) > 0 ? clampSize(m.extendedDataHeight)
                                                                       : clampSize(m.height());
    auto heightOf = [&](std::size_t c) {
        if (!inColumns) return 0.0;
        if (cols.type == 2 && !cols.autoHeight && c < cols.heights.size() && clampSize(cols.heights[c]) > 0)
            return clampSize(cols.heights[c]);
        return definedHeight;
    };
    // Each line's column and the depth of its baseline below the column's top.
    std::vector<std::size_t> columnOf(lines.size());
    std::vector<double> depth(lines.size());
    std::size_t column = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            depth[i] = lines[i].ascent;
        } else {
            double next = depth[i - 1] + gap(lines[i - 1], lines[i]);
            double limit = heightOf(column);
            bool full = limit > 0 && next > limit + 1e-9;
            if ((lines[i].columnBreak || full) && column + 1 < maxColumns) {
                ++column;
                depth[i] = lines[i].ascent;
            } else {
                depth[i] = next;
            }
        }
        columnOf[i] = column;
    }
    std::size_t used = column + 1;
    std::vector<double> columnHeight(used, 0.0);
    for (std::size_t i = 0; i < lines.size(); ++i) columnHeight[columnOf[i]] = depth[i];
    double total = *std::max_element(columnHeight.begin(), columnHeight.end());
    double frameHeight = total;
    if (inColumns)
        for (std::size_t c = 0; c < used; ++c) frameHeight = std::max(frameHeight, heightOf(c));

    double widest = 0;
    for (const Line& ln : lines) widest = std::max(widest, ln.indent + ln.width + ln.rightIndent);
    double boxWidth =
        inColumns ? double(used) * columnWidth + double(used - 1) * gutter : (wrap > 0 ? wrap : widest);
    double cellWidth = inColumns ? columnWidth : boxWidth;
    int attachColumn = (int(m.attachment()) - 1) % 3; // 0 left, 1 centre, 2 right
    int attachRow = (int(m.attachment()) - 1) / 3;    // 0 top, 1 middle, 2 bottom
    double boxLeft = attachColumn == 0 ? 0.0 : attachColumn == 1 ? -boxWidth / 2 : -boxWidth;
    double top = attachRow == 0 ? 0.0 : attachRow == 1 ? total / 2 : total;

    MTextLayout out;
    out.left = boxLeft;
    out.right = boxLeft + boxWidth;
    out.top = top;
    out.bottom = top - (frameHeight > 0 ? frameHeight : baseHeight);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        std::size_t shown = cols.flowReversed && inColumns ? used - 1 - columnOf[i] : columnOf[i];
        double cellLeft = boxLeft + double(shown) * (columnWidth + gutter);
        int align = ln.align == ParaAlign::byAttachment                               ? attachColumn
                    : ln.align == ParaAlign::left || ln.align == ParaAlign::justified ? 0
                    : ln.align == ParaAlign::center                                   ? 1
                                                                                      : 2;
        // The line stands between its indents.
        const double room = cellWidth - ln.indent - ln.rightIndent;
        double x = cellLeft + ln.indent +
                   (align == 0   ? 0.0
                    : align == 1 ? (room - ln.width) / 2
                                 : room - ln.width);
        // A justified line but the paragraph's last spreads what room is left over its blanks
        // (those between words, not those that end it).
        double spread = 0.0;
        if (ln.align == ParaAlign::justified && !ln.lastOfParagraph && wrap > 0 && room > ln.width) {
            std::size_t blanks = 0, trailing = 0;
            for (const auto& r : ln.runs) {
                if (r.isStack()) {
                    trailing = 0;
                    continue;
                }
                for (wchar_t ch : r.text) {
                    if (ch == L' ')
                        ++blanks, ++trailing;
                    else
                        trailing = 0;
                }
            }
            if (blanks > trailing) spread = (room - ln.width) / double(blanks - trailing);
        }
        double baseline = top - depth[i];
        for (const auto& r : ln.runs) {
            MText::LineRun lr;
            lr.height = r.fmt.height;
            lr.widthFactor = r.fmt.widthFactor;
            lr.oblique = r.fmt.oblique;
            lr.color = r.fmt.color;
            lr.hasColor = r.fmt.hasColor;
            lr.font = r.fmt.font;
            lr.bold = r.fmt.bold;
            lr.italic = r.fmt.italic;
            lr.underline = r.fmt.underline;
            lr.overline = r.fmt.overline;
            lr.strikeThrough = r.fmt.strike;
            lr.column = int(columnOf[i]);
            double w = runWidth(r);
            if (!r.isStack() && spread > 0) {
                // Each word with the blank after it, the next moved on by the spread.
                std::size_t from = 0;
                while (from < r.text.size()) {
                    std::size_t blank = r.text.find(L' ', from);
                    std::size_t end = blank == std::wstring::npos ? r.text.size() : blank + 1;
                    lr.text = r.text.substr(from, end - from);
                    lr.offset = {x, baseline};
                    out.runs.push_back(lr);
                    x += textWidth(lr.text, r.fmt.height, r.fmt.widthFactor) +
                         (blank == std::wstring::npos ? 0.0 : spread);
                    from = end;
                }
                continue;
            }
            if (!r.isStack()) {
                lr.text = r.text;
                lr.offset = {x, baseline};
                if (!lr.text.empty()) out.runs.push_back(lr);
                x += w;
                continue;
            }
            // A stack: its two pieces, and its bar or diagonal.
            const double h = r.fmt.height;
            const double topWidth = pieceWidth(r.stack.top, r.fmt),
                         bottomWidth = pieceWidth(r.stack.bottom, r.fmt);
            lr.height = h * kStackScale;
            MText::LineRun upper = lr, lower = lr;
            upper.text = r.stack.top;
            lower.text = r.stack.bottom;
            Stroke bar{{}, {}, r.fmt.color, r.fmt.hasColor};
            bool drawBar = true;
            if (r.stack.kind == L'#') {
                upper.offset = {x, baseline + kDiagonalTopAt * h};
                lower.offset = {x + topWidth + kDiagonalWidth * h, baseline + kDiagonalBottomAt * h};
                const double middle = x + topWidth + kDiagonalWidth * h / 2;
                bar.from = {middle - kDiagonalRun * h / 2, baseline + kDiagonalBottomAt * h};
                bar.to = {middle + kDiagonalRun * h / 2, baseline + (kDiagonalTopAt + kStackScale) * h};
            } else {
                bool centred = r.stack.kind == L'/';
                double inner = w - 2 * kStackPad * h;
                upper.offset = {x + kStackPad * h + (centred ? (inner - topWidth) / 2 : 0.0),
                                baseline + kStackTopAt * h};
                lower.offset = {x + kStackPad * h + (centred ? (inner - bottomWidth) / 2 : 0.0),
                                baseline + kStackBottomAt * h};
                bar.from = {x + kStackPad * h / 2, baseline + kStackBarAt * h};
                bar.to = {x + w - kStackPad * h / 2, baseline + kStackBarAt * h};
                drawBar = centred;
            }
            if (!upper.text.empty()) out.runs.push_back(upper);
            if (!lower.text.empty()) out.runs.push_back(lower);
            if (drawBar) out.strokes.push_back(bar);
            x += w;
        }
    }
    addInk(out);
    return out;
}

std::vector<MText::LineRun> MText::layoutLines() const {
    return layOut(*this).runs;
}

void MText::frame(double& left, double& bottom, double& right, double& top) const {
    MTextLayout l = layOut(*this);
    left = l.left;
    bottom = l.bottom;
    right = l.right;
    top = l.top;
}

double MText::actualWidth() const {
    auto runs = layoutLines();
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
    double top = -1e300, bottom = 1e300;
    for (const auto& r : runs) {
        top = std::max(top, r.offset.y + r.height);
        bottom = std::min(bottom, r.offset.y);
    }
    return top - bottom;
}

double MText::backgroundMargin() const {
    if (!(backgroundFlags & (1 | 2 | 16))) return 0.0;
    // Scales outside the host's range of 1 to 5 are taken as its nearest end.
    double scale = std::isfinite(backgroundScale) ? std::clamp(backgroundScale, 1.0, 5.0) : 1.5;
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
        if (rb->restype == 1000) {
            if (rb->str == L"ACAD_MTEXT_TEXT_BORDERS_BEGIN") inBorders = true;
            if (rb->str == L"ACAD_MTEXT_TEXT_BORDERS_END") inBorders = false;
        } else if (inBorders && rb->restype == 1005) {
            ObjectId id = db->idFromHandle(Handle(rb->integer));
            const auto* e = id == m.objectId() ? nullptr : peekAs<Entity>(id);
            if (e && !e->isErased() && !dynamic_cast<const MText*>(e)) return true;
        }
    }
    return false;
}

bool MText::isDrawnByMainText() const {
    if (columnOf.isNull() || columnOf == objectId()) return false;
    const auto* main = peekAs<MText>(columnOf);
    // A main text is no linked column itself: links never run in a circle.
    return main && !main->isErased() && main->columnOf.isNull() &&
           std::find(main->linkedColumns.begin(), main->linkedColumns.end(), objectId()) !=
               main->linkedColumns.end();
}

std::array<Point3d, 4> MText::boundingPoints() const {
    // A linked column is drawn by its main text: its own contents laid out at its own place
    // stand for it, so that measuring each column of a long text does not lay out the whole.
    const MTextLayout l = layOut(*this);
    // The fill and the frame reach their margin beyond the text's frame.
    const double margin = backgroundMargin();
    const double x0 = std::min(l.left - margin, l.inkLeft), x1 = std::max(l.right + margin, l.inkRight);
    const double y0 = std::min(l.bottom - margin, l.inkBottom), y1 = std::max(l.top + margin, l.inkTop);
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
    definedHeight *= lv;
    columns.width *= lu;
    columns.gutter *= lu;
    for (double& h : columns.heights) h *= lv;
    extendedDataHeight *= lv;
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
    auto size = [](const ResBuf* rb) {
        return rb->restype == 1040 && std::isfinite(rb->real) ? rb->real : 0.0;
    };
    for (const ResBuf* rb = x.get(); rb; rb = rb->next) {
        if (rb->restype == 1000) {
            const std::wstring& s = rb->str;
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
        if (part == Part::columns && rb->restype == 1005) linked.push_back(Handle(rb->integer));
        if (part != Part::info) continue;
        if (heights > 0 && rb->restype == 1040) {
            cols.heights.push_back(size(rb));
            --heights;
            continue;
        }
        heights = 0;
        long long value = rb->restype == 1070 || rb->restype == 1071 ? rb->integer : 0;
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
    if (!found) return false;
    columns = cols;
    extendedDataHeight = height;
    columnsInExtendedData = true;
    return true;
}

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
            if (heightIndex < columns.heights.size()) rb->real = columns.heights[heightIndex++];
            --heights;
            continue;
        }
        heights = 0;
        if (code < 0) {
            code = rb->restype == 1070 ? int(rb->integer) : 0;
            continue;
        }
        if (code == 48 && rb->restype == 1040) rb->real = columns.width;
        if (code == 49 && rb->restype == 1040) rb->real = columns.gutter;
        if (code == 50) heights = std::size_t(std::clamp<long long>(rb->integer, 0, 32767));
        code = -1;
    }
    if (x) setXData(x);
}

Status MText::subExplode(EntityList& pieces) const {
    Vector3d u = direction_.normal(), v = normal_.crossProduct(u).normal();
    double rot = rotation();
    for (const auto& r : layoutLines()) {
        auto t = std::make_unique<Text>();
        t->copyEntityFrom(*this);
        t->setNormal(normal_);
        Point3d w = location_ + u * r.offset.x + v * r.offset.y;
        Point3d p = normal_ == Vector3d::zAxis() ? w : w.transformedBy(Matrix3d::worldToPlane(normal_));
        t->setPosition(p);
        t->setAlignmentPoint(p);
        t->setTextString(r.text);
        t->setHeight(r.height > 0 ? r.height : textHeight_);
        t->setWidthFactor(r.widthFactor);
        t->setOblique(r.oblique);
        t->setRotation(rot);
        if (!style_.isNull()) t->setTextStyle(style_);
        if (r.hasColor) t->setColor(r.color);
        pieces.push_back(std::move(t));
    }
    return Status::ok;
}

bool MText::subWorldDraw(DrawContext& ctx) const {
    Vector3d u = direction_.normal(), v = normal_.crossProduct(u).normal();
    // A linked column is drawn by its main text.
    if (isDrawnByMainText()) return true;
    DrawTraits saved = ctx.traits();
    MTextLayout layout = layOut(*this);
    if (backgroundFlags & (1 | 2 | 16)) {
        // The fill stands behind the text: it is drawn first.
        double margin = backgroundMargin();
        std::vector<Point3d> box;
        for (auto [x, y] : {std::pair{layout.left - margin, layout.bottom - margin},
                            std::pair{layout.right + margin, layout.bottom - margin},
                            std::pair{layout.right + margin, layout.top + margin},
                            std::pair{layout.left - margin, layout.top + margin}})
            box.push_back(location_ + u * x + v * y);
        if (backgroundFlags & (1 | 2)) {
            // The window's colour (and a fill without a colour) is the paper's white.
            if (!(backgroundFlags & 2) && backgroundTrueColor >= 0 && backgroundTrueColor <= 0xFFFFFF)
                ctx.setTrueColor(Color::fromRgb(std::uint8_t(backgroundTrueColor >> 16),
                                                std::uint8_t(backgroundTrueColor >> 8),
                                                std::uint8_t(backgroundTrueColor)));
            else if (!(backgroundFlags & 2) && backgroundColorIndex >= 1 && backgroundColorIndex <= 255)
                ctx.setColor(backgroundColorIndex);
            else
                ctx.setTrueColor(Color::fromRgb(255, 255, 255));
            ctx.setFillType(true);
            ctx.polygon(box);
            ctx.setFillType(saved.filled);
            ctx.setTrueColor(saved.color);
        }
        // One frame: where the file keeps the frame as a polyline of its own, that one.
        if ((backgroundFlags & 16) && !hasBorderEntity(*this)) {
            box.push_back(box.front());
            ctx.polyline(box);
        }
    }
    for (const auto& r : layout.runs) {
        if (r.hasColor) ctx.setTrueColor(r.color);
        std::vector<TextLine> lines;
        if (r.underline) lines.push_back({0, r.text.size(), kUnderlineAt});
        if (r.overline) lines.push_back({0, r.text.size(), kOverlineAt});
        if (r.strikeThrough) lines.push_back({0, r.text.size(), kStrikeAt});
        ctx.setFontStyle(r.bold, r.italic);
        drawTextLine(ctx, location_ + u * r.offset.x + v * r.offset.y, u * (r.height * r.widthFactor), v * r.height,
                     r.oblique, r.text, style_, lines);
        ctx.setFontStyle(saved.bold, saved.italic);
        if (r.hasColor) ctx.setTrueColor(saved.color);
    }
    for (const Stroke& st : layout.strokes) {
        if (st.hasColor) ctx.setTrueColor(st.color);
        ctx.polyline(std::vector<Point3d>{location_ + u * st.from.x + v * st.from.y,
                                          location_ + u * st.to.x + v * st.to.y});
        if (st.hasColor) ctx.setTrueColor(saved.color);
    }
    return true;
}

void MText::copyMTextFrom(const MText& o) {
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
Status AttributeDefinition::setInvisible(bool v) { CAD_ASSERT_WRITE(); flags_ = v ? flags_ | 1 : flags_ & ~1; return Status::ok; }
Status AttributeDefinition::setConstant(bool v) { CAD_ASSERT_WRITE(); flags_ = v ? flags_ | 2 : flags_ & ~2; return Status::ok; }

Status AttributeDefinition::setMTextAttributeDefinition(const MText* mt) {
    CAD_ASSERT_WRITE();
    mtext_.reset(mt ? static_cast<MText*>(mt->clone()) : nullptr);
    return Status::ok;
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

std::wstring Attribute::mtextContentsOrText() const { return mtext_ ? mtext_->contents() : textString(); }

Status Attribute::setAttributeFromBlock(const AttributeDefinition* def, const Matrix3d& xform) {
    CAD_ASSERT_WRITE();
    if (!def) return Status::invalidInput;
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
    if (mtext_) return mtext_->getGeomExtents(ext);
    return Text::subGetGeomExtents(ext);
}

Status Attribute::subTransformBy(const Matrix3d& m) {
    Status s = Text::subTransformBy(m);
    if (s == Status::ok && mtext_) s = mtext_->transformBy(m);
    return s;
}

bool Attribute::subWorldDraw(DrawContext& ctx) const {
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
    if (mtext_) a->mtext_.reset(static_cast<MText*>(mtext_->clone()));
    return a;
}

} // namespace cad
