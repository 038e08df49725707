// The automation objects of the spreadsheet program over the in-memory model.
//
// Choices where the program's own behaviour is not needed in full:
// - Value2 and Formula given a text read it as the program reads typed input: "'" in front
//   keeps the rest as literal text; a text beginning with "=" (and more) is a formula; a
//   number (blanks around it allowed), TRUE or FALSE, a date "y-m-d" or "y/m/d" (becoming
//   its serial number with the format "yyyy/m/d") or a time "h:mm[:ss]" (becoming a day
//   fraction with the format "h:mm") is a value; anything else is text. A cell with the
//   number format "@" keeps every text as text.
// - Formulas are kept, not calculated: Value2 of a formula cell reads empty.
// - AutoFit gives a whole column the width of its widest cell not in a merged area: the
//   characters of the cell's text (a number in its shortest form, a formula counts
//   nothing), a wide East Asian character as two, scaled by the font size over 11, plus
//   0.71, to two decimals; a column with nothing to fit gets the standard width 8.43.
// - BorderAround takes weight 3 as medium; line style 0 draws no line, as "none" does.
// - Cell-by-cell calls on a range of more than 2^20 cells are refused (the model keeps
//   every cell in memory).

#include "xl/automation.h"

#include "xl/src/model.h"

#include "os/codepage.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/user.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <memory>

namespace xl {

namespace {

// A failure waiting for its call. dispId 0 matches every id. remaining counts the matching calls
// still to come, including the one that fails, and result is what that call returns.
struct PendingFailure {
    int dispId;
    int remaining;
    Result result;
};

// Process-wide settings and counters shared by every application. installed gates createObject,
// references sums every object's references, and saved lists the paths finishApplication wrote.
// reset restores installed, failures and saved but leaves references as they are.
struct State {
    bool installed = true;
    std::vector<PendingFailure> failures;
    long references = 0;
    std::vector<std::wstring> saved;
};

// A function-local static, so the state exists on first use and is shared by every caller in the
// process.
State& state() {
    static State s;
    return s;
}

// A pending failure that falls on this call, if any.
bool injectedFailure(int dispId, Result& result) {
    // Pending failures are scanned in the order failCall added them. Each one that matches this id
    // is counted down until one reaches zero; that one fires, is removed, and the scan stops, so
    // later entries are not counted for this call. Example: entries (id, 1) and (id, 2). The first
    // call fires the first entry. The second call takes the second entry to 1. The third call
    // fires it.
    auto& failures = state().failures;
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->dispId != 0 && it->dispId != dispId) continue;
        // The count goes down before the check, so an entry added with occurrence 1 fires on the
        // first matching call.
        if (--it->remaining > 0) continue;
        result = it->result;
        // Returning right after erase keeps the loop from touching the erased iterator.
        failures.erase(it);
        return true;
    }
    return false;
}

// ---- arguments ---------------------------------------------------------------------------

bool isMissing(const std::vector<Variant>& args, std::size_t i) {
    // An argument counts as absent when fewer were passed or when it holds the missing marker;
    // both mean the same for optional parameters.
    return i >= args.size() || args[i].type == Variant::Type::missing;
}

bool toDouble(const Variant& v, double& out) {
    switch (v.type) {
    case Variant::Type::boolean:
        // True converts to -1, the automation boolean's true. toBool maps any nonzero number back
        // to true.
        out = v.boolean ? -1.0 : 0.0;
        return true;
    case Variant::Type::int16:
    case Variant::Type::int32:
        out = v.integer;
        return true;
    case Variant::Type::real:
        out = v.real;
        // NaN and infinities are refused, so members answer typeMismatch for them.
        return std::isfinite(v.real);
    default:
        return false;
    }
}

bool toInt(const Variant& v, int& out) {
    double d;
    // The range check comes before rounding. lround rounds halves away from zero, e.g. 2.5 gives 3
    // and -2.5 gives -3.
    if (!toDouble(v, d) || d < -2147483648.0 || d > 2147483647.0) return false;
    out = int(std::lround(d));
    return true;
}

bool toBool(const Variant& v, bool& out) {
    double d;
    if (!toDouble(v, d)) return false;
    out = d != 0.0;
    return true;
}

// ---- reading typed text ------------------------------------------------------------------

std::wstring trimmed(const std::wstring& s) {
    // Only the space character is trimmed, not tabs or other blanks.
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == L' ') ++a;
    while (b > a && s[b - 1] == L' ') --b;
    return s.substr(a, b - a);
}

