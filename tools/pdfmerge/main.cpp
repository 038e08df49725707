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
// output and with exit status 1 when it is missing, on a damaged list, or when a
// file cannot be read or cannot be joined soundly (the message on standard error
// names it). An input that the PDF library reads by mending it (a cross-reference
// table or a stream length a few bytes off, an entry of the page tree without
// /Type) is joined as the library reads it, with a line on standard error naming
// it. It writes a temporary file and renames it at the end, so no half-written
// target stays.
// The files are joined one after another straight into the output, so that a run of
// thousands of sheets needs no more memory than its largest sheet.
#include "os/codepage.h"
#include "os/environment.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <unordered_set>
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

// Why an input cannot be joined.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

// Reads every object of an input in the order of their numbers. The library
// reads a damaged dictionary differently when a reference in it names an object
// already read (a reference to a name where a key should be is then that key),
// so that reading in a fixed order gives one reading of the file, whatever order
// its page tree reaches its objects in. An object that cannot be read stays for
// the join to meet (and refuse) if a page uses it.
void readInOrder(QPDF& in) {
    for (QPDFObjectHandle& object : in.getAllObjects()) {
        try {
            object.getTypeCode();
        } catch (const std::exception&) {
        }
    }
}

// A sheet's file is small: it is read whole and parsed from memory, in place of the library's
// reading of a file piece by piece with a seek before each piece. A larger file (or one that
// cannot be read so) is left to the library.
bool readWhole(const std::string& path, std::string& bytes) {
    constexpr std::uintmax_t kWholeBytes = 8u << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kWholeBytes) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.resize(static_cast<std::size_t>(size));
    const bool whole = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!whole) bytes.clear();
    return whole;
}

// Writes a PDF file object by object: each input is read, its pages and
// everything they use are written out and the input is let go before the
// next one is read, so that memory holds one input at a time and the file
// offsets of what was written, whatever the number of inputs.
class StreamingWriter {
public:
    explicit StreamingWriter(std::FILE* out) : m_Out(out) {
        put("%PDF-1.7\n%\xBF\xF7\xA2\xFE\n");
        m_PagesId = reserve();
    }

    // Appends the pages of one input as the PDF library reads it; the object
    // number of its first page. What had to be mended to read it is added to
    // `repairs`. Throws Damaged when its pages cannot be joined soundly.
    std::uint64_t addInput(const std::string& path, std::vector<std::string>& repairs) {
        std::string bytes; // outlives the reader, which reads from it
        QPDF in;
        in.setSuppressWarnings(true);
        if (readWhole(path, bytes))
            in.processMemoryFile(path.c_str(), bytes.data(), bytes.size());
        else
            in.processFile(path.c_str());
        readInOrder(in);
        m_Numbers.clear();
        m_Inherited.clear();
        std::vector<QPDFObjectHandle> pages = pageTree(in, repairs);
        std::vector<QPDFObjectHandle> pending;
        for (QPDFObjectHandle& page : pages) m_Pages.push_back(numberOf(page, pending));
        const std::uint64_t first = m_Pages[m_Pages.size() - pages.size()];
        while (!pending.empty()) {
            QPDFObjectHandle object = pending.back();
            pending.pop_back();
            writeObject(object, pending);
        }
        m_Inherited.clear();
        // What the reader mended while reading (a cross-reference table rebuilt, a
        // stream length recovered); its bare "file is damaged" says nothing more.
        for (const QPDFExc& warning : in.getWarnings())
            if (warning.getMessageDetail() != "file is damaged")
                repairs.push_back(warning.getMessageDetail());
        return first;
    }

    // Bookmarks, one per title, each opening its page fitted to the window.
    void addOutlines(const std::vector<std::pair<std::string, std::uint64_t>>& items) {
        if (items.empty()) return;
        m_OutlinesId = reserve();
        const std::uint64_t firstItem = m_Offsets.size();
        for (std::size_t k = 0; k < items.size(); ++k) reserve();
        for (std::size_t k = 0; k < items.size(); ++k) {
            std::string text = "<< /Title " + QPDFObjectHandle::newUnicodeString(items[k].first).unparse() +
                               " /Parent " + ref(m_OutlinesId) + " /Dest [" + ref(items[k].second) + " /Fit]";
            if (k > 0) text += " /Prev " + ref(firstItem + k);
            if (k + 1 < items.size()) text += " /Next " + ref(firstItem + k + 2);
            writeBody(firstItem + k + 1, text + " >>");
        }
        writeBody(m_OutlinesId, "<< /Type /Outlines /First " + ref(firstItem + 1) + " /Last " +
                                    ref(firstItem + items.size()) + " /Count " +
                                    std::to_string(items.size()) + " >>");
    }

