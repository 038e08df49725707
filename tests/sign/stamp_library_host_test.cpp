// Command 13 in the host program with the built module: a new stamp is made
// from a PNG file in the stamp library manager and stored in the data
// folder's library on OK.
#include "sign/stamp_library.h"

#include "os/path.h"

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class StampLibraryHost : public testsupport::HostRunTest {};

TEST_F(StampLibraryHost, ANewStampFromAPictureIsStoredInTheDataFolderOnOk) {
    if (!std::filesystem::exists(testsupport::binDir() + "/cadhost") ||
        !std::filesystem::exists(testsupport::binDir() + "/KX_RodozAzad2025.arx"))
        GTEST_SKIP() << "host program or module not built";
    const std::string log = runScripts(
        testsupport::fixtureDrive("sign") + " --load 'B:\\KX_RodozAzad2025.arx'", "KX_RodozAzad_13\n",
        "dialog 824\n  click 897\n  dump\n  click 1\nend\n"
        "file \"F:\\seal.png\"\n"
        "dialog 819\n  text 914 \"Red Seal\"\n  text 916 \"40\"\n  click 1\nend\n",
        "'F:\\outline.dxf'");
    EXPECT_TRUE(
        inOrder(log, {"Command: KX_RodozAzad_13", "dialog 824 \"印章库管理\"", "dialog 819 \"印章\""}))
        << log;
    EXPECT_NE(log.find("Red Seal"), std::string::npos) << log;
    EXPECT_EQ(log.find("not told"), std::string::npos) << log;

    std::ifstream in(std::string(LUMETA_SOURCE_DIR) + "/tests/fixtures/sign/seal.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
    Stamp_Library library;
    library.Load(L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Stamp.kxlib2", 0);
    os::reset();
    ASSERT_EQ(library.Entries.size(), 1u);
    const KX_Stamp& seal = *library.Entries[0];
    EXPECT_EQ(seal.Name, L"Red Seal");
    EXPECT_EQ(seal.Picture, png);
    // A picture of 6 x 3 pixels, 40 mm wide.
    EXPECT_DOUBLE_EQ(seal.Width, 40.0);
    EXPECT_DOUBLE_EQ(seal.Height, 20.0);
}

} // namespace