// Accepts an optional sign, digits with an optional decimal point and an optional exponent, with
// nothing after them. "12", "-.5", "1." and "3E+2" pass; "+", "1e", "12a" and "1,000" fail. The
// shape is checked before wcstod converts, so wcstod reads the whole accepted text.
bool readNumber(const std::wstring& s, double& value) {
    std::wstring t = trimmed(s);
    if (t.empty()) return false;
    std::size_t i = 0;
    if (t[i] == L'+' || t[i] == L'-') ++i;
    std::size_t digits = 0;
    while (i < t.size() && std::iswdigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == L'.') {
        ++i;
        while (i < t.size() && std::iswdigit(t[i])) ++i, ++digits;
    }
    // At least one digit on either side of the point is required, so "." or "-." alone is refused.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
        ++i;
        if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && std::iswdigit(t[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != t.size()) return false;
    value = std::wcstod(t.c_str(), nullptr);
    // A value that overflows to infinity, e.g. "1e400", is refused, and enterText then keeps the
    // input as text.
    return std::isfinite(value);
}

// Splits "a<sep>b<sep>c" into up to three unsigned numbers of at most 4 digits.
int readParts(const std::wstring& t, wchar_t sep, int parts[3]) {
    // "2024-3-1" with '-' fills 2024, 3, 1 and returns 3, and "9:30" with ':' returns 2.
    // "12345-1-1" returns 0 because the fifth digit is neither a separator nor the end. An empty
    // part or a trailing separator also returns 0.
    int n = 0;
    std::size_t i = 0;
    while (n < 3) {
        std::size_t start = i;
        int v = 0;
        while (i < t.size() && std::iswdigit(t[i]) && i - start < 4) v = v * 10 + (t[i++] - L'0');
        if (i == start) return 0;
        parts[n++] = v;
        if (i == t.size()) return n;
        if (t[i] != sep) return 0;
        ++i;
    }
    // Reached when text remains after three parts, e.g. "1-2-3-4".
    return 0;
}

// Days from 1899-12-30 (the program's day 0 for dates after February 1900).
bool dateSerial(int y, int m, int d, double& serial) {
    // Days of each month in a common year; February gets one more in a leap year. 1900-02-29 is
    // therefore refused, since 1900 is divisible by 100 but not by 400.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
    // Days from civil (proleptic Gregorian), 1970-01-01 = 0.
    int yy = m <= 2 ? y - 1 : y;
    // The year is shifted to start in March, so yy, era, yoe and doy count from March and the leap
    // day falls at the end of the shifted year. 400-year eras hold 146097 days each.
    int era = yy / 400;
    int yoe = yy - era * 400;
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long unixDays = (long long)era * 146097 + doe - 719468;
    // Traced: 1970-01-01 gives yy 1969, era 4, yoe 369, doy 306, doe 135080 and unixDays 0, so
    // serial 25569. 1900-03-01 gives era 4, yoe 300, doy 0, doe 109572 and unixDays -25508, so
    // serial 61.
    serial = double(unixDays + 25569);
    return true;
}

// What a typed text becomes in a cell.
void enterText(model::Cell& cell, const std::wstring& text) {
    // quotePrefix is cleared first, so only the "'" branch leaves it set.
    cell.format.quotePrefix = false;
    if (text.empty()) {
        cell.kind = model::Cell::Kind::empty;
        cell.text.clear();
        return;
    }
    // A leading "'" keeps the rest as text under any format. "'007" stores "007" with the prefix
    // flag, and a lone "'" stores empty text.
    if (text[0] == L'\'') {
        cell.kind = model::Cell::Kind::text;
        cell.text = text.substr(1);
        cell.format.quotePrefix = true;
        return;
    }
    cell.text.clear();
    // Under "@" every non-empty text without the quote falls through to plain text, including
    // "=A1" and "12".
    if (cell.format.numberFormat != L"@") {
        // A lone "=" is not a formula and ends as text. Formula text keeps its "=".
        if (text[0] == L'=' && text.size() > 1) {
            cell.kind = model::Cell::Kind::formula;
            cell.text = text;
            return;
        }
        double v;
        if (readNumber(text, v)) {
            cell.kind = model::Cell::Kind::number;
            cell.number = v;
            return;
        }
        // The trimmed copy is used for booleans, dates and times, so " true " becomes TRUE, while
        // text that is none of these keeps its blanks.
        std::wstring t = trimmed(text), upper = t;
        for (auto& c : upper) c = std::towupper(c);
        if (upper == L"TRUE" || upper == L"FALSE") {
            cell.kind = model::Cell::Kind::boolean;
            cell.boolean = upper == L"TRUE";
            return;
        }
        int p[3];
        // Dates are tried with "-" and then "/". "2024/2/30" splits into three parts, but
        // dateSerial refuses it, so it ends as text.
        for (wchar_t sep : {L'-', L'/'}) {
            if (readParts(t, sep, p) == 3 && dateSerial(p[0], p[1], p[2], v)) {
                cell.kind = model::Cell::Kind::number;
                cell.number = v;
                // Only a General format is replaced; a cell with another format keeps it and just
                // receives the serial.
                if (cell.format.numberFormat == L"General") cell.format.numberFormat = L"yyyy/m/d";
                return;
            }
        }
        int n = readParts(t, L':', p);
        // The hour must be below 24 and minutes and seconds below 60. "9:30" gives (9*3600 +
        // 30*60) / 86400 = 34200/86400 ≈ 0.3958, while "24:00" stays text.
        if (n >= 2 && p[0] < 24 && p[1] < 60 && (n == 2 || p[2] < 60)) {
            cell.kind = model::Cell::Kind::number;
            cell.number = (p[0] * 3600 + p[1] * 60 + (n == 3 ? p[2] : 0)) / 86400.0;
            if (cell.format.numberFormat == L"General") cell.format.numberFormat = L"h:mm";
            return;
        }
    }
    // Text keeps the original, untrimmed input.
    cell.kind = model::Cell::Kind::text;
    cell.text = text;
}

// %.10g prints up to ten significant digits and drops trailing zeros: 1234.5 prints "1234.5",
// 0.1+0.2 prints "0.3" and 1e20 prints "1e+20".
std::wstring numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return os::fromUtf8(buf);
}

// The cell's content as AutoFit measures it.
std::wstring shownText(const model::Cell& cell) {
    // Formula and empty cells give empty text, so they never widen a column; numbers are measured
    // as numberText prints them.
    switch (cell.kind) {
    case model::Cell::Kind::number:
        return numberText(cell.number);
    case model::Cell::Kind::text:
        return cell.text;
    case model::Cell::Kind::boolean:
        return cell.boolean ? L"TRUE" : L"FALSE";
    default:
        return L"";
    }
}

