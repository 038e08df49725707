// The signature and stamp libraries in the host program when their file
// cannot be read whole: damaged at one byte, or holding codes while the key
// is missing. The host starts, the manager opens and is confirmed, the module
// unloads: the original bytes are kept beside the library, and the user was
// told where. A damaged import into any of the three libraries changes
// nothing and writes nothing beside the imported file.
#include "sign_support.h"

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using signtest::le32;
using signtest::le64;

const std::string kData = "sandbox/C/Users/user/AppData/Roaming/Korvix/";
const std::string kDataWin = "C:\\Users\\user\\AppData\\Roaming\\Korvix\\";

// Three signatures of one shape each, the second with a width that is no
// number when `damaged`; codes as given (no key needed when all are 0).
std::string signFile(bool damaged, const std::string& code) {
    std::string f = "20240426\r\n0\r\n3\r\n";
    for (const char* who : {"1 A", "2 B", "3 C"}) {
        const bool bad = damaged && who[0] == '2';
        f += "20240426\r\n1\r\n20240426\r\n1\r\n3\r\n-1   -1\r\n1   -1\r\n0   1\r\n";
        f += std::string(bad ? "2x" : "2") + "\r\n2\r\n" + std::string(who, 1) + "\r\n" +
             std::string(who + 2) + "\r\n" + code + "\r\n0\r\n0\r\n0\r\n1\r\n";
    }
    return f;
}

// Three stamps, the second of type 9 (no type) when `damaged`.
std::string stampFile(bool damaged, std::int32_t code) {
    std::string f = le32(20240426) + le32(0) + le32(3);
    for (const char16_t name : {u'A', u'B', u'C'}) {
        const std::int32_t type = damaged && name == u'B' ? 9 : 0;
        f += le32(20240426) + le32(3) + "png" + le32(1) + std::string{char(name), '\0'} + le64(62) +
             le64(28) + le32(code) + le32(20250212) + le32(type) + le32(1);
    }
    return f;
}

class LibraryKeepHost : public testsupport::HostRunTest {
protected:
    void SetUp() override {
        HostRunTest::SetUp();
        if (!std::filesystem::exists(testsupport::binDir() + "/cadhost") ||
            !std::filesystem::exists(testsupport::binDir() + "/KX_RodozAzad2025.arx"))
            GTEST_SKIP() << "host program or module not built";
        std::filesystem::create_directories(dir_ + "/" + kData);
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + kData + name, std::ios::binary) << bytes;
    }
    // The module from a folder of its own, without the key file beside it.
    std::string moduleWithoutKey() {
        const std::string folder = dir_ + "/plug";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(testsupport::binDir() + "/KX_RodozAzad2025.arx",
                                   folder + "/KX_RodozAzad2025.arx");
        return " --drive D=" + folder + " --load 'D:\\KX_RodozAzad2025.arx'";
    }
};

TEST_F(LibraryKeepHost, ConfirmingTheManagerKeepsTheLibraryFileItCouldNotReadWhole) {
    struct Case {
        const char* what;
        std::string file;
        std::string bytes;
        bool withKey;
        std::string command;
        std::string dialog;
        std::string told; // on the command line, before the copy's name
    } cases[] = {
        {"signatures damaged at a byte", "Sign.kxlib1", signFile(true, "0"), true, "KX_RodozAzad_6", "823",
         "已损坏，只读入了损坏处之前的 1 项。"},
        {"signatures with codes and no key", "Sign.kxlib1", signFile(false, "123456789"), false,
         "KX_RodozAzad_6", "823", "含有授权码，缺少可用的密钥文件，未读入。"},
        {"stamps damaged at a byte", "Stamp.kxlib2", stampFile(true, 0), true, "KX_RodozAzad_13", "824",
         "已损坏，只读入了损坏处之前的 1 项。"},
        {"stamps with codes and no key", "Stamp.kxlib2", stampFile(false, 123456789), false,
         "KX_RodozAzad_13", "824", "含有授权码，缺少可用的密钥文件，未读入。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ + "/sandbox");
        std::filesystem::remove_all(dir_ + "/plug");
        std::filesystem::create_directories(dir_ + "/" + kData);
        put(c.file, c.bytes);
        const std::string module = c.withKey ? " --load 'B:\\KX_RodozAzad2025.arx'" : moduleWithoutKey();
        // Without the key its missing file is reported in a box first.
        const std::string log = runScripts(module, c.command + "\n",
                                           std::string(c.withKey ? "" : "msgbox ok\n") + "dialog " +
                                               c.dialog + "\n  click 1\nend\n");
        EXPECT_TRUE(inOrder(log, {"Command: " + c.command}));
        const std::string told = "文件 < " + kDataWin + c.file + " > " + c.told + "原文件已另存为 < " +
                                 kDataWin + c.file + ".damaged >。";
        EXPECT_NE(log.find(told), std::string::npos) << log;
        // Told at start-up, before the manager, which read the file again.
        EXPECT_LT(log.find(told), log.find("Command: " + c.command)) << log;
        EXPECT_EQ(read(kData + c.file + ".damaged"), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + kData + c.file + ".damaged2"));
        EXPECT_NE(read(kData + c.file), c.bytes); // OK wrote what the manager held
    }
}

