// libFuzzer target for the list-file reader of the PDF merge programs
// ("plot2.tm" / "plot3.tm" of the data folder). The program's own source is
// compiled in with its entry renamed, so the reader fuzzed is the one it runs.
// A list that is taken is written back the way the plug-in writes it (UTF-8
// with a byte-order mark, CRLF lines: target, count, a path and a row name per
// file), read again, and must give the same target and rows.

#include "fuzz_support.h"

#define main vrg_main
#include "../tools/pdfmerge/main.cpp"
#undef main

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::wstring& listPath() {
    static const std::wstring path = std::wstring(fuzzsupport::kDataFolder) + L"\\plot2.tm";
    return path;
}

bool readParsed(std::wstring& target, std::vector<Row>& rows) {
    std::vector<std::wstring> lines;
    return readList(listPath(), lines) && parseList(lines, target, rows);
}

std::string rowsText(const std::wstring& target, const std::vector<Row>& rows) {
    std::string text = os::toUtf8(target) + "\n";
    for (const Row& row : rows) text += os::toUtf8(row.path) + " | " + os::toUtf8(row.name) + "\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (os::writeFile(listPath(), std::string(reinterpret_cast<const char*>(data), size)) != os::Status::ok)
        std::abort();
    std::wstring target;
    std::vector<Row> rows;
    if (!readParsed(target, rows)) return 0;
    if (rows.empty()) fuzzsupport::mismatch("a list without rows taken", rowsText(target, rows), "");

    {
        os::WideOutFile out;
        if (out.open(listPath(), os::TextEncoding::utf8, true) != os::Status::ok) std::abort();
        out << target << L"\r\n" << static_cast<long long>(rows.size()) << L"\r\n";
        for (const Row& row : rows) out << row.path << L"\r\n" << row.name << L"\r\n";
        if (out.close() != os::Status::ok) std::abort();
    }
    std::wstring again;
    std::vector<Row> rowsAgain;
    if (!readParsed(again, rowsAgain))
        fuzzsupport::mismatch("a written list is refused", rowsText(target, rows), fuzzsupport::slurp(listPath()));
    fuzzsupport::expectSame("list written and read again", rowsText(target, rows), rowsText(again, rowsAgain));
    return 0;
}
