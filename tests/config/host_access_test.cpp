/*
 * Runs path set-up and drawing settings against the cad host sandbox instead of a scripted host.
 * App_HostAccessOf(nullptr) supplies the host's own accessors, with ModulePath replaced because no
 * module is loaded under that id. SetUp resets the host, builds its sandbox and installs a
 * MessageRecorder. TearDown detaches the working database before resetting the host, because the
 * drawing belongs to a unique_ptr inside the test.
 */
#include "config_sandbox.h"
#include "message_recorder.h"

#include "core/host_access.h"
#include "core/settings_storage.h"

#include "cad/database.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/sysvars.h"

#include <memory>

namespace {

class HostAccess : public ConfigSandbox {
protected:
    void SetUp() override {
        ConfigSandbox::SetUp();
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        user_ = MessageRecorder::install();
    }
    void TearDown() override {
        cad::setWorkingDatabase(nullptr);
        cad::resetHost();
        ui::setUser(nullptr);
        ConfigSandbox::TearDown();
    }
    std::shared_ptr<MessageRecorder> user_;
};

TEST_F(HostAccess, FoldersOfTheInstalledHost) {
    ASSERT_EQ(os::createFolders(L"C:\\Tools"), os::Status::ok);
    App_HostAccess host = App_HostAccessOf(nullptr);
    EXPECT_EQ(host.ModulePath(), L""); // no module is loaded under that id
    // The module path is replaced so that the plug-in folder can be worked out at all.
    host.ModulePath = [] { return std::wstring(L"C:\\Tools\\KX_RodozAzad2025.arx"); };
    App_InitPaths(host);

    const cad::HostFolders f = cad::hostFolders();
    EXPECT_EQ(App_HostFolder, L"C:\\PROGRAM FILES\\AUTODESK\\AUTOCAD 2025");
    EXPECT_EQ(App_PluginFolder, L"C:\\TOOLS");
    EXPECT_EQ(App_DataFolder, L"C:\\Users\\user\\AppData\\Roaming\\Korvix");
    EXPECT_EQ(App_HostVersionText, L"25.0");
    EXPECT_DOUBLE_EQ(App_HostVersion, 25.0);
    // Both root prefixes must equal what the host sandbox reports as its folders.
    EXPECT_EQ(App_LocalRootPrefix, f.localRoot);
    EXPECT_EQ(App_RoamableRootPrefix, f.roamableRoot);
    EXPECT_EQ(os::pathKind(App_DriverFolders), os::PathKind::folder);
    EXPECT_EQ(os::pathKind(App_PrinterConfigFolders), os::PathKind::folder);
    EXPECT_EQ(os::pathKind(App_PrinterDescFolders), os::PathKind::folder);
    EXPECT_EQ(os::pathKind(App_PrinterStyleFolders), os::PathKind::folder);
    EXPECT_TRUE(user_->boxes.empty());

    // a profile folder the user removed is reported at the next start
    ASSERT_EQ(cad::setEnv(L"PrinterStyleSheetDir", L"C:\\Gone"), cad::Status::ok);
    App_InitPaths(host);
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"CAD打印样式文件路径无效 !");
    EXPECT_EQ(App_PrinterStyleFolders, L"");
}

TEST_F(HostAccess, SettingsOfTheWorkingDrawing) {
    auto db = std::make_unique<cad::Database>();
    cad::setWorkingDatabase(db.get());
    Dwg_PlotSetting s;
    s.OutputFormat = 1;
    s.NamePrefix = L"图号";
    // Stores the settings in the working database set above; LoadFromDrawing reads them back from
    // there.
    s.SaveToDrawing();
    Dwg_PlotSetting back;
    back.LoadFromDrawing();
    EXPECT_EQ(back.OutputFormat, 1);
    EXPECT_EQ(back.NamePrefix, L"图号");
    // After the round trip, the global defaults hold the drawing's output format as well.
    EXPECT_EQ(ZUzuz_Config.Defaults.OutputFormat, 1);
}

} // namespace
