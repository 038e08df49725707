// libFuzzer target for the plug-in's drawing entries: the xrecords
// "DWG_PLOT_SETTING", "PAPER_INFOR", "SC_INFOR" and "KPLOT_SETTING2". The
// first byte chooses the entry; the rest is decoded into the entry's item
// chain (any group codes, values and lengths), which is put into a new drawing
// as the entry. The entry's reader reads it and its writer writes it back; the
// written chain is read and written again and must come out the same, and it
// must also come back unchanged from the drawing saved as a file and reopened.

#include "plugin_sandbox.h"

#include "cad/command_line.h"

#include "core/config.h"
#include "core/rb_helpers.h"
#include "paper/paper_memo.h"
#include "rodozazad/plot_old_job.h"

#include "cad/database.h"
#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/resbuf.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t* const kNames[] = {L"DWG_PLOT_SETTING", L"PAPER_INFOR", L"SC_INFOR", L"KPLOT_SETTING2"};

// Takes bytes from the front of the input; zeros once it is used up.
struct Bytes {
    const std::uint8_t* Data;
    std::size_t Size;
    std::uint8_t next() {
        if (Size == 0) return 0;
        --Size;
        return *Data++;
    }
    template <class T> T take() {
        unsigned char raw[sizeof(T)] = {};
        for (auto& b : raw) b = next();
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }
};

// Reals as a drawing can hold them: the drawing reader refuses a value that
// is not finite, so no entry read from a drawing holds one.
double finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Items: a tag byte, then the value. Mostly the codes the entries use
// (90, 40, 1), now and then another kind of cell.
cad::ResBufChain decodeChain(Bytes in) {
    cad::ResBuf* head = nullptr;
    cad::ResBuf* tail = nullptr;
    while (in.Size > 0) {
        const std::uint8_t tag = in.next();
        cad::ResBuf* rb = nullptr;
        switch (tag % 6) {
        case 0:
        case 3:
            rb = cad::newRbInt(90, in.take<std::int32_t>());
            break;
        case 1:
            rb = cad::newRbReal(40, finite(in.take<double>()));
            break;
        case 2:
        case 4: {
            std::wstring s;
            const std::size_t n = in.next() % 120;
            for (std::size_t i = 0; i < n && in.Size > 0; ++i) {
                const std::uint8_t b = in.next();
                // Bytes above 0x7F start a character of the Basic Multilingual Plane.
                s.push_back(b < 0x80 ? wchar_t(b) : wchar_t(((b & 0x7F) << 8) | in.next()));
            }
            rb = cad::newRbString(1, s);
            break;
        }
        default:
            rb = tag & 0x40 ? cad::newRbInt(70, in.take<std::int16_t>())
                            : cad::newRbPoint(10, {finite(in.take<double>()), 0, 0});
            break;
        }
        if (!head)
            head = rb;
        else
            tail->next = rb;
        tail = rb;
    }
    return cad::ResBufChain(head);
}

// A chain as text, every value exactly (reals by their bits).
std::string chainText(const cad::ResBuf* rb) {
    std::string text;
    char buf[64];
    for (; rb; rb = rb->next) {
        std::snprintf(buf, sizeof buf, "%d:", rb->restype);
        text += buf;
        switch (rb->kind()) {
        case cad::RbKind::string:
            for (wchar_t c : rb->str) {
                std::snprintf(buf, sizeof buf, c < 0x80 && c >= 0x20 ? "%c" : "\\u%04x", unsigned(c));
                text += buf;
            }
            break;
        case cad::RbKind::real: {
            // -0 and 0 are the same value (the drawing file keeps no sign of a
            // zero); adding 0 makes -0 the 0 for the points below too.
            const double real = rb->real == 0.0 ? 0.0 : rb->real;
            std::uint64_t bits;
            std::memcpy(&bits, &real, sizeof bits);
            std::snprintf(buf, sizeof buf, "%a/%llx", real, (unsigned long long)bits);
            text += buf;
            break;
        }
        case cad::RbKind::point:
            std::snprintf(buf, sizeof buf, "%a,%a,%a", rb->point.x + 0.0, rb->point.y + 0.0, rb->point.z + 0.0);
            text += buf;
            break;
        default:
            text += std::to_string(rb->integer);
            break;
        }
        text += "\n";
    }
    return text;
}

std::string storedChain(cad::Database* db, const wchar_t* name) {
    cad::ResBufChain chain;
    if (!Cad_ReadNamedXrecord(db, name, chain)) return "(none)";
    return chainText(chain.get());
}

// Reads the entry with its reader and writes it back with its writer.
void readAndWrite(int entry, cad::Database* db, const std::vector<std::wstring>& names) {
    cad::setWorkingDatabase(db);
    switch (entry) {
    case 0: {
        Dwg_PlotSetting s;
        s.LoadFromDatabase(db);
        s.SaveToDatabase(db);
        break;
    }
    case 1:
    case 2: {
        Paper_Memo memo;
        if (entry == 1) {
            memo.ReadPaperInfo();
            memo.WritePaperInfo();
        } else {
            memo.ReadScaleInfo();
            memo.WriteScaleInfo();
        }
        break;
    }
    default: {
        // Every text of the entry stands for a block and a layer of the
        // drawing, so that chosen names are kept.
        ZUzuz_Config.Defaults.SortType = 1;
        Plot_OldJob job;
        job.BlockNames = names;
        job.LayerNames = names;
        int frameKind = 0;
        job.LoadFromDrawing(frameKind);
        job.SaveToDrawing(frameKind);
        break;
    }
    }
    cad::setWorkingDatabase(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openPluginSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int entry = data[0] % 4;
    const wchar_t* name = kNames[entry];
    cad::ResBufChain input = decodeChain({data + 1, size - 1});
    std::vector<std::wstring> names;
    for (const cad::ResBuf* rb = input.get(); rb; rb = rb->next)
        if (rb->restype == 1) names.push_back(rb->str);

    auto db = std::make_unique<cad::Database>();
    if (input && !Cad_WriteNamedXrecord(db.get(), name, input.get())) std::abort();
    readAndWrite(entry, db.get(), names);
    const std::string first = storedChain(db.get(), name);
    readAndWrite(entry, db.get(), names);
    const std::string second = storedChain(db.get(), name);
    fuzzsupport::expectSame("entry read and written again", first, second);

    // The drawing saved as a file and opened again holds the same entry.
    std::string file;
    if (cad::writeDxfBytes(*db, file) != cad::Status::ok) fuzzsupport::mismatch("drawing not written", first, "");
    std::unique_ptr<cad::Database> reopened;
    cad::DxfError error;
    if (cad::readDxfBytes(file, reopened, &error) != cad::Status::ok)
        fuzzsupport::mismatch("saved drawing does not open", first, file);
    fuzzsupport::expectSame("entry through the drawing file", second, storedChain(reopened.get(), name));
    cad::clearCommandLineText(); // what the readers reported is not kept
    return 0;
}