    // The page tree, the catalogue, the cross-reference table and the trailer.
    bool finish() {
        std::string kids;
        for (std::uint64_t page : m_Pages) kids += ref(page) + " ";
        writeBody(m_PagesId,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_Pages.size()) + " >>");
        const std::uint64_t root = reserve();
        std::string catalogue = "<< /Type /Catalog /Pages " + ref(m_PagesId);
        if (m_OutlinesId != 0) catalogue += " /Outlines " + ref(m_OutlinesId) + " /PageMode /UseOutlines";
        writeBody(root, catalogue + " >>");
        const std::uint64_t xref = m_Written;
        put("xref\n0 " + std::to_string(m_Offsets.size() + 1) + "\n0000000000 65535 f \n");
        char line[32];
        for (std::uint64_t offset : m_Offsets) {
            std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
            put(line);
        }
        put("trailer\n<< /Size " + std::to_string(m_Offsets.size() + 1) + " /Root " + ref(root) +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
        return m_Good;
    }

private:
    static std::string ref(std::uint64_t n) { return std::to_string(n) + " 0 R"; }

    // A name as read ("/" and its characters) in PDF syntax: a delimiter, "#" and
    // what is no visible ASCII written as "#" and two hex digits. The reader holds
    // a "#" that starts no code (as older files wrote a plain "#") as a null
    // character, which no name can hold: it is that "#".
    static std::string name(const std::string& value) {
        std::string text = "/";
        for (std::size_t k = 1; k < value.size(); ++k) {
            const unsigned char c = value[k] == '\0' ? '#' : static_cast<unsigned char>(value[k]);
            if (c < 0x21 || c > 0x7E || std::strchr("#()<>[]{}/%", c) != nullptr) {
                char code[4];
                std::snprintf(code, sizeof code, "#%02X", c);
                text += code;
            } else {
                text += static_cast<char>(c);
            }
        }
        return text;
    }

    void put(const std::string& bytes) { put(bytes.data(), bytes.size()); }
    void put(const void* data, std::size_t size) {
        if (size != 0 && std::fwrite(data, 1, size, m_Out) != size) m_Good = false;
        m_Written += size;
    }

    std::uint64_t reserve() {
        m_Offsets.push_back(0);
        return m_Offsets.size();
    }