// Counts a UTF-16 unit as wide in the listed East Asian blocks; each half of a surrogate pair
// counts as one ordinary unit.
bool isWide(wchar_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

// Example: "Total" at 11 points is 5 units, giving 5.71. The number 1234.5 is "1234.5", 6 units,
// giving 6.71. "Total" at 22 points is 10 units, giving 10.71. The widest cell of the column
// decides.
double fittedWidth(const model::Sheet& sheet, int col) {
    double widest = -1.0;
    // Walks every stored cell of the sheet, keyed (row, column), so the cost follows the number of
    // cells, not the column's height.
    for (const auto& [key, cell] : sheet.cells) {
        if (key.second != col) continue;
        const model::Area* merged = sheet.mergeAt(key.first, col);
        // Cells inside a merged area of several cells are skipped; a one-cell merge area still
        // counts.
        if (merged && merged->cellCount() > 1) continue;
        std::wstring text = shownText(cell);
        if (text.empty()) continue;
        double units = 0;
        for (wchar_t c : text) units += isWide(c) ? 2 : 1;
        widest = std::max(widest, units * cell.format.size / 11.0);
    }
    if (widest < 0) return model::standardColumnWidth;
    // Widest plus 0.71, rounded to two decimals and capped at 255, the largest width the size put
    // accepts.
    return std::min(255.0, std::round((widest + 0.71) * 100.0) / 100.0);
}

// ---- objects -----------------------------------------------------------------------------

void finishApplication(model::Application& app);

// Base of every automation object. It counts references, routes invoke through failure injection
// to the member's call, and creates child objects through hand. Each object holds the application
// model by shared_ptr, so the model lives while any object of it does.
class Object : public Dispatch {
public:
    // The constructor takes the first reference, the one the creator hands to its caller.
    explicit Object(std::shared_ptr<model::Application> app) : app_(std::move(app)) { take(); }
    void addRef() override { take(); }
    void release() override {
        if (refs_ <= 0) return; // released more often than referenced: ignored
        --refs_;
        --state().references;
        // The local copy keeps the model alive after delete this destroys app_, so
        // finishApplication below still has it.
        std::shared_ptr<model::Application> app = app_;
        // app->references counts references to every object of this application. last is decided
        // before the delete, because the object is gone afterwards.
        bool last = --app->references == 0;
        if (refs_ == 0) delete this;
        if (last) finishApplication(*app);
    }
    Result invoke(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        Result injected;
        // An injected failure returns before result is touched and before the member runs.
        if (injectedFailure(dispId, injected)) return injected;
        // result is cleared before every call, so a member that answers nothing, e.g. a size get
        // over differing sizes, leaves it empty.
        if (result) *result = Variant{};
        return call(dispId, kind, args, result);
    }

protected:
    virtual Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) = 0;

    // Creates the child object with the same application and the given arguments. Its
    // constructor's single reference goes to the caller along with the result.
    template <class T, class... A> Result hand(Variant* result, A&&... a) {
        if (!result) return Result::ok; // nobody takes the object: it is not made
        result->type = Variant::Type::dispatch;
        result->object = new T(app_, std::forward<A>(a)...);
        return Result::ok;
    }
    // A get is any call with the get or method bit and no put bit: method|propertyGet (3) is a
    // get, and propertyGet|propertyPut (6) is a put.
    static bool isGet(unsigned kind) { return (kind & (propertyGet | method)) != 0 && !(kind & propertyPut); }
    static bool isPut(unsigned kind) { return (kind & propertyPut) != 0; }

    std::shared_ptr<model::Application> app_;

private:
    void take() {
        ++refs_;
        ++state().references;
        ++app_->references;
    }
    // This object's own count; take and release move state().references and app->references along
    // with it.
    long refs_ = 0;
};

// A property's value from the cells of a range: the common value, or empty when they differ.
template <class F> Variant common(model::Sheet& sheet, const model::Area& area, F value) {
    // The upper-left cell's value comes first. find gives null for a cell never written, so
    // reading adds no cells.
    Variant first = value(sheet.find(area.row1, area.col1));
    // For more than 2^20 cells, only the upper-left cell answers and the rest are not visited.
    if (area.cellCount() > (1 << 20)) return first;
    for (int r = area.row1; r <= area.row2; ++r)
        for (int c = area.col1; c <= area.col2; ++c) {
            Variant v = value(sheet.find(r, c));
            // Cells are compared by type, boolean, real and text. The first difference makes the
            // whole result empty, e.g. A1=1 and A2=2 read as empty.
            if (v.type != first.type || v.boolean != first.boolean || v.real != first.real ||
                v.text != first.text)
                return Variant{};
        }
    return first;
}

const model::Format& formatOf(const model::Cell* cell) {
    // A default Format shared by all cells that are not stored, so their properties read as the
    // defaults.
    static const model::Format standard;
    return cell ? cell->format : standard;
}

class RangeObject;

// Font and Interior of a range.
class PartObject : public Object {
public:
    // font selects Font, where Color is the font colour, or Interior, where Color is the fill.
    PartObject(std::shared_ptr<model::Application> app, model::Sheet* sheet, model::Area area, bool font)
        : Object(std::move(app)), sheet_(sheet), area_(area), font_(font) {}

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        bool fontMember = dispId == id::Bold || dispId == id::Size;
        // Bold and Size exist only on a Font; Color exists on both; any other id gives
        // memberNotFound.
        if ((fontMember && !font_) || (!fontMember && dispId != id::Color)) return Result::memberNotFound;
        if (isPut(kind)) {
            if (args.size() != 1) return Result::badParamCount;
            double v;
            if (!toDouble(args[0], v)) return Result::typeMismatch;
            // Values are checked before any cell is written, so a refused put changes nothing:
            // size must be 1 to 409 points and colour 0 to 16777215.
            if (dispId == id::Size && (v < 1 || v > 409)) return Result::exception;
            if (dispId == id::Color && (v < 0 || v > 16777215)) return Result::exception;
            if (area_.cellCount() > (1 << 20)) return Result::exception;
            for (int r = area_.row1; r <= area_.row2; ++r)
                for (int c = area_.col1; c <= area_.col2; ++c) {
                    model::Format& f = sheet_->cell(r, c).format;
                    if (dispId == id::Bold)
                        f.bold = v != 0;
                    else if (dispId == id::Size)
                        f.size = v;
                    else if (font_)
                        f.fontColor = int(v);
                    else
                        f.fill = int(v);
                }
            return Result::ok;
        }
        if (!isGet(kind)) return Result::memberNotFound;
        if (result)
            *result = common(*sheet_, area_, [&](const model::Cell* cell) {
                const model::Format& f = formatOf(cell);
                if (dispId == id::Bold) return Variant::fromBool(f.bold);
                if (dispId == id::Size) return Variant::fromDouble(f.size);
                // A negative fill reads as 16777215, which is white by the colour formula red +
                // 256 green + 65536 blue.
                return Variant::fromDouble(font_ ? f.fontColor : (f.fill < 0 ? 16777215 : f.fill));
            });
        return Result::ok;
    }

