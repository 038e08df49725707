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
#include "support/host_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

using testsupport::binDir;

class HostTest : public testsupport::HostSandboxTest {
protected:
    void mapDrives() override {
        ASSERT_EQ(os::mapDrive(L'B', binDir()), os::Status::ok);
        ASSERT_EQ(os::mapDrive(L'F', std::string(LUMETA_FIXTURES) + "/host"), os::Status::ok);
    }

    static cad::Document* newDrawing() { return cad::docManager().newDocument(); }
    static cad::Document* openFixture(const std::wstring& name = L"frames.dxf") {
        cad::Document* doc = nullptr;
        std::wstring message;
        cad::Status s = cad::docManager().openDocument(L"F:\\" + name, doc, &message);
        EXPECT_EQ(s, cad::Status::ok) << std::string(message.begin(), message.end());
        return doc;
    }
};

} // namespace hosttest
