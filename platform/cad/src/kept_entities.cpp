#include "kept_entities.h"

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "dxf_codec.h"
#include "internal.h"

#include "os/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace cad {

namespace {

// ---- reading groups ----

double num(const RawGroup& g) {
    double v = std::wcstod(g.value.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}
long long integer(const RawGroup& g) {
    return std::wcstoll(g.value.c_str(), nullptr, 10);
}
Handle handleOf(const RawGroup& g) {
    return Handle(std::wcstoull(g.value.c_str(), nullptr, 16));
}

// The point whose x group is at i (its y and z groups, c + 10 and c + 20, follow it as files
// write them); i is left at the last group of the point.
Point3d pointAt(const RawGroups& g, std::size_t& i) {
    int c = g[i].code;
    Point3d p(num(g[i]), 0, 0);
    if (i + 1 < g.size() && g[i + 1].code == c + 10) p.y = num(g[++i]);
    if (i + 1 < g.size() && g[i + 1].code == c + 20) p.z = num(g[++i]);
    return p;
}

// Where the kind's own groups begin: after the proxy graphics (size, then 310 groups) that
// the file gave in the common part of the entity.
std::size_t ownStart(const RawGroups& g) {
    std::size_t i = 0;
    if (g.size() >= 2 && (g[0].code == 92 || g[0].code == 160) && g[1].code == 310)
        for (i = 1; i < g.size() && g[i].code == 310;) ++i;
    return i;
}

// The bytes of the 310 groups from i on, as their hexadecimal text gives them; false when a
// text is no hexadecimal.
bool hexBytes(const RawGroups& g, std::size_t i, std::string& bytes) {
    bytes.clear();
    for (; i < g.size() && g[i].code == 310; ++i) {
        const std::wstring& hex = g[i].value;
        if (hex.size() % 2) return false;
        for (std::size_t k = 0; k < hex.size(); k += 2) {
            auto digit = [](wchar_t c) {
                return c >= L'0' && c <= L'9'   ? int(c - L'0')
                       : c >= L'A' && c <= L'F' ? int(c - L'A' + 10)
                       : c >= L'a' && c <= L'f' ? int(c - L'a' + 10)
                                                : -1;
            };
            int hi = digit(hex[k]), lo = digit(hex[k + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(char(hi * 16 + lo));
        }
    }
    return true;
}

// The proxy graphics of the groups as bytes: the 310 groups after a size group (92 or 160),
// at the start (an entity of an unknown class) or anywhere (a proxy entity, where they follow
// its class ids). Empty when there are none or their text is no hexadecimal.
std::string proxyGraphicsOf(const RawGroups& g, bool anywhere) {
    std::size_t i = 0;
    for (; i + 1 < g.size(); ++i) {
        if ((g[i].code == 92 || g[i].code == 160) && g[i + 1].code == 310) break;
        if (!anywhere) return {};
    }
    std::string bytes;
    return i + 1 < g.size() && hexBytes(g, i + 1, bytes) ? bytes : std::string();
}

bool finite(const Point3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A colour as the files of these kinds give it in 32 bits: 0xC2 in the high byte for a true
// colour, 0xC3 for an index; ByLayer, ByBlock and others keep the entity's colour.
void setRawColor(DrawContext& ctx, long long raw, const Color& entityColor) {
    auto v = std::uint32_t(raw);
    unsigned method = v >> 24;
    if (method == 0xC2)
        ctx.setTrueColor(Color::fromRgb(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)));
    else if (method == 0xC3 && (v & 0xFF) >= 1)
        ctx.setColor(int(v & 0xFF));
    else
        ctx.setTrueColor(entityColor);
}

// A closed filled arrowhead: its tip at the point, its length along the direction (a unit
// vector pointing from the tip into the line), a third of its length wide.
void arrowhead(DrawContext& ctx, const Point3d& tip, const Vector3d& along, const Vector3d& normal,
               double size) {
    if (!(size > 0) || !std::isfinite(size)) return;
    Vector3d side = normal.crossProduct(along).normal() * (size / 6);
    Point3d base = tip + along * size;
    bool filled = ctx.traits().filled;
    ctx.setFillType(true);
    ctx.polygon({tip, base + side, base - side, tip});
    ctx.setFillType(filled);
}

// A path through the points: straight, or a smooth curve through them.
std::vector<Point3d> path(const std::vector<Point3d>& pts, bool smooth, double deviation) {
    if (!smooth || pts.size() < 3) return pts;
    Spline s;
    if (s.setFitData(pts) != Status::ok) return pts;
    std::vector<Point3d> out;
    s.samplePoints(deviation, out);
    return out.size() >= 2 ? out : pts;
}

// ---- blocks ----

// The index of the group naming the block a table or a dimension kind draws through: its
// first group 2 (the groups' size when there is none).
std::size_t blockNameIndex(const RawGroups& g) {
    std::size_t i = ownStart(g);
    while (i < g.size() && g[i].code != 2) ++i;
    return i;
}

const std::wstring* blockName(const RawGroups& g) {
    const std::size_t i = blockNameIndex(g);
    return i < g.size() ? &g[i].value : nullptr;
}

bool drawsThroughNamedBlock(const std::wstring& t) {
    return t == L"ACAD_TABLE" || t == L"ARC_DIMENSION" || t == L"LARGE_RADIAL_DIMENSION";
}

// Draws a block as a reference of it placed so, under the traits of the entity drawing it
// (its own contents by layer "0" and ByBlock take them); references' limits on nesting hold.
void drawReference(DrawContext& ctx, ObjectId blockId, const Point3d& position, const Vector3d& normal,
                   double rotation, const Vector3d& scale) {
    BlockReference ref;
    if (ref.setBlockTableRecord(blockId) != Status::ok || ref.setPosition(position) != Status::ok ||
        ref.setNormal(normal) != Status::ok || ref.setRotation(rotation) != Status::ok ||
        ref.setScaleFactors(scale) != Status::ok)
        return;
    ref.worldDraw(ctx);
}

ObjectId objectOfHandle(const Entity& e, Handle h) {
    return e.database() && h ? e.database()->idFromHandle(h) : ObjectId();
}

// The blocks being drawn through kept entities on this thread, innermost last.
thread_local std::vector<ObjectId> keptBlocksDrawn;

// Draws the block a kept entity draws through, placed so: unless the block holds the entity
// (the space or block being drawn) or is being drawn through a kept entity already. Such a
// block reaches itself, and drawing it again would only repeat what is being drawn, level on
// level; it is drawn once.
void drawKeptBlock(const Entity& e, DrawContext& ctx, ObjectId blockId, const Point3d& position,
                   const Vector3d& normal, double rotation, const Vector3d& scale) {
    if (blockId.isNull() || blockId == e.ownerId() ||
        std::find(keptBlocksDrawn.begin(), keptBlocksDrawn.end(), blockId) != keptBlocksDrawn.end())
        return;
    struct Entered {
        explicit Entered(ObjectId id) { keptBlocksDrawn.push_back(id); }
        ~Entered() { keptBlocksDrawn.pop_back(); }
    } entered(blockId);
    drawReference(ctx, blockId, position, normal, rotation, scale);
}

// ---- the kinds ----

void draw3dFace(const RawGroups& g, DrawContext& ctx) {
    Point3d p[4];
    bool have[4] = {};
    long long hidden = 0;
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        int c = g[i].code;
        if (c >= 10 && c <= 13) {
            p[c - 10] = pointAt(g, i);
            have[c - 10] = true;
        } else if (c == 70) {
            hidden = integer(g[i]);
        }
    }
    if (!have[3]) p[3] = p[2];
    // Edge k runs from corner k to the next; bit k of group 70 hides it.
    for (int k = 0; k < 4; ++k) {
        const Point3d &a = p[k], &b = p[(k + 1) % 4];
        if ((hidden & (1 << k)) || a.isEqualTo(b) || !finite(a) || !finite(b)) continue;
        ctx.linetypedPolyline({a, b});
    }
}

void drawTrace(const RawGroups& g, DrawContext& ctx) {
    Point3d p[4];
    Vector3d normal = Vector3d::zAxis();
    bool have3 = false;
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        int c = g[i].code;
        if (c >= 10 && c <= 13) {
            have3 = have3 || c == 13;
            p[c - 10] = pointAt(g, i);
        } else if (c == 210) {
            Vector3d n = pointAt(g, i).asVector();
            if (!n.isZeroLength()) normal = n.normal();
        }
    }
    if (!have3) p[3] = p[2];
    // Filled as a solid of the same corners.
    Solid solid(p[0], p[1], p[2], p[3]);
    solid.setNormal(normal);
    solid.worldDraw(ctx);
}

void drawXline(const RawGroups& g, DrawContext& ctx, bool bothWays) {
    Point3d base;
    Vector3d dir;
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        if (g[i].code == 10)
            base = pointAt(g, i);
        else if (g[i].code == 11)
            dir = pointAt(g, i).asVector();
    }
    ctx.infiniteLine(base, dir, bothWays);
}

// The arrowhead size of a dimension style (DIMASZ x DIMSCALE), the entity's own overrides
// (extended data "ACAD", DSTYLE) first.
double arrowSize(const Entity& e, const std::wstring& styleName) {
    double size = 0.18, scale = 1.0;
    if (Database* db = e.database()) {
        DimStyleTable* table = nullptr;
        if (auto* t = peekAs<DimStyleTable>(db->dimStyleTableId())) table = t;
        ObjectId id;
        if (table &&
            (table->getAt(styleName, id) == Status::ok || table->getAt(L"Standard", id) == Status::ok))
            if (auto* style = peekAs<DimStyleTableRecord>(id))
                // The style keeps its variables as the file's text.
                for (const ResBuf* rb = style->variables.get(); rb; rb = rb->next) {
                    if (rb->restype == 41) size = std::wcstod(rb->str.c_str(), nullptr);
                    if (rb->restype == 40) scale = std::wcstod(rb->str.c_str(), nullptr);
                }
    }
    ResBufChain x(e.xData(L"ACAD"));
    for (const ResBuf* rb = x.get(); rb && rb->next; rb = rb->next)
        if (rb->restype == 1070 && rb->next->restype == 1040) {
            if (rb->integer == 41) size = rb->next->real;
            if (rb->integer == 40) scale = rb->next->real;
        }
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    return std::isfinite(size) ? size * scale : 0.0;
}

void drawLeader(const Entity& e, const RawGroups& g, DrawContext& ctx) {
    std::vector<Point3d> pts;
    bool arrow = true, spline = false;
    std::wstring style = L"Standard";
    Vector3d normal = Vector3d::zAxis();
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        int c = g[i].code;
        if (c == 10)
            pts.push_back(pointAt(g, i));
        else if (c == 3)
            style = g[i].value;
        else if (c == 71)
            arrow = integer(g[i]) != 0;
        else if (c == 72)
            spline = integer(g[i]) == 1;
        else if (c == 210) {
            Vector3d n = pointAt(g, i).asVector();
            if (!n.isZeroLength()) normal = n.normal();
        }
    }
    if (pts.size() < 2) return;
    // The path runs through every vertex, its hook line included.
    ctx.linetypedPolyline(path(pts, spline, ctx.chordError()));
    Vector3d first = pts[1] - pts[0];
    if (arrow && !first.isZeroLength()) arrowhead(ctx, pts[0], first.normal(), normal, arrowSize(e, style));
}