private:
    model::Sheet* sheet_;
    model::Area area_;
    bool font_;
};

// The cells from (row1, col1) to (row2, col2) of one sheet, reached through the pointer given at
// creation. The child objects it hands out (Font, Interior, EntireColumn, EntireRow) share the
// sheet and get this area or one derived from it.
class RangeObject : public Object {
public:
    RangeObject(std::shared_ptr<model::Application> app, model::Sheet* sheet, model::Area area)
        : Object(std::move(app)), sheet_(sheet), area_(area) {}

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        switch (dispId) {
        case id::Value2:
        case id::Formula:
            return value(dispId, kind, args, result);
        case id::NumberFormat:
            return numberFormat(kind, args, result);
        case id::HorizontalAlignment:
        case id::VerticalAlignment:
            return alignment(dispId, kind, args, result);
        case id::Font:
        case id::Interior:
            if (!isGet(kind)) return Result::memberNotFound;
            return hand<PartObject>(result, sheet_, area_, dispId == id::Font);
        case id::EntireColumn:
        case id::EntireRow: {
            if (!isGet(kind)) return Result::memberNotFound;
            // Example: B2:C3 as EntireColumn becomes rows 1 to maxRows of columns B and C. As
            // EntireRow it becomes columns 1 to maxColumns of rows 2 and 3.
            model::Area whole = area_;
            if (dispId == id::EntireColumn)
                whole.row1 = 1, whole.row2 = model::maxRows;
            else
                whole.col1 = 1, whole.col2 = model::maxColumns;
            return hand<RangeObject>(result, sheet_, whole);
        }
        case id::ColumnWidth:
        case id::RowHeight:
            return size(dispId, kind, args, result);
        case id::Merge:
            return merge(args);
        case id::BorderAround:
            return borderAround(args);
        case id::AutoFit:
            // Only whole columns are fitted here (rows keep their heights).
            if (!area_.wholeColumns()) return Result::exception;
            // Each fitted width replaces the column's entry in columnWidths, including a width set
            // earlier by a put.
            for (int c = area_.col1; c <= area_.col2; ++c) sheet_->columnWidths[c] = fittedWidth(*sheet_, c);
            return Result::ok;
        default:
            return Result::memberNotFound;
        }
    }

