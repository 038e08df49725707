// A test fixture with a fresh sandbox root per test (drive C is <root>/C),
// removed again afterwards.
#pragma once

#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_core_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(os::setRoot(root_), os::Status::ok);
    }
    void TearDown() override {
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static void makeFile(const std::wstring& path, const std::string& bytes = "x") {
        ASSERT_EQ(os::writeFile(path, bytes), os::Status::ok) << "cannot write test file";
    }
    static void makeFolder(const std::wstring& path) { ASSERT_EQ(os::createFolders(path), os::Status::ok); }

    std::string root_;
};