    void writeBody(std::uint64_t number, const std::string& body) {
        m_Offsets[number - 1] = m_Written;
        put(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    }

    // The joined file's number of an input's indirect object; a new one is
    // queued for writing.
    std::uint64_t numberOf(QPDFObjectHandle& object, std::vector<QPDFObjectHandle>& pending) {
        auto [it, added] = m_Numbers.try_emplace(object.getObjGen(), 0);
        if (added) {
            it->second = reserve();
            pending.push_back(object);
        }
        return it->second;
    }

    // The pages of an input in order: the leaves of the page tree walked from the
    // catalogue's /Pages down the /Kids arrays. Every inner node stands for the
    // joined file's one node; each page gets the attributes it inherits (resources,
    // boxes, rotation) from its nearest node that has them. An entry is a node when
    // it has /Kids and a page when it has none; without /Type its keys must show
    // it as one (a page has /Contents or /MediaBox), and a page written inside
    // /Kids is taken as an object of its own: these are noted as repairs. A tree
    // whose root is no node or has a parent, that lists an object twice (a loop, a
    // page twice), that holds an entry that is neither a page nor a node (a /Type
    // of another kind, a missing object), or that has no pages is damage.
    std::vector<QPDFObjectHandle> pageTree(QPDF& in, std::vector<std::string>& repairs) {
        using Attributes = std::map<std::string, QPDFObjectHandle>;
        struct Frame {
            QPDFObjectHandle kids;
            int next;
            Attributes inherited;
        };
        std::vector<QPDFObjectHandle> pages;
        std::set<QPDFObjGen> seen;
        std::vector<Frame> stack;
        const auto notEntry = [] {
            return Damaged("its page tree holds an entry that is no page and no node of pages");
        };
        auto enter = [&](QPDFObjectHandle node, const Attributes& above) {
            if (!node.isDictionary()) throw notEntry();
            if (!seen.insert(node.getObjGen()).second)
                throw Damaged("its page tree lists object " + node.getObjGen().unparse(' ') +
                              " more than once");
            QPDFObjectHandle kids = node.getKey("/Kids");
            const bool inner = !kids.isNull();
            if (inner && !kids.isArray()) throw notEntry();
            QPDFObjectHandle type = node.getKey("/Type");
            if (type.isNull()) {
                if (!inner && node.getKey("/Contents").isNull() && node.getKey("/MediaBox").isNull())
                    throw notEntry();
                repairs.push_back(std::string(inner ? "a node" : "a page") +
                                  " of its page tree has no /Type");
            } else if (!type.isNameAndEquals(inner ? "/Pages" : "/Page")) {
                throw notEntry();
            }
            if (!inner) {
                pages.push_back(node);
                Attributes& missing = m_Inherited[node.getObjGen()];
                for (const auto& [key, value] : above)
                    if (node.getKey(key).isNull()) missing.emplace(key, value);
                return;
            }
            m_Numbers[node.getObjGen()] = m_PagesId;
            Attributes here = above;
            for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"})
                if (QPDFObjectHandle value = node.getKey(key); !value.isNull()) here[key] = value;
            stack.push_back({kids, 0, std::move(here)});
        };
        QPDFObjectHandle root = in.getRoot().getKey("/Pages");
        if (!root.isDictionary() || root.getKey("/Kids").isNull()) throw Damaged("it has no page tree");
        if (!root.isIndirect()) {
            root = in.makeIndirectObject(root);
            in.getRoot().replaceKey("/Pages", root);
            repairs.push_back("its page tree is no object of its own");
        }
        // A root with a parent is a node inside a larger tree, whose other pages it would leave out.
        if (!root.getKey("/Parent").isNull())
            throw Damaged("its catalogue names a node inside its page tree");
        enter(root, {});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next >= top.kids.getArrayNItems()) {
                stack.pop_back();
                continue;
            }
            QPDFObjectHandle kid = top.kids.getArrayItem(top.next++);
            if (!kid.isIndirect() && kid.isDictionary()) {
                // Written inside /Kids: an object of its own, as a page tree's entries are.
                kid = in.makeIndirectObject(kid);
                top.kids.setArrayItem(top.next - 1, kid);
                repairs.push_back("an entry of its page tree is no object of its own");
            }
            const Attributes inherited = top.inherited;
            enter(kid, inherited);
        }
        if (pages.empty()) throw Damaged("it has no pages");
        return pages;
    }

    // An object in PDF syntax, its indirect references renumbered: at the top
    // the content of an indirect object itself, below it a reference. A
    // page's /Parent names the joined file's page tree.
    std::string unparse(QPDFObjectHandle object, std::vector<QPDFObjectHandle>& pending, bool top = false,
                        bool page = false) {
        if (!top && object.isIndirect()) return ref(numberOf(object, pending));
        if (object.isArray()) {
            std::string text = "[";
            for (QPDFObjectHandle item : object.aitems()) text += unparse(item, pending) + " ";
            return text + "]";
        }
        if (object.isDictionary()) return unparseDictionary(object, pending, page, false) + " >>";
        // An indirect number, name, string, boolean or null: its value (a handle of
        // an indirect object unparses as its reference).
        if (object.isString()) return QPDFObjectHandle::newString(object.getStringValue()).unparseBinary();
        if (object.isName()) return name(object.getName());
        return object.unparseResolved();
    }

    // A dictionary without its closing brackets; a stream's without its length.
    std::string unparseDictionary(QPDFObjectHandle dict, std::vector<QPDFObjectHandle>& pending, bool page,
                                  bool stream) {
        std::string text = "<<";
        auto add = [&](const std::string& key, const std::string& value) {
            text += ' ';
            text += name(key);
            text += ' ';
            text += value;
        };
        for (auto& [key, value] : dict.ditems()) {
            if (value.isNull() || (stream && key == "/Length") || (page && key == "/Parent")) continue;
            add(key, unparse(value, pending));
        }
        if (page) {
            if (dict.getKey("/Type").isNull()) add("/Type", "/Page");
            for (auto& [key, value] : m_Inherited[dict.getObjGen()]) add(key, unparse(value, pending));
            add("/Parent", ref(m_PagesId));
        }
        return text;
    }

    void writeObject(QPDFObjectHandle& object, std::vector<QPDFObjectHandle>& pending) {
        const std::uint64_t number = m_Numbers.at(object.getObjGen());
        const bool page = m_Inherited.count(object.getObjGen()) != 0;
        if (!object.isStream()) {
            writeBody(number, unparse(object, pending, true, page));
            return;
        }
        std::shared_ptr<Buffer> data = object.getRawStreamData();
        std::string text = unparseDictionary(object.getDict(), pending, false, true);
        text += " /Length " + std::to_string(data->getSize()) + " >>\nstream\n";
        m_Offsets[number - 1] = m_Written;
        put(std::to_string(number) + " 0 obj\n" + text);
        put(data->getBuffer(), data->getSize());
        put("\nendstream\nendobj\n");
    }

    std::FILE* m_Out;
    bool m_Good = true;
    std::uint64_t m_Written = 0;
    std::vector<std::uint64_t> m_Offsets; // of objects 1, 2, ... in the joined file
    std::uint64_t m_PagesId = 0;
    std::uint64_t m_OutlinesId = 0;
    std::vector<std::uint64_t> m_Pages;
    std::map<QPDFObjGen, std::uint64_t> m_Numbers; // of the input being read
    // The pages of the input being read, with the attributes they inherit.
    std::map<QPDFObjGen, std::map<std::string, QPDFObjectHandle>> m_Inherited;
};