private:
    template <class F> Result eachCell(F f) {
        // Refused before the loop, so a too-large area leaves every cell unwritten.
        if (area_.cellCount() > (1 << 20)) return Result::exception;
        for (int r = area_.row1; r <= area_.row2; ++r)
            for (int c = area_.col1; c <= area_.col2; ++c) f(sheet_->cell(r, c));
        return Result::ok;
    }

    Result value(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) {
        if (isPut(kind)) {
            if (args.size() != 1) return Result::badParamCount;
            const Variant& v = args[0];
            // Strings of more than 32767 characters are refused.
            if (v.type == Variant::Type::string && v.text.size() > 32767) return Result::exception;
            if (v.type == Variant::Type::dispatch || v.type == Variant::Type::missing)
                return Result::typeMismatch;
            double d = 0;
            // Numbers are converted once, before the loop. A NaN or infinite real therefore fails
            // with typeMismatch and no cell changes.
            if ((v.type == Variant::Type::int16 || v.type == Variant::Type::int32 ||
                 v.type == Variant::Type::real) &&
                !toDouble(v, d))
                return Result::typeMismatch;
            return eachCell([&](model::Cell& cell) {
                // Every cell first loses its old text and quote flag. enterText then reads the
                // string cell by cell, because each cell's own "@" format can change the result.
                cell.text.clear();
                cell.format.quotePrefix = false;
                switch (v.type) {
                case Variant::Type::empty:
                    cell.kind = model::Cell::Kind::empty;
                    break;
                case Variant::Type::boolean:
                    cell.kind = model::Cell::Kind::boolean;
                    cell.boolean = v.boolean;
                    break;
                case Variant::Type::string:
                    enterText(cell, v.text);
                    break;
                // int16, int32 and real all become a number holding the value converted above.
                default:
                    cell.kind = model::Cell::Kind::number;
                    cell.number = d;
                }
            });
        }
        if (!isGet(kind)) return Result::memberNotFound;
        if (result)
            *result = common(*sheet_, area_, [&](const model::Cell* cell) {
                model::Cell::Kind k = cell ? cell->kind : model::Cell::Kind::empty;
                // Formula reads text and formula cells as their stored text, a formula with its
                // "=". Numbers and booleans read through shownText, e.g. 1234.5 as "1234.5" and
                // true as "TRUE", and cells never written read as "".
                if (dispId == id::Formula) {
                    if (k == model::Cell::Kind::formula || k == model::Cell::Kind::text)
                        return Variant::fromString(cell->text);
                    return Variant::fromString(cell ? shownText(*cell) : L"");
                }
                // Value2 of a formula cell falls to the default branch and reads empty, since
                // formulas are not calculated.
                switch (k) {
                case model::Cell::Kind::number:
                    return Variant::fromDouble(cell->number);
                case model::Cell::Kind::text:
                    return Variant::fromString(cell->text);
                case model::Cell::Kind::boolean:
                    return Variant::fromBool(cell->boolean);
                default:
                    return Variant{};
                }
            });
        return Result::ok;
    }

    Result numberFormat(unsigned kind, const std::vector<Variant>& args, Variant* result) {
        if (isPut(kind)) {
            if (args.size() != 1) return Result::badParamCount;
            if (args[0].type != Variant::Type::string) return Result::typeMismatch;
            // The format text must be 1 to 255 characters. It is stored as given, without checking
            // its syntax.
            if (args[0].text.empty() || args[0].text.size() > 255) return Result::exception;
            return eachCell([&](model::Cell& cell) { cell.format.numberFormat = args[0].text; });
        }
        if (!isGet(kind)) return Result::memberNotFound;
        if (result)
            *result = common(*sheet_, area_, [](const model::Cell* cell) {
                return Variant::fromString(formatOf(cell).numberFormat);
            });
        return Result::ok;
    }

    Result alignment(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) {
        bool horizontal = dispId == id::HorizontalAlignment;
        if (isPut(kind)) {
            if (args.size() != 1) return Result::badParamCount;
            int v;
            if (!toInt(args[0], v)) return Result::typeMismatch;
            // The accepted codes; a value outside the list for the chosen direction is refused
            // before any cell changes.
            static const int hs[] = {model::alignGeneral, model::alignLeft, model::alignCenter,
                                     model::alignRight};
            static const int vs[] = {model::alignTop, model::alignCenter, model::alignBottom};
            bool known = horizontal ? std::find(std::begin(hs), std::end(hs), v) != std::end(hs)
                                    : std::find(std::begin(vs), std::end(vs), v) != std::end(vs);
            if (!known) return Result::exception;
            return eachCell(
                [&](model::Cell& cell) { (horizontal ? cell.format.horizontal : cell.format.vertical) = v; });
        }
        if (!isGet(kind)) return Result::memberNotFound;
        if (result)
            *result = common(*sheet_, area_, [&](const model::Cell* cell) {
                const model::Format& f = formatOf(cell);
                return Variant::fromInt32(horizontal ? f.horizontal : f.vertical);
            });
        return Result::ok;
    }

    Result size(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) {
        bool column = dispId == id::ColumnWidth;
        // first and last are the area's columns or rows, depending on the member.
        int first = column ? area_.col1 : area_.row1, last = column ? area_.col2 : area_.row2;
        if (isPut(kind)) {
            if (args.size() != 1) return Result::badParamCount;
            double v;
            if (!toDouble(args[0], v)) return Result::typeMismatch;
            // Widths may be 0 to 255 characters and heights 0 to 409 points. The put writes one
            // map entry for each column or row of the area.
            if (v < 0 || v > (column ? 255.0 : 409.0)) return Result::exception;
            auto& sizes = column ? sheet_->columnWidths : sheet_->rowHeights;
            for (int k = first; k <= last; ++k) sizes[k] = v;
            return Result::ok;
        }
        if (!isGet(kind)) return Result::memberNotFound;
        auto sizeOf = [&](int k) { return column ? sheet_->columnWidth(k) : sheet_->rowHeight(k); };
        // Example: columns A:C with only B set to 12 read A's standard width first. B differs from
        // it, so the result stays empty. A:B with both set to 10 reads 10.
        double v = sizeOf(first);
        bool same = true;
        auto& sizes = column ? sheet_->columnWidths : sheet_->rowHeights;
        for (auto it = sizes.lower_bound(first); it != sizes.end() && it->first <= last; ++it)
            if (it->second != v) same = false;
        // Positions not listed have the standard size.
        long long listed = std::distance(sizes.lower_bound(first), sizes.upper_bound(last));
        // If fewer positions are listed than the range holds, an unlisted one has the standard
        // size, so a non-standard first size means the sizes differ.
        if (listed < (long long)last - first + 1 &&
            v != (column ? model::standardColumnWidth : model::standardRowHeight))
            same = false;
        // When the sizes differ, the result stays the empty Variant that invoke set.
        if (result && same) *result = Variant::fromDouble(v);
        return Result::ok;
    }

    Result merge(const std::vector<Variant>& args) {
        // Merge([Across]) takes at most one argument; a missing one means false.
        if (args.size() > 1) return Result::badParamCount;
        bool across = false;
        if (!isMissing(args, 0) && !toBool(args[0], across)) return Result::typeMismatch;
        // Across merges each row of the area on its own, e.g. A1:C2 gives A1:C1 and A2:C2.
        // Otherwise the loop runs once with r = row2, and a is the whole area.
        for (int r = across ? area_.row1 : area_.row2; r <= area_.row2; ++r) {
            model::Area a = area_;
            if (across) a.row1 = a.row2 = r;
            if (a.cellCount() == 1) continue; // a cell merged with itself stays as it is
            // An area that overlaps merged areas takes them in whole.
            for (bool grown = true; grown;) {
                grown = false;
                for (auto it = sheet_->merges.begin(); it != sheet_->merges.end(); ++it) {
                    if (!it->overlaps(a)) continue;
                    a.row1 = std::min(a.row1, it->row1), a.col1 = std::min(a.col1, it->col1);
                    a.row2 = std::max(a.row2, it->row2), a.col2 = std::max(a.col2, it->col2);
                    sheet_->merges.erase(it);
                    grown = true;
                    break;
                }
            }
            // Only the upper-left value is kept, as the program does.
            for (auto& [key, cell] : sheet_->cells)
                if (a.contains(key.first, key.second) && !(key.first == a.row1 && key.second == a.col1)) {
                    cell.kind = model::Cell::Kind::empty;
                    cell.text.clear();
                }
            sheet_->merges.push_back(a);
        }
        return Result::ok;
    }

    Result borderAround(const std::vector<Variant>& args) {
        if (args.size() > 4) return Result::badParamCount;
        // Defaults when an argument is missing: a continuous thin line, colour index -4105 and
        // colour 0.
        int style = model::lineContinuous, weight = model::weightThin, colorIndex = -4105, color = 0;
        if (!isMissing(args, 0) && !toInt(args[0], style)) return Result::typeMismatch;
        if (!isMissing(args, 1) && !toInt(args[1], weight)) return Result::typeMismatch;
        if (!isMissing(args, 2) && !toInt(args[2], colorIndex)) return Result::typeMismatch;
        if (!isMissing(args, 3) && !toInt(args[3], color)) return Result::typeMismatch;
        // Style 0 counts as none and weight 3 counts as medium; any weight outside the four known
        // ones is then refused.
        if (style == 0) style = model::lineNone;
        if (weight == 3) weight = model::weightMedium;
        if (weight != model::weightHairline && weight != model::weightThin && weight != model::weightMedium &&
            weight != model::weightThick)
            return Result::exception;
        // The first colours of the standard palette; automatic is black.
        static const int palette[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                      0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
        // A given colour index overrides the Color argument. Indexes 1 to 8 take the palette,
        // -4105 and -4142 give black, and any other index is refused.
        if (!isMissing(args, 2)) {
            if (colorIndex >= 1 && colorIndex <= 8)
                color = palette[colorIndex - 1];
            else if (colorIndex == -4105 || colorIndex == -4142)
                color = 0;
            else
                return Result::exception;
        }
        if (color < 0 || color > 16777215) return Result::exception;
        model::Edge edge{style, weight, color};
        // A style of none stores default edges, clearing the borders, whatever weight and colour
        // were given.
        if (style == model::lineNone) edge = model::Edge{};
        // Checked after the arguments but before any edge is written.
        if (area_.cellCount() > (1 << 20)) return Result::exception;
        // Only the outer edges are written: the top row's top, the bottom row's bottom, the left
        // column's left and the right column's right. Inner edges keep what they had, and a single
        // cell gets all four.
        for (int c = area_.col1; c <= area_.col2; ++c) {
            sheet_->cell(area_.row1, c).format.top = edge;
            sheet_->cell(area_.row2, c).format.bottom = edge;
        }
        for (int r = area_.row1; r <= area_.row2; ++r) {
            sheet_->cell(r, area_.col1).format.left = edge;
            sheet_->cell(r, area_.col2).format.right = edge;
        }
        return Result::ok;
    }

    model::Sheet* sheet_;
    model::Area area_;
};

