// Writes a workbook of the model as an .xlsx file with libxlsxwriter.
// The library cannot mark a cell's quote prefix; such a cell is written as the text cell it
// is, which the program shows the same way.
// Texts: the workbook's parts are XML, which holds tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF. The library writes the other control
// characters of cell texts as "_xHHHH_" (the form readers decode), but passes a "_xHHHH_"
// already in a text, U+FFFE, U+FFFF and lone surrogates through as they are.

#include "xl/src/model.h"

#include "os/codepage.h"

#include <xlsxwriter.h>

#include <map>
#include <set>

namespace xl::model {

namespace {

// The program's colour (red + 256 green + 65536 blue) as 0xRRGGBB.
lxw_color_t rgb(int color) {
    unsigned c = unsigned(color);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::uint8_t lineOf(const Edge& e) {
    if (e.style == lineNone) return LXW_BORDER_NONE;
    if (e.style == lineContinuous) {
        switch (e.weight) {
        case weightHairline:
            return LXW_BORDER_HAIR;
        case weightMedium:
            return LXW_BORDER_MEDIUM;
        case weightThick:
            return LXW_BORDER_THICK;
        default:
            return LXW_BORDER_THIN;
        }
    }
    // Dashed and dotted styles of the program.
    switch (e.style) {
    case -4115:
        return e.weight == weightMedium ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case -4118:
        return LXW_BORDER_DOTTED;
    case -4119:
        return LXW_BORDER_DOUBLE;
    case 4:
        return e.weight == weightMedium ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case 5:
        return e.weight == weightMedium ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case 13:
        return LXW_BORDER_SLANT_DASH_DOT;
    default:
        return LXW_BORDER_THIN;
    }
}

bool isHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Collects the characters replaced in one workbook, each once, in order.
class Replaced {
public:
    explicit Replaced(std::vector<std::uint32_t>& list) : list_(list) {}
    void note(std::uint32_t c) {
        if (seen_.insert(c).second) list_.push_back(c);
    }

private:
    std::vector<std::uint32_t>& list_;
    std::set<std::uint32_t> seen_;
};

// The text as the UTF-8 of the workbook: a surrogate pair becomes its character, what XML
// cannot hold becomes U+FFFD. Control characters of cell texts stay for the library to write.
std::string storable(const std::wstring& text, bool cellText, Replaced& replaced) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto u = std::uint32_t(text[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && std::uint32_t(text[i + 1]) >= 0xDC00 &&
            std::uint32_t(text[i + 1]) <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        bool holds = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
                     (u >= 0x10000 && u <= 0x10FFFF) || (cellText && u < 0x20 && u != 0);
        if (!holds) {
            replaced.note(u);
            u = 0xFFFD;
        }
        out += wchar_t(u);
    }
    return os::toUtf8(out);
}

// A cell text: its "_xHHHH_" forms, which readers would decode, keep their underscore as
// "_x005F_"; then as storable.
std::string cellText(const std::wstring& text, Replaced& replaced) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'_' && i + 6 < text.size() && text[i + 1] == L'x' && isHex(text[i + 2]) &&
            isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == L'_')
            out += L"_x005F_";
        else
            out += text[i];
    }
    return storable(out, true, replaced);
}

std::string key(const Format& f) {
    std::string k = os::toUtf8(f.numberFormat);
    auto add = [&](double v) { k += "|" + std::to_string(v); };
    for (double v : {double(f.horizontal), double(f.vertical), double(f.bold), f.size, double(f.fontColor),
                     double(f.fill)})
        add(v);
    for (const Edge* e : {&f.left, &f.right, &f.top, &f.bottom})
        for (int v : {e->style, e->weight, e->color}) add(v);
    return k;
}

