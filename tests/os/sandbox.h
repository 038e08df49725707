#pragma once
// A fresh sandbox root per test under /tmp, removed afterwards.

#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_os_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
    }
    void TearDown() override {
        os::reset();
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    // Linux path below the sandbox's root.
    std::string onDisk(const std::string& rel) const { return dir_ + "/root/" + rel; }
    // Writes a Linux file directly (bypassing os), creating its folders.
    void put(const std::string& rel, const std::string& bytes) const {
        std::filesystem::path p = onDisk(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string slurp(const std::string& rel) const {
        std::ifstream in(onDisk(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir_;
};