// One line on standard error for an input the reader had to mend: its path and
// the first repairs (control characters of the library's texts as spaces).
void reportRepairs(const std::wstring& path, const std::vector<std::string>& repairs) {
    constexpr std::size_t kShown = 3;
    std::vector<std::string> kinds; // each repair once, in the order met
    std::unordered_set<std::string> seen;
    for (const std::string& repair : repairs)
        if (seen.insert(repair).second) kinds.push_back(repair);
    std::string line = os::toUtf8(path) + ": repaired:";
    for (std::size_t k = 0; k < kinds.size() && k < kShown; ++k) line += (k == 0 ? " " : "; ") + kinds[k];
    if (kinds.size() > kShown) line += "; and " + std::to_string(kinds.size() - kShown) + " more";
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    std::fprintf(stderr, "Vrg%d: %s\n", VRG_KIND, line.c_str());
}

// Joins the rows' pages in order into the target, with bookmarks if asked; an
// input the reader had to mend is named on standard error. False with the
// reason when an input cannot be read or joined soundly (the reason names it)
// or the target cannot be written; no target is left then.
bool merge(const std::vector<Row>& rows, const std::wstring& windowsTarget, bool bookmarks,
           std::string& error) {
    // Written beside the target under a short name and renamed at the end.
    std::string target, temporary;
    if (os::toLinux(windowsTarget, target) != os::Status::ok ||
        os::toLinux(os::temporaryPathBeside(windowsTarget, L"vrg"), temporary) != os::Status::ok) {
        error = "the target is no path of this machine";
        return false;
    }
    std::vector<std::string> paths;
    for (const Row& row : rows) {
        std::string path;
        if (os::toLinux(row.path, path) != os::Status::ok) {
            error = os::toUtf8(row.path) + ": no path of this machine";
            return false;
        }
        paths.push_back(path);
    }
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        error = "the joined file cannot be written";
        return false;
    }
    bool good = false;
    {
        StreamingWriter writer(out);
        std::vector<std::pair<std::string, std::uint64_t>> outlines;
        std::size_t k = 0;
        try {
            for (; k < rows.size(); ++k) {
                std::vector<std::string> repairs;
                outlines.emplace_back(os::toUtf8(rows[k].name), writer.addInput(paths[k], repairs));
                if (!repairs.empty()) reportRepairs(rows[k].path, repairs);
            }
            if (bookmarks) writer.addOutlines(outlines);
            good = writer.finish();
            if (!good) error = "the joined file cannot be written";
        } catch (const QPDFExc& e) {
            error = os::toUtf8(rows[k].path) + ": " + e.getMessageDetail();
        } catch (const std::exception& e) {
            error = k < rows.size() ? os::toUtf8(rows[k].path) + ": " + e.what() : std::string(e.what());
        }
    }
    good = std::fclose(out) == 0 && good;
    std::error_code ec;
    if (good) std::filesystem::rename(temporary, target, ec);
    if (!good || ec) {
        if (good) error = "the joined file cannot be written";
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
    if (std::wstring reason; os::checkNewName(target, &reason) != os::Status::ok)
        return fail(os::toUtf8(reason).c_str());
    std::string error;
    if (!merge(rows, target, VRG_KIND != 3, error)) return fail(error.c_str());
    return 0;
}