// A multileader as its groups give it: its context data (between "300 CONTEXT_DATA{" and its
// "301 }"), its leaders ("302 LEADER{" .. "303 }") with their lines ("304 LEADER_LINE{" ..
// "305 }"), its text or block content, and the groups after the context data.
struct MultiLeader {
    struct Line {
        std::vector<Point3d> pts;
        std::optional<long long> color;
    };
    struct Leader {
        Point3d last;
        Vector3d dogleg{1, 0, 0};
        double doglegLength = 0.0;
        bool horizontal = true;
        std::vector<Line> lines;
    };
    std::vector<Leader> leaders;
    double arrow = 0.0, textHeight = 0.0;
    bool hasText = false, hasBlock = false;
    std::wstring text;
    Point3d textAt, blockAt;
    Vector3d textDir{1, 0, 0}, textNormal = Vector3d::zAxis(), blockNormal = Vector3d::zAxis();
    Vector3d blockScale{1, 1, 1};
    double textWidth = 0.0, textRotation = 0.0, blockRotation = 0.0, spacing = 1.0;
    int alignment = 1;
    long long textColor = 0, blockColor = 0;
    Handle textStyle = 0, block = 0;
    // The groups after the context data.
    int leaderType = 1;
    bool dogleg = true;
    double arrowDefault = 0.0;
    std::optional<long long> lineColor;
};

