// Command 6 in the host program with the built module: a signature outline
// is picked in the drawing from the library manager, named, stored in the
// data folder's library on OK, and command 7 places it.
#include "sign/sign_library.h"

#include "os/path.h"

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the host program with the fixture drive and the built module. Its scripts capture a
// signature from the library manager, name it with code 0, and place it with command 7. The test
// then reads the library the session wrote to the sandbox data folder and audits the saved drawing
// with ezdxf. It skips when the host binary or the module has not been built.
class SignLibraryHost : public testsupport::HostRunTest {};

TEST_F(SignLibraryHost, ACapturedSignatureIsStoredOnOkAndPlacedByCommandSeven) {
    if (!std::filesystem::exists(testsupport::binDir() + "/cadhost") ||
        !std::filesystem::exists(testsupport::binDir() + "/KX_RodozAzad2025.arx"))
        GTEST_SKIP() << "host program or module not built";
    // The second script runs command 6 with ALL, then command 7 from 0,0 to 80,40. The third
    // script clicks 897 in the manager, names the signature with code 0 and confirms both dialogs.
    const std::string log = runScripts(testsupport::fixtureDrive("sign") +
                                           " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\signed.dxf'",
                                       "KX_RodozAzad_6\nALL\n\nKX_RodozAzad_7\n0,0\n80,40\n",
                                       "dialog 823\n  click 897\n  dump\n  click 1\nend\n"
                                       "dialog 811\n  text 914 \"Li Si\"\n  text 915 \"0\"\n  click 1\nend\n"
                                       "choose 0\n",
                                       "'F:\\outline.dxf'");
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_6", "dialog 823 \"签名库管理\"", "dialog 811 \"签名\"",
                              "Command: KX_RodozAzad_7"}))
        << log;
    EXPECT_NE(log.find("选择形成签名的边界线："), std::string::npos) << log;
    EXPECT_NE(log.find("\"Li Si\""), std::string::npos) << log;
    EXPECT_EQ(log.find("not told"), std::string::npos) << log;

    // The library of the data folder holds the signer: an outline and its hole.
    ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
    Sign_Library library;
    EXPECT_EQ(library.Load(L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Sign.kxlib1", 0),
              Sign_LoadResult::read);
    os::reset();
    ASSERT_EQ(library.Entries.size(), 1u);
    const KX_Sign& signer = *library.Entries[0];
    EXPECT_EQ(signer.Name, L"Li Si");
    ASSERT_EQ(signer.Shapes.size(), 2u);
    // The outer outline comes first with Type 1, then the hole inside it with Type 0.
    EXPECT_EQ(signer.Shapes[0]->Type, 1);
    EXPECT_EQ(signer.Shapes[1]->Type, 0);
    // 40 by 20, enlarged to width + height 200.
    EXPECT_NEAR(signer.Width, 133.333, 1e-3);
    EXPECT_NEAR(signer.Height, 66.6667, 1e-3);

    int status = 0;
    // status receives Python's exit code, so a failed import or read fails the test even if the
    // output happened to match.
    const std::string out = runCommand("/usr/bin/python3 -c \"import ezdxf\n"
                                       "doc = ezdxf.readfile('" +
                                           dir_ +
                                           "/sandbox/C/signed.dxf')\n"
                                           "print('errors', len(doc.audit().errors))\n"
                                           "print('signs', sum(1 for e in doc.modelspace() "
                                           "if e.dxftype().upper() == 'KX_SIGN_CLASS'))\"",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("errors 0"), std::string::npos) << out;
    EXPECT_NE(out.find("signs 1"), std::string::npos) << out;
}

} // namespace
