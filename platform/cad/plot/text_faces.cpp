// The faces of the plot's texts: the plot face, the fallback faces fontconfig finds for the
// characters it lacks, their bold and italic styles, the measure of each character's glyph
// (faceGlyph, capitalScale), the glyphs of a text placed for drawing, and the release of the
// font caches when the process ends.
#include "writers_internal.h"

#include "cad/text.h"
#include "os/codepage.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace cad::plot {

namespace {

// The family of the plot face.
constexpr const char* kPlotFamily = "WenQuanYi Micro Hei";

cairo_font_face_t*& faceSlot() {
    static cairo_font_face_t* face = nullptr;
    return face;
}

// The plot face at the size that measures advances (see faceGlyph).
cairo_scaled_font_t*& measureSlot() {
    static cairo_scaled_font_t* font = nullptr;
    return font;
}

// Faces that have the characters the plot face lacks, found by fontconfig, each with its
// scaled font that measures advances. Filled as faceGlyph meets characters; a slot once
// filled stays as it is, so that the face a glyph names stays valid.
struct FallbackFace {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* measure = nullptr;
    std::string family;
};
constexpr std::size_t kFallbackFaces = 16;
struct FallbackFaces {
    std::array<FallbackFace, kFallbackFaces> slots;
    std::size_t used = 0;
};
FallbackFaces& fallbackFaces() {
    static FallbackFaces faces;
    return faces;
}

// The plot face and the fallback faces in bold, italic or both (a face that has the style, else
// the face itself made bold or slanted by the font engine), each with its scaled font that
// finds its glyphs; made on first use.
struct StyledFace {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* measure = nullptr;
    // Italic from a face without an italic style: the glyphs slanted by this much (the x of a
    // point grows by it times its height above the baseline).
    double slant = 0.0;
};
struct StyledFaces {
    std::map<std::pair<int, int>, StyledFace> faces; // (face, style): style 1 bold, 2 italic, 3 both
};
// Never destroyed: the release at exit (registered before its first use) empties it.
StyledFaces& styledFaces() {
    static auto* faces = new StyledFaces;
    return *faces;
}

// The installed outline fonts in fontconfig's order of preference for sans-serif text, read
// once (null when fontconfig has none).
FcFontSet*& preferredFontsSlot() {
    static FcFontSet* fonts = nullptr;
    return fonts;
}

} // namespace

void releaseAtExit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit([] {
        FallbackFaces& fallback = fallbackFaces();
        for (std::size_t i = 0; i < fallback.used; ++i) {
            if (fallback.slots[i].measure) cairo_scaled_font_destroy(fallback.slots[i].measure);
            if (fallback.slots[i].face) cairo_font_face_destroy(fallback.slots[i].face);
            fallback.slots[i] = FallbackFace();
        }
        fallback.used = 0;
        for (auto& [key, styled] : styledFaces().faces) {
            if (styled.measure) cairo_scaled_font_destroy(styled.measure);
            if (styled.face) cairo_font_face_destroy(styled.face);
        }
        styledFaces().faces.clear();
        if (preferredFontsSlot()) FcFontSetDestroy(preferredFontsSlot());
        preferredFontsSlot() = nullptr;
        if (measureSlot()) cairo_scaled_font_destroy(measureSlot());
        measureSlot() = nullptr;
        if (faceSlot()) cairo_font_face_destroy(faceSlot());
        faceSlot() = nullptr;
        cairo_debug_reset_static_data();
        FcFini();
    });
}

namespace {

StyledFace styledFace(int face, int style);
FaceGlyph glyphIn(cairo_scaled_font_t* font, wchar_t ch);

void setTextFont(cairo_t* cr) {
    cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(plotFontFace()));
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

} // namespace