MultiLeader readMultiLeader(const RawGroups& g) {
    MultiLeader ml;
    std::size_t i = ownStart(g);
    int depth = 0; // 1 in the context data, 2 in a leader, 3 in a leader line
    enum class Content { none, text, block } content = Content::none;
    for (; i < g.size(); ++i) {
        const RawGroup& r = g[i];
        int c = r.code;
        if (c == 300 && r.value == L"CONTEXT_DATA{") {
            depth = 1;
            continue;
        }
        if (depth == 1 && c == 302) {
            depth = 2;
            ml.leaders.emplace_back();
            continue;
        }
        if (depth == 2 && c == 304 && r.value == L"LEADER_LINE{") {
            depth = 3;
            ml.leaders.back().lines.emplace_back();
            continue;
        }
        if ((depth == 3 && c == 305) || (depth == 2 && c == 303) || (depth == 1 && c == 301)) {
            --depth;
            continue;
        }
        if (depth == 3) {
            MultiLeader::Line& l = ml.leaders.back().lines.back();
            if (c == 10)
                l.pts.push_back(pointAt(g, i));
            else if (c == 92)
                l.color = integer(r);
        } else if (depth == 2) {
            MultiLeader::Leader& l = ml.leaders.back();
            if (c == 10)
                l.last = pointAt(g, i);
            else if (c == 11)
                l.dogleg = pointAt(g, i).asVector();
            else if (c == 40)
                l.doglegLength = num(r);
            else if (c == 271)
                l.horizontal = integer(r) == 0;
        } else if (depth == 1) {
            // Content groups follow their flag (290 text, 296 block) until a group of the
            // context itself.
            if (c == 290) {
                ml.hasText = integer(r) != 0;
                content = ml.hasText ? Content::text : Content::none;
                continue;
            }
            if (c == 296) {
                ml.hasBlock = integer(r) != 0;
                content = ml.hasBlock ? Content::block : Content::none;
                continue;
            }
            if (content == Content::text) {
                if (c == 304)
                    ml.text = r.value;
                else if (c == 11)
                    ml.textNormal = pointAt(g, i).asVector();
                else if (c == 340)
                    ml.textStyle = handleOf(r);
                else if (c == 12)
                    ml.textAt = pointAt(g, i);
                else if (c == 13)
                    ml.textDir = pointAt(g, i).asVector();
                else if (c == 42)
                    ml.textRotation = num(r);
                else if (c == 43)
                    ml.textWidth = num(r);
                else if (c == 45)
                    ml.spacing = num(r);
                else if (c == 90)
                    ml.textColor = integer(r);
                else if (c == 171)
                    ml.alignment = int(integer(r));
                continue;
            }
            if (content == Content::block) {
                if (c == 341)
                    ml.block = handleOf(r);
                else if (c == 14)
                    ml.blockNormal = pointAt(g, i).asVector();
                else if (c == 15)
                    ml.blockAt = pointAt(g, i);
                else if (c == 16)
                    ml.blockScale = pointAt(g, i).asVector();
                else if (c == 46)
                    ml.blockRotation = num(r);
                else if (c == 93)
                    ml.blockColor = integer(r);
                continue;
            }
            if (c == 41)
                ml.textHeight = num(r);
            else if (c == 140)
                ml.arrow = num(r);
        } else {
            if (c == 170)
                ml.leaderType = int(integer(r));
            else if (c == 91)
                ml.lineColor = integer(r);
            else if (c == 291)
                ml.dogleg = integer(r) != 0;
            else if (c == 42)
                ml.arrowDefault = num(r);
        }
    }
    return ml;
}

void drawMultiLeader(const Entity& e, const RawGroups& g, DrawContext& ctx) {
    const Color entityColor = ctx.traits().color;
    MultiLeader ml = readMultiLeader(g);
    if (!(ml.arrow > 0)) ml.arrow = ml.arrowDefault;

    // Leader lines from the arrowhead to the landing, then the landing (dogleg).
    if (ml.leaderType != 0)
        for (const MultiLeader::Leader& l : ml.leaders)
            for (const MultiLeader::Line& line : l.lines) {
                std::vector<Point3d> pts = line.pts;
                pts.push_back(l.last);
                if (l.horizontal && ml.dogleg && ml.leaderType != 2 && !l.dogleg.isZeroLength() &&
                    l.doglegLength > 0)
                    pts.push_back(l.last + l.dogleg.normal() * l.doglegLength);
                std::vector<Point3d> chain;
                for (const Point3d& p : pts)
                    if (finite(p) && (chain.empty() || !chain.back().isEqualTo(p))) chain.push_back(p);
                if (chain.size() < 2) continue;
                setRawColor(ctx, line.color ? *line.color : ml.lineColor ? *ml.lineColor : 0, entityColor);
                ctx.linetypedPolyline(path(chain, ml.leaderType == 2, ctx.chordError()));
                arrowhead(ctx, chain[0], (chain[1] - chain[0]).normal(),
                          ml.textNormal.isZeroLength() ? Vector3d::zAxis() : ml.textNormal.normal(),
                          ml.arrow);
            }

    if (ml.hasText && !ml.text.empty() && ml.textHeight > 0 && finite(ml.textAt)) {
        MText m;
        m.setLocation(ml.textAt);
        if (!ml.textNormal.isZeroLength()) m.setNormal(ml.textNormal.normal());
        if (!ml.textDir.isZeroLength())
            m.setDirection(ml.textDir.normal());
        else
            m.setRotation(ml.textRotation);
        m.setTextHeight(ml.textHeight);
        m.setWidth(ml.textWidth > 0 ? ml.textWidth : 0.0);
        m.setAttachment(ml.alignment == 2   ? MText::kTopCenter
                        : ml.alignment == 3 ? MText::kTopRight
                                            : MText::kTopLeft);
        if (ml.spacing > 0) m.setLineSpacingFactor(ml.spacing);
        ObjectId style = objectOfHandle(e, ml.textStyle);
        if (!peekAs<TextStyleTableRecord>(style) && e.database())
            style = e.database()->textStyleId(L"Standard");
        if (!style.isNull()) m.setTextStyle(style);
        m.setContents(ml.text);
        setRawColor(ctx, ml.textColor, entityColor);
        m.worldDraw(ctx);
    }

    if (ml.hasBlock && finite(ml.blockAt)) {
        ObjectId id = objectOfHandle(e, ml.block);
        if (peekAs<BlockTableRecord>(id)) {
            setRawColor(ctx, ml.blockColor, entityColor);
            drawKeptBlock(e, ctx, id, ml.blockAt,
                          ml.blockNormal.isZeroLength() ? Vector3d::zAxis() : ml.blockNormal.normal(),
                          ml.blockRotation, ml.blockScale);
        }
    }
    ctx.setTrueColor(entityColor);
}

