/*
 * Exercises the emulated Windows registry end to end through the os registry functions: creating
 * and opening keys by path or relative to an open key, setting and querying typed values,
 * enumerating and deleting subkeys, the 32-bit view, and persistence. Every call reports an
 * os::Status, and the tests pin which status each edge case yields. A RegKey is filled in by
 * regCreateKey or regOpenKey and then passed to the value and subkey calls. Its access mode and
 * the key's continued existence decide whether later calls succeed. The last tests reload state
 * from disk, first within one process and then across a child process that shares the same
 * sandbox.
 */
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/registry.h"
#include "os/shell.h"
#include "sandbox.h"
#include "support/child_body.h"

#include <filesystem>

using os::RegAccess;
using os::RegKey;
using os::RegRoot;
using os::RegType;
using os::RegValue;
using os::Status;

// Adds nothing to SandboxTest, whose members (dir_, slurp) the tests below use.
class RegistryTest : public SandboxTest {};

TEST_F(RegistryTest, KeysAreFoundWithoutCaseAndKeepTheirSpelling) {
    RegKey k;
    ASSERT_EQ(os::regCreateKey(RegRoot::localMachine, L"SOFTWARE\\Autodesk\\AutoCAD\\R25.0", k), Status::ok);
    EXPECT_TRUE(k.writable());
    RegKey again;
    // Matching ignores case, and a single trailing backslash is accepted, yet path() below reports
    // the spelling given when the key was created.
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, L"software\\AUTODESK\\autocad\\r25.0\\", RegAccess::read,
                             again),
              Status::ok);
    EXPECT_EQ(again.path(), L"SOFTWARE\\Autodesk\\AutoCAD\\R25.0");
    // A key opened with RegAccess::read is not writable even though the creating handle was.
    EXPECT_FALSE(again.writable());
    RegKey sub;
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\Autodesk", RegAccess::read, sub), Status::ok);
    ASSERT_EQ(os::regOpenKey(sub, L"AUTOCAD", RegAccess::read, again), Status::ok);
    EXPECT_EQ(again.path(), L"SOFTWARE\\Autodesk\\AutoCAD");
    // An empty subpath opens the parent key itself.
    ASSERT_EQ(os::regOpenKey(sub, L"", RegAccess::read, again), Status::ok);
    EXPECT_EQ(again.path(), L"SOFTWARE\\Autodesk");

    RegKey none;
    EXPECT_EQ(os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\Nothing", RegAccess::read, none),
              Status::notFound);
    // Each root is a separate tree, so a key under localMachine is not found under currentUser.
    EXPECT_EQ(os::regOpenKey(RegRoot::currentUser, L"SOFTWARE\\Autodesk", RegAccess::read, none),
              Status::notFound);
    // A failed open leaves the output key unopened.
    EXPECT_FALSE(none.isOpen());
    // A leading separator, an empty component between two separators, and a doubled trailing
    // separator are all rejected before any lookup.
    for (const wchar_t* bad : {L"\\SOFTWARE", L"SOFTWARE\\\\Autodesk", L"SOFTWARE\\\\"}) {
        EXPECT_EQ(os::regOpenKey(RegRoot::localMachine, bad, RegAccess::read, none), Status::invalidArgument);
        EXPECT_EQ(os::regCreateKey(RegRoot::localMachine, bad, none), Status::invalidArgument);
    }
    // A single path component of 256 characters is rejected.
    EXPECT_EQ(os::regCreateKey(RegRoot::localMachine, std::wstring(256, L'k'), none),
              Status::invalidArgument);
    // A default-constructed RegKey is not open, so nothing can be opened beneath it.
    EXPECT_EQ(os::regOpenKey(RegKey{}, L"x", RegAccess::read, none), Status::invalidArgument);
}

