// libFuzzer target for the host program's script readers. The first byte
// chooses: even the command script, odd the UI script; the rest is the
// script file, read the way cadhost reads it (UTF-8, a leading byte-order
// mark dropped).
//
// Command script: the lines are typed at prompts one by one and taken as the
// prompts take them (points, reals, integers); the lines written back as a
// script file must read back as the same lines. UI script: the entries read
// are written back in the script's own form (texts quoted with \" and \\, the
// entries inside a dialog block in their places), and that script must read
// without errors as the same entries.

#include "fuzz_support.h"

#include "cad/command_line.h"
#include "cad/live/live.h"
#include "tool_session.h"
#include "ui/script_user.h"
#include "ui/user.h"

#include "os/codepage.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string scriptPath() {
    return fuzzsupport::sandboxDir() + "/fuzz.script";
}

bool readBack(const std::string& bytes, std::wstring& text) {
    {
        std::ofstream out(scriptPath(), std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) std::abort();
    }
    std::wstring reason;
    return session::readScript(scriptPath(), "script", text, reason);
}

std::string joined(const std::vector<std::wstring>& lines) {
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::wstring& line : lines) bytes += os::toUtf8(line) + "\r\n";
    return bytes;
}

void commandScript(const std::wstring& text) {
    const std::vector<std::wstring> lines = session::linesOf(text);
    cad::ScriptInput input(lines);
    std::wstring line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!input.readLine(L"Command: ", line) || line != lines[i])
            fuzzsupport::mismatch("script line typed", os::toUtf8(lines[i]), os::toUtf8(line));
        (void)input.lastLineLabel();
        cad::Point3d p;
        bool has3d = false;
        double real = 0;
        int integer = 0;
        (void)cad::live::parsePoint(line, p, has3d);
        (void)cad::live::parseReal(line, real);
        if (cad::live::parseInt(line, integer)) {
            int again = 0;
            if (!cad::live::parseInt(std::to_wstring(integer), again) || again != integer)
                fuzzsupport::mismatch("integer answer", os::toUtf8(line), std::to_string(again));
        }
        (void)cad::live::wcMatch(line, L"*A?#,~B*");
    }
    if (input.readLine(L"Command: ", line)) fuzzsupport::mismatch("line past the end", os::toUtf8(line), "");

    std::wstring back;
    if (!readBack(joined(lines), back)) std::abort();
    const std::vector<std::wstring> again = session::linesOf(back);
    fuzzsupport::expectSame("command script written and read again", joined(lines), joined(again));
}

// The key names a script can use, by key code.
const std::map<int, std::wstring>& keyNames() {
    static const std::map<int, std::wstring> names = [] {
        std::vector<std::wstring> candidates = {L"enter", L"esc", L"space", L"tab", L"up", L"down", L"left",
                                                L"right", L"pgup", L"pgdn", L"home", L"end", L"del", L"back"};
        for (int f = 1; f <= 12; ++f) candidates.push_back(L"f" + std::to_wstring(f));
        for (wchar_t c = L'A'; c <= L'Z'; ++c) candidates.push_back(std::wstring(1, c));
        for (wchar_t c = L'0'; c <= L'9'; ++c) candidates.push_back(std::wstring(1, c));
        std::map<int, std::wstring> byCode;
        for (const std::wstring& name : candidates) {
            auto user = ui::ScriptUser::fromText(L"dialog 1\nkey " + name + L"\nend\n");
            user->readAll();
            if (!user->errors().empty() || user->unusedEntries().size() != 1) std::abort();
            byCode.emplace(user->unusedEntries().front().actions.at(0).numbers.at(0), name);
        }
        return byCode;
    }();
    return names;
}

std::wstring quoted(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

std::wstring numbers(const std::vector<int>& values) {
    std::wstring out;
    for (int v : values) out += L" " + std::to_wstring(v);
    return out;
}

// The entries as a UI script; the entries inside a dialog block (those before its
// first action, and those after each action) indented one step further.
template <class Entries> std::wstring writeEntries(const Entries& entries, const std::wstring& indent = L"") {
    std::wstring out;
    for (const auto& e : entries) {
        out += indent;
        if (e.kind == L"dialog") {
            out += L"dialog " + std::to_wstring(e.id) + L"\n";
            for (const auto& a : e.actions) {
                if (!a.verb.empty()) {
                    out += indent + L"  " + a.verb;
                    if (a.verb == L"key") {
                        auto it = keyNames().find(a.numbers.at(0));
                        if (it == keyNames().end()) fuzzsupport::mismatch("key without a name", "", "");
                        out += L" " + it->second;
                    } else if (a.verb != L"dump") {
                        out += L" " + std::to_wstring(a.id);
                        out += a.verb == L"text" ? L" " + quoted(a.text) : numbers(a.numbers);
                    }
                    out += L"\n";
                }
                out += writeEntries(a.nested, indent + L"  ");
            }
            out += indent + L"end\n";
        } else if (e.kind == L"msgbox") {
            out += L"msgbox " + e.word + L"\n";
        } else if (e.kind == L"file" || e.kind == L"folder") {
            out += e.kind + L" " + quoted(e.text) + L"\n";
        } else {
            out += e.kind + numbers(e.numbers) + L"\n";
        }
    }
    return out;
}

void uiScript(const std::wstring& text) {
    auto user = ui::ScriptUser::fromText(text);
    user->readAll();
    const std::wstring first = writeEntries(user->unusedEntries());
    std::wstring back;
    if (!readBack(os::toUtf8(first), back)) std::abort();
    auto again = ui::ScriptUser::fromText(back);
    again->readAll();
    if (!again->errors().empty())
        fuzzsupport::mismatch("written UI script has errors", os::toUtf8(first), os::toUtf8(again->errors().front()));
    fuzzsupport::expectSame("UI script written and read again", os::toUtf8(first),
                            os::toUtf8(writeEntries(again->unusedEntries())));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openSandbox();
    ui::setTranscript([](const std::wstring&) {}); // script errors are expected here
    (void)keyNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::wstring text;
    if (!readBack(bytes, text)) std::abort();
    if (data[0] % 2 == 0)
        commandScript(text);
    else
        uiScript(text);
    return 0;
}