// A multiline: its elements (from its style: offsets, colours and linetypes) through the
// points the file keeps for each vertex, with the style's fill, joints and caps.
void drawMLine(const Entity& e, const RawGroups& g, DrawContext& ctx) {
    const DrawTraits entity = ctx.traits();
    struct Vertex {
        Point3d at;
        Vector3d miter;
        std::vector<std::vector<double>> params; // per element: miter offset, then breaks
    };
    std::vector<Vertex> verts;
    std::wstring styleName = L"Standard";
    Handle styleHandle = 0;
    long long flags = 0;
    Vector3d normal = Vector3d::zAxis();
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        const RawGroup& r = g[i];
        switch (r.code) {
        case 2:
            styleName = r.value;
            break;
        case 340:
            styleHandle = handleOf(r);
            break;
        case 71:
            flags = integer(r);
            break;
        case 210: {
            Vector3d n = pointAt(g, i).asVector();
            if (!n.isZeroLength()) normal = n.normal();
            break;
        }
        case 11:
            verts.push_back({pointAt(g, i), {}, {}});
            break;
        case 13:
            if (!verts.empty()) verts.back().miter = pointAt(g, i).asVector();
            break;
        case 74:
            if (!verts.empty()) verts.back().params.emplace_back();
            break;
        case 41:
            if (!verts.empty() && !verts.back().params.empty()) verts.back().params.back().push_back(num(r));
            break;
        default:
            break;
        }
    }
    if (verts.empty() || verts.front().params.empty()) return;

    // The style: a kept object of the file, by its handle or by name in the style dictionary.
    const RawObject* style = nullptr;
    if (auto* s = peekAs<RawObject>(objectOfHandle(e, styleHandle)); s && s->dxfName == L"MLINESTYLE")
        style = s;
    if (!style && e.database())
        if (auto* nod = peekAs<Dictionary>(e.database()->namedObjectsDictionaryId())) {
            ObjectId dictId, id;
            if (nod->getAt(L"ACAD_MLINESTYLE", dictId) == Status::ok)
                if (auto* dict = peekAs<Dictionary>(dictId); dict && dict->getAt(styleName, id) == Status::ok)
                    if (auto* s = peekAs<RawObject>(id); s && s->dxfName == L"MLINESTYLE") style = s;
        }
    struct Element {
        long long color = 256;
        std::wstring linetype = L"BYLAYER";
    };
    std::vector<Element> elements;
    long long styleFlags = 0, fillColor = 256;
    if (style) {
        bool inElements = false;
        for (const RawGroup& r : style->groups) {
            if (r.code == 71)
                inElements = true;
            else if (!inElements && r.code == 70)
                styleFlags = integer(r);
            else if (!inElements && r.code == 62)
                fillColor = integer(r);
            else if (inElements && r.code == 49)
                elements.emplace_back();
            else if (inElements && r.code == 62 && !elements.empty())
                elements.back().color = integer(r);
            else if (inElements && r.code == 6 && !elements.empty())
                elements.back().linetype = r.value;
        }
    }

    // Each element's points; the elements ordered by their offset at the first vertex.
    std::size_t count = verts.front().params.size();
    std::vector<std::vector<Point3d>> lines(count);
    for (const Vertex& v : verts)
        for (std::size_t k = 0; k < count && k < v.params.size(); ++k)
            if (!v.params[k].empty()) lines[k].push_back(v.at + v.miter * v.params[k][0]);
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k) order[k] = k;
    auto offsetAt0 = [&](std::size_t k) {
        return verts.front().params[k].empty() ? 0.0 : verts.front().params[k][0];
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return offsetAt0(a) > offsetAt0(b); });
    const bool closed = flags & 2;
    const std::size_t top = order.front(), bottom = order.back();
    auto complete = [&](std::size_t k) { return lines[k].size() == verts.size(); };

    auto setElement = [&](std::size_t k) {
        const Element* el = k < elements.size() ? &elements[k] : nullptr;
        long long c = el ? el->color : 256;
        if (c >= 1 && c <= 255)
            ctx.setColor(int(c));
        else
            ctx.setTrueColor(entity.color);
        ObjectId lt = entity.linetype;
        if (el && e.database() && !equalNoCase(el->linetype, L"BYLAYER") &&
            !equalNoCase(el->linetype, L"BYBLOCK")) {
            ObjectId id = e.database()->linetypeId(el->linetype);
            if (!id.isNull()) lt = id;
        }
        ctx.setLineType(lt);
    };
    auto restore = [&] {
        ctx.setTrueColor(entity.color);
        ctx.setLineType(entity.linetype);
    };

    // The fill between the outermost elements, below the lines.
    if ((styleFlags & 1) && count >= 2 && complete(top) && complete(bottom)) {
        std::vector<Point3d> area = lines[top];
        area.insert(area.end(), lines[bottom].rbegin(), lines[bottom].rend());
        if (fillColor >= 1 && fillColor <= 255) ctx.setColor(int(fillColor));
        bool filled = ctx.traits().filled;
        ctx.setFillType(true);
        ctx.polygon(area);
        ctx.setFillType(filled);
        restore();
    }
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<Point3d> pts = lines[k];
        if (closed && pts.size() > 2) pts.push_back(pts.front());
        if (pts.size() < 2) continue;
        setElement(k);
        ctx.linetypedPolyline(pts);
    }
    restore();
    if (count < 2 || !complete(top) || !complete(bottom)) return;
    // Joints: across the multiline at each inner vertex.
    if (styleFlags & 2)
        for (std::size_t j = closed ? 0 : 1; j + (closed ? 0 : 1) < verts.size(); ++j)
            ctx.polyline({lines[top][j], lines[bottom][j]});
    if (closed) return;
    // Caps: a line across, an arc round the outermost elements, arcs round the inner pairs.
    auto cap = [&](std::size_t j, long long line, long long outer, long long inner, const Vector3d& outward) {
        if (styleFlags & line) ctx.polyline({lines[top][j], lines[bottom][j]});
        auto arc = [&](const Point3d& a, const Point3d& b) {
            Point3d c = a + (b - a) * 0.5;
            Vector3d start = a - c;
            double r = start.length();
            if (!(r > 0)) return;
            double sweep = normal.crossProduct(start).dotProduct(outward) >= 0 ? kPi : -kPi;
            ctx.circularArc(c, r, normal, start, sweep);
        };
        if (styleFlags & outer) arc(lines[top][j], lines[bottom][j]);
        if (styleFlags & inner)
            for (std::size_t a = 1, b = count - 2; a < b; ++a, --b)
                if (complete(order[a]) && complete(order[b])) arc(lines[order[a]][j], lines[order[b]][j]);
    };
    Vector3d first = verts.size() > 1 ? verts[1].at - verts[0].at : Vector3d(1, 0, 0);
    Vector3d last = verts.size() > 1 ? verts.back().at - verts[verts.size() - 2].at : Vector3d(1, 0, 0);
    if (!(flags & 4)) cap(0, 16, 64, 32, -first);
    if (!(flags & 8)) cap(verts.size() - 1, 256, 1024, 512, last);
}

