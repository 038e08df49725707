#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "sandbox.h"

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using os::PathKind;
using os::Status;

// Adds nothing to SandboxTest; the tests use its put, slurp and onDisk.
class FileSystemTest : public SandboxTest {};

// pathKind accepts a trailing separator, another case, the drive root and ? or * wildcards. It
// reports a UNC path, drive Z and a path through a file (a.pdf\x) as missing rather than as an
// error.
TEST_F(FileSystemTest, PathKindFollowsTheFirstMatchOfADirectorySearch) {
    // c.PDF differs from a.pdf only in the case of its extension, so the *.pdf pattern has two
    // matches and still reports a file.
    put("C/w/b_dir/keep", "");
    put("C/w/a.pdf", "x");
    put("C/w/c.PDF", "x");
    struct Case {
        const wchar_t* path;
        PathKind kind;
    };
    const Case cases[] = {
        {L"C:\\w", PathKind::folder},
        {L"C:\\W\\", PathKind::folder},
        {L"C:\\", PathKind::folder},
        {L"C:\\w\\A.PDF", PathKind::file},
        {L"C:\\w\\none.pdf", PathKind::missing},
        {L"C:\\w\\a.pdf\\x", PathKind::missing},
        {L"C:\\w\\*.pdf", PathKind::file},
        {L"C:\\w\\*", PathKind::file}, // a.pdf comes before b_dir
        {L"C:\\w\\b*", PathKind::folder},
        {L"C:\\w\\?_DIR", PathKind::folder},
        {L"C:\\w\\*.*", PathKind::file},
        {L"C:\\w\\*.txt", PathKind::missing},
        {L"C:\\nowhere\\*", PathKind::missing},
        {L"\\\\srv\\x", PathKind::missing},
        {L"Z:\\x", PathKind::missing},
    };
    // The wide path is streamed through std::filesystem::path so that a failing case names it in
    // the message.
    for (const auto& c : cases) EXPECT_EQ(os::pathKind(c.path), c.kind) << std::filesystem::path(c.path);
    // Case is folded in every component, drive letter included.
    EXPECT_TRUE(os::exists(L"c:\\W\\B_DIR\\KEEP"));
    EXPECT_FALSE(os::exists(L"C:\\w\\*.pdf")); // exists takes no wildcards
}

// Matching covers the whole name: * takes any run, ? exactly one character. So a?c rejects ac,
// *.pdf rejects a trailing .bak, and *.* accepts a name with no dot.
TEST_F(FileSystemTest, WildcardsMatchWithoutCase) {
    EXPECT_TRUE(os::wildcardMatch(L"*.*", L"noext"));
    EXPECT_TRUE(os::wildcardMatch(L"K_PDF*", L"k_pdf.pc3"));
    EXPECT_TRUE(os::wildcardMatch(L"a?c", L"ABC"));
    EXPECT_FALSE(os::wildcardMatch(L"a?c", L"ac"));
    EXPECT_TRUE(os::wildcardMatch(L"*a*b*", L"xxaYYbzz"));
    EXPECT_FALSE(os::wildcardMatch(L"*.pdf", L"x.pdf.bak"));
}

// createFolder makes only the last level and reports alreadyExists for a folder in any case, for
// the root and for a file. createFolders makes every missing level and succeeds when all exist
// already, but reports alreadyExists when a level is a file.
TEST_F(FileSystemTest, CreatingFolders) {
    EXPECT_EQ(os::createFolder(L"C:\\one"), Status::ok);
    EXPECT_EQ(os::createFolder(L"C:\\ONE"), Status::alreadyExists);
    EXPECT_EQ(os::createFolder(L"C:\\"), Status::alreadyExists);
    EXPECT_EQ(os::createFolder(L"C:\\two\\three"), Status::notFound);
    // The failed call left no partial parent behind.
    EXPECT_FALSE(os::exists(L"C:\\two"));
    EXPECT_EQ(os::createFolders(L"C:\\two\\three\\four"), Status::ok);
    EXPECT_EQ(os::createFolders(L"C:\\TWO\\three"), Status::ok);
    EXPECT_EQ(os::pathKind(L"C:\\two\\three\\four"), PathKind::folder);
    put("C/file", "x");
    EXPECT_EQ(os::createFolders(L"C:\\file\\sub"), Status::alreadyExists);
    EXPECT_EQ(os::createFolder(L"C:\\file"), Status::alreadyExists);
}