// Each manager holds the library of its data folder; an import damaged at a
// byte is chosen from another drive, the user answers No to keeping what the
// library holds, then confirms: the library file is written as confirming
// without the import writes it, the imported file stays alone in its folder,
// and the user was told that nothing was imported.
TEST_F(LibraryKeepHost, ADamagedImportAfterNoLeavesTheLibraryAsItWas) {
    std::ifstream in(std::string(LUMETA_FIXTURES) + "/frames/ZUzuz_TK.tk", std::ios::binary);
    const std::string frames(std::istreambuf_iterator<char>(in), {});
    std::string damagedFrames = frames;
    damagedFrames[frames.find("\r\n", frames.find("CC_A*?*T")) + 4] = 'x';
    const std::string oneSign = "20240426\r\n0\r\n1\r\n" + signFile(false, "0").substr(16, 80);
    const std::string oneStamp = le32(20240426) + le32(0) + le32(1) + stampFile(false, 0).substr(12, 49);
    struct Case {
        const char* what;
        std::string file, bytes, import, importBytes, command, dialog, question, told;
    } cases[] = {
        {"frames", "ZUzuz_TK.tk", frames, "imp.tk", damagedFrames, "KX_RodozAzad_3", "804",
         "原图框信息是否保留 ？", "已损坏，未导入，图框信息未变。"},
        {"signatures", "Sign.kxlib1", oneSign, "imp.kxlib1", signFile(true, "0"), "KX_RodozAzad_6", "823",
         "原签名库信息是否保留 ？", "已损坏，未导入，库中原有内容未变。"},
        {"stamps", "Stamp.kxlib2", oneStamp, "imp.kxlib2", stampFile(true, 0), "KX_RodozAzad_13", "824",
         "原印章库信息是否保留 ？", "已损坏，未导入，库中原有内容未变。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ + "/sandbox");
        std::filesystem::remove_all(dir_ + "/usb");
        std::filesystem::create_directories(dir_ + "/" + kData);
        std::filesystem::create_directories(dir_ + "/usb");
        const std::string module = " --drive E=" + dir_ + "/usb --load 'B:\\KX_RodozAzad2025.arx'";
        runScripts(module, "", ""); // past the first start
        // What the manager's OK writes of this library, without an import.
        put(c.file, c.bytes);
        runScripts(module, c.command + "\n", "dialog " + c.dialog + "\n  click 1\nend\n");
        const std::string confirmed = read(kData + c.file);
        put(c.file, c.bytes);
        std::ofstream(dir_ + "/usb/" + c.import, std::ios::binary) << c.importBytes;
        const std::string log =
            runScripts(module, c.command + "\n",
                       "dialog " + c.dialog + "\n  click 895\n  click 1\nend\nfile \"E:\\" + c.import +
                           "\"\nmsgbox no\n");
        EXPECT_TRUE(inOrder(log, {"Command: " + c.command, "msgbox \"Korvix\" \"" + c.question + "\" -> no",
                                  "文件 < E:\\" + c.import + " > " + c.told}));
        EXPECT_EQ(log.find("另存"), std::string::npos) << log;
        EXPECT_EQ(read(kData + c.file), confirmed);
        EXPECT_EQ(read("usb/" + c.import), c.importBytes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ + "/usb"), {}), 1);
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + kData + c.file + ".damaged"));
    }
}

} // namespace