// A subdivision mesh at level 0: its edges as the file lists them, else its faces' edges.
void drawMesh(const RawGroups& g, DrawContext& ctx) {
    std::vector<Point3d> verts;
    std::vector<long long> faces, edges;
    int part = 0; // 1 vertices, 2 face list, 3 edge list, 4 what follows
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        int c = g[i].code;
        if (c == 92 && part == 0)
            part = 1;
        else if (c == 93 && part <= 1)
            part = 2;
        else if (c == 94 && part <= 2)
            part = 3;
        else if (c == 95 && part <= 3)
            part = 4;
        else if (part == 1 && c == 10)
            verts.push_back(pointAt(g, i));
        else if (part == 2 && c == 90)
            faces.push_back(integer(g[i]));
        else if (part == 3 && c == 90)
            edges.push_back(integer(g[i]));
    }
    auto valid = [&](long long k) { return k >= 0 && std::size_t(k) < verts.size(); };
    if (edges.size() >= 2) {
        for (std::size_t k = 0; k + 1 < edges.size(); k += 2)
            if (valid(edges[k]) && valid(edges[k + 1]))
                ctx.polyline({verts[std::size_t(edges[k])], verts[std::size_t(edges[k + 1])]});
        return;
    }
    for (std::size_t k = 0; k < faces.size();) {
        long long n = faces[k++];
        if (n < 0 || std::size_t(n) > faces.size() - k) break;
        std::vector<Point3d> ring;
        bool ok = n >= 2;
        for (long long j = 0; j < n; ++j) {
            ok = ok && valid(faces[k + std::size_t(j)]);
            if (ok) ring.push_back(verts[std::size_t(faces[k + std::size_t(j)])]);
        }
        k += std::size_t(n);
        if (!ok) continue;
        ring.push_back(ring.front());
        ctx.polyline(ring);
    }
}

bool drawKind(const Entity& e, const std::wstring& t, const RawGroups& g, DrawContext& ctx) {
    if (t == L"3DFACE")
        draw3dFace(g, ctx);
    else if (t == L"TRACE")
        drawTrace(g, ctx);
    else if (t == L"XLINE")
        drawXline(g, ctx, true);
    else if (t == L"RAY")
        drawXline(g, ctx, false);
    else if (t == L"LEADER")
        drawLeader(e, g, ctx);
    else if (t == L"MULTILEADER" || t == L"MLEADER")
        drawMultiLeader(e, g, ctx);
    else if (t == L"MLINE")
        drawMLine(e, g, ctx);
    else if (t == L"MESH")
        drawMesh(g, ctx);
    else if (drawsThroughNamedBlock(t)) {
        // Drawn through the anonymous block they reference: a table at its insertion point
        // (10), a dimension at its block's insertion (12), as dimensions are; the contents
        // move by that point.
        const int at = t == L"ACAD_TABLE" ? 10 : 12;
        Point3d where;
        for (std::size_t i = ownStart(g); i < g.size(); ++i)
            if (g[i].code == at) {
                where = pointAt(g, i);
                break;
            }
        const std::wstring* name = blockName(g);
        ObjectId id = name && e.database() ? e.database()->blockId(*name) : ObjectId();
        if (auto* block = peekAs<BlockTableRecord>(id); block && finite(where))
            drawKeptBlock(e, ctx, id, block->origin() + where.asVector(), Vector3d::zAxis(), 0.0, {1, 1, 1});
    } else {
        return false;
    }
    return true;
}

// ---- proxy graphics ----