// Names must be 1 to 31 characters, with no "'" at either end and none of []:*?/\. No other sheet
// of the book may have the same name ignoring case. self is skipped, so a sheet may be renamed to
// another casing of its own name.
bool validSheetName(const std::wstring& name, const model::Book& book, const model::Sheet* self) {
    if (name.empty() || name.size() > 31 || name.front() == L'\'' || name.back() == L'\'') return false;
    if (name.find_first_of(L"[]:*?/\\") != std::wstring::npos) return false;
    auto upper = [](std::wstring s) {
        for (auto& c : s) c = std::towupper(c);
        return s;
    };
    for (const auto& other : book.sheets)
        if (other.get() != self && upper(other->name) == upper(name)) return false;
    return true;
}

class SheetObject : public Object {
public:
    SheetObject(std::shared_ptr<model::Application> app, model::Book* book, int index)
        : Object(std::move(app)), book_(book), index_(index) {}

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        // The sheet is looked up by position in the book on every call, not held directly.
        model::Sheet& sheet = *book_->sheets[index_];
        switch (dispId) {
        case id::Name:
            if (isPut(kind)) {
                if (args.size() != 1) return Result::badParamCount;
                if (args[0].type != Variant::Type::string) return Result::typeMismatch;
                if (!validSheetName(args[0].text, *book_, &sheet)) return Result::exception;
                sheet.name = args[0].text;
                return Result::ok;
            }
            // Any kind without the put bit reads the name.
            if (result) *result = Variant::fromString(sheet.name);
            return Result::ok;
        case id::Activate:
            // Activate takes no arguments and checks no kind bits; it only records the index as
            // the book's active sheet.
            if (!args.empty()) return Result::badParamCount;
            book_->activeSheet = index_;
            return Result::ok;
        case id::Range: {
            if (!isGet(kind)) return Result::memberNotFound;
            if (args.empty() || args.size() > 2) return Result::badParamCount;
            model::Area a;
            if (args[0].type != Variant::Type::string) return Result::typeMismatch;
            // Text that parseArea refuses gives exception; a non-string argument gives
            // typeMismatch.
            if (!model::parseArea(args[0].text, a)) return Result::exception;
            if (!isMissing(args, 1)) {
                model::Area b;
                if (args[1].type != Variant::Type::string) return Result::typeMismatch;
                if (!model::parseArea(args[1].text, b)) return Result::exception;
                // Two arguments give the smallest area holding both: Range("C3", "A1:B2") is
                // A1:C3.
                a = {std::min(a.row1, b.row1), std::min(a.col1, b.col1), std::max(a.row2, b.row2),
                     std::max(a.col2, b.col2)};
            }
            return hand<RangeObject>(result, &sheet, a);
        }
        default:
            return Result::memberNotFound;
        }
    }

private:
    model::Book* book_;
    int index_;
};

