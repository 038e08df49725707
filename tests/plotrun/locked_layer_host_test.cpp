// Received drawings whose frames and clipped references lie on a locked layer, run through the
// host program as a user runs them: the batch commands by geometry (2) and by frame definition
// (4) find the frame, plot it and split it into a drawing file exactly as when the layer is not
// locked, and the split drawing holds the clipped reference with its clip.
//
// lockframe.dxf: one frame whose title-block reference lies on the locked layer TK, with its
// frame library split/base.tk. lockclip.dxf: a frame holding a reference of the block SQS under a
// block clip, the reference on the locked layer LK.

#include "support/host_run.h"
#include "support/unlocked_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LockedLayerHost : public testsupport::HostRunTest {
protected:
    std::string out() const { return dir_ + "/out"; }
    // Runs the scripts on O:\<drawing> with the frame library beside it, in a fresh sandbox
    // and output folder; the transcript.
    std::string run(const std::string& drawing, const std::string& bytes, const std::string& script,
                    const std::string& ui) {
        fs::remove_all(dir_ + "/sandbox");
        fs::remove_all(out());
        fs::create_directories(out());
        std::ofstream(out() + "/" + drawing, std::ios::binary) << bytes;
        fs::copy_file(std::string(LUMETA_FIXTURES) + "/split/base.tk", out() + "/base.tk");
        return runScripts(" --drive O=" + out() + " --load 'B:\\KX_RodozAzad2025.arx'", script, ui,
                          "'O:\\" + drawing + "'");
    }
    // A written PDF without its time of writing.
    std::string plotted(const std::string& file) const {
        std::string bytes = fileBytes(out() + "/" + file);
        const std::size_t at = bytes.find("/CreationDate (");
        if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) - at);
        return bytes;
    }
    // The files the run left in the output folder, by relative path.
    std::vector<std::string> written() const {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(out()))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out()).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

const std::string kImportLibrary = "dialog 804\n  click 895\n  file \"O:\\base.tk\"\n  click 1\nend\n";
const std::string kByDefinition = "KX_RodozAzad_3\nZOOM\nE\nKX_RodozAzad_4\n\n";

} // namespace

TEST_F(LockedLayerHost, FramesAndClippedReferencesOnALockedLayerAreFoundPlottedAndSplit) {
    struct Case {
        const char* name;
        std::string drawing, layer, script, ui;
        std::vector<std::string> files; // besides the drawing and the library
    } cases[] = {
        {"command 4 to PDF",
         "lockframe.dxf",
         "TK",
         kByDefinition,
         kImportLibrary + "choose 0\ndialog 806\n  select 866 0\n  click 1\nend\n",
         {"PDF/cl-1.pdf"}},
        {"command 4 to drawing files",
         "lockframe.dxf",
         "TK",
         kByDefinition,
         kImportLibrary + "choose 0\ndialog 806\n  select 866 6\n  click 1\nend\n",
         {"DWG/cl-1.dwg"}},
        {"command 2 to PDF",
         "lockframe.dxf",
         "TK",
         "KX_RodozAzad_2\n\n",
         "choose 0\ndialog 712\nclick 1\nend\n",
         {"PDF/lockframe01.pdf"}},
        {"a clipped reference split",
         "lockclip.dxf",
         "LK",
         kByDefinition,
         kImportLibrary + "choose 0\ndialog 806\n  select 866 6\n  click 1\nend\n",
         {"DWG/cl-1.dwg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string locked = fileBytes(std::string(LUMETA_FIXTURES) + "/locked/" + c.drawing);
        std::vector<std::string> files = c.files;
        files.push_back("base.tk");
        files.push_back(c.drawing);
        std::sort(files.begin(), files.end());
        const std::string unlockedLog =
            run(c.drawing, testsupport::withLayerUnlocked(locked, c.layer), c.script, c.ui);
        EXPECT_EQ(written(), files) << unlockedLog;
        const std::string unlockedPlot = plotted(c.files.front());
        const std::string lockedLog = run(c.drawing, locked, c.script, c.ui);
        EXPECT_EQ(written(), files) << lockedLog;
        // A drawing file names its content block by the time of writing: PDFs are compared.
        if (c.files.front().ends_with(".pdf"))
            EXPECT_TRUE(plotted(c.files.front()) == unlockedPlot) << c.files.front() << " differs";
        EXPECT_EQ(lockedLog.find("未选择到图框"), std::string::npos) << lockedLog;
        EXPECT_EQ(lockedLog, unlockedLog);
        if (c.drawing == "lockclip.dxf") {
            // The clipped reference, with its filter, is in the written drawing.
            const std::string program = "path = '" + out() + "/DWG/cl-1.dwg'\n" + R"(import ezdxf
doc = ezdxf.readfile(path)
for block in doc.blocks:
    for e in block.query('INSERT[name=="SQS"]'):
        x = e.get_extension_dict() if e.has_extension_dict else None
        print('SQS', e.dxf.layer, x is not None and 'ACAD_FILTER' in x)
)";
            std::string said;
            runPython(program, &said);
            EXPECT_EQ(said, "SQS LK True\n");
        }
    }
}