// Bounded reads of little-endian values from one record of the graphics.
class Record {
public:
    Record(const std::string& b, std::size_t from, std::size_t to)
        : b_(b), start_(from), at_(from), end_(to) {}
    bool u32(std::uint32_t& v) {
        if (end_ - at_ < 4) return false;
        v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | std::uint8_t(b_[at_ + std::size_t(k)]);
        at_ += 4;
        return true;
    }
    bool f64(double& v) {
        if (end_ - at_ < 8) return false;
        std::uint64_t bits = 0;
        for (int k = 7; k >= 0; --k) bits = (bits << 8) | std::uint8_t(b_[at_ + std::size_t(k)]);
        std::memcpy(&v, &bits, sizeof v);
        at_ += 8;
        return std::isfinite(v);
    }
    bool point(Point3d& p) { return f64(p.x) && f64(p.y) && f64(p.z); }
    bool vector(Vector3d& v) { return f64(v.x) && f64(v.y) && f64(v.z); }
    // Room for n items of a size (counts from the file are checked before anything is made).
    bool room(std::uint64_t n, std::size_t size) const { return n <= (end_ - at_) / size; }
    // A string ended by a zero, padded to four bytes from the start of the record's data.
    bool text(std::wstring& s) {
        std::string bytes;
        while (at_ < end_ && b_[at_] != 0) bytes.push_back(b_[at_++]);
        if (at_ >= end_) return false;
        ++at_;
        s = os::fromAnsi(bytes);
        return pad();
    }
    // The same in UTF-16.
    bool wideText(std::wstring& s) {
        std::u16string units;
        for (;;) {
            if (end_ - at_ < 2) return false;
            char16_t u = char16_t(std::uint8_t(b_[at_]) | (std::uint8_t(b_[at_ + 1]) << 8));
            at_ += 2;
            if (u == 0) break;
            units.push_back(u);
        }
        s.clear();
        for (std::size_t k = 0; k < units.size(); ++k) {
            char32_t c = units[k];
            if (c >= 0xD800 && c < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
                units[k + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
            s.push_back(wchar_t(c));
        }
        return pad();
    }
    bool skip(std::size_t n) {
        if (end_ - at_ < n) return false;
        at_ += n;
        return true;
    }

private:
    bool pad() {
        std::size_t used = at_ - start_, rest = (4 - used % 4) % 4;
        at_ = std::min(end_, at_ + rest);
        return true;
    }
    const std::string& b_;
    std::size_t start_, at_, end_;
};

// The circle through three points (false when they lie on a line).
bool circleThrough(const Point3d& a, const Point3d& b, const Point3d& c, Point3d& center, Vector3d& normal) {
    Vector3d u = b - a, v = c - a, n = u.crossProduct(v);
    double nn = n.dotProduct(n);
    if (!(nn > 1e-24)) return false;
    Vector3d w =
        (n.crossProduct(u) * v.dotProduct(v) + v.crossProduct(n) * u.dotProduct(u)) * (1.0 / (2 * nn));
    center = a + w;
    normal = n.normal();
    return finite(center);
}

class GraphicsPainter {
public:
    explicit GraphicsPainter(DrawContext& ctx) : ctx_(ctx), entity_(ctx.traits()) {}
    ~GraphicsPainter() {
        for (; pushed_ > 0; --pushed_) ctx_.popModelTransform();
        ctx_.setTrueColor(entity_.color);
        ctx_.setLineWeight(entity_.lineWeight);
        ctx_.setFillType(entity_.filled);
    }

    void record(std::uint32_t type, Record& r) {
        switch (type) {
        case 2: { // circle: centre, radius, normal
            Point3d c;
            double radius;
            Vector3d n;
            if (r.point(c) && r.f64(radius) && r.vector(n) && radius > 0) ctx_.circle(c, radius, unit(n));
            break;
        }
        case 3: { // circle through three points
            Point3d a, b, c, center;
            Vector3d n;
            if (r.point(a) && r.point(b) && r.point(c) && circleThrough(a, b, c, center, n))
                ctx_.circle(center, (a - center).length(), n);
            break;
        }
        case 4: { // arc: centre, radius, normal, start vector, sweep
            Point3d c;
            double radius, sweep;
            Vector3d n, start;
            if (r.point(c) && r.f64(radius) && r.vector(n) && r.vector(start) && r.f64(sweep) && radius > 0 &&
                !start.isZeroLength())
                ctx_.circularArc(c, radius, unit(n), start, std::clamp(sweep, -2 * kPi, 2 * kPi));
            break;
        }
        case 5: { // arc through three points, from the first over the second to the third
            Point3d a, b, c, center;
            Vector3d n;
            if (!(r.point(a) && r.point(b) && r.point(c) && circleThrough(a, b, c, center, n))) break;
            Vector3d sa = a - center, sc = c - center;
            double sweep = std::atan2(n.dotProduct(sa.crossProduct(sc)), sa.dotProduct(sc));
            if (sweep < 0) sweep += 2 * kPi;
            ctx_.circularArc(center, sa.length(), n, sa, sweep);
            break;
        }
        case 6:  // polyline
        case 7:  // polygon
        case 32: // polyline with a normal
        {
            std::vector<Point3d> pts;
            if (!points(r, pts, type == 32 ? 1 : 0)) break;
            if (type == 32) pts.pop_back();
            shape(pts, type == 7);
            break;
        }
        case 8: { // mesh: rows x columns of vertices, drawn as its grid
            // Each count on its own is held to the record's bytes too: a mesh of no rows holds
            // no vertices, yet its columns would be walked one by one.
            std::uint32_t rows, cols;
            if (!r.u32(rows) || !r.u32(cols) || !r.room(rows, 24) || !r.room(cols, 24) ||
                !r.room(std::uint64_t(rows) * cols, 24))
                break;
            std::vector<Point3d> v(std::size_t(rows) * cols);
            for (auto& p : v)
                if (!r.point(p)) return;
            for (std::uint32_t m = 0; m < rows; ++m)
                shape(std::vector<Point3d>(v.begin() + std::ptrdiff_t(std::size_t(m) * cols),
                                           v.begin() + std::ptrdiff_t(std::size_t(m + 1) * cols)),
                      false);
            for (std::uint32_t k = 0; k < cols; ++k) {
                std::vector<Point3d> col;
                for (std::uint32_t m = 0; m < rows; ++m) col.push_back(v[std::size_t(m) * cols + k]);
                shape(col, false);
            }
            break;
        }
        case 9: { // shell: vertices, then faces (a corner count, the corners' indices)
            std::uint32_t nv, entries;
            if (!r.u32(nv) || !r.room(nv, 24)) break;
            std::vector<Point3d> v(nv);
            for (auto& p : v)
                if (!r.point(p)) return;
            if (!r.u32(entries) || !r.room(entries, 4)) break;
            for (std::uint32_t done = 0; done < entries;) {
                std::uint32_t raw;
                if (!r.u32(raw)) return;
                std::uint32_t n = std::uint32_t(std::abs(std::int64_t(std::int32_t(raw))));
                if (!r.room(n, 4)) return;
                done += 1 + n;
                std::vector<Point3d> face;
                bool ok = true;
                for (std::uint32_t k = 0; k < n; ++k) {
                    std::uint32_t idx = 0;
                    ok = ok && r.u32(idx) && idx < nv;
                    if (ok) face.push_back(v[idx]);
                }
                if (ok) shape(face, true);
            }
            break;
        }
        case 10: // text: position, normal, direction, height, width factor, oblique, string
        case 36: // the same in UTF-16
        {
            Point3d at;
            Vector3d n, dir;
            double height, width, oblique;
            std::wstring s;
            if (r.point(at) && r.vector(n) && r.vector(dir) && r.f64(height) && r.f64(width) &&
                r.f64(oblique) && (type == 36 ? r.wideText(s) : r.text(s)))
                text(at, n, dir, height, width, oblique, s);
            break;
        }
        case 11: // text with its style: position, normal, direction, string, lengths, height ...
        case 38: // the same in UTF-16
        {
            Point3d at;
            Vector3d n, dir;
            std::wstring s;
            double height, width, oblique, tracking;
            if (r.point(at) && r.vector(n) && r.vector(dir) && (type == 38 ? r.wideText(s) : r.text(s)) &&
                r.skip(8) && r.f64(height) && r.f64(width) && r.f64(oblique) && r.f64(tracking))
                text(at, n, dir, height, width, oblique, s);
            break;
        }
        case 12: // construction line through two points
        case 13: // ray from the first point through the second
        {
            Point3d a, b;
            if (r.point(a) && r.point(b)) ctx_.infiniteLine(a, b - a, type == 12);
            break;
        }
        case 14: { // colour index
            std::uint32_t v;
            if (!r.u32(v)) break;
            if (v >= 1 && v <= 255)
                ctx_.setColor(int(v));
            else
                ctx_.setTrueColor(entity_.color);
            break;
        }
        case 20: { // fill on or off for the areas that follow
            std::uint32_t v;
            if (r.u32(v)) fill_ = v != 0;
            break;
        }
        case 22: { // colour in 32 bits
            std::uint32_t v;
            if (r.u32(v)) setRawColor(ctx_, v, entity_.color);
            break;
        }
        case 23: { // lineweight
            std::uint32_t v;
            if (!r.u32(v)) break;
            auto lw = std::int32_t(v);
            if (lw >= -3 && lw <= 211) ctx_.setLineWeight(lw);
            break;
        }
        case 29: // a transform for what follows (4 x 4, row by row)
        case 30: {
            Matrix3d m;
            for (auto& row : m.m)
                for (double& x : row)
                    if (!r.f64(x)) return;
            if (pushed_ >= kMaxPushed) return;
            ctx_.pushModelTransform(m);
            ++pushed_;
            break;
        }
        case 31: // back to the transform before the last
            if (pushed_ > 0) {
                ctx_.popModelTransform();
                --pushed_;
            }
            break;
        default: // extents, layers, linetypes, markers, clipping, materials: not drawn
            break;
        }
    }

private:
    static constexpr int kMaxPushed = 1000;
    static Vector3d unit(const Vector3d& n) { return n.isZeroLength() ? Vector3d::zAxis() : n.normal(); }
    // A count, then that many points (and extra ones after them).
    static bool points(Record& r, std::vector<Point3d>& pts, std::uint32_t extra) {
        std::uint32_t n;
        if (!r.u32(n) || !r.room(std::uint64_t(n) + extra, 24)) return false;
        pts.resize(std::size_t(n) + extra);
        for (auto& p : pts)
            if (!r.point(p)) return false;
        return true;
    }
    void shape(const std::vector<Point3d>& pts, bool closed) {
        if (pts.empty()) return;
        if (fill_ && pts.size() > 2) {
            bool filled = ctx_.traits().filled;
            ctx_.setFillType(true);
            ctx_.polygon(pts);
            ctx_.setFillType(filled);
            return;
        }
        std::vector<Point3d> line = pts;
        if (closed && pts.size() > 2) line.push_back(pts.front());
        ctx_.linetypedPolyline(line);
    }
    void text(const Point3d& at, const Vector3d& n, const Vector3d& dir, double height, double width,
              double oblique, const std::wstring& s) {
        if (!(height > 0) || dir.isZeroLength() || s.empty()) return;
        Vector3d u = dir.normal(), v = unit(n).crossProduct(u).normal();
        if (!(width > 0)) width = 1.0;
        ObjectId style = ctx_.database() ? ctx_.database()->textStyleId(L"Standard") : ObjectId();
        ctx_.text(at, u * (height * width), v * height, oblique, s, style);
    }

    DrawContext& ctx_;
    const DrawTraits entity_;
    bool fill_ = false;
    int pushed_ = 0;
};

// ---- transforming ----

std::wstring groupNumber(double v) {
    const std::string s = dxf::formatReal(v);
    return std::wstring(s.begin(), s.end());
}

void putU32(std::string& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(char((v >> (8 * k)) & 0xFF));
}

// Sets the point whose x group is at i (its y and z groups following it); a coordinate group
// the point lacks stays missing.
void setGroupPoint(RawGroups& g, std::size_t i, const Point3d& p) {
    std::size_t last = i;
    pointAt(g, last);
    g[i].value = groupNumber(p.x);
    for (std::size_t k = i + 1; k <= last; ++k)
        g[k].value = groupNumber(g[k].code == g[i].code + 10 ? p.y : p.z);
}

// Places the proxy graphics at the start of the groups (a size group, then 310 groups) by a
// transform: a record that pushes it comes before their records, one that pops it after them.
// Graphics that do not decode are dropped: drawn where the entity no longer is, they would
// mislead.
void transformProxyGraphics(RawGroups& g, const Matrix3d& m) {
    const std::size_t end = ownStart(g);
    if (end == 0) return;
    std::string bytes;
    if (!hexBytes(g, 1, bytes) || bytes.size() < 8) {
        g.erase(g.begin(), g.begin() + std::ptrdiff_t(end));
        return;
    }
    std::uint32_t count = 0;
    for (int k = 3; k >= 0; --k) count = (count << 8) | std::uint8_t(bytes[4 + std::size_t(k)]);
    std::string push;
    putU32(push, 8 + 16 * 8);
    putU32(push, 29);
    for (const auto& row : m.m)
        for (double x : row) {
            std::uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int k = 0; k < 8; ++k) push.push_back(char((bits >> (8 * k)) & 0xFF));
        }
    std::string out;
    const std::size_t size = bytes.size() + push.size() + 8;
    putU32(out, std::uint32_t(size));
    putU32(out, count + 2);
    out += push;
    out.append(bytes, 8);
    putU32(out, 8);
    putU32(out, 31);
    RawGroups graphics{{g[0].code, std::to_wstring(out.size())}};
    static const char* const digits = "0123456789ABCDEF";
    for (std::size_t at = 0; at < out.size(); at += 127) {
        std::wstring hex;
        for (std::size_t k = at; k < out.size() && k < at + 127; ++k) {
            hex.push_back(wchar_t(digits[std::uint8_t(out[k]) >> 4]));
            hex.push_back(wchar_t(digits[std::uint8_t(out[k]) & 15]));
        }
        graphics.push_back({310, std::move(hex)});
    }
    g.erase(g.begin(), g.begin() + std::ptrdiff_t(end));
    g.insert(g.begin(), graphics.begin(), graphics.end());
}

// What a group of a kept kind holds: a point in the world, one in the entity's object
// coordinates, a direction, the normal, or a value of a placing matrix (16 values, row by row).
enum class Role { none, point, ocsPoint, direction, normal, matrix };

// The role of a group of the kind, at a depth of a multileader's context data (0 outside it,
// 1 in it, 2 in a leader, 3 in a leader's line).
Role roleOf(const std::wstring& t, int code, int depth) {
    auto among = [code](std::initializer_list<int> codes) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    if (t == L"3DFACE") return among({10, 11, 12, 13}) ? Role::point : Role::none;
    if (t == L"TRACE")
        return among({10, 11, 12, 13}) ? Role::ocsPoint : code == 210 ? Role::normal : Role::none;
    if (t == L"XLINE" || t == L"RAY")
        return code == 10 ? Role::point : code == 11 ? Role::direction : Role::none;
    if (t == L"LEADER" || t == L"MESH" || t == L"ACAD_TABLE" || t == L"SHAPE" || t == L"TOLERANCE")
        return code == 10 ? Role::point : Role::none;
    if (t == L"MLINE") return among({10, 11}) ? Role::point : Role::none;
    if (t == L"ARC_DIMENSION" || t == L"LARGE_RADIAL_DIMENSION")
        return among({11, 12}) ? Role::ocsPoint : among({10, 13, 14, 15, 16, 17}) ? Role::point : Role::none;
    if (t == L"MULTILEADER" || t == L"MLEADER") {
        // In the context: the content's base point, the text's and the block's places, the
        // plane's origin, the block's placing matrix; in a leader its last point and the ends of
        // its breaks; in a line its points and the ends of its breaks. The rest are directions,
        // scales and sizes that a move keeps.
        if (depth == 1)
            return among({10, 12, 15, 110}) ? Role::point : code == 47 ? Role::matrix : Role::none;
        if (depth == 2) return among({10, 12, 13}) ? Role::point : Role::none;
        if (depth == 3) return among({10, 11, 12}) ? Role::point : Role::none;
    }
    return Role::none;
}

} // namespace

