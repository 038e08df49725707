#pragma once
// Shared set-up of the host tests: a fresh sandbox with the installed host, the live side
// of the host reset, the build folder mapped as drive B (where the test modules are), and
// helpers for typed input and the command line.

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "os/path.h"

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

using testsupport::binDir;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_host_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        ASSERT_EQ(os::mapDrive(L'B', binDir()), os::Status::ok);
        ASSERT_EQ(os::mapDrive(L'F', std::string(LUMETA_FIXTURES) + "/host"), os::Status::ok);
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
    }
    void TearDown() override {
        cad::resetHost();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The person types these lines from now on.
    static std::shared_ptr<cad::ScriptInput> type(std::vector<std::wstring> lines) {
        auto in = std::make_shared<cad::ScriptInput>(std::move(lines));
        cad::setUserInput(in);
        return in;
    }
    static cad::Document* newDrawing() { return cad::docManager().newDocument(); }
    static cad::Document* openFixture(const std::wstring& name = L"frames.dxf") {
        cad::Document* doc = nullptr;
        std::wstring message;
        cad::Status s = cad::docManager().openDocument(L"F:\\" + name, doc, &message);
        EXPECT_EQ(s, cad::Status::ok) << std::string(message.begin(), message.end());
        return doc;
    }
    // Runs a body as the handler of a command typed at "Command:".
    static void runAsCommand(std::function<void()> body) {
        static std::function<void()> current;
        current = std::move(body);
        cad::commandStack().removeGroup(L"HOST_TEST_BODY");
        cad::commandStack().addCommand(L"HOST_TEST_BODY", L"TESTBODY", L"TESTBODY", 0, [] { current(); });
        cad::executeCommandText(L"TESTBODY\n");
    }
    static bool saw(const std::wstring& text) {
        return cad::commandLineText().find(text) != std::wstring::npos;
    }

    std::string dir_;
};

} // namespace hosttest
