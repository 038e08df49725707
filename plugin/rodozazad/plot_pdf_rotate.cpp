#include "rodozazad/plot_pdf_rotate.h"

#include "cad/command_line.h"
#include "cad/pdf_file.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"

namespace {

constexpr std::size_t kMargin = 20; // the key is searched this far from both ends
constexpr std::size_t kOffsetDigits = 10;

// The file replaced by the content, through a temporary file beside it; the
// original stays as it was when anything fails.
void replaceFile(const std::wstring& path, const std::string& content) {
    const std::wstring temp = path + L".kxrot";
    const std::wstring kept = path + L".kxold";
    if (os::exists(temp) || os::exists(kept)) return;
    if (os::writeFile(temp, content) != os::Status::ok) {
        os::deleteFile(temp);
        return;
    }
    if (os::renamePath(path, kept) != os::Status::ok) {
        os::deleteFile(temp);
        return;
    }
    if (os::renamePath(temp, path) != os::Status::ok) {
        os::renamePath(kept, path);
        os::deleteFile(temp);
        return;
    }
    os::deleteFile(kept);
}

// Adds shift to every offset of the table at or behind `from`, and to startxref,
// as for bytes inserted at `from`. The entries keep their width. False when an
// offset no longer fits it.
bool shiftCrossReference(std::string& s, const cad::pdf::File& file, std::size_t from, std::size_t shift) {
    for (const cad::pdf::Entry& e : file.entries) {
        if (e.offset < from) continue;
        const std::string moved = std::to_string(e.offset + shift);
        if (moved.size() > kOffsetDigits) return false;
        s.replace(e.at, kOffsetDigits, std::string(kOffsetDigits - moved.size(), '0') + moved);
    }
    if (file.table >= from)
        s.replace(file.startxref, file.startxrefEnd - file.startxref, std::to_string(file.table + shift));
    return true;
}

// Says on the command line that the file was left unturned, and why.
void refuse(const std::wstring& path, const std::string& why) {
    cad::printMessage(L"\nPDF 文件未能旋转 ：" + path + L" (" + os::fromUtf8(why) + L")");
}

} // namespace

void Plot_RotatePdf(const std::wstring& path, int angle) {
    bool readOnly = false;
    if (os::isReadOnly(path, readOnly) != os::Status::ok || readOnly) return;
    std::string bytes;
    if (os::readFile(path, bytes) != os::Status::ok || bytes.size() < kMargin) return;
    const std::size_t at = bytes.find("/MediaBox", kMargin);
    if (at == std::string::npos || at > bytes.size() - kMargin) return;

    const std::string key = angle == 90 ? "/Rotate 90" : "/Rotate 270";
    // A file with cross-reference information keeps it in step; one without is edited as it is.
    cad::pdf::File file;
    std::string why;
    const cad::pdf::Refusal read = cad::pdf::read(bytes, file, why);
    if (read == cad::pdf::Refusal::other) return refuse(path, why);
    if (read == cad::pdf::Refusal::none) {
        for (const cad::pdf::Object& o : file.objects)
            if (o.stream && at >= o.data && at < o.data + o.size)
                return refuse(path, "its first /MediaBox lies in the data of a stream");
        if (!shiftCrossReference(bytes, file, at, key.size()))
            return refuse(path, "its offsets would outgrow their table");
    }
    bytes.insert(at, key);
    replaceFile(path, bytes);
}
