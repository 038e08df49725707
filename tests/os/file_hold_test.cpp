// A file held open by another program: what others may and may not do with it while the hold
// lasts, and that everything works again once it is let go.

#include "os/file_hold.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "sandbox.h"

#include <utility>

using os::Status;

class FileHoldTest : public SandboxTest {};

TEST_F(FileHoldTest, HeldFileRefusesChangesButCanBeReadAndCopiedUntilLetGo) {
    put("C/w/a.pdf", "shown");
    put("C/w/other.pdf", "other");
    put("C/x/keep", "");
    os::FileHold viewer;
    // Another spelling of the path meets the same file.
    ASSERT_EQ(viewer.open(L"c:\\W\\A.PDF"), Status::ok);
    ASSERT_TRUE(viewer.isOpen());

    std::string bytes;
    os::OutFile out;
    const struct {
        const char* what;
        Status status;
    } refused[] = {
        {"delete", os::deleteFile(L"C:\\w\\a.pdf")},
        {"delete clearing read-only", os::deleteFile(L"C:\\w\\a.pdf", true)},
        {"write", os::writeFile(L"C:\\w\\a.pdf", "new")},
        {"append", out.open(L"C:\\w\\a.pdf", true)},
        {"rename", os::renamePath(L"C:\\w\\a.pdf", L"C:\\w\\b.pdf")},
        {"copy onto", os::copyFile(L"C:\\w\\other.pdf", L"C:\\w\\a.pdf", true)},
        {"move the folder", os::renamePath(L"C:\\w", L"C:\\x\\w")},
        {"delete the folder", os::deleteFolder(L"C:\\w", true)},
    };
    for (const auto& r : refused) EXPECT_EQ(r.status, Status::sharingViolation) << r.what;
    // Nothing changed, not even the other file of the folder that could not be deleted.
    EXPECT_EQ(slurp("C/w/a.pdf"), "shown");
    EXPECT_EQ(slurp("C/w/other.pdf"), "other");
    EXPECT_FALSE(os::exists(L"C:\\w\\b.pdf"));

    // Reading, copying from it and writing next to it work.
    EXPECT_EQ(os::readFile(L"C:\\w\\a.pdf", bytes), Status::ok);
    EXPECT_EQ(bytes, "shown");
    EXPECT_EQ(os::copyFile(L"C:\\w\\a.pdf", L"C:\\x\\copy.pdf", false), Status::ok);
    EXPECT_EQ(os::writeFile(L"C:\\w\\other.pdf", "changed"), Status::ok);
    EXPECT_EQ(os::deleteFile(L"C:\\w\\other.pdf"), Status::ok);

    // Two programs hold it: it stays held until both let go.
    os::FileHold second;
    ASSERT_EQ(second.open(L"C:\\w\\a.pdf"), Status::ok);
    os::FileHold moved = std::move(viewer);
    EXPECT_FALSE(viewer.isOpen());
    moved.close();
    EXPECT_EQ(os::deleteFile(L"C:\\w\\a.pdf"), Status::sharingViolation);
    second.close();
    second.close(); // nothing more to let go
    EXPECT_EQ(os::writeFile(L"C:\\w\\a.pdf", "new"), Status::ok);
    EXPECT_EQ(os::renamePath(L"C:\\w", L"C:\\x\\w"), Status::ok);
    EXPECT_EQ(os::deleteFolder(L"C:\\x", true), Status::ok);
}

TEST_F(FileHoldTest, OnlyAnExistingFileCanBeHeldAndTheHoldGoesWithTheObject) {
    put("C/w/a.pdf", "x");
    os::FileHold hold;
    EXPECT_EQ(hold.open(L"C:\\w\\none.pdf"), Status::notFound);
    EXPECT_EQ(hold.open(L"C:\\w"), Status::accessDenied);
    EXPECT_EQ(hold.open(L"Z:\\a.pdf"), Status::driveNotMapped);
    EXPECT_FALSE(hold.isOpen());
    {
        os::FileHold scoped;
        ASSERT_EQ(scoped.open(L"C:\\w\\a.pdf"), Status::ok);
        EXPECT_EQ(os::deleteFile(L"C:\\w\\a.pdf"), Status::sharingViolation);
    }
    EXPECT_EQ(os::deleteFile(L"C:\\w\\a.pdf"), Status::ok);
    EXPECT_STREQ(os::statusName(Status::sharingViolation), "sharingViolation");
}
