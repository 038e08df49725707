// The frame library in the host program: the module writes the default
// library at its first start, and reads a library file at start-up and writes
// it back unchanged at unload.
#include "support/host_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class TkLibraryHost : public testsupport::HostRunTest {
protected:
    std::string run() { return runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", "", ""); }
    std::string libraryPath() const {
        return dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk";
    }
};

TEST_F(TkLibraryHost, FirstStartWritesTheDefaultsAndAStoredLibraryStaysAsItIs) {
    run();
    EXPECT_EQ(
        read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk"),
        "20240426\r\n0\r\nStandard\r\nKorvix_EN.shx\r\nKorvix_HZ.shx\r\n300\r\n0.8\r\n1\r\n300\r\n0.8\r\n"
        "256\r\n0\r\n1\r\nContinuous\r\n-3\r\n1\r\n1000\r\n3\r\n900\r\n2300\r\n"
        "9850\r\n3\r\n0\r\n1\r\n3\r\n0\r\n<><\r\n1\r\n_\r\n2\r\n"
        "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nA_B_T_C\r\n+\r\n0\r\n0\r\n");

    // a library of two definitions with settings of its own, dated long ago
    const std::string fixture = std::string(LUMETA_FIXTURES) + "/frames/ZUzuz_TK.tk";
    std::filesystem::copy_file(fixture, libraryPath(), std::filesystem::copy_options::overwrite_existing);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(libraryPath(), old);
    run();
    std::ifstream in(fixture, std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk"), expected);
    EXPECT_GT(std::filesystem::last_write_time(libraryPath()), old); // read and written again
    EXPECT_EQ(read("stdout.txt"), "");
}

// A library file damaged at one byte: the start-up reads it up to the damage
// and says so, the manager's OK and the unload save over it, and the original
// bytes stay whole beside it, where the report said.
TEST_F(TkLibraryHost, ADamagedLibraryIsReportedAndKeptAsideWhole) {
    std::ifstream in(std::string(LUMETA_FIXTURES) + "/frames/ZUzuz_TK.tk", std::ios::binary);
    const std::string fixture(std::istreambuf_iterator<char>(in), {});
    const std::size_t second = fixture.find("CC_A*?*T");
    ASSERT_NE(second, std::string::npos);
    struct Case {
        const char* what;
        std::size_t at; // the byte changed
        int kept;       // definitions read before it
    } cases[] = {{"the version", 4, 0},
                 {"a value of the second definition", fixture.find("\r\n", second) + 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ + "/sandbox");
        std::filesystem::create_directories(std::filesystem::path(libraryPath()).parent_path());
        std::string damaged = fixture;
        damaged[c.at] = 'x';
        std::ofstream(libraryPath(), std::ios::binary) << damaged;
        const std::string log = runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", "KX_RodozAzad_3\n",
                                           "dialog 804\n  click 1\nend\n");
        const std::string told =
            "文件 < C:\\Users\\user\\AppData\\Roaming\\Korvix\\ZUzuz_TK.tk > 已损坏，只读入了损坏处之前的 " +
            std::to_string(c.kept) +
            " 项。原文件已另存为 < C:\\Users\\user\\AppData\\Roaming\\Korvix\\ZUzuz_TK.tk.damaged >。";
        EXPECT_NE(log.find(told), std::string::npos) << log;
        EXPECT_LT(log.find(told), log.find("Command: KX_RodozAzad_3")) << log; // told at start-up
        EXPECT_EQ(read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk.damaged"), damaged);
        EXPECT_FALSE(std::filesystem::exists(libraryPath() + ".damaged2"));
        EXPECT_NE(read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk"), damaged);
    }
}

} // namespace