class Formats {
public:
    Formats(lxw_workbook* wb, Replaced& replaced) : wb_(wb), replaced_(replaced) {}
    lxw_format* get(const Format& f) {
        static const Format standard;
        Format plain = f;
        plain.quotePrefix = false;
        if (plain == standard) return nullptr;
        auto [it, added] = cache_.try_emplace(key(f), nullptr);
        if (!added) return it->second;
        lxw_format* x = workbook_add_format(wb_);
        if (f.numberFormat != L"General")
            format_set_num_format(x, storable(f.numberFormat, false, replaced_).c_str());
        if (f.horizontal == alignLeft) format_set_align(x, LXW_ALIGN_LEFT);
        if (f.horizontal == alignCenter) format_set_align(x, LXW_ALIGN_CENTER);
        if (f.horizontal == alignRight) format_set_align(x, LXW_ALIGN_RIGHT);
        if (f.vertical == alignTop) format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
        if (f.vertical == alignCenter) format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
        if (f.bold) format_set_bold(x);
        format_set_font_size(x, f.size);
        if (f.fontColor != 0) format_set_font_color(x, rgb(f.fontColor));
        if (f.fill >= 0) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, rgb(f.fill));
        }
        auto edge = [&](const Edge& e, void (*set)(lxw_format*, std::uint8_t),
                        void (*color)(lxw_format*, lxw_color_t)) {
            if (e.style == lineNone) return;
            set(x, lineOf(e));
            color(x, rgb(e.color));
        };
        edge(f.left, format_set_left, format_set_left_color);
        edge(f.right, format_set_right, format_set_right_color);
        edge(f.top, format_set_top, format_set_top_color);
        edge(f.bottom, format_set_bottom, format_set_bottom_color);
        it->second = x;
        return x;
    }

private:
    lxw_workbook* wb_;
    Replaced& replaced_;
    std::map<std::string, lxw_format*> cache_;
};

} // namespace

bool saveXlsx(const Book& book, const std::string& linuxPath, std::string& reason,
              std::vector<std::uint32_t>& replacedList) {
    replacedList.clear();
    Replaced replaced(replacedList);
    lxw_workbook* wb = workbook_new(linuxPath.c_str());
    if (!wb) {
        reason = "cannot create the file";
        return false;
    }
    Formats formats(wb, replaced);
    lxw_error error = LXW_NO_ERROR;
    auto check = [&](lxw_error e) {
        if (error == LXW_NO_ERROR) error = e;
    };
    for (std::size_t s = 0; s < book.sheets.size(); ++s) {
        const Sheet& sheet = *book.sheets[s];
        lxw_worksheet* ws = workbook_add_worksheet(wb, storable(sheet.name, false, replaced).c_str());
        if (!ws) {
            reason = "bad worksheet name";
            workbook_close(wb);
            return false;
        }
        if (int(s) == book.activeSheet) worksheet_activate(ws);
        for (const auto& [col, width] : sheet.columnWidths)
            check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr));
        for (const auto& [row, height] : sheet.rowHeights)
            check(worksheet_set_row(ws, lxw_row_t(row - 1), height, nullptr));
        // A merge writes blanks over its area; the cells are written over them afterwards.
        for (const Area& a : sheet.merges) {
            const Cell* first = sheet.find(a.row1, a.col1);
            check(worksheet_merge_range(ws, lxw_row_t(a.row1 - 1), lxw_col_t(a.col1 - 1),
                                        lxw_row_t(a.row2 - 1), lxw_col_t(a.col2 - 1), "",
                                        first ? formats.get(first->format) : nullptr));
        }
        for (const auto& [pos, cell] : sheet.cells) {
            lxw_row_t r = lxw_row_t(pos.first - 1);
            lxw_col_t c = lxw_col_t(pos.second - 1);
            lxw_format* f = formats.get(cell.format);
            switch (cell.kind) {
            case Cell::Kind::number:
                check(worksheet_write_number(ws, r, c, cell.number, f));
                break;
            case Cell::Kind::text:
                check(worksheet_write_string(ws, r, c, cellText(cell.text, replaced).c_str(), f));
                break;
            case Cell::Kind::boolean:
                check(worksheet_write_boolean(ws, r, c, cell.boolean, f));
                break;
            case Cell::Kind::formula:
                check(worksheet_write_formula(ws, r, c, storable(cell.text, false, replaced).c_str(), f));
                break;
            case Cell::Kind::empty:
                if (f) check(worksheet_write_blank(ws, r, c, f));
                break;
            }
        }
    }
    lxw_error closed = workbook_close(wb);
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) {
        reason = lxw_strerror(error);
        return false;
    }
    return true;
}

} // namespace xl::model