TEST_F(RegistryTest, ValuesWithTheirTypesAndBufferSizes) {
    RegKey k;
    ASSERT_EQ(os::regCreateKey(RegRoot::localMachine, L"SOFTWARE\\App\\Applications\\KX_RodozAzad2025", k),
              Status::ok);
    ASSERT_EQ(os::regSetDword(k, L"LOADCTRLS", 2), Status::ok);
    ASSERT_EQ(os::regSetString(k, L"LOADER", L"C:\\Korvix\\Korvix批打印软件\\KX_RodozAzad2025.ARX"),
              Status::ok);
    ASSERT_EQ(os::regSetString(k, L"Path", L"%APPDATA%\\x", RegType::expandSz), Status::ok);
    // A string setter given a non-string type is refused rather than storing the text under that
    // type.
    EXPECT_EQ(os::regSetString(k, L"bad", L"x", RegType::dword), Status::invalidArgument);

    RegValue v;
    // Value names are also matched without regard to case.
    ASSERT_EQ(os::regQueryValue(k, L"loadctrls", v), Status::ok);
    EXPECT_EQ(v.type, RegType::dword);
    EXPECT_EQ(v.number, 2u);
    ASSERT_EQ(os::regQueryValue(k, L"PATH", v), Status::ok);
    EXPECT_EQ(v.type, RegType::expandSz);
    EXPECT_EQ(v.text, L"%APPDATA%\\x"); // not expanded

    // 46 characters: 94 bytes wide, with two double-byte characters 53 bytes in ANSI (+ NUL)
    const std::wstring loader = L"C:\\Korvix\\Korvix批打印软件\\KX_RodozAzad2025.ARX";
    struct Case {
        std::size_t buffer;
        os::RegChars chars;
        Status expected;
    };
    // Value buffer sizes are in bytes: for n characters the wide form needs 2 * (n + 1).
    const std::size_t wide = (loader.size() + 1) * 2;
    // The ANSI size is one byte per character, plus one for each of the five double-byte
    // characters, plus the NUL.
    const std::size_t ansi = loader.size() + 5 + 1; // five characters take two bytes
    const Case cases[] = {
        {wide, os::RegChars::wide, Status::ok}, {wide - 1, os::RegChars::wide, Status::moreData},
        {ansi, os::RegChars::ansi, Status::ok}, {ansi - 1, os::RegChars::ansi, Status::moreData},
        {256, os::RegChars::ansi, Status::ok},
    };
    for (const auto& c : cases) {
        RegValue out;
        // This marker shows that a moreData result leaves the output text unchanged.
        out.text = L"untouched";
        std::size_t needed = 0;
        EXPECT_EQ(os::regQueryValue(k, L"LOADER", out, c.buffer, c.chars, &needed), c.expected) << c.buffer;
        // The required size is reported whether or not the buffer was large enough.
        EXPECT_EQ(needed, c.chars == os::RegChars::wide ? wide : ansi);
        EXPECT_EQ(out.text, c.expected == Status::ok ? loader : L"untouched");
    }
    std::size_t needed = 0;
    // A DWORD occupies 4 bytes, so a 3-byte buffer gives moreData and needed becomes 4.
    EXPECT_EQ(os::regQueryValue(k, L"LOADCTRLS", v, 3, os::RegChars::wide, &needed), Status::moreData);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(os::regQueryValue(k, L"missing", v), Status::notFound);

    // a key opened for reading refuses writes
    RegKey ro;
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, k.path(), RegAccess::read, ro), Status::ok);
    // Writing through a read-only handle is denied, and the stored value stays 2.
    EXPECT_EQ(os::regSetDword(ro, L"LOADCTRLS", 9), Status::accessDenied);
    ASSERT_EQ(os::regQueryValue(ro, L"LOADCTRLS", v), Status::ok);
    EXPECT_EQ(v.number, 2u);
    // a value keeps the spelling it was created with
    ASSERT_EQ(os::regSetString(k, L"loader", L"new"), Status::ok);
    // The backing file holds one tab-separated line per value: name, type, data. Writing "loader"
    // replaced LOADER's data but kept the uppercase name.
    EXPECT_NE(slurp("registry/HKEY_LOCAL_MACHINE.txt").find("LOADER\tsz\tnew"), std::string::npos);
}

