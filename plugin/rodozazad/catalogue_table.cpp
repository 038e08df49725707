/*
 * Draws the catalogue table of a frame list into the current space, one block of rows per frame
 * and one column per configured width. columnTypes pairs each width with its type, cellText picks
 * a one-line cell's text from the type, and titleLines counts how many rows a frame's titles take.
 * Plot_DrawCatalogue first makes or finds the text style and the layers, then writes each frame's
 * texts row by row, and finally draws the grid over the rows it used. Plot_CatalogueRowCount and
 * the drawing loop count rows the same way, so both give the same total.
 */
#include "rodozazad/catalogue_table.h"

#include "core/cad_helper.h"
#include "core/txt_helpers.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "paper/default_scale.h"
#include "paper/paper_names.h"

#include "cad/database.h"
#include "cad/document.h"
#include "cad/symbol_tables.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace {

// The joiner inside a title that starts a new line of the title.
const std::wstring kLineJoiner = L"[++}";
constexpr int kTypeSerial = 0;
constexpr int kTypeTitle = 3;
constexpr int kTypePaper = 7;
constexpr int kTypeScale = 8;
// Justifications of Cad_Helper::AddText.
constexpr int kLeftMiddle = 6;
constexpr int kCentreMiddle = 7;
// Colour of a "Defpoints" layer made here: white/black, the host's own.
constexpr int kDefpointsColour = 7;

// The type of each column: one column per width; a width without a type
// entry gives -1, which draws nothing.
std::vector<int> columnTypes(const class TK_Library& library) {
    // Widths set the column count: extra type entries are dropped and missing ones stay -1.
    std::vector<int> types(library.CatalogueColumnWidths.size(), -1);
    for (std::size_t c = 0; c < types.size() && c < library.CatalogueColumnTypes.size(); ++c)
        types[c] = library.CatalogueColumnTypes[c];
    return types;
}

// Title lines of a frame summed over every title column.
int titleLines(const Plot_Drawing2& frame, const std::vector<int>& types) {
    // Each title column shows the same title lines, so the count is lines per column times the
    // number of title columns; with no title column it is 0.
    const int perColumn = static_cast<int>(Plot_CatalogueTitleLines(frame.FieldText[2]).size());
    const auto columns = std::count(types.begin(), types.end(), kTypeTitle);
    return perColumn * static_cast<int>(columns);
}

// The text of a one-line cell of the frame (index from 0 in list order).
std::wstring cellText(const Plot_Drawing2& frame, int index, int type) {
    const class TK_Library& library = ::TK_Library;
    // Serial numbers count from the library's start, so with NumberStart 1 the third frame (index
    // 2) gets 3, padded to NumberDigits.
    if (type == kTypeSerial)
        return Txt_PadNumber(static_cast<long long>(library.NumberStart) + index, library.NumberDigits);
    // The field range is tested first, so the paper and scale types only take effect for types
    // above the field count; the title type falls in this range, but the drawing loop handles
    // title columns itself.
    if (type >= 1 && type <= TkLib_FieldCount) return frame.FieldText[std::size_t(type - 1)];
    if (type == kTypePaper) {
        std::wstring name = frame.PaperName;
        Paper_ApplyNameStyle(name);
        // The division slash the name style may put in is turned back into a plain '/'.
        std::replace(name.begin(), name.end(), L'\u2215', L'/');
        return name;
    }
    if (type == kTypeScale) return Paper_ScaleRatioText(frame.PlotScale);
    return L"";
}

// The catalogue style, added when the style table has no record of its name.
cad::ObjectId catalogueStyle(const Catalogue_Text& text) {
    // Any failure on the way gives a null id.
    cad::Database* db = cad::workingDatabase();
    if (!db) return {};
    cad::TextStyleTable* table = nullptr;
    if (db->getTextStyleTable(table, cad::OpenMode::forWrite) != cad::Status::ok) return {};
    // Holds the table opened for write for the rest of the function.
    cad::ObjectPtr<cad::TextStyleTable> hold(table);
    cad::ObjectId id;
    // A style that already exists is used with its own settings and is not changed.
    if (table->getAt(text.StyleName, id) == cad::Status::ok) return id;
    auto style = std::make_unique<cad::TextStyleTableRecord>();
    if (style->setName(text.StyleName) != cad::Status::ok) return {};
    style->setFileName(text.FontFile);
    style->setBigFontFileName(text.BigFontFile);
    style->setTextSize(text.StyleHeight);
    style->setXScale(text.StyleWidthFactor);
    style->setIsShapeFile(text.StyleShapeFile != 0);
    if (table->add(id, style.get()) != cad::Status::ok) return {};
    // After a successful add the record belongs to the drawing, so the unique_ptr lets go of it
    // and the record is only closed.
    style.release()->close(); // the drawing owns it now
    return id;
}

} // namespace

