#pragma once
// Bodies that run only in a second process a test starts: the test starts this same program
// through os::startAndWait, which hands it the sandbox in LUMETA_OS_* variables, and names the
// body with --gtest_filter=Suite.Name. A body is registered as a test only in such a process,
// so that a run of the suite (ctest's listing too) neither lists nor skips it.
//
//   CHILD_BODY(RegistryChild, ReadsAndWrites) { ... ASSERT_EQ(...); ... }

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>

namespace testsupport {

// True in a process started by os::startAndWait.
inline bool startedAsChild() {
    const char* root = std::getenv("LUMETA_OS_ROOT");
    return root && *root;
}

// Registers body as the test suite.name when this process is a child; whether it did.
inline bool registerChildBody(const char* suite, const char* name, const char* file, int line,
                              void (*body)()) {
    if (!startedAsChild()) return false;
    class Body : public ::testing::Test {
    public:
        explicit Body(void (*body)()) : body_(body) {}
        void TestBody() override { body_(); }

    private:
        void (*body_)();
    };
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                            [body]() -> ::testing::Test* { return new Body(body); });
    return true;
}

} // namespace testsupport

#define CHILD_BODY(suite, name)                                                                              \
    static void suite##_##name##_body();                                                                     \
    [[maybe_unused]] static const bool suite##_##name##_registered =                                         \
        ::testsupport::registerChildBody(#suite, #name, __FILE__, __LINE__, suite##_##name##_body);          \
    static void suite##_##name##_body()