void transformGroupPoint(RawGroups& g, std::size_t i, const Matrix3d& m) {
    std::size_t last = i;
    setGroupPoint(g, i, pointAt(g, last).transformedBy(m));
}

bool transformKeptEntity(const std::wstring& t, RawGroups& g, const Matrix3d& m) {
    const bool anyTransform = t == L"3DFACE" || t == L"TRACE" || t == L"XLINE" || t == L"RAY";
    const bool moves = t == L"LEADER" || t == L"MULTILEADER" || t == L"MLEADER" || t == L"MLINE" ||
                       t == L"MESH" || t == L"ACAD_TABLE" || t == L"ARC_DIMENSION" ||
                       t == L"LARGE_RADIAL_DIMENSION" || t == L"SHAPE" || t == L"TOLERANCE";
    const Matrix3d linear = linearPart(m);
    if (!anyTransform && !(moves && linear.isIdentity())) return false;
    Vector3d normal = Vector3d::zAxis();
    for (std::size_t i = ownStart(g); i < g.size(); ++i)
        if (g[i].code == 210) {
            Vector3d n = pointAt(g, i).asVector();
            if (!n.isZeroLength()) normal = n.normal();
        }
    // The dimension kinds drawn through a block place it at their group 12; one that has none
    // places it at the origin, and gets the group, after its text's middle (11), to carry it.
    if (t == L"ARC_DIMENSION" || t == L"LARGE_RADIAL_DIMENSION") {
        std::size_t at = ownStart(g);
        while (at < g.size() && g[at].code != 12 && g[at].code != 11) ++at;
        if (at < g.size() && g[at].code == 11) {
            pointAt(g, at);
            const RawGroups origin{{12, L"0.0"}, {22, L"0.0"}, {32, L"0.0"}};
            g.insert(g.begin() + std::ptrdiff_t(at + 1), origin.begin(), origin.end());
        }
    }
    const Vector3d turned = transformNormal(m, normal);
    const Matrix3d ocs = Matrix3d::worldToPlane(turned) * m * Matrix3d::planeToWorld(normal);
    const Vector3d move = m.translationPart();
    int depth = 0;
    std::size_t inMatrix = 0; // the values of a placing matrix passed so far
    for (std::size_t i = ownStart(g); i < g.size(); ++i) {
        const RawGroup& r = g[i];
        const int c = r.code;
        if (c == 300 && r.value == L"CONTEXT_DATA{")
            depth = 1;
        else if ((depth == 1 && c == 302) || (depth == 2 && c == 304 && r.value == L"LEADER_LINE{"))
            ++depth;
        else if ((depth == 3 && c == 305) || (depth == 2 && c == 303) || (depth == 1 && c == 301))
            --depth;
        const Role role = roleOf(t, c, depth);
        inMatrix = role == Role::matrix ? inMatrix + 1 : 0;
        switch (role) {
        case Role::point:
            transformGroupPoint(g, i, m);
            break;
        case Role::ocsPoint:
            transformGroupPoint(g, i, ocs);
            break;
        case Role::direction:
        case Role::normal: {
            std::size_t last = i;
            Vector3d v = pointAt(g, last).asVector().transformedBy(linear);
            if (!v.isZeroLength()) v = v.normal();
            if (role == Role::normal) v = turned;
            setGroupPoint(g, i, Point3d(v.x, v.y, v.z));
            break;
        }
        case Role::matrix: {
            // A move adds to the last value of each of the first three rows.
            const std::size_t k = (inMatrix - 1) % 16;
            if (k == 3 || k == 7 || k == 11)
                g[i].value = groupNumber(num(r) + (k == 3 ? move.x : k == 7 ? move.y : move.z));
            break;
        }
        case Role::none:
            break;
        }
    }
    transformProxyGraphics(g, m);
    return true;
}

