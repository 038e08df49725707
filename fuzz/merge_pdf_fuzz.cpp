// libFuzzer target for the PDF files the merge programs join. The program's own
// source is compiled in with its entry renamed, so the joining fuzzed is the one
// it runs. The input is the first of two files joined, the second a sound page of
// its own. The first byte chooses how the file is made: even, the rest is the file;
// odd, the rest is the bodies of objects 1, 2, ... (object 1 the catalogue)
// separated by "endobj", written with a sound cross-reference table, so that
// mutations reach the page tree and the objects rather than the table.
//
// A refusal must name the first file (never the sound one) and leave no target.
// A joined file must read back without warnings or errors, with every page of the first
// file (as the PDF library reads it, mending what it mends, inherited attributes
// pushed down to the pages) and then the sound page, each page the same as its
// source: the objects it reaches compared by value (references written out in full,
// nodes of the page tree as one mark, a page's /Parent and a stream's /Length left
// out, dictionary entries that are null left out as PDF does). A reference back to
// an object on the way there is marked by the object's number and generation in
// its file; an object the library makes while pushing attributes down (a node's
// direct dictionary or array, shared by its pages) is a value like any direct one,
// as the joined file writes it into each page.

#include "../tests/plotrun/pdf_objects.h"
#include "fuzz_support.h"

#define main vrg_main
#include "../tools/pdfmerge/main.cpp"
#undef main

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

namespace {

const std::wstring kFirst = L"C:\\t\\1.pdf";
const std::wstring kSecond = L"C:\\t\\2.pdf";
const std::wstring kTarget = L"C:\\t\\all.pdf";

using plotrun::pdfOfObjects;

std::string linux(const std::wstring& path) {
    std::string out;
    if (os::toLinux(path, out) != os::Status::ok) std::abort();
    return out;
}

// The objects a page reaches, by value: every reference written out in full, a
// reference back to an object that encloses it as "@cycle", a node of the page
// tree as "<pages>". Only objects of the file read (numbers up to `lastRead`)
// count for cycles; those the library made after reading it are taken as direct
// values. False when a page reaches more than a limit (objects shared many times
// over): such a page is not compared.
class Canon {
public:
    // A name's characters: the reader holds a "#" that starts no code as a null character.
    static std::string name(std::string value) {
        std::replace(value.begin(), value.end(), '\0', '#');
        return value;
    }

    explicit Canon(int lastRead) : m_LastRead(lastRead) {}

    bool page(QPDFObjectHandle page, std::string& out) {
        out.clear();
        m_Path.clear();
        return write(page, out);
    }

private:
    static constexpr std::size_t kLimit = 1u << 20;

    bool write(QPDFObjectHandle o, std::string& out) {
        if (out.size() > kLimit || m_Path.size() > 1000) return false;
        const bool tracked = o.isIndirect() && o.getObjectID() <= m_LastRead;
        if (tracked && o.isDictionary() &&
            (o.getKey("/Type").isNameAndEquals("/Pages") || !o.getKey("/Kids").isNull())) {
            out += "<pages>";
            return true;
        }
        if (tracked && !m_Path.insert(o.getObjGen()).second) {
            out += "@cycle";
            return true;
        }
        const bool done = writeValue(o, out);
        if (tracked) m_Path.erase(o.getObjGen());
        return done;
    }

    bool writeValue(QPDFObjectHandle o, std::string& out) {
        if (o.isArray()) {
            out += "[";
            for (QPDFObjectHandle item : o.aitems()) {
                if (!write(item, out)) return false;
                out += " ";
            }
            out += "]";
            return true;
        }
        if (o.isDictionary() || o.isStream()) {
            QPDFObjectHandle dict = o.isStream() ? o.getDict() : o;
            const bool isPage = dict.getKey("/Type").isNameAndEquals("/Page");
            out += "<<";
            for (auto& [key, value] : dict.ditems()) {
                if (value.isNull() || (o.isStream() && key == "/Length") || (isPage && key == "/Parent"))
                    continue;
                out += name(key) + " ";
                if (!write(value, out)) return false;
                out += " ";
            }
            out += ">>";
            if (o.isStream()) {
                std::shared_ptr<Buffer> data = o.getRawStreamData();
                out += "stream(" +
                       std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) + ")";
            }
            return true;
        }
        if (o.isString())
            out += "(" + o.getStringValue() + ")";
        else if (o.isName())
            out += name(o.getName());
        else
            out += o.unparseResolved();
        return true;
    }