void setTextFontAtCapitalHeight(cairo_t* cr, int face, int style, double scale) {
    setTextFont(cr);
    double slant = 0.0;
    if (style != 0) {
        StyledFace styled = styledFace(face, style);
        cairo_set_font_face(cr, styled.face);
        slant = styled.slant;
    } else if (face > 0) {
        cairo_set_font_face(cr, fallbackFaces().slots[std::size_t(face - 1)].face);
    }
    const double size = capitalScale() * scale;
    cairo_matrix_t m;
    cairo_matrix_init(&m, size, 0.0, -slant * size, size, 0.0, 0.0);
    cairo_set_font_matrix(cr, &m);
}

std::vector<PlacedText> placeGlyphs(const std::wstring& text, int style) {
    std::vector<PlacedText> runs;
    double x = 0.0;
    for (wchar_t ch : text) {
        FaceGlyph g = faceGlyph(ch);
        if (g.measured && unsigned(ch) >= 0x20) {
            if (runs.empty() || runs.back().face != g.face) runs.push_back(PlacedText{g.face, {}, {}, {}});
            PlacedText& placed = runs.back();
            std::string bytes = os::toUtf8(std::wstring(1, ch));
            unsigned long index = g.index;
            if (style != 0) {
                FaceGlyph own = glyphIn(styledFace(g.face, style).measure, ch);
                if (own.measured && own.index != 0) index = own.index;
            }
            placed.glyphs.push_back(cairo_glyph_t{index, x, 0.0});
            placed.clusters.push_back(cairo_text_cluster_t{int(bytes.size()), 1});
            placed.utf8 += bytes;
        }
        x += characterAdvance(ch);
    }
    return runs;
}

int styleOf(const SheetItem& item) {
    return (item.bold ? 1 : 0) | (item.italic ? 2 : 0);
}

void* plotFontFace() {
    releaseAtExit();
    if (!faceSlot())
        faceSlot() =
            cairo_toy_font_face_create(kPlotFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    return faceSlot();
}

double capitalScale() {
    static double scale = 0.0;
    if (scale > 0) return scale;
    scale = 1.0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    setTextFont(cr);
    // Measured large, where the outline's extents are exact.
    const double size = 1000.0;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "H", &e);
    double capitals = -e.y_bearing / size;
    // A face without a usable "H" keeps the em as the height.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && capitals > 0.2 && capitals < 2.0) scale = 1.0 / capitals;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return scale;
}

namespace {

// One em of a face is kMeasureEm units where glyphs are measured.
constexpr double kMeasureEm = 1000.0;

// A face at the size that measures advances, without hinting: the outline's advances are exact.
cairo_scaled_font_t* measuringFont(cairo_font_face_t* face) {
    const double scale = capitalScale();
    cairo_matrix_t size, ctm;
    cairo_matrix_init_scale(&size, kMeasureEm * scale, kMeasureEm * scale);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &ctm, o);
    cairo_font_options_destroy(o);
    return font;
}

// A character's glyph in one measuring font: glyph 0 where the font lacks it (the box of a
// missing character).
FaceGlyph glyphIn(cairo_scaled_font_t* font, wchar_t ch) {
    FaceGlyph g;
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return g;
    std::string utf8 = os::toUtf8(std::wstring(1, ch));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, glyphs, 1, &e);
        if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS && std::isfinite(e.x_advance) &&
            e.x_advance >= 0) {
            g.index = glyphs[0].index;
            g.advance = e.x_advance / kMeasureEm;
            if (e.width > 0 && e.height > 0 && std::isfinite(e.x_bearing) && std::isfinite(e.y_bearing)) {
                g.inkLeft = e.x_bearing / kMeasureEm;
                g.inkRight = (e.x_bearing + e.width) / kMeasureEm;
                g.inkBottom = -(e.y_bearing + e.height) / kMeasureEm;
                g.inkTop = -e.y_bearing / kMeasureEm;
            }
            g.measured = true;
        }
    }
    cairo_glyph_free(glyphs);
    return g;
}

bool hasGlyph(const FaceGlyph& g) {
    return g.measured && g.index != 0;
}

