// The folders of the plot runs: the drawing's own folder, the output folder
// of each choice, and the temporary folder of each kind.

#include "plotrun_support.h"

#include "core/app_folders.h"

#include <filesystem>

namespace {

using plotrun::PlotRunTest;

// These tests use real folders behind D: and E:, so existence checks and file-versus-folder checks
// run against the file system.
class PlotFolders : public PlotRunTest {
protected:
    // Drives D: and E: as folders of the test's own.
    void mapDrives() override {
        for (wchar_t drive : {L'D', L'E'}) {
            // char(drive) narrows L'D' to 'D', which gives a folder ending in "driveD".
            const std::string folder = dir_ + "/drive" + char(drive);
            std::filesystem::create_directories(folder);
            ASSERT_EQ(os::mapDrive(drive, folder), os::Status::ok);
        }
    }
};

TEST_F(PlotFolders, OutputFolderOfEachChoiceAndFormat) {
    ASSERT_EQ(os::createFolders(L"D:\\Prj"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"E:\\Out"), os::Status::ok);
    // prog.exe is a file at a path that could be taken for a folder. It lets a row check that only
    // folders are accepted.
    ASSERT_EQ(os::writeFile(L"E:\\prog.exe", std::string("MZ")), os::Status::ok);
    // Saving as D:\Prj\a.dwg makes D:\Prj the drawing's own folder, the base of every row below.
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"D:\\Prj\\a.dwg"), cad::Status::ok);
    EXPECT_EQ(Plot_SourceFolder(), L"D:\\Prj");
    // In the rows, choice 0 gives the drawing's folder. Choice 1 adds the subfolder the table
    // names for formats 0, 2 and 6, and none for 7 or -1. Choices 2 and 5 take the custom path
    // only when it is an existing folder, and otherwise fall back.
    struct Case {
        int choice;
        int format;
        std::wstring custom;
        std::wstring folder;
        std::wstring customAfter;
    } cases[] = {
        {0, 2, L"E:\\Out", L"D:\\Prj", L"E:\\Out"},
        {1, 2, L"E:\\Out", L"D:\\Prj\\JPG", L"E:\\Out"},
        {1, 0, L"", L"D:\\Prj\\PDF", L""},
        {1, 6, L"", L"D:\\Prj\\DWG", L""},
        {1, 7, L"", L"D:\\Prj", L""},
        {1, -1, L"", L"D:\\Prj", L""},
        {2, 0, L"E:\\Out", L"E:\\Out", L"E:\\Out"},
        {2, 0, L"E:\\nope", L"D:\\Prj", L"D:\\Prj"},
        {2, 0, L"E:\\prog.exe", L"D:\\Prj", L"D:\\Prj"}, // a file is no folder
        {2, 3, L" ", L"D:\\Prj", L"D:\\Prj"},
        {5, 0, L"E:\\nope", L"D:\\Prj", L"D:\\Prj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " format " << c.format);
        std::wstring custom = c.custom;
        EXPECT_EQ(Plot_OutputFolder(c.choice, c.format, custom), c.folder);
        // Custom is rewritten only on a fallback. For example, choice 2 with "E:\nope" leaves
        // "D:\Prj" in it, while choices 0 and 1 leave it untouched.
        EXPECT_EQ(custom, c.customAfter);
    }
    // The record in use is changed through the string it passes.
    settings_.CustomFolder = L"E:\\nope";
    // The field is passed by reference, so the fallback lands in the settings record itself.
    Plot_OutputFolder(2, 0, App_CurPlotSetting->CustomFolder);
    EXPECT_EQ(settings_.CustomFolder, L"D:\\Prj");
    // Nothing was created.
    EXPECT_FALSE(os::exists(L"D:\\Prj\\JPG"));
    EXPECT_FALSE(os::exists(L"E:\\nope"));
}

TEST_F(PlotFolders, DrawingNeverSavedPlotsIntoTheProfileFolder) {
    // An unsaved drawing has no folder of its own, so the profile folder takes its place.
    EXPECT_EQ(Plot_SourceFolder(), L"C:\\Users\\user");
    std::wstring custom = L"E:\\nope";
    EXPECT_EQ(Plot_OutputFolder(1, 4, custom), L"C:\\Users\\user\\PLT");
    EXPECT_EQ(Plot_OutputFolder(2, 4, custom), L"C:\\Users\\user");
    // The rejected custom path was overwritten with the profile folder, just as it would be with
    // the drawing's folder.
    EXPECT_EQ(custom, L"C:\\Users\\user");
}

TEST_F(PlotFolders, TemporaryFolderOfEachKindIsMade) {
    App_DocumentsFolder = L"C:\\Users\\user\\Documents";
    App_PluginFolder = L"C:\\KX";
    App_DataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";
    ASSERT_EQ(os::createFolders(App_DocumentsFolder), os::Status::ok);
    ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);
    const std::pair<int, std::wstring> cases[] = {
        {0, L"C:\\Users\\user\\Documents\\Korvix_Temp"},
        {1, L"C:\\KX\\Korvix_Temp"},
        {2, L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Korvix_Temp"},
        {3, L"C:\\Korvix_Temp"},
    };
    for (const auto& [kind, folder] : cases) {
        SCOPED_TRACE(kind);
        App_TempFolderKind = kind;
        // Each folder is absent before the first call, and that call creates it.
        EXPECT_FALSE(os::exists(folder));
        EXPECT_EQ(Plot_TempFolder(), folder);
        EXPECT_EQ(os::pathKind(folder), os::PathKind::folder);
        // An existing folder stays with what it holds.
        ASSERT_EQ(os::writeFile(folder + L"\\kept.pdf", "x"), os::Status::ok);
        // A second call must neither empty nor recreate a folder that already exists.
        EXPECT_EQ(Plot_TempFolder(), folder);
        EXPECT_TRUE(os::exists(folder + L"\\kept.pdf"));
    }
}

} // namespace