// deleteFile refuses a read-only file unless its second argument is true, and refuses a folder.
// deleteFolder refuses a non-empty folder without its flag, a file and the drive root. With the
// flag it removes the whole tree, even with a read-only file deep inside.
TEST_F(FileSystemTest, DeletingFilesAndFolders) {
    put("C/d/ro.txt", "x");
    put("C/d/rw.txt", "x");
    put("C/d/sub/deep.txt", "x");
    ASSERT_EQ(os::setReadOnly(L"C:\\d\\ro.txt", true), Status::ok);
    EXPECT_EQ(os::deleteFile(L"C:\\d\\ro.txt"), Status::accessDenied);
    EXPECT_TRUE(os::exists(L"C:\\d\\ro.txt"));
    EXPECT_EQ(os::deleteFile(L"C:\\d\\RO.txt", true), Status::ok);
    EXPECT_FALSE(os::exists(L"C:\\d\\ro.txt"));
    EXPECT_EQ(os::deleteFile(L"C:\\d\\ro.txt"), Status::notFound);
    // A folder given to deleteFile gives accessDenied, where a file given to deleteFolder gives
    // invalidArgument.
    EXPECT_EQ(os::deleteFile(L"C:\\d\\sub"), Status::accessDenied);

    EXPECT_EQ(os::deleteFolder(L"C:\\d"), Status::notEmpty);
    EXPECT_EQ(os::deleteFolder(L"C:\\d\\rw.txt"), Status::invalidArgument);
    EXPECT_EQ(os::deleteFolder(L"C:\\"), Status::accessDenied);
    ASSERT_EQ(os::setReadOnly(L"C:\\d\\sub\\deep.txt", true), Status::ok);
    EXPECT_EQ(os::deleteFolder(L"C:\\D", true), Status::ok);
    EXPECT_FALSE(os::exists(L"C:\\d"));
    EXPECT_EQ(os::deleteFolder(L"C:\\d"), Status::notFound);
    // An empty folder is removed without the flag, even when spelled in another case.
    ASSERT_EQ(os::createFolder(L"C:\\e"), Status::ok);
    EXPECT_EQ(os::deleteFolder(L"C:\\E"), Status::ok);
}

// renamePath never overwrites: an existing target gives alreadyExists and keeps its bytes. A
// missing source or a missing target folder gives notFound and leaves the source in place.
TEST_F(FileSystemTest, RenamingAndMoving) {
    put("C/a.txt", "A");
    put("C/b.txt", "B");
    put("C/dir/x", "");
    EXPECT_EQ(os::renamePath(L"C:\\a.txt", L"C:\\b.txt"), Status::alreadyExists);
    EXPECT_EQ(slurp("C/b.txt"), "B");
    EXPECT_EQ(os::renamePath(L"C:\\none.txt", L"C:\\c.txt"), Status::notFound);
    EXPECT_EQ(os::renamePath(L"C:\\a.txt", L"C:\\nodir\\c.txt"), Status::notFound);
    EXPECT_TRUE(os::exists(L"C:\\a.txt"));
    // a read-only file may be moved
    ASSERT_EQ(os::setReadOnly(L"C:\\a.txt", true), Status::ok);
    EXPECT_EQ(os::renamePath(L"C:\\A.TXT", L"C:\\dir\\moved.txt"), Status::ok);
    EXPECT_EQ(slurp("C/dir/moved.txt"), "A");
    // the same entry in another case takes the new spelling
    EXPECT_EQ(os::renamePath(L"C:\\b.txt", L"C:\\B.TXT"), Status::ok);
    // Checked through std::filesystem, because os calls fold case and could not tell the two
    // spellings apart.
    EXPECT_TRUE(std::filesystem::exists(onDisk("C/B.TXT")));
    EXPECT_FALSE(std::filesystem::exists(onDisk("C/b.txt")));
    // folders move too, but never into themselves
    EXPECT_EQ(os::renamePath(L"C:\\dir", L"C:\\dir\\inner"), Status::invalidArgument);
    EXPECT_EQ(os::renamePath(L"C:\\dir", L"C:\\dir2"), Status::ok);
    EXPECT_TRUE(os::exists(L"C:\\dir2\\moved.txt"));
}

