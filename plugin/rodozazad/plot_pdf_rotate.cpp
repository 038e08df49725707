#include "rodozazad/plot_pdf_rotate.h"

#include "cad/command_line.h"
#include "cad/pdf_file.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"

#include <algorithm>

namespace {

constexpr std::size_t kMargin = 20; // the key is searched this far from both ends
constexpr std::size_t kOffsetDigits = 10;

constexpr unsigned kTemporaryNames = 100; // further names tried beside the file

// The first temporary name beside the file under the tag that nothing holds (names left over
// by an earlier process are passed by), or empty when all are taken.
std::wstring freeNameBeside(const std::wstring& path, const wchar_t* tag) {
    for (unsigned attempt = 0; attempt < kTemporaryNames; ++attempt) {
        std::wstring name = os::temporaryPathBeside(path, tag, attempt);
        if (!os::exists(name)) return name;
    }
    return {};
}

// The file replaced by the content, through temporary files beside it under short names
// (a name that just fits its folder takes no suffix); the original stays as it was when
// anything fails. False when no temporary file could be made; a file that cannot be replaced
// is left as it was without a word.
bool replaceFile(const std::wstring& path, const std::string& content) {
    const std::wstring temp = freeNameBeside(path, L"kxrot");
    if (temp.empty()) return false;
    if (os::writeFile(temp, content) != os::Status::ok) {
        os::deleteFile(temp);
        return false;
    }
    const std::wstring kept = freeNameBeside(path, L"kxold");
    if (kept.empty()) {
        os::deleteFile(temp);
        return false;
    }
    if (os::renamePath(path, kept) != os::Status::ok) {
        os::deleteFile(temp);
        return true;
    }
    if (os::renamePath(temp, path) != os::Status::ok) {
        os::renamePath(kept, path);
        os::deleteFile(temp);
        return true;
    }
    os::deleteFile(kept);
    return true;
}

// Adds shift (which may be negative) to every offset of the table at or behind
// `from`, and to startxref, as for bytes inserted or removed at `from`. The
// entries keep their width. False when an offset no longer fits it.
bool shiftCrossReference(std::string& s, const cad::pdf::File& file, std::size_t from, std::ptrdiff_t shift) {
    for (const cad::pdf::Entry& e : file.entries) {
        if (e.offset < from) continue;
        const std::string moved = std::to_string(std::size_t(std::ptrdiff_t(e.offset) + shift));
        if (moved.size() > kOffsetDigits) return false;
        s.replace(e.at, kOffsetDigits, std::string(kOffsetDigits - moved.size(), '0') + moved);
    }
    if (file.table >= from)
        s.replace(file.startxref, file.startxrefEnd - file.startxref,
                  std::to_string(std::size_t(std::ptrdiff_t(file.table) + shift)));
    return true;
}

// Says on the command line that the file was left unturned, and why.
void refuse(const std::wstring& path, const std::string& why) {
    cad::printMessage(L"\nPDF 文件未能旋转 ：" + path + L" (" + os::fromUtf8(why) + L")");
}

// The page's rotation held by the value text[begin, end): a whole number of
// quarter turns, written there or in the object it refers to.
bool currentRotation(const std::string& text, const cad::pdf::File& file, std::size_t begin, std::size_t end,
                     long long& degrees) {
    std::size_t number = 0;
    if (cad::pdf::reference(text, begin, end, number)) {
        const auto held = std::find_if(file.objects.begin(), file.objects.end(),
                                       [&](const cad::pdf::Object& o) { return o.number == number; });
        if (held == file.objects.end() || held->stream) return false;
        begin = held->body;
        end = text.rfind("endobj", held->end);
        if (end == std::string::npos || end < begin) return false;
    }
    return cad::pdf::integer(text, begin, end, degrees) && degrees % 90 == 0;
}

} // namespace

void Plot_RotatePdf(const std::wstring& path, int angle) {
    bool readOnly = false;
    if (os::isReadOnly(path, readOnly) != os::Status::ok || readOnly) return;
    std::string bytes;
    if (os::readFile(path, bytes) != os::Status::ok || bytes.size() < kMargin) return;
    const std::size_t at = bytes.find("/MediaBox", kMargin);
    if (at == std::string::npos || at > bytes.size() - kMargin) return;

    const int turn = angle == 90 ? 90 : 270;
    // What replaces bytes [from, to): the key in front of /MediaBox, or the new
    // value of the page's own /Rotate.
    std::size_t from = at, to = at;
    std::string text = "/Rotate " + std::to_string(turn);
    // A file with cross-reference information keeps it in step; one without is edited as it is.
    cad::pdf::File file;
    std::string why;
    const cad::pdf::Refusal read = cad::pdf::read(bytes, file, why);
    if (read == cad::pdf::Refusal::other) return refuse(path, why);
    // Where a /Rotate of the dictionary that holds the key may stand: the object
    // that holds it, or the whole file when no object is known to.
    std::size_t scopeBegin = 0, scopeEnd = bytes.size();
    bool known = false; // the key is one of an object's own dictionary, which was searched
    if (read == cad::pdf::Refusal::none) {
        for (const cad::pdf::Object& o : file.objects) {
            if (at < o.begin || at >= o.end) continue;
            if (o.stream && at >= o.data && at < o.data + o.size)
                return refuse(path, "its first /MediaBox lies in the data of a stream");
            scopeBegin = o.begin;
            scopeEnd = o.end;
            std::size_t b = 0, e = 0, keyAt = 0;
            known = cad::pdf::valueOf(bytes, o.body, "/MediaBox", b, e, &keyAt) && keyAt == at;
            if (!known || !cad::pdf::valueOf(bytes, o.body, "/Rotate", b, e)) break;
            // The page's own rotation, written there or referred to, turns on.
            long long degrees = 0;
            if (!currentRotation(bytes, file, b, e, degrees))
                return refuse(path, "the /Rotate of its page is not a whole number of quarter turns");
            from = b;
            to = e;
            // Reduced before the turn is added: any value the file holds, however large, turns.
            text = std::to_string((degrees % 360 + 360 + turn) % 360);
            break;
        }
    }
    if (!known && std::string_view(bytes).substr(scopeBegin, scopeEnd - scopeBegin).find("/Rotate") !=
                      std::string_view::npos)
        return refuse(path, "it holds a /Rotate that cannot be told to be its page's or not");
    if (read == cad::pdf::Refusal::none &&
        !shiftCrossReference(bytes, file, from, std::ptrdiff_t(text.size()) - std::ptrdiff_t(to - from)))
        return refuse(path, "its offsets would outgrow their table");
    bytes.replace(from, to - from, text);
    if (!replaceFile(path, bytes)) refuse(path, "no temporary file can be made beside it");
}