class SheetsObject : public Object {
public:
    SheetsObject(std::shared_ptr<model::Application> app, model::Book* book)
        : Object(std::move(app)), book_(book) {}

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        if (dispId != id::Item || !isGet(kind)) return Result::memberNotFound;
        if (args.size() != 1) return Result::badParamCount;
        int index = 0;
        // A name must match exactly, case included; with several equal names the last one wins. An
        // unknown name leaves index 0, which gives badIndex below.
        if (args[0].type == Variant::Type::string) {
            for (std::size_t i = 0; i < book_->sheets.size(); ++i)
                if (book_->sheets[i]->name == args[0].text) index = int(i) + 1;
        } else if (!toInt(args[0], index)) {
            return Result::typeMismatch;
        }
        // Numeric indexes count from 1, so Item(1) is the first sheet and Item(0) gives badIndex.
        if (index < 1 || index > int(book_->sheets.size())) return Result::badIndex;
        return hand<SheetObject>(result, book_, index - 1);
    }

private:
    model::Book* book_;
};

class BookObject : public Object {
public:
    BookObject(std::shared_ptr<model::Application> app, model::Book* book)
        : Object(std::move(app)), book_(book) {}

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        // Only argument-free gets are served: a put gives memberNotFound, and a get with arguments
        // gives badParamCount.
        if (!isGet(kind) || !args.empty())
            return isGet(kind) ? Result::badParamCount : Result::memberNotFound;
        if (dispId == id::Name) {
            if (result) *result = Variant::fromString(book_->name);
            return Result::ok;
        }
        if (dispId == id::Worksheets) return hand<SheetsObject>(result, book_);
        return Result::memberNotFound;
    }

private:
    model::Book* book_;
};

class BooksObject : public Object {
public:
    using Object::Object;

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        if (dispId != id::Add || !isGet(kind)) return Result::memberNotFound;
        if (args.size() > 1) return Result::badParamCount;
        // Only a new book of one worksheet: no template, or xlWBATWorksheet.
        int templateKind = 0;
        // A non-number or any value other than -4167 is refused with exception, before any book is
        // made.
        if (!isMissing(args, 0) && (!toInt(args[0], templateKind) || templateKind != -4167))
            return Result::exception;
        auto book = std::make_unique<model::Book>();
        // Numbers come from the application's counter, so the first book made is Book1 and the
        // next Book2.
        book->number = ++app_->booksMade;
        book->name = L"Book" + std::to_wstring(book->number);
        // Each new book has exactly one sheet, named Sheet1.
        book->sheets.push_back(std::make_unique<model::Sheet>());
        book->sheets.back()->name = L"Sheet1";
        app_->books.push_back(std::move(book));
        // The application's books list keeps ownership of the book; the BookObject holds a raw
        // pointer to it.
        return hand<BookObject>(result, app_->books.back().get());
    }
};

class AppObject : public Object {
public:
    using Object::Object;

protected:
    Result call(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) override {
        if (dispId == id::Workbooks) {
            if (!isGet(kind)) return Result::memberNotFound;
            if (!args.empty()) return Result::badParamCount;
            return hand<BooksObject>(result);
        }
        if (dispId != id::Visible && dispId != id::UserControl) return Result::memberNotFound;
        // flag refers into the application model, so a put is seen through every object of that
        // application.
        bool& flag = dispId == id::Visible ? app_->visible : app_->userControl;
        if (isPut(kind)) {
            if (args.size() != 1) return Result::badParamCount;
            // toBool writes flag only when the conversion succeeds, so a mismatched argument
            // leaves the old value; any nonzero number sets it.
            if (!toBool(args[0], flag)) return Result::typeMismatch;
            return Result::ok;
        }
        // Any kind without the put bit reads the flag.
        if (result) *result = Variant::fromBool(flag);
        return Result::ok;
    }
};

// The last reference went: a workbook the user has is kept for the user (saved here),
// otherwise the program quits and its workbooks are gone.
void finishApplication(model::Application& app) {
    // Both Visible and UserControl must be true. Otherwise nothing is written, and the books go
    // with the model.
    if (!app.visible || !app.userControl) return;
    std::wstring documents;
    if (os::specialFolder(os::SpecialFolder::personal, documents) != os::Status::ok) {
        ui::transcript(L"spreadsheet: no Documents folder; workbooks not saved");
        return;
    }
    // The Documents folder is created if absent, before any file name is checked.
    os::createFolders(documents);
    for (const auto& book : app.books) {
        // A workbook takes the name of the file it is saved as: the next free BookN, which is
        // not its own number when a file of that name is there already.
        std::wstring path, name;
        // Example: a book numbered 1 while Book1.xlsx already exists is saved as Book2.xlsx.
        for (int n = book->number;; ++n) {
            name = L"Book" + std::to_wstring(n);
            path = documents + L"\\" + name + L".xlsx";
            if (!os::exists(path)) break;
        }
        std::string linux, reason;
        std::vector<std::uint32_t> replaced;
        // The name is checked first and then translated to a Linux path. Either failure becomes
        // the reason in the not-saved line, and saveXlsx is not called.
        if (std::wstring why; os::checkNewName(path, &why) != os::Status::ok)
            reason = os::toUtf8(why);
        else if (os::toLinux(path, linux) != os::Status::ok)
            reason = "no such folder";
        // The code points saveXlsx puts in replaced are listed in a second transcript line after
        // the saved line.
        if (reason.empty() && model::saveXlsx(*book, linux, reason, replaced)) {
            state().saved.push_back(path);
            // The book takes the file's name only once the save succeeds.
            book->name = name;
            ui::transcript(L"spreadsheet: workbook " + book->name + L" saved as " + ui::quoteText(path));
            if (!replaced.empty()) {
                std::wstring line = L"spreadsheet: workbook " + book->name +
                                    L" cannot hold these characters, written as U+FFFD:";
                for (std::uint32_t c : replaced) {
                    wchar_t code[16];
                    // Each code point gets at least four hex digits, e.g. " U+00AD".
                    std::swprintf(code, 16, L" U+%04X", unsigned(c));
                    line += code;
                }
                ui::transcript(line);
            }
        } else {
            ui::transcript(L"spreadsheet: workbook " + book->name + L" not saved " + ui::quoteText(path) +
                           L": " + os::fromUtf8(reason));
        }
    }
}

} // namespace

