// A PDF merge program of the batch runs, built three times:
//   Vrg2.exe reads the list file plot2.tm of the data folder and writes the target it
//            names, one bookmark per file titled with its row name;
//   Vrg3.exe reads plot3.tm the same way, without bookmarks;
//   Vrg4.exe reads the marker files of the data folder's "Korvix_Temp" ("<n>.tmpnum",
//            "<name>.tmp<k>") and takes the numbered files from the folder that plot3.tm
//            names, writing "0.pdf" there, one bookmark per file.
// The list file: UTF-8 with a byte-order mark, CRLF lines: target, count, then a path
// and a row name per file. The data folder is "%APPDATA%\Korvix" of the os state the
// plug-in passes. Each program needs its library file beside it and ends without
// output when it is missing, on a damaged list, or when a file cannot be read. It
// writes a temporary file and renames it at the end, so no half-written target stays.
#include "os/codepage.h"
#include "os/environment.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef VRG_KIND
#define VRG_KIND 2
#endif

namespace {

struct Row {
    std::wstring path; // Windows path of the numbered file
    std::wstring name; // bookmark title
};

constexpr std::size_t kMaxListBytes = 16u << 20;

int fail(const char* why) {
    std::fprintf(stderr, "Vrg%d: %s\n", VRG_KIND, why);
    return 1;
}

bool readWhole(const std::wstring& path, std::string& bytes) {
    os::InFile in;
    if (in.open(path) != os::Status::ok) return false;
    bytes.clear();
    char buf[65536];
    while (in.stream().read(buf, sizeof buf) || in.stream().gcount() > 0) {
        bytes.append(buf, std::size_t(in.stream().gcount()));
        if (bytes.size() > kMaxListBytes) return false;
    }
    return true;
}

// The list file's lines (byte-order mark and line ends taken off).
bool readList(const std::wstring& path, std::vector<std::wstring>& lines) {
    std::string bytes;
    if (!readWhole(path, bytes)) return false;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(os::fromUtf8(line));
        start = end + 1;
    }
    return true;
}

// Target and rows of a list file; false when it is damaged.
bool parseList(const std::vector<std::wstring>& lines, std::wstring& target, std::vector<Row>& rows) {
    if (lines.size() < 2 || lines[0].empty()) return false;
    std::size_t count = 0;
    for (wchar_t c : lines[1]) {
        if (c < L'0' || c > L'9' || count > lines.size()) return false;
        count = count * 10 + std::size_t(c - L'0');
    }
    if (lines[1].empty() || count == 0 || lines.size() < 2 + 2 * count) return false;
    target = lines[0];
    for (std::size_t k = 0; k < count; ++k) rows.push_back({lines[2 + 2 * k], lines[3 + 2 * k]});
    return true;
}

// The rows the marker files name, with the numbered files of the folder given.
bool markerRows(const std::wstring& markerFolder, const std::wstring& pdfFolder, std::vector<Row>& rows) {
    std::vector<os::FolderEntry> entries;
    if (os::listFolder(markerFolder, entries) != os::Status::ok) return false;
    std::size_t count = 0;
    for (const auto& e : entries) {
        const std::wstring suffix = L".tmpnum";
        if (e.name.size() > suffix.size() &&
            e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            try {
                count = std::stoul(e.name.substr(0, e.name.size() - suffix.size()));
            } catch (...) {
                return false;
            }
        }
    }
    if (count == 0 || count > entries.size()) return false;
    rows.assign(count, {});
    std::vector<bool> named(count, false);
    for (const auto& e : entries) {
        std::size_t dot = e.name.rfind(L".tmp");
        if (dot == std::wstring::npos || dot + 4 >= e.name.size()) continue;
        std::size_t k = 0;
        bool digits = true;
        for (std::size_t i = dot + 4; i < e.name.size(); ++i) {
            if (e.name[i] < L'0' || e.name[i] > L'9' || k > count) {
                digits = false;
                break;
            }
            k = k * 10 + std::size_t(e.name[i] - L'0');
        }
        if (!digits || k < 1 || k > count) continue;
        rows[k - 1].name = e.name.substr(0, dot);
        named[k - 1] = true;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (!named[k]) return false;
        rows[k].path = pdfFolder + L"\\" + std::to_wstring(k + 1) + L".pdf";
    }
    return true;
}