    int m_LastRead;
    std::set<QPDFObjGen> m_Path; // the indirect objects enclosing the one written
};

std::string warnings(QPDF& pdf) {
    std::string text;
    for (const QPDFExc& w : pdf.getWarnings()) text += w.what() + std::string("\n");
    return text;
}

// A page whose attributes the library cannot push down: a file that uses the
// highest object number leaves it none for the objects it would make.
const std::string kUncompared = "(no object number left to push attributes down)";

// The pages of a file as the PDF library reads them, each by value.
std::vector<std::string> pagesOf(const std::string& path, bool pushInherited, const char* what) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    std::vector<std::string> pages;
    try {
        pdf.processFile(path.c_str());
        readInOrder(pdf);
        const int lastRead = static_cast<int>(pdf.getObjectCount());
        bool pushed = true;
        if (pushInherited) {
            try {
                pdf.pushInheritedAttributesToPage();
            } catch (const std::range_error&) {
                if (lastRead != std::numeric_limits<int>::max()) throw;
                pushed = false;
            }
        }
        Canon canon(lastRead);
        for (QPDFObjectHandle page : pdf.getAllPages()) {
            pages.emplace_back(kUncompared);
            if (pushed && !canon.page(page, pages.back())) pages.back() = "(too large to compare)";
        }
    } catch (const std::exception& e) {
        fuzzsupport::mismatch(what, "read without an error", e.what());
    }
    // The library's flattening of an input's tree warns about what the join leaves
    // out (keys of the nodes that are not inherited, objects only they reach).
    if (!pushInherited && pdf.anyWarnings())
        fuzzsupport::mismatch(what, "read without warnings", warnings(pdf));
    return pages;
}

std::string joined(const std::vector<std::string>& pages) {
    std::string text;
    for (std::size_t k = 0; k < pages.size(); ++k)
        text += "page " + std::to_string(k + 1) + ": " + pages[k] + "\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openSandbox();
    if (os::createFolders(L"C:\\t") != os::Status::ok) std::abort();
    const std::string content = "BT /F1 12 Tf 10 50 Td (Sound) Tj ET";
    const std::string sound = pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    if (os::writeFile(kSecond, sound) != os::Status::ok) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 1) {
        std::vector<std::string> objects;
        for (std::size_t start = 0;;) {
            const std::size_t end = bytes.find("endobj", start);
            objects.push_back(
                bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 6;
        }
        bytes = pdfOfObjects(objects);
    }
    if (os::writeFile(kFirst, bytes) != os::Status::ok) std::abort();
    const std::string target = linux(kTarget);
    std::filesystem::remove(target);

    std::string error;
    const bool joinedWell = merge({{kFirst, L"a"}, {kSecond, L"b"}}, kTarget, true, error);
    if (!joinedWell) {
        if (error.rfind(os::toUtf8(kFirst) + ": ", 0) != 0)
            fuzzsupport::mismatch("a refusal that does not name the damaged file", os::toUtf8(kFirst), error);
        const std::string part = linux(os::temporaryPathBeside(kTarget, L"vrg"));
        if (std::filesystem::exists(target) || std::filesystem::exists(part))
            fuzzsupport::mismatch("a refusal that leaves a file", "no target", error);
        return 0;
    }
    std::vector<std::string> expected = pagesOf(linux(kFirst), true, "a file that was joined");
    for (const std::string& page : pagesOf(linux(kSecond), true, "the sound file")) expected.push_back(page);
    std::vector<std::string> got = pagesOf(target, false, "the joined file");
    for (std::size_t k = 0; k < expected.size() && k < got.size(); ++k)
        if (expected[k] == kUncompared) got[k] = kUncompared;
    fuzzsupport::expectSame("the pages joined", joined(expected), joined(got));
    return 0;
}
