/*
 * Reads and writes the signature library's text form and draws one entry's outline.
 * Sign_Library::Write writes its header and then each KX_Sign, which writes its MyShape outlines
 * in turn. Reading runs the other way through Sign_TextReader: each Read empties its target first
 * and returns damaged at the first value that fails. Whole-file loading and saving go to
 * Sign_LoadLibrary and Sign_SaveLibrary, and Load supplies the signer number as the key for
 * dropping duplicates. BuildLoops and PaintPreview both pair X with Y only up to the shorter
 * vector, and both skip shapes without points.
 */
#include "sign/sign_library.h"

#include "sign/sign_number.h"

#include "core/config.h"
#include "core/settings_storage.h"

#include "os/codepage.h"
#include "os/file_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>

Sign_Library Sign_GlobalLibrary;

namespace {

// The least number of values of a shape and of a point.
constexpr int kShapeValues = 3;
constexpr int kPointValues = 2;
// The longest name token the reader keeps.
constexpr std::size_t kNameBytes = 511;

// std::to_string gives plain decimal digits with no grouping, and Cfg_Eol puts every value on its
// own line, as the reader expects.
void writeInt(std::ostream& out, int value) {
    out << std::to_string(value) << Cfg_Eol;
}

// Six significant digits in the form of C's "%g", whatever the locale.
std::string realText(double value) {
    // std::to_chars ignores the locale, so the decimal point is always '.'. For example, 1234567.0
    // becomes "1.23457e+06" and 0.5 becomes "0.5". If the conversion fails, "0" is written so that
    // the line still holds a value.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The name as one token: escaped, in the ANSI code page, and cut at a whole
// character so that it is at most the 511 bytes the reader takes.
std::string nameToken(const std::wstring& name) {
    // Cuts the name at its first embedded NUL. Without a NUL, npos keeps the whole name.
    const std::wstring kept = name.substr(0, name.find(L'\0'));
    // An empty name skips the per-character loop and is escaped as a whole.
    if (kept.empty()) return os::toAnsi(Cfg_EscapeToken(kept));
    std::string token;
    // Each character is escaped and converted on its own, so the cut always falls between
    // characters. For example, with 510 bytes kept and a next character that converts to 2 bytes,
    // the token stops at 510 bytes.
    for (wchar_t c : kept) {
        const std::string piece = os::toAnsi(Cfg_EscapeToken(std::wstring(1, c)));
        if (token.size() + piece.size() > kNameBytes) break;
        token += piece;
    }
    return token;
}

} // namespace

// ---- shapes -------------------------------------------------------------------

Sign_LoadResult MyShape::Read(Sign_TextReader& in) {
    // Emptying both vectors first keeps a re-read from appending to old points.
    X.clear();
    Y.clear();
    int version = 0, points = 0;
    // The version is read only to step past it and is never checked.
    if (!in.Int(version) || !in.Int(Type) || !in.Count(points, kPointValues)) return Sign_LoadResult::damaged;
    X.reserve(std::size_t(points));
    Y.reserve(std::size_t(points));
    for (int i = 0; i < points; ++i) {
        double x = 0.0, y = 0.0;
        if (!in.Real(x) || !in.Real(y)) return Sign_LoadResult::damaged;
        X.push_back(x);
        Y.push_back(y);
    }
    return Sign_LoadResult::read;
}

void MyShape::Write(std::ostream& out) const {
    writeInt(out, App_Version);
    writeInt(out, Type);
    // Only as many points as both vectors hold are written. This keeps the stored count P equal to
    // the number of "x y" lines that follow.
    const std::size_t points = std::min(X.size(), Y.size());
    writeInt(out, static_cast<int>(points));
    for (std::size_t i = 0; i < points; ++i) out << realText(X[i]) << "   " << realText(Y[i]) << Cfg_Eol;
}

// ---- entries ------------------------------------------------------------------

Sign_LoadResult KX_Sign::Read(Sign_TextReader& in) {
    // After a failure, the entry keeps the shapes that were read before it.
    ClearShapes();
    int version = 0, shapes = 0;
    if (!in.Int(version) || !in.Count(shapes, kShapeValues)) return Sign_LoadResult::damaged;
    for (int i = 0; i < shapes; ++i) {
        auto shape = std::make_unique<MyShape>();
        const Sign_LoadResult r = shape->Read(in);
        if (r != Sign_LoadResult::read) return r;
        Shapes.push_back(std::move(shape));
    }
    int stored = 0;
    if (!in.Real(Width) || !in.Real(Height) || !in.Int(SignerNumber) || !in.Name(Name) || !in.Int(stored))
        return Sign_LoadResult::damaged;
    // Code receives the decoded value, and any result other than read ends the entry here.
    if (const Sign_LoadResult r = Sign_DecodeCode(stored, Code); r != Sign_LoadResult::read) return r;
    if (!in.Int(Reserved1) || !in.Int(Reserved2) || !in.Int(Reserved3) || !in.Int(Enabled))
        return Sign_LoadResult::damaged;
    return Sign_LoadResult::read;
}

void KX_Sign::Write(std::ostream& out) const {
    writeInt(out, App_Version);
    // The shape count precedes the shapes, so the reader knows how many to read.
    writeInt(out, static_cast<int>(Shapes.size()));
    for (const auto& shape : Shapes) shape->Write(out);
    out << realText(Width) << Cfg_Eol << realText(Height) << Cfg_Eol;
    writeInt(out, SignerNumber);
    out << nameToken(Name) << Cfg_Eol;
    // The code is stored in its encoded form, never as Code itself.
    writeInt(out, Sign_EncodeNumber(Code));
    writeInt(out, Reserved1);
    writeInt(out, Reserved2);
    writeInt(out, Reserved3);
    writeInt(out, Enabled);
}

void KX_Sign::ClearShapes() {
    Shapes.clear();
}

// Both outputs are cleared first, so they hold only this entry. For example, an outer shape of 5
// points followed by a hole of 4 points gives loopSizes {5, -4} and nine vertices.
void KX_Sign::BuildLoops(std::vector<int>& loopSizes, std::vector<cad::Point3d>& vertices) const {
    loopSizes.clear();
    vertices.clear();
    for (const auto& shape : Shapes) {
        const std::size_t points = std::min(shape->X.size(), shape->Y.size());
        if (points == 0) continue;
        loopSizes.push_back(shape->Type == 0 ? -static_cast<int>(points) : static_cast<int>(points));
        for (std::size_t i = 0; i < points; ++i) vertices.push_back({shape->X[i], shape->Y[i], 0.0});
    }
}

void KX_Sign::PaintPreview(ui::DC& dc, const ui::Rect& rect) const {
    // Without shapes, the rectangle keeps whatever the caller painted.
    if (Shapes.empty()) return;
    const ui::Color grey = ui::rgb(192, 192, 192);
    dc.fillSolidRect(rect, grey);

    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int cx = rect.left + width / 2;
    const int cy = rect.top + height / 2;
    // mx and my are the largest absolute coordinates, because points lie around the outline's
    // centre.
    double mx = 0.0, my = 0.0;
    for (const auto& shape : Shapes) {
        for (double x : shape->X) mx = std::max(mx, std::fabs(x));
        for (double y : shape->Y) my = std::max(my, std::fabs(y));
    }
    if (mx == 0.0 && my == 0.0) return;
    // An outline without width (or height) is scaled by its other side.
    double s = 0.0;
    // The largest coordinate is mapped to 1/2.2 of the side, which leaves a margin. Taking the
    // smaller scale of the two axes keeps the proportions. For example, width 220 with mx 50 gives
    // 2, and height 110 with my 10 gives 5, so s is 2.
    if (mx > 0.0) s = width / mx / 2.2;
    if (my > 0.0) s = mx > 0.0 ? std::min(s, height / my / 2.2) : height / my / 2.2;

    ui::Pen pen(ui::PS_SOLID, 1, ui::rgb(0, 0, 0));
    ui::Brush outer(ui::rgb(0, 76, 0));
    ui::Brush hole(grey);
    // The previous pen and brush are kept so they can be selected again after drawing.
    ui::Pen* oldPen = dc.selectObject(&pen);
    ui::Brush* oldBrush = dc.selectObject(&outer);
    std::vector<ui::Point> pixels;
    for (const auto& shape : Shapes) {
        const std::size_t points = std::min(shape->X.size(), shape->Y.size());
        if (points == 0) continue;
        pixels.clear();
        for (std::size_t i = 0; i < points; ++i)
            pixels.push_back(
                {static_cast<int>(s * shape->X[i] + cx), static_cast<int>(cy - s * shape->Y[i])});
        dc.moveTo(pixels[0].x, pixels[0].y);
        for (std::size_t i = 1; i < points; ++i) dc.lineTo(pixels[i].x, pixels[i].y);
        dc.lineTo(pixels[0].x, pixels[0].y);
        // Each outer shape comes before its holes, so the grey holes paint over the green and show
        // as cut-outs.
        dc.selectObject(shape->Type == 0 ? &hole : &outer);
        dc.polygon(pixels);
    }
    dc.selectObject(oldBrush);
    dc.selectObject(oldPen);
}

// ---- the library ----------------------------------------------------------------

Sign_LoadResult Sign_Library::Load(const std::wstring& path, int merge) {
    // Sign_LoadLibrary does the file work. The lambda names the signer number as the key by which
    // an entry already held is dropped.
    return Sign_LoadLibrary<Sign_TextReader, KX_Sign>(
        *this, path, merge, L"原签名库信息是否保留 ？",
        [](const KX_Sign& e) { return e.SignerNumber; });
}

void Sign_Library::Write(std::ostream& out) const {
    writeInt(out, App_Version);
    // Writes the value that Sign_StoredReserved returns, not Reserved itself.
    writeInt(out, Sign_StoredReserved(*this));
    writeInt(out, static_cast<int>(Entries.size()));
    for (const auto& entry : Entries) entry->Write(out);
}

bool Sign_Library::Save(const std::wstring& path) {
    return Sign_SaveLibrary(*this, path);
}

void Sign_Library::Clear() {
    Entries.clear();
}

// Returns the first entry with the number, or null when none has it.
KX_Sign* Sign_Library::FindBySigner(int signerNumber) const {
    for (const auto& entry : Entries)
        if (entry->SignerNumber == signerNumber) return entry.get();
    return nullptr;
}

void Sign_Library::SortByName() {
    Sign_ExchangeSortByName(Entries);
}
