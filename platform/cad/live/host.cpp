// The installed host in the sandbox, and the reset of the live side.
#include "cad/host.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/modules.h"
#include "cad/plot_devices.h"
#include "cad/sysvars.h"
#include "live.h"
#include "os/environment.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/registry.h"

namespace cad {

// Built once on first call and kept for the process. setUpHostSandbox writes a placeholder under
// the drivers folder for each name only when that file is missing.
const std::vector<std::wstring>& hostDriverFiles() {
    static const std::vector<std::wstring> files = {L"pdfplot16.hdi", L"dwfplot16.hdi", L"raster16.hdi",
                                                    L"hpgl250.hdi", L"ps16.hdi"};
    return files;
}

// If a special-folder lookup fails, a fixed user path is used instead. Trailing backslashes are
// stripped before joining, so a lookup result such as "...\AppData\Roaming\" gives
// "...\Roaming\Autodesk\..." with a single separator.
HostFolders hostFolders() {
    HostFolders f;
    f.program = L"C:\\Program Files\\Autodesk\\AutoCAD 2025";
    f.executable = f.program + L"\\acad.exe";
    f.drivers = f.program + L"\\Drv";
    f.fonts = f.program + L"\\Fonts";
    std::wstring roaming, local;
    if (os::specialFolder(os::SpecialFolder::appData, roaming) != os::Status::ok)
        roaming = L"C:\\Users\\user\\AppData\\Roaming";
    if (os::specialFolder(os::SpecialFolder::localAppData, local) != os::Status::ok)
        local = L"C:\\Users\\user\\AppData\\Local";
    while (!roaming.empty() && roaming.back() == L'\\') roaming.pop_back();
    while (!local.empty() && local.back() == L'\\') local.pop_back();
    f.roamableRoot = roaming + L"\\Autodesk\\AutoCAD 2025\\R25.0\\chs";
    f.localRoot = local + L"\\Autodesk\\AutoCAD 2025\\R25.0\\chs";
    // The plotter, PMP, plot-style and support folders all nest under the roaming root, so they
    // follow the appData lookup.
    f.plotters = f.roamableRoot + L"\\Plotters";
    f.pmpFiles = f.plotters + L"\\PMP Files";
    f.plotStyles = f.plotters + L"\\Plot Styles";
    f.support = f.roamableRoot + L"\\Support";
    return f;
}

namespace {

// Every non-ok os status becomes fileError, so callers cannot tell which os failure happened.
Status fromOs(os::Status s) {
    return s == os::Status::ok ? Status::ok : Status::fileError;
}

// A placeholder file of the host's installation, written when missing.
Status ensureFile(const std::wstring& path, const std::string& bytes) {
    // An existing file is left as it is, whatever its contents, so only missing placeholders are
    // written.
    if (os::exists(path)) return Status::ok;
    return fromOs(os::writeFile(path, bytes));
}

// Creates the key when it is absent. With overwrite false, a value that already exists under that
// name is kept whatever it holds; with true, the value is always set.
Status ensureString(os::RegRoot root, const std::wstring& key, const std::wstring& name,
                    const std::wstring& value, bool overwrite) {
    os::RegKey k;
    if (os::regCreateKey(root, key, k) != os::Status::ok) return Status::fileError;
    os::RegValue existing;
    if (!overwrite && os::regQueryValue(k, name, existing) == os::Status::ok) return Status::ok;
    return fromOs(os::regSetString(k, name, value));
}

} // namespace

// Folders are created first because the placeholder files are written into them. Each step returns
// on its first failure. A repeated call keeps existing files and registry values, except
// AcadLocation and ProductName, which are rewritten each time.
Status setUpHostSandbox() {
    HostFolders f = hostFolders();
    for (const std::wstring& folder : {f.program, f.drivers, f.fonts, f.roamableRoot, f.localRoot, f.plotters,
                                       f.pmpFiles, f.plotStyles, f.support})
        if (os::createFolders(folder) != os::Status::ok) return Status::fileError;
    if (Status s = ensureFile(f.executable, "MZ host program stand-in\n"); s != Status::ok) return s;
    for (const std::wstring& drv : hostDriverFiles())
        if (Status s = ensureFile(f.drivers + L"\\" + drv, "plot driver stand-in\n"); s != Status::ok)
            return s;

    const os::RegRoot lm = os::RegRoot::localMachine, cu = os::RegRoot::currentUser;
    const std::wstring product = kHostProductKey;
    Status s = ensureString(lm, kHostReleaseKey, L"CurVer", L"ACAD-8101:804", false);
    if (s == Status::ok) s = ensureString(lm, product, L"AcadLocation", f.program, true);
    if (s == Status::ok) s = ensureString(lm, product, L"ProductName", kHostProductName, true);
    os::RegKey apps;
    // The Applications and Variables keys are only created here; no values are set under them.
    if (s == Status::ok && os::regCreateKey(lm, product + L"\\Applications", apps) != os::Status::ok)
        s = Status::fileError;
    if (s == Status::ok) s = ensureString(cu, kHostReleaseKey, L"CurVer", L"ACAD-8101:804", false);
    os::RegKey variables;
    if (s == Status::ok &&
        os::regCreateKey(cu, std::wstring(kHostProfileKey) + L"\\Variables", variables) != os::Status::ok)
        s = Status::fileError;
    // Any failure in the chain above stops setup before the General values are written.
    if (s != Status::ok) return s;

    const std::wstring general = std::wstring(kHostProfileKey) + L"\\General";
    // ACAD holds two folders joined by ';'. Because these are written with overwrite false, values
    // already present under General stay unchanged.
    const std::pair<const wchar_t*, std::wstring> env[] = {
        {L"ACADDRV", f.drivers},
        {L"PrinterConfigDir", f.plotters},
        {L"PrinterDescDir", f.pmpFiles},
        {L"PrinterStyleSheetDir", f.plotStyles},
        {L"ACAD", f.support + L";" + f.fonts},
        {L"AutomaticPlotLog", L"1"},
        {L"Plot preview background", L"16777215"},
    };
    for (const auto& [name, value] : env)
        if (Status e = ensureString(cu, general, name, value, false); e != Status::ok) return e;
    // The default plotter configurations of the plotter folder.
    return setUpDefaultPlotters();
}

// Modules are unloaded before each live part is reset. The command-line sink is then cleared and
// the sandbox printer is marked as installed again.
void resetHost() {
    unloadAllModules();
    live::resetDocuments();
    live::resetCommands();
    live::resetEditor();
    live::resetMenus();
    live::resetSysVars();
    live::resetWindowMessages();
    live::resetCommandLine();
    live::resetInput();
    setCommandLineSink(nullptr);
    setSandboxPrinterInstalled(true);
}

} // namespace cad