std::vector<std::wstring> Plot_CatalogueTitleLines(std::wstring title) {
    std::vector<std::wstring> lines;
    // Blanks are trimmed before each search, so a joiner right after a split is found at position
    // 0. Example: "A [++} B [++}C" gives "A", "B" and "C".
    Txt_TrimBlanks(title);
    while (!title.empty()) {
        const std::size_t at = title.find(kLineJoiner);
        // With no joiner, or a joiner at the very start, the whole rest is one line; a trailing
        // joiner leaves an empty rest, so it adds no empty line.
        if (at == std::wstring::npos || at == 0) {
            lines.push_back(title);
            break;
        }
        std::wstring line = title.substr(0, at);
        Txt_TrimBlanks(line);
        lines.push_back(line);
        title.erase(0, at + kLineJoiner.size());
        Txt_TrimBlanks(title);
    }
    return lines;
}

int Plot_CatalogueRowCount(const Plot_List2& frames) {
    const std::vector<int> types = columnTypes(::TK_Library);
    int rows = 0;
    // A frame with no title lines still takes one row.
    for (const auto& frame : frames.Frames) rows += std::max(1, titleLines(*frame, types));
    return rows;
}

void Plot_DrawCatalogue(const Plot_List2& frames, const cad::Point3d& at) {
    const class TK_Library& library = ::TK_Library;
    const Catalogue_Text& text = library.CatalogueText;
    const std::vector<double>& widths = library.CatalogueColumnWidths;
    const std::vector<int> types = columnTypes(library);
    const double h = library.CatalogueRowHeight;

    const cad::ObjectId styleId = catalogueStyle(text);
    int existed = 0;
    // Only a layer made just now gets the configured colour, lineweight and linetype; an existing
    // catalogue layer keeps its own.
    const cad::ObjectId layerId = Cad_Helper::GetOrAddLayer(text.LayerName, existed);
    if (!existed && !layerId.isNull()) {
        Cad_Helper::SetLayerColor(layerId, text.LayerColor);
        Cad_Helper::SetLayerLineWeight(layerId, text.LayerLineweight);
        Cad_Helper::SetLayerLinetype(layerId, text.LayerLinetype);
    }
    // An existing "Defpoints" keeps the user's colour.
    int defpointsExisted = 0;
    const cad::ObjectId defpointsId = Cad_Helper::GetOrAddLayer(L"Defpoints", defpointsExisted);
    if (!defpointsExisted && !defpointsId.isNull()) Cad_Helper::SetLayerColor(defpointsId, kDefpointsColour);

    // Empty cell texts draw nothing.
    auto addText = [&](double x, double y, const std::wstring& s, int justification) {
        if (s.empty()) return;
        Cad_Helper::AddText(x, y, s, text.TextHeight, text.TextWidthFactor, justification, 0.0,
                            text.TextColor, layerId, styleId);
    };
    // Rows are numbered from 1 downward from at.y; the middle of row r is at.y - (r - 0.5) * h,
    // e.g. h 8 puts row 3 at at.y - 20.
    auto rowMiddle = [&](int row) { return at.y - (row - 0.5) * h; };

    // The first row of the current frame; it moves down by that frame's row count after each
    // frame.
    int firstRow = 1;
    for (std::size_t f = 0; f < frames.Frames.size(); ++f) {
        const Plot_Drawing2& frame = *frames.Frames[f];
        double left = at.x;
        // The counter is not reset between title columns, so with two title columns and two lines
        // the second column writes into the frame's third and fourth rows, matching titleLines.
        int line = 0; // title lines of the frame so far, over every title column
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const int type = types[c];
            if (type == kTypeTitle) {
                for (const std::wstring& s : Plot_CatalogueTitleLines(frame.FieldText[2]))
                    addText(left + h / 3, rowMiddle(firstRow + line++), s, kLeftMiddle);
            } else {
                // The serial uses the frame's position in the list, so numbering follows list
                // order.
                addText(left + widths[c] / 2, rowMiddle(firstRow), cellText(frame, static_cast<int>(f), type),
                        kCentreMiddle);
            }
            left += widths[c];
        }
        // Must advance by the same count Plot_CatalogueRowCount uses, or the grid and the texts
        // would not line up.
        firstRow += std::max(1, titleLines(frame, types));
    }

    // Without borders only the texts are drawn.
    if (!library.CatalogueBorders) return;
    const int rows = firstRow - 1;
    double total = 0;
    for (double w : widths) total += w;
    // One horizontal line per row boundary, rows + 1 in all, each spanning the summed widths.
    for (int i = 0; i <= rows; ++i)
        Cad_Helper::AddLine(at.x, at.y - i * h, at.x + total, at.y - i * h, 256, defpointsId,
                            cad::ObjectId());
    double x = at.x;
    // One vertical line per column boundary, widths + 1 in all, from at.y down to the bottom of
    // the last row.
    for (std::size_t c = 0; c <= widths.size(); ++c) {
        Cad_Helper::AddLine(x, at.y, x, at.y - rows * h, 256, defpointsId, cad::ObjectId());
        if (c < widths.size()) x += widths[c];
    }
}
