// libFuzzer target for the host's plotter configuration (.pc3), paper file
// (.pmp) and plot-style table (.ctb) readers. The first byte chooses the kind;
// the rest is the file, put into a plotter, paper-file or plot-style folder of
// the sandbox and read the way plotting reads it (the device with its papers,
// or the table with its colours and lineweights). The text form is also
// parsed, written back in that form, parsed again and written again: both
// writings must be the same bytes.

#include "fuzz_support.h"

#include "cad/host.h"
#include "cad/plot/pia.h"
#include "cad/plot_devices.h"
#include "cad/sysvars.h"


#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

const wchar_t* const kPlotters = L"C:\\Fuzz\\Plotters";
const wchar_t* const kPaperFiles = L"C:\\Fuzz\\PMP";
const wchar_t* const kStyles = L"C:\\Fuzz\\Styles";

// The tree in the text form: a header line, values as key="value (the
// reader takes one leading quote off a value), blocks as name{ ... }.
// Without recursion, so that a deep file costs no stack here.
std::string writePia(const cad::plot::PiaNode& root) {
    std::string out = "PIAFILEVERSION_2.0,FUZZ\r\n";
    struct Level {
        const cad::plot::PiaNode* node;
        std::size_t child;
    };
    std::vector<Level> stack{{&root, 0}};
    for (const auto& [k, v] : root.values) out += k + "=\"" + v + "\r\n";
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.child == top.node->children.size()) {
            stack.pop_back();
            if (!stack.empty()) out += std::string(stack.size() - 1, ' ') + "}\r\n";
            continue;
        }
        const cad::plot::PiaNode* node = top.node->children[top.child++].get();
        const std::string indent(stack.size() - 1, ' ');
        out += indent + node->name + "{\r\n";
        for (const auto& [k, v] : node->values) out += indent + " " + k + "=\"" + v + "\r\n";
        stack.push_back({node, 0});
    }
    return out;
}

void checkTextForm(const std::string& bytes) {
    cad::plot::PiaNode root;
    if (!cad::plot::parsePia(bytes, root)) return;
    const std::string first = writePia(root);
    cad::plot::PiaNode again;
    if (!cad::plot::parsePia(first, again)) fuzzsupport::mismatch("written text form does not parse", first, bytes);
    fuzzsupport::expectSame("text form parsed and written again", first, writePia(again));
}

// A configuration of the PDF driver that names the paper file "Fuzz.pmp".
const char* const kConfigWithPaperFile = "PIAFILEVERSION_2.0,FUZZ\r\n"
                                         "meta{\r\n"
                                         " user_defined_model_pathname=\"Fuzz.pmp\r\n"
                                         " driver_pathname=\"C:\\Program Files\\Autodesk\\AutoCAD 2025\\Drv\\pdfplot16.hdi\r\n"
                                         " canonical_model_name=\"PDF\r\n"
                                         "}\r\n";

void useDevice(const cad::DeviceInfo& device) {
    (void)device.extension();
    for (const cad::MediaInfo& m : device.media) {
        if (device.findMedia(m.canonicalName) == nullptr) fuzzsupport::mismatch("listed paper not found", "", "");
        (void)device.findMediaByAnyName(m.localName);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openSandbox();
    if (cad::setUpHostSandbox() != cad::Status::ok) std::abort();
    for (const wchar_t* folder : {kPlotters, kPaperFiles, kStyles})
        if (os::createFolders(folder) != os::Status::ok) std::abort();
    // The host finds these folders through its profile's settings, as a person sets them in
    // the host's options.
    if (cad::setEnv(L"PrinterConfigDir", kPlotters) != cad::Status::ok ||
        cad::setEnv(L"PrinterDescDir", kPaperFiles) != cad::Status::ok ||
        cad::setEnv(L"PrinterStyleSheetDir", kStyles) != cad::Status::ok)
        std::abort();
    std::wstring folder;
    if (cad::getEnv(L"PrinterConfigDir", folder) != cad::Status::ok || folder != kPlotters) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::wstring pc3 = std::wstring(kPlotters) + L"\\Fuzz.pc3";
    const std::wstring pmp = std::wstring(kPaperFiles) + L"\\Fuzz.pmp";
    const std::wstring ctb = std::wstring(kStyles) + L"\\Fuzz.ctb";
    if (kind == 2) {
        if (os::writeFile(ctb, bytes) != os::Status::ok) std::abort();
        cad::PlotStyleTable table;
        if (cad::readPlotStyleTable(L"Fuzz.ctb", table) == cad::Status::ok)
            for (int colour = 0; colour <= 257; ++colour) {
                (void)table.plotColor(colour, {10, 20, 30});
                (void)table.plotLineweight(colour);
            }
    } else {
        if (os::writeFile(pc3, kind == 0 ? bytes : std::string(kConfigWithPaperFile)) != os::Status::ok ||
            os::writeFile(pmp, kind == 1 ? bytes : std::string()) != os::Status::ok)
            std::abort();
        cad::DeviceInfo device;
        if (cad::findPlotDevice(L"Fuzz.pc3", device) == cad::Status::ok) useDevice(device);
    }
    checkTextForm(bytes);
    return 0;
}