TEST_F(RegistryTest, SubkeysEnumerateInNameOrder) {
    RegKey base;
    ASSERT_EQ(os::regCreateKey(RegRoot::currentUser, L"SOFTWARE\\Autodesk\\AutoCAD", base), Status::ok);
    // The subkeys are created through an open key with relative names and in unsorted order.
    for (const wchar_t* name : {L"R25.0", L"r18.0", L"R24.3", L"Common"}) {
        RegKey k;
        ASSERT_EQ(os::regCreateKey(base, name, k), Status::ok);
    }
    std::uint32_t count = 0;
    ASSERT_EQ(os::regSubKeyCount(base, count), Status::ok);
    EXPECT_EQ(count, 4u);
    std::vector<std::wstring> names;
    std::wstring name;
    // Indices run from 0 until the first non-ok status, here noMoreItems at index 4.
    for (std::uint32_t i = 0; os::regEnumSubKey(base, i, name) == Status::ok; ++i) names.push_back(name);
    // Subkeys are listed in case-insensitive name order, each keeping its own spelling.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Common", L"r18.0", L"R24.3", L"R25.0"}));
    EXPECT_EQ(os::regEnumSubKey(base, 4, name), Status::noMoreItems);
    name = L"kept";
    // Unlike value buffers, the name buffer here is counted in characters including the NUL, and
    // on moreData the name is left unchanged.
    EXPECT_EQ(os::regEnumSubKey(base, 0, name, 6), Status::moreData); // "Common" needs 7 with its NUL
    EXPECT_EQ(name, L"kept");
    EXPECT_EQ(os::regEnumSubKey(base, 0, name, 7), Status::ok);
}

TEST_F(RegistryTest, DeletingKeys) {
    RegKey k, parent;
    ASSERT_EQ(os::regCreateKey(RegRoot::localMachine, L"SOFTWARE\\P\\Applications\\KX\\Deeper", k),
              Status::ok);
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\P", RegAccess::write, parent), Status::ok);
    // A key that still has a subkey cannot be deleted.
    EXPECT_EQ(os::regDeleteKey(parent, L"Applications\\KX"), Status::notEmpty);
    RegKey kx;
    ASSERT_EQ(os::regOpenKey(parent, L"Applications\\KX", RegAccess::write, kx), Status::ok);
    ASSERT_EQ(os::regSetDword(kx, L"LOADCTRLS", 2), Status::ok);
    // Subpaths for deletion are matched without regard to case.
    EXPECT_EQ(os::regDeleteKey(parent, L"applications\\kx\\DEEPER"), Status::ok);
    EXPECT_EQ(os::regDeleteKey(parent, L"Applications\\KX\\Deeper"), Status::notFound);
    // a key with values but no subkeys goes with its values
    EXPECT_EQ(os::regDeleteKey(parent, L"Applications\\KX"), Status::ok);
    RegValue v;
    // An open handle does not keep its key alive: after deletion, reads and writes through kx
    // report notFound.
    EXPECT_EQ(os::regQueryValue(kx, L"LOADCTRLS", v), Status::notFound); // the handle's key is gone
    EXPECT_EQ(os::regSetDword(kx, L"LOADCTRLS", 2), Status::notFound);
    // An empty subpath would name the parent itself and is refused.
    EXPECT_EQ(os::regDeleteKey(parent, L""), Status::invalidArgument);
    RegKey again;
    ASSERT_EQ(os::regCreateKey(parent, L"Applications\\KX", again), Status::ok);
    // Re-creating a deleted key gives an empty key; the old values do not come back.
    EXPECT_EQ(os::regQueryValue(again, L"LOADCTRLS", v), Status::notFound);
}

TEST_F(RegistryTest, TheThirtyTwoBitViewLivesUnderWow6432Node) {
    RegKey k32;
    ASSERT_EQ(os::regCreateKey(RegRoot::localMachine, L"SOFTWARE\\Autodesk\\AutoCAD\\R17.1", k32,
                               os::RegView::wow32),
              Status::ok);
    // In the wow32 view, a localMachine path under SOFTWARE is stored beneath
    // SOFTWARE\Wow6432Node, and path() reports that stored location.
    EXPECT_EQ(k32.path(), L"SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1");
    RegKey k;
    // The default view does not redirect, so the unredirected path is absent.
    EXPECT_EQ(
        os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\Autodesk\\AutoCAD\\R17.1", RegAccess::read, k),
        Status::notFound);
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1",
                             RegAccess::read, k),
              Status::ok);
    // a path that already names the node is not redirected twice, and the user's keys are shared
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\Wow6432Node\\Autodesk", RegAccess::read, k,
                             os::RegView::wow32),
              Status::ok);
    RegKey u;
    ASSERT_EQ(os::regCreateKey(RegRoot::currentUser, L"SOFTWARE\\X", u, os::RegView::wow32), Status::ok);
    // currentUser paths are not redirected in the wow32 view.
    EXPECT_EQ(u.path(), L"SOFTWARE\\X");
}

