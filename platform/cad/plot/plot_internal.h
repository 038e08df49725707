#pragma once
// Helpers shared by the sources of the plot side (not installed).

#include "os/file_system.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cad::plot {

// The folders of a ";"-separated list (blanks and trailing backslashes dropped).
std::vector<std::wstring> splitFolders(const std::wstring& list);
// The folders of one of the host's environment values (PrinterConfigDir, PrinterDescDir,
// PrinterStyleSheetDir); the profile's own folder when the value is missing.
std::vector<std::wstring> hostFolderList(const wchar_t* envName);
std::wstring lower(const std::wstring& s);
std::wstring baseName(const std::wstring& path);
// The names of the devices, in the validator's order.
std::vector<std::wstring> deviceNames();
// The names of the plot-style tables of the drawing's mode (.ctb, or .stb with PSTYLEMODE 0).
std::vector<std::wstring> styleSheetNames();
// Writes the host's message that a plot asked for was stopped before it wrote anything (the
// device cannot be used) and tells the plot-outcome listener, the target being the device.
void stoppedPlot(const std::wstring& device, const std::wstring& message);
// Tells the plot-use listener that the plot machinery is put to use.
void notePlotUse();

// What a run looks up for its sheets (the profile's folders, the devices and their paper files,
// the plot-style tables) is kept while nothing changed through os and no new sheet began: each
// sheet begins with newSheet(), which has the files looked up again (read again only where
// their stamp moved, parsed again only where their bytes changed), so that a file another
// program changed between sheets is seen.
void newSheet();
struct LookupGeneration {
    std::uint64_t changes = ~std::uint64_t(0), sheets = 0;
    bool operator==(const LookupGeneration&) const = default;
};
LookupGeneration lookupGeneration();

// A file's bytes as last read, with the stamp taken before that read: a run looks its device's
// files and its plot-style table up many times, and reads them again only when their stamp moved
// or was not settled when taken (os::FileStamp), comparing the bytes then.
struct KeptFile {
    bool known = false;
    os::FileStamp stamp;
    os::Status status = os::Status::notFound;
    std::string bytes; // empty unless status is ok
    // Brings what is kept up to the file at path (none for an empty path); true when the bytes
    // or the status differ from what was kept before.
    bool refresh(const std::wstring& path);
};

// Folders as a listing of them found them: what was listed is kept while each folder (with the
// folders below it, for a recursive listing) keeps the settled stamp it had before the listing,
// so that no name in them came, went or was renamed since (os::FileStamp). Folders holding a
// link are listed again each time.
class KeptFolders {
public:
    // Stamps the folders, before they are listed.
    void stamp(const std::vector<std::wstring>& folders, bool recursive);
    // Whether these folders were stamped and, when check is set, each stands as stamped.
    bool standAs(const std::vector<std::wstring>& folders, bool recursive, bool check = true) const;

private:
    struct Folder {
        std::wstring path;
        os::Status status = os::Status::ok;
        os::FileStamp stamp;
    };
    static Folder stampOf(const std::wstring& path);
    bool known_ = false, recursive_ = false, linked_ = false;
    std::vector<std::wstring> named_;
    std::vector<Folder> stamped_;
};

} // namespace cad::plot