// ---- model helpers -----------------------------------------------------------------------

namespace model {

const Cell* Sheet::find(int row, int col) const {
    auto it = cells.find({row, col});
    // The pointer points into cells and stays valid while that entry is not erased.
    return it == cells.end() ? nullptr : &it->second;
}

double Sheet::columnWidth(int col) const {
    auto it = columnWidths.find(col);
    // A column without an entry has the standard width; rowHeight does the same with the standard
    // height.
    return it == columnWidths.end() ? standardColumnWidth : it->second;
}

double Sheet::rowHeight(int row) const {
    auto it = rowHeights.find(row);
    return it == rowHeights.end() ? standardRowHeight : it->second;
}

const Area* Sheet::mergeAt(int row, int col) const {
    // Returns the first merged area containing the cell, in the order the merges were added.
    for (const Area& a : merges)
        if (a.contains(row, col)) return &a;
    return nullptr;
}

// Letters are read in base 26 without a zero, ignoring case: "A" is 1, "Z" 26, "AA" 27 and "AB"
// 28. More than 3 letters, a non-letter or a result above maxColumns gives 0.
int columnNumber(const std::wstring& letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    int n = 0;
    for (wchar_t c : letters) {
        c = std::towupper(c);
        if (c < L'A' || c > L'Z') return 0;
        n = n * 26 + (c - L'A' + 1);
    }
    return n <= maxColumns ? n : 0;
}

std::wstring columnName(int col) {
    std::wstring s;
    // The inverse of columnNumber. 28 gives (27 % 26) = 1, "B", then col 1 gives "A", so "AB"; 0
    // or below gives "".
    for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), wchar_t(L'A' + (col - 1) % 26));
    return s;
}

namespace {
// "$B$12" gives column 2 and row 12; each "$" is optional.
bool parseCell(const std::wstring& t, int& row, int& col) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == L'$') ++i;
    std::size_t start = i;
    while (i < t.size() && std::iswalpha(t[i])) ++i;
    col = columnNumber(t.substr(start, i - start));
    if (i < t.size() && t[i] == L'$') ++i;
    // The row needs at least one digit and at most seven, which keeps the sum within int before
    // the range check.
    if (col == 0 || i == t.size() || i + 7 < t.size()) return false;
    row = 0;
    for (; i < t.size(); ++i) {
        if (!std::iswdigit(t[i])) return false;
        row = row * 10 + (t[i] - L'0');
    }
    return row >= 1 && row <= maxRows;
}
} // namespace

// One cell, or two cells joined by ":" in either order: "C3:A1" becomes A1:C3. Text after a second
// colon goes to the second parseCell and fails there.
bool parseArea(const std::wstring& text, Area& area) {
    std::size_t colon = text.find(L':');
    int r1, c1, r2, c2;
    // substr with npos takes the whole text when there is no colon.
    if (!parseCell(text.substr(0, colon), r1, c1)) return false;
    if (colon == std::wstring::npos)
        r2 = r1, c2 = c1;
    else if (!parseCell(text.substr(colon + 1), r2, c2))
        return false;
    area = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    return true;
}

} // namespace model

// ---- public ------------------------------------------------------------------------------

const char* resultName(Result r) {
    switch (r) {
    case Result::ok:
        return "ok";
    case Result::classNotRegistered:
        return "classNotRegistered";
    case Result::memberNotFound:
        return "memberNotFound";
    case Result::badParamCount:
        return "badParamCount";
    case Result::typeMismatch:
        return "typeMismatch";
    case Result::badIndex:
        return "badIndex";
    case Result::exception:
        return "exception";
    }
    // Reached only for values outside the enumerators.
    return "?";
}

// Each factory sets the type and the one field that type uses; the other fields keep their
// defaults.
Variant Variant::missingArg() {
    Variant v;
    v.type = Type::missing;
    return v;
}
Variant Variant::fromBool(bool b) {
    Variant v;
    v.type = Type::boolean;
    v.boolean = b;
    return v;
}
Variant Variant::fromInt16(std::int16_t i) {
    Variant v;
    v.type = Type::int16;
    v.integer = i;
    return v;
}
Variant Variant::fromInt32(std::int32_t i) {
    Variant v;
    v.type = Type::int32;
    v.integer = i;
    return v;
}
Variant Variant::fromDouble(double d) {
    Variant v;
    v.type = Type::real;
    v.real = d;
    return v;
}
Variant Variant::fromString(const std::wstring& s) {
    Variant v;
    v.type = Type::string;
    v.text = s;
    return v;
}

Result createObject(const std::wstring& progId, Dispatch** object) {
    // A null out pointer gives typeMismatch; otherwise *object starts as null, so a refusal hands
    // out nothing.
    if (!object) return Result::typeMismatch;
    *object = nullptr;
    std::wstring upper = progId;
    for (auto& c : upper) c = std::towupper(c);
    // The identifier is compared case-insensitively.
    if (upper != L"EXCEL.APPLICATION" || !state().installed) return Result::classNotRegistered;
    *object = new AppObject(std::make_shared<model::Application>());
    return Result::ok;
}

void setInstalled(bool installed) {
    state().installed = installed;
}

void failCall(int dispId, int occurrence, Result result) {
    // An occurrence below 1 counts as 1, the next matching call.
    state().failures.push_back({dispId, std::max(1, occurrence), result});
}

long outstandingReferences() {
    return state().references;
}

const std::vector<std::wstring>& savedWorkbooks() {
    return state().saved;
}

// references is not reset, since live objects still hold theirs and will release them.
void reset() {
    state().installed = true;
    state().failures.clear();
    state().saved.clear();
}

} // namespace xl