// copyFile carries the bytes, including NUL and CR LF, the modification time and the read-only
// attribute to the new file. With overwrite false, an existing target gives alreadyExists and
// keeps its content.
TEST_F(FileSystemTest, CopyingKeepsTimeAndAttributeAndRespectsOverwrite) {
    put("C/src.bin", std::string("a\0b\r\n", 5));
    put("C/old.bin", "old");
    // A known seconds count is set on the source so the copy's time can be compared with it.
    ASSERT_EQ(os::setModificationTime(L"C:\\src.bin", 1700000000), Status::ok);
    ASSERT_EQ(os::setReadOnly(L"C:\\src.bin", true), Status::ok);

    EXPECT_EQ(os::copyFile(L"C:\\src.bin", L"C:\\old.bin", false), Status::alreadyExists);
    EXPECT_EQ(slurp("C/old.bin"), "old");
    EXPECT_EQ(os::copyFile(L"C:\\src.bin", L"C:\\nodir\\x", true), Status::notFound);
    EXPECT_EQ(os::copyFile(L"C:\\none", L"C:\\x", true), Status::notFound);
    // The failed copy from a missing source created no target.
    EXPECT_FALSE(os::exists(L"C:\\x"));

    ASSERT_EQ(os::copyFile(L"C:\\SRC.bin", L"C:\\new.bin", false), Status::ok);
    EXPECT_EQ(slurp("C/new.bin"), std::string("a\0b\r\n", 5));
    std::int64_t t = 0;
    ASSERT_EQ(os::modificationTime(L"C:\\new.bin", t), Status::ok);
    EXPECT_EQ(t, 1700000000);
    bool ro = false;
    ASSERT_EQ(os::isReadOnly(L"C:\\new.bin", ro), Status::ok);
    EXPECT_TRUE(ro);
    // a read-only target is not overwritten; once cleared it is
    EXPECT_EQ(os::copyFile(L"C:\\old.bin", L"C:\\new.bin", true), Status::accessDenied);
    ASSERT_EQ(os::setReadOnly(L"C:\\new.bin", false), Status::ok);
    EXPECT_EQ(os::copyFile(L"C:\\old.bin", L"C:\\new.bin", true), Status::ok);
    EXPECT_EQ(slurp("C/new.bin"), "old");
    // a file copied onto itself is refused and stays whole
    EXPECT_EQ(os::copyFile(L"C:\\old.bin", L"C:\\OLD.BIN", true), Status::accessDenied);
    EXPECT_EQ(slurp("C/old.bin"), "old");
}