bool drawProxyGraphics(const std::string& bytes, DrawContext& ctx) {
    // A header (the size of the whole, the number of records), then records of a size (that
    // counts its own eight bytes), a type and the type's data.
    if (bytes.size() < 8) return false;
    GraphicsPainter painter(ctx);
    std::size_t at = 8;
    while (bytes.size() - at >= 8) {
        Record head(bytes, at, at + 8);
        std::uint32_t size = 0, type = 0;
        head.u32(size);
        head.u32(type);
        if (size < 8 || size > bytes.size() - at) break;
        Record r(bytes, at + 8, at + size);
        painter.record(type, r);
        at += size;
    }
    return true;
}

std::optional<KeptBlock> keptEntityBlock(const std::wstring& dxfName, const RawGroups& groups) {
    if (drawsThroughNamedBlock(dxfName)) {
        const std::wstring* name = blockName(groups);
        if (name) return KeptBlock{*name, 0};
    } else if (dxfName == L"MULTILEADER" || dxfName == L"MLEADER") {
        MultiLeader ml = readMultiLeader(groups);
        if (ml.hasBlock && ml.block) return KeptBlock{{}, ml.block};
    }
    return std::nullopt;
}

RawGroup* keptEntityBlockNameGroup(const std::wstring& dxfName, RawGroups& groups) {
    const std::size_t i = drawsThroughNamedBlock(dxfName) ? blockNameIndex(groups) : groups.size();
    return i < groups.size() ? &groups[i] : nullptr;
}

void drawBlockShifted(DrawContext& ctx, ObjectId blockId, const Vector3d& offset) {
    // A reference at the offset plus the block's base point: the contents move by the offset.
    auto* block = peekAs<BlockTableRecord>(blockId);
    if (block) drawReference(ctx, blockId, block->origin() + offset, Vector3d::zAxis(), 0.0, {1, 1, 1});
}

bool drawKeptEntity(const Entity& e, const std::wstring& dxfName, const RawGroups& groups, DrawContext& ctx) {
    if (drawKind(e, dxfName, groups, ctx)) return true;
    std::string graphics = proxyGraphicsOf(groups, dxfName == L"ACAD_PROXY_ENTITY");
    return !graphics.empty() && drawProxyGraphics(graphics, ctx);
}

bool keptEntityExtents(const Entity& e, const std::wstring& dxfName, const RawGroups& groups,
                       Extents3d& ext) {
    // Measured, not drawn: each primitive is folded into the box and dropped, and the blocks
    // it places give their boxes, measured once per operation.
    DrawContext ctx(e.database());
    ctx.honourLayerStates = false;
    ctx.measuring = true;
    ext = Extents3d();
    if (!drawKeptEntity(e, dxfName, groups, ctx)) return false;
    ext = ctx.measured();
    return true;
}

} // namespace cad