// Joins the rows' pages in order into the target (Linux path), with bookmarks if asked.
bool merge(const std::vector<Row>& rows, const std::string& target, bool bookmarks) {
    std::vector<std::unique_ptr<QPDF>> inputs;
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper outPages(out);
    std::vector<QPDFObjectHandle> firstPages;
    for (const Row& row : rows) {
        std::string path;
        if (os::toLinux(row.path, path) != os::Status::ok) return false;
        auto in = std::make_unique<QPDF>();
        in->processFile(path.c_str());
        auto pages = QPDFPageDocumentHelper(*in).getAllPages();
        if (pages.empty()) return false;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            outPages.addPage(pages[i], false);
            if (i == 0) firstPages.push_back(outPages.getAllPages().back().getObjectHandle());
        }
        inputs.push_back(std::move(in));
    }
    if (bookmarks) {
        QPDFObjectHandle outlines = out.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
        std::vector<QPDFObjectHandle> items;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            QPDFObjectHandle item = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(os::toUtf8(rows[k].name)));
            item.replaceKey("/Parent", outlines);
            QPDFObjectHandle dest = QPDFObjectHandle::newArray();
            dest.appendItem(firstPages[k]);
            dest.appendItem(QPDFObjectHandle::newName("/Fit"));
            item.replaceKey("/Dest", dest);
            items.push_back(item);
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k > 0) items[k].replaceKey("/Prev", items[k - 1]);
            if (k + 1 < items.size()) items[k].replaceKey("/Next", items[k + 1]);
        }
        outlines.replaceKey("/First", items.front());
        outlines.replaceKey("/Last", items.back());
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
        out.getRoot().replaceKey("/Outlines", outlines);
        out.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    }
    const std::string temporary = target + ".vrgpart";
    QPDFWriter writer(out, temporary.c_str());
    writer.write();
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int, char** argv) {
    if (os::initFromProcessEnvironment() != os::Status::ok) return fail("no sandbox");
    // The library this program needs, beside it.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::vector<const char*> libraries =
        VRG_KIND == 2 ? std::vector<const char*>{"itextsharp.dll"}
                      : std::vector<const char*>{"PdfSharp.Charting.dll", "PdfSharp.dll"};
    for (const char* lib : libraries)
        if (!std::filesystem::exists(self.parent_path() / lib))
            return fail("a library is missing beside the program");
    (void)argv;

    std::wstring appData;
    if (os::getEnv(L"APPDATA", appData) != os::Status::ok || appData.empty()) return fail("no APPDATA");
    while (!appData.empty() && appData.back() == L'\\') appData.pop_back();
    const std::wstring dataFolder = appData + L"\\Korvix";

    std::vector<std::wstring> lines;
    std::wstring target;
    std::vector<Row> rows;
    if (!readList(dataFolder + (VRG_KIND == 2 ? L"\\plot2.tm" : L"\\plot3.tm"), lines) ||
        !parseList(lines, target, rows))
        return fail("the list file is missing or damaged");
    if (VRG_KIND == 4) {
        const std::wstring first = rows.front().path;
        const std::size_t slash = first.rfind(L'\\');
        if (slash == std::wstring::npos) return fail("the list names no folder");
        const std::wstring pdfFolder = first.substr(0, slash);
        rows.clear();
        if (!markerRows(dataFolder + L"\\Korvix_Temp", pdfFolder, rows))
            return fail("the marker files are damaged");
        target = pdfFolder + L"\\0.pdf";
    }
    std::string linuxTarget;
    if (os::toLinux(target, linuxTarget) != os::Status::ok)
        return fail("the target is no path of this machine");
    try {
        if (!merge(rows, linuxTarget, VRG_KIND != 3)) return fail("the files could not be joined");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Vrg%d: %s\n", VRG_KIND, e.what());
        return 1;
    }
    return 0;
}