// Times are whole seconds both ways. The value set reads back equal, and stat's st_mtim shows a
// nanosecond part of zero on disk.
TEST_F(FileSystemTest, ModificationTimeIsWholeSeconds) {
    put("C/t.txt", "x");
    const std::int64_t when = 1741064767; // a given second
    ASSERT_EQ(os::setModificationTime(L"c:\\T.TXT", when), Status::ok);
    std::int64_t back = 0;
    ASSERT_EQ(os::modificationTime(L"C:\\t.txt", back), Status::ok);
    EXPECT_EQ(back, when);
    struct stat st;
    ASSERT_EQ(::stat(onDisk("C/t.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(os::modificationTime(L"C:\\none", back), Status::notFound);
    EXPECT_EQ(os::setModificationTime(L"C:\\none", when), Status::notFound);

    // fileSize gives the byte count of a file. A folder gives accessDenied and a missing path
    // notFound.
    std::uint64_t size = 0;
    ASSERT_EQ(os::fileSize(L"C:\\t.txt", size), Status::ok);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(os::fileSize(L"C:\\", size), Status::accessDenied);
    EXPECT_EQ(os::fileSize(L"C:\\none", size), Status::notFound);
}

// A new file is not read-only. Once the attribute is set, writeFile fails with accessDenied and
// the content stays. C:\Users gives invalidArgument where a missing path gives notFound.
TEST_F(FileSystemTest, ReadOnlyAttribute) {
    put("C/f", "x");
    // ro starts true so the check shows that isReadOnly wrote false.
    bool ro = true;
    ASSERT_EQ(os::isReadOnly(L"C:\\f", ro), Status::ok);
    EXPECT_FALSE(ro);
    ASSERT_EQ(os::setReadOnly(L"C:\\F", true), Status::ok);
    ASSERT_EQ(os::isReadOnly(L"C:\\f", ro), Status::ok);
    EXPECT_TRUE(ro);
    EXPECT_EQ(os::writeFile(L"C:\\f", "changed"), Status::accessDenied);
    EXPECT_EQ(slurp("C/f"), "x");
    EXPECT_EQ(os::setReadOnly(L"C:\\none", true), Status::notFound);
    EXPECT_EQ(os::setReadOnly(L"C:\\Users", true), Status::invalidArgument);
}

// listFolder sorts by name without case: A.txt, a_dir, b.txt, c, D.pdf. Each path is built from
// the folder as spelled in the call, with a trailing separator dropped. A recursive listing puts a
// folder's contents at the folder's own place, so c\Y\k.txt comes before c\z.txt, since Y sorts
// before z.txt.
TEST_F(FileSystemTest, ListingsAreSortedAndRecursionKeepsThePlaceOfEachFolder) {
    for (const char* f : {"L/b.txt", "L/A.txt", "L/c/z.txt", "L/c/Y/k.txt", "L/a_dir/m.txt", "L/D.pdf"})
        put(std::string("C/") + f, "x");
    auto names = [](const std::vector<os::FolderEntry>& v) {
        std::vector<std::wstring> r;
        for (auto& e : v) r.push_back(e.path);
        return r;
    };
    std::vector<os::FolderEntry> v;
    ASSERT_EQ(os::listFolder(L"C:\\l", v), Status::ok);
    EXPECT_EQ(names(v), (std::vector<std::wstring>{L"C:\\l\\A.txt", L"C:\\l\\a_dir", L"C:\\l\\b.txt",
                                                   L"C:\\l\\c", L"C:\\l\\D.pdf"}));
    ASSERT_EQ(os::listFolder(L"C:\\L\\", v, os::ListFilter::files, true), Status::ok);
    EXPECT_EQ(names(v),
              (std::vector<std::wstring>{L"C:\\L\\A.txt", L"C:\\L\\a_dir\\m.txt", L"C:\\L\\b.txt",
                                         L"C:\\L\\c\\Y\\k.txt", L"C:\\L\\c\\z.txt", L"C:\\L\\D.pdf"}));
    ASSERT_EQ(os::listFolder(L"C:\\L", v, os::ListFilter::folders, true), Status::ok);
    EXPECT_EQ(names(v), (std::vector<std::wstring>{L"C:\\L\\a_dir", L"C:\\L\\c", L"C:\\L\\c\\Y"}));
    // The pattern *.TXT matches case-blind at every level: five .txt files, without D.pdf. The
    // entries carry folder and size fields.
    ASSERT_EQ(os::listFolder(L"C:\\L", v, os::ListFilter::files, true, L"*.TXT"), Status::ok);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_FALSE(v[0].folder);
    EXPECT_EQ(v[0].size, 1u);

    // v holds one entry before the failing calls, so the check below can show it untouched.
    v.assign(1, {});
    EXPECT_EQ(os::listFolder(L"C:\\nowhere", v), Status::notFound);
    EXPECT_EQ(os::listFolder(L"C:\\l\\b.txt", v), Status::invalidArgument);
    EXPECT_EQ(v.size(), 1u); // a failed listing leaves the caller's list alone
}

// A symlink to a folder outside is listed as a folder with link set. The recursive walk does not
// descend into it, so secret.txt never appears.
TEST_F(FileSystemTest, RecursiveListingsReportLinksAndDoNotEnterThem) {
    put("C/outside/secret.txt", "x");
    put("C/w/own.txt", "x");
    std::filesystem::create_directory_symlink(onDisk("C/outside"), onDisk("C/w/link"));
    std::vector<os::FolderEntry> v;
    ASSERT_EQ(os::listFolder(L"C:\\w", v, os::ListFilter::both, true), Status::ok);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].path, L"C:\\w\\link");
    EXPECT_TRUE(v[0].folder);
    EXPECT_TRUE(v[0].link);
    EXPECT_EQ(v[1].path, L"C:\\w\\own.txt");
    EXPECT_FALSE(v[1].link);
}

// fileSystemChanges is read before and after each step. Reads, listings and status queries leave
// it as is; each change to an entry, its time or its attribute moves it, and so does reset.
TEST_F(FileSystemTest, TheChangeCountGrowsWithEveryChangeAndOnlyThen) {
    put("C/w/a.txt", "a");
    // Only whether the counter moved is checked, not the status the step returns.
    auto counted = [](const char* what, const std::function<void()>& step, bool changes) {
        const std::uint64_t before = os::fileSystemChanges();
        step();
        EXPECT_EQ(os::fileSystemChanges() != before, changes) << what;
    };
    std::string bytes;
    std::vector<os::FolderEntry> entries;
    std::int64_t seconds = 0;
    counted("read", [&] { os::readFile(L"C:\\w\\a.txt", bytes); }, false);
    counted("list", [&] { os::listFolder(L"C:\\w", entries, os::ListFilter::both, true); }, false);
    counted("status", [&] { os::exists(L"C:\\w\\a.txt") && os::modificationTime(L"C:\\w\\a.txt", seconds) == Status::ok; }, false);
    counted("write", [] { os::writeFile(L"C:\\w\\a.txt", "b"); }, true);
    counted("folder", [] { os::createFolder(L"C:\\w\\d"); }, true);
    counted("copy", [] { os::copyFile(L"C:\\w\\a.txt", L"C:\\w\\b.txt", true); }, true);
    counted("rename", [] { os::renamePath(L"C:\\w\\b.txt", L"C:\\w\\c.txt"); }, true);
    counted("time", [] { os::setModificationTime(L"C:\\w\\c.txt", 1000); }, true);
    counted("attribute", [] { os::setReadOnly(L"C:\\w\\c.txt", false); }, true);
    counted("delete", [] { os::deleteFile(L"C:\\w\\c.txt"); }, true);
    counted("reset", [] { os::reset(); }, true);
}

// Only regular files are read, within their bound: a pipe with no writer, an endless device
// reached through a link and a folder are refused at once; every spelling of one file and a
// link to it share its identity, another file's differs.
TEST_F(FileSystemTest, RegularFilesAreReadWithinABoundAndKnownByTheirIdentity) {
    // Two files with equal bytes, so their identities can differ only by which file they are.
    put("C/w/pic.bin", "0123456789");
    put("C/w/other.bin", "0123456789");
    ASSERT_EQ(::mkfifo(onDisk("C/w/pipe").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", onDisk("C/w/zero"));
    std::filesystem::create_symlink(onDisk("C/w/pic.bin"), onDisk("C/w/link.bin"));
    // A bound of 10 fits pic.bin's ten bytes exactly and 9 falls one short, giving moreData. The
    // other cases use 1 << 20 so that only the kind of entry decides.
    struct Case {
        const wchar_t* path;
        std::uint64_t bound;
        Status status;
    } cases[] = {
        {L"C:\\w\\pic.bin", 10, Status::ok},
        {L"C:\\w\\pic.bin", 9, Status::moreData},
        {L"C:\\w\\pipe", 1 << 20, Status::accessDenied},
        {L"C:\\w\\zero", 1 << 20, Status::accessDenied},
        {L"C:\\w", 1 << 20, Status::accessDenied},
        {L"C:\\w\\none.bin", 1 << 20, Status::notFound},
    };
    for (const Case& c : cases) {
        // bytes starts as "kept" so that a failed read is seen to leave it unchanged.
        std::string bytes = "kept";
        os::FileIdentity id;
        EXPECT_EQ(os::readRegularFile(c.path, c.bound, bytes, &id), c.status) << os::toUtf8(c.path);
        EXPECT_EQ(bytes, c.status == Status::ok ? "0123456789" : "kept") << os::toUtf8(c.path);
    }
    os::FileIdentity first, other;
    std::string bytes;
    ASSERT_EQ(os::readRegularFile(L"C:\\w\\pic.bin", 100, bytes, &first), Status::ok);
    ASSERT_EQ(os::readRegularFile(L"C:\\w\\other.bin", 100, bytes, &other), Status::ok);
    EXPECT_NE(first, other);
    // Another case, a . component, forward slashes, a .. after a folder x that does not exist, and
    // a link each reach pic.bin and give its identity.
    for (const wchar_t* spelling : {L"c:\\W\\PIC.BIN", L"C:\\w\\.\\pic.bin", L"C:/w/pic.bin",
                                    L"C:\\w\\x\\..\\pic.bin", L"C:\\w\\link.bin"}) {
        os::FileIdentity id;
        ASSERT_EQ(os::readRegularFile(spelling, 100, bytes, &id), Status::ok) << os::toUtf8(spelling);
        EXPECT_EQ(id, first) << os::toUtf8(spelling);
    }
}

// checkNewName and every writer refuse the same names with the same Status. The refused names are
// paths over 259 characters, device names such as CON, AUX, COM1, LPT9, COM¹ or CONIN$, names
// ending in a blank or a dot, and names whose UTF-8 exceeds 255 bytes. A device name counts alone,
// before an extension, or with blanks before the dot.
TEST_F(FileSystemTest, NamesTheFileSystemRefusesAreMadeByNoWriter) {
    ASSERT_EQ(os::createFolder(L"C:\\out"), Status::ok);
    put("C/src.txt", "x");
    // The longest path taken has 259 characters: "C:\out\" and a name of 252.
    const std::wstring longest = L"C:\\out\\" + std::wstring(248, L'a') + L".pdf";
    ASSERT_EQ(longest.size(), 259u);
    struct Case {
        std::wstring name;
        Status status;
        std::wstring reason;
    };
    const Case cases[] = {
        {std::wstring(249, L'a') + L".pdf", Status::nameTooLong,
         L"the name is too long: the path has 260 characters, at most 259 are allowed"},
        {L"CON.pdf", Status::reservedName, L"the name \"CON.pdf\" is reserved for a device"},
        {L"con", Status::reservedName, L"the name \"con\" is reserved for a device"},
        {L"Aux .tar.gz", Status::reservedName, L"the name \"Aux .tar.gz\" is reserved for a device"},
        {L"PRN.x", Status::reservedName, L"the name \"PRN.x\" is reserved for a device"},
        {L"nul.txt", Status::reservedName, L"the name \"nul.txt\" is reserved for a device"},
        {L"COM1.pdf", Status::reservedName, L"the name \"COM1.pdf\" is reserved for a device"},
        {L"lpt9", Status::reservedName, L"the name \"lpt9\" is reserved for a device"},
        {L"COM\u00B9.pdf", Status::reservedName, L"the name \"COM\u00B9.pdf\" is reserved for a device"},
        {L"lpt\u00B3", Status::reservedName, L"the name \"lpt\u00B3\" is reserved for a device"},
        {L"COM\u00B2", Status::reservedName, L"the name \"COM\u00B2\" is reserved for a device"},
        {L"Lpt\u00B2.txt", Status::reservedName, L"the name \"Lpt\u00B2.txt\" is reserved for a device"},
        {L"CONIN$.pdf", Status::reservedName, L"the name \"CONIN$.pdf\" is reserved for a device"},
        {L"conout$ .txt", Status::reservedName, L"the name \"conout$ .txt\" is reserved for a device"},
        // 90 characters take the host's file system, but their 262 bytes of UTF-8 do not fit a
        // name of the one under the sandbox
        {std::wstring(86, L'\u56FE') + L".pdf", Status::nameTooLong,
         L"the name is too long for the folder: its 90 characters take 262 bytes there, at most 255 fit"},
        // one byte past what fits (255 bytes are made, below)
        {std::wstring(84, L'\u56FE') + L".pdf", Status::nameTooLong,
         L"the name is too long for the folder: its 88 characters take 256 bytes there, at most 255 fit"},
        {L"plot.pdf. ", Status::reservedName, L"the name \"plot.pdf. \" ends in a blank"},
        {L"plot.", Status::reservedName, L"the name \"plot.\" ends in a dot"},
    };
    using Writer = std::function<Status(const std::wstring&)>;
    // Each writer wraps one call that would make an entry at the path. createFolders gets a sub
    // level beneath it, so the refused name is an intermediate folder.
    const std::pair<const char*, Writer> writers[] = {
        {"writeFile", [](const std::wstring& p) { return os::writeFile(p, "x"); }},
        {"OutFile append", [](const std::wstring& p) { return os::OutFile().open(p, true); }},
        {"createFolder", [](const std::wstring& p) { return os::createFolder(p); }},
        {"createFolders", [](const std::wstring& p) { return os::createFolders(p + L"\\sub"); }},
        {"copyFile", [](const std::wstring& p) { return os::copyFile(L"C:\\src.txt", p, true); }},
        {"renamePath", [](const std::wstring& p) { return os::renamePath(L"C:\\src.txt", p); }},
    };
    for (const Case& c : cases) {
        const std::wstring path = L"C:\\out\\" + c.name;
        std::wstring reason;
        // For refused names the reason must match the exact text given in the case.
        EXPECT_EQ(os::checkNewName(path, &reason), c.status) << os::toUtf8(c.name);
        EXPECT_EQ(reason, c.reason);
        // Every writer must give the status checkNewName gave, so that no writer makes a name the
        // check refuses.
        for (const auto& [what, write] : writers) EXPECT_EQ(write(path), c.status) << what << " " << os::toUtf8(c.name);
    }
    std::vector<os::FolderEntry> left;
    ASSERT_EQ(os::listFolder(L"C:\\out", left), Status::ok);
    // An empty listing shows that no writer left any entry, even in part. src.txt still existing
    // shows that renamePath did not move it.
    EXPECT_TRUE(left.empty()) << os::toUtf8(left.front().name);
    EXPECT_TRUE(os::exists(L"C:\\src.txt"));

    // Names near those are made: the longest path, a name of 255 bytes, a device's name inside a
    // longer one or as an extension, a number past the devices', a superscript that is no digit
    // of theirs, a dot that does not end the name.
    for (const std::wstring& name :
         {longest.substr(7), std::wstring(83, L'\u56FE') + L"ab.pdf", std::wstring(L"CONSOLE.pdf"),
          std::wstring(L"x.con"), std::wstring(L"CONIN.pdf"), std::wstring(L"COM0"),
          std::wstring(L"COM\u2074"), std::wstring(L"LPT10.txt"), std::wstring(L".plot")}) {
        // Each ideograph takes 3 bytes of UTF-8. So 83 of them plus ab.pdf make 249 + 6 = 255
        // bytes, the most that fits, where 84 plus .pdf make 256.
        EXPECT_EQ(os::writeFile(L"C:\\out\\" + name, "x"), Status::ok) << os::toUtf8(name);
        EXPECT_TRUE(os::exists(L"C:\\out\\" + name));
    }
}

// Temporary names beside a file lie in its folder under short names of their own: the first as
// it always was, further attempts each a name of its own, so that a caller finding one taken can
// go on to the next.
TEST_F(FileSystemTest, TemporaryNamesBesideAFileAreShortAndEachAttemptIsANameOfItsOwn) {
    // A 120-character name, beside which the temporary name must still stay short.
    const std::wstring path = L"C:\\w\\" + std::wstring(120, L'x') + L".pdf";
    const std::wstring first = os::temporaryPathBeside(path, L"kxrot");
    // Attempt 0, also the default, is a dot, the prefix, the process id and .part, in the same
    // folder whatever the file's own name.
    EXPECT_EQ(first, L"C:\\w\\.kxrot" + std::to_wstring(::getpid()) + L".part");
    EXPECT_EQ(os::temporaryPathBeside(path, L"kxrot", 0), first);
    std::set<std::wstring> names;
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring name = os::temporaryPathBeside(path, L"kxrot", attempt);
        // Every attempt keeps the folder and the dotted prefix.
        EXPECT_EQ(name.rfind(L"C:\\w\\.kxrot", 0), 0u);
        // No separator from position 5 on means the name sits directly in C:\w.
        EXPECT_EQ(name.find(L'\\', 5), std::wstring::npos);
        // Apart from the five characters of C:\w\, the name stays within 30 characters.
        EXPECT_LE(name.size() - 5, 30u);
        names.insert(name);
    }
    // A thousand attempts give a thousand distinct names.
    EXPECT_EQ(names.size(), 1000u);
}