// The preferred fonts (see preferredFontsSlot), read on first use.
FcFontSet* preferredFonts() {
    static bool tried = false;
    if (tried) return preferredFontsSlot();
    tried = true;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:scalable=true"));
    if (!pattern) return nullptr;
    FcResult result = FcResultNoMatch;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        preferredFontsSlot() = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    }
    FcPatternDestroy(pattern);
    return preferredFontsSlot();
}

// The family of the first preferred font that has the character ("" when none has it).
std::string familyWith(wchar_t ch) {
    FcFontSet* fonts = preferredFonts();
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* name = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, FcChar32(ch)) &&
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name)
            return reinterpret_cast<const char*>(name);
    }
    return "";
}

// A character's glyph in a fallback face (its number in the glyph), made for the family that
// fontconfig finds for it when no face made so far has it.
FaceGlyph fallbackGlyph(wchar_t ch) {
    FallbackFaces& fallback = fallbackFaces();
    for (std::size_t i = 0; i < fallback.used; ++i) {
        FaceGlyph g = glyphIn(fallback.slots[i].measure, ch);
        if (hasGlyph(g)) {
            g.face = int(i + 1);
            return g;
        }
    }
    std::string family = familyWith(ch);
    if (family.empty() || fallback.used == kFallbackFaces) return {};
    for (std::size_t i = 0; i < fallback.used; ++i)
        if (fallback.slots[i].family == family) return {}; // that face was tried above
    FallbackFace made;
    made.family = family;
    made.face = cairo_toy_font_face_create(family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    made.measure = measuringFont(made.face);
    FaceGlyph g = glyphIn(made.measure, ch);
    if (!hasGlyph(g)) {
        cairo_scaled_font_destroy(made.measure);
        cairo_font_face_destroy(made.face);
        return {};
    }
    fallback.slots[fallback.used++] = made;
    g.face = int(fallback.used);
    return g;
}

StyledFace styledFace(int face, int style) {
    StyledFaces& styled = styledFaces();
    auto it = styled.faces.find({face, style});
    if (it != styled.faces.end()) return it->second;
    FallbackFaces& fallback = fallbackFaces();
    const std::string family = face > 0 && std::size_t(face) <= fallback.used
                                   ? fallback.slots[std::size_t(face - 1)].family
                                   : std::string(kPlotFamily);
    StyledFace made;
    made.face = cairo_toy_font_face_create(family.c_str(),
                                           (style & 2) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                           (style & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    made.measure = measuringFont(made.face);
    if (style & 2) {
        // The face fontconfig gives for the family in italic: where it is upright, the glyphs
        // are slanted as font engines slant them.
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        // fontconfig marks a face it would slant itself by a shearing matrix, which the glyphs
        // drawn here do not follow.
        int slant = FC_SLANT_ROMAN;
        FcMatrix* shear = nullptr;
        if (found) FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        if (found && FcPatternGetMatrix(found, FC_MATRIX, 0, &shear) == FcResultMatch && shear &&
            shear->xy != 0)
            made.slant = std::clamp(shear->xy, -1.0, 1.0);
        else if (slant == FC_SLANT_ROMAN)
            made.slant = 0.2;
        if (found) FcPatternDestroy(found);
        FcPatternDestroy(pattern);
    }
    styled.faces.emplace(std::pair(face, style), made);
    return made;
}

// Characters drawn as another where no face has them: the diameter sign as the empty-set
// sign or the slashed O.
const std::vector<wchar_t>& equivalentsOf(wchar_t ch) {
    static const std::map<wchar_t, std::vector<wchar_t>> table = {{L'\u2300', {L'\u2205', L'\u00D8'}}};
    static const std::vector<wchar_t> none;
    auto it = table.find(ch);
    return it == table.end() ? none : it->second;
}

// A character's glyph, measured at a large size where the outline's advances are exact (one
// em is kMeasureEm units, the face drawn at capitalScale() text heights): in the plot face;
// where it lacks the character, in a fallback face that has it; then as an equivalent
// character; else the plot face's box of a missing character.
FaceGlyph measureGlyph(wchar_t ch) {
    releaseAtExit();
    if (!measureSlot()) measureSlot() = measuringFont(static_cast<cairo_font_face_t*>(plotFontFace()));
    FaceGlyph g = glyphIn(measureSlot(), ch);
    if (hasGlyph(g) || unsigned(ch) < 0x20) return g;
    FaceGlyph other = fallbackGlyph(ch);
    if (hasGlyph(other)) return other;
    for (wchar_t eq : equivalentsOf(ch)) {
        FaceGlyph e = glyphIn(measureSlot(), eq);
        if (hasGlyph(e)) return e;
        e = fallbackGlyph(eq);
        if (hasGlyph(e)) return e;
    }
    return g;
}

// Glyphs measured so far. Those of the Basic Multilingual Plane, where nearly every text's
// characters are, sit in a table indexed by the character: texts are measured often (extents,
// layout, frame search over whole drawings). The table is made in pages of 256 characters as
// characters are met, so that a plot of a few texts makes a few pages and not the whole plane.
struct GlyphTable {
    struct Slot {
        bool ready = false;
        FaceGlyph glyph;
    };
    static constexpr std::size_t kPageBits = 8;
    std::array<std::unique_ptr<Slot[]>, (0x10000 >> kPageBits)> pages;
    std::unordered_map<wchar_t, FaceGlyph> others;

    Slot& slot(std::uint32_t code) {
        std::unique_ptr<Slot[]>& page = pages[code >> kPageBits];
        if (!page) page = std::make_unique<Slot[]>(std::size_t(1) << kPageBits);
        return page[code & ((1u << kPageBits) - 1)];
    }
};

// A character's glyph as drawn in a style: the glyph of its face's bold or italic style, and the
// slant a face without an italic style is drawn at.
FaceGlyph measureStyledGlyph(wchar_t ch, int style) {
    FaceGlyph g = faceGlyph(ch);
    if (!g.measured) return g;
    const StyledFace styled = styledFace(g.face, style);
    const FaceGlyph own = glyphIn(styled.measure, ch);
    if (own.measured && own.index != 0 && own.inkRight > own.inkLeft) {
        g.inkLeft = own.inkLeft, g.inkRight = own.inkRight;
        g.inkBottom = own.inkBottom, g.inkTop = own.inkTop;
    }
    if (styled.slant != 0.0 && g.inkRight > g.inkLeft) {
        // A point moves along the baseline by the slant times its height above it.
        const double low = styled.slant * g.inkBottom, high = styled.slant * g.inkTop;
        g.inkLeft += std::min(low, high);
        g.inkRight += std::max(low, high);
    }
    return g;
}

} // namespace

FaceGlyph faceGlyph(wchar_t ch, int style) {
    if (style != 0) {
        // Styled texts are few: their glyphs are kept by character and style.
        static std::unordered_map<std::uint64_t, FaceGlyph> styledGlyphs;
        const std::uint64_t key = std::uint64_t(std::uint32_t(ch)) << 2 | std::uint64_t(style & 3);
        auto it = styledGlyphs.find(key);
        if (it == styledGlyphs.end()) it = styledGlyphs.emplace(key, measureStyledGlyph(ch, style & 3)).first;
        return it->second;
    }
    static GlyphTable table;
    const auto code = std::uint32_t(ch);
    if (code < 0x10000) {
        GlyphTable::Slot& slot = table.slot(code);
        if (!slot.ready) {
            slot.glyph = measureGlyph(ch);
            slot.ready = true;
        }
        return slot.glyph;
    }
    auto it = table.others.find(ch);
    if (it == table.others.end()) it = table.others.emplace(ch, measureGlyph(ch)).first;
    return it->second;
}

} // namespace cad::plot