TEST_F(RegistryTest, TheRegistrySurvivesARestartOfTheProcessState) {
    RegKey k;
    ASSERT_EQ(
        os::regCreateKey(RegRoot::currentUser, L"SOFTWARE\\T\\Profiles\\<<Unnamed Profile>>\\Variables", k),
        Status::ok);
    // The text mixes a tab, CR/LF, a percent sign and non-ASCII characters to check that reloading
    // from disk keeps the data exactly.
    const std::wstring odd = L"C:\\a;D:\\b\twith tab\r\n100% 毫米";
    ASSERT_EQ(os::regSetString(k, L"TRUSTEDPATHS", odd), Status::ok);
    // Anything still read correctly after this call must have been reloaded from disk.
    ASSERT_EQ(os::setRoot(dir_ + "/root"), Status::ok); // drops everything held in memory
    RegValue v;
    ASSERT_EQ(os::regOpenKey(RegRoot::currentUser, L"software\\t\\profiles\\<<unnamed profile>>\\variables",
                             RegAccess::read, k),
              Status::ok);
    ASSERT_EQ(os::regQueryValue(k, L"TrustedPaths", v), Status::ok);
    EXPECT_EQ(v.text, odd);
}

// Runs in a second process started by the test below: reads what the first wrote and
// answers with a value of its own.
CHILD_BODY(RegistryChild, ReadsAndWrites) {
    // The child must join the parent's sandbox before any registry call, or it would not see the
    // parent's key.
    ASSERT_EQ(os::initFromProcessEnvironment(), Status::ok);
    RegKey k;
    // Write access is needed for the regSetDword below.
    ASSERT_EQ(os::regOpenKey(RegRoot::localMachine, L"SOFTWARE\\Shared", RegAccess::write, k), Status::ok);
    RegValue v;
    ASSERT_EQ(os::regQueryValue(k, L"FromParent", v), Status::ok);
    ASSERT_EQ(v.text, L"written by the first process");
    ASSERT_EQ(os::regSetDword(k, L"FromChild", 12345), Status::ok);
}

TEST_F(RegistryTest, AValueWrittenByOneProcessIsReadByTheNext) {
    RegKey k;
    ASSERT_EQ(os::regCreateKey(RegRoot::localMachine, L"SOFTWARE\\Shared", k), Status::ok);
    ASSERT_EQ(os::regSetString(k, L"FromParent", L"written by the first process"), Status::ok);
    RegValue v;
    // FromChild is absent before the child runs, which shows that a later successful query
    // reflects the child's write.
    EXPECT_EQ(os::regQueryValue(k, L"FromChild", v), Status::notFound); // this process holds the key now

    // Writing fails while C:\Tools does not exist, since folders are not created implicitly.
    ASSERT_EQ(os::writeFile(L"C:\\Tools\\child.exe", ""), Status::notFound);
    ASSERT_EQ(os::createFolder(L"C:\\Tools"), Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Tools\\child.exe", ""), Status::ok);
    // Maps the emulated path to the real test binary, so the child runs this same executable.
    os::registerExecutable(L"C:\\Tools\\child.exe", std::filesystem::read_symlink("/proc/self/exe"));
    int code = -1;
    // The filter runs only the child body above; an exit code of 0 means its assertions held.
    ASSERT_EQ(
        os::startAndWait(L"C:\\Tools\\child.exe", L"--gtest_filter=RegistryChild.ReadsAndWrites", L"", &code),
        Status::ok);
    ASSERT_EQ(code, 0);
    // The parent's already-open handle sees the value the other process wrote.
    ASSERT_EQ(os::regQueryValue(k, L"FromChild", v), Status::ok);
    EXPECT_EQ(v.type, RegType::dword);
    EXPECT_EQ(v.number, 12345u);
    ASSERT_EQ(os::regQueryValue(k, L"FromParent", v), Status::ok);
    EXPECT_EQ(v.text, L"written by the first process");
}
