// Damaged library files: cut at every byte, huge or negative counts and
// lengths, junk and values out of range. Every one loads without a fault,
// keeps the entries read whole before the damage, says so on the command
// line, and leaves a library it is imported into as it was.
#include "sign_support.h"

#include "sign/sign_library.h"
#include "sign/sign_number.h"
#include "sign/stamp_library.h"

#include <cstring>

using signtest::le32;
using signtest::le64;
using signtest::SignTest;

namespace {

const std::wstring kSignPath = L"C:\\Data\\Sign.kxlib1";
const std::wstring kStampPath = L"C:\\Data\\Stamp.kxlib2";

// A small signature library: two entries of one shape of three points.
std::string signFile() {
    std::string f = "20240426\r\n0\r\n2\r\n";
    for (const char* who : {"1 A", "2 B"}) {
        f += "20240426\r\n1\r\n20240426\r\n1\r\n3\r\n-1   -1\r\n1   -1\r\n0   1\r\n2\r\n2\r\n";
        f += std::string(who, 1) + "\r\n" + std::string(who + 2) + "\r\n0\r\n0\r\n0\r\n0\r\n1\r\n";
    }
    return f;
}

std::string stampEntry(const std::string& picture, const std::u16string& name, double width = 62.0,
                       std::int32_t type = 0, std::int32_t code = 0) {
    std::string e =
        le32(20240426) + le32(std::int32_t(picture.size())) + picture + le32(std::int32_t(name.size()));
    for (char16_t u : name) e += std::string{char(u & 0xFF), char(u >> 8)};
    return e + le64(width) + le64(28.0) + le32(code) + le32(20250212) + le32(type) + le32(1);
}
// A small stamp library: two entries.
std::string stampFile() {
    return le32(20240426) + le32(0) + le32(2) + stampEntry("abc", u"S1") + stampEntry("de", u"S2");
}

std::string replaced(std::string text, const std::string& from, const std::string& to, std::size_t nth = 0) {
    std::size_t at = text.find(from);
    while (nth-- > 0 && at != std::string::npos) at = text.find(from, at + 1);
    if (at == std::string::npos)
        ADD_FAILURE() << "no " << from;
    else
        text.replace(at, from.size(), to);
    return text;
}

struct Case {
    const char* what;
    std::string bytes;
    std::size_t kept; // entries read whole before the damage
};

class LibraryDamage : public SignTest {
protected:
    // Loads the bytes as the library's own file, and imports them into a
    // library holding one entry whose user answers No to keeping it. The own
    // file keeps the entries read whole before the damage and is kept aside
    // whole; the import is taken only when read whole, and is only read.
    template <class Library, class Entry>
    void expectLoad(const std::wstring& path, const Case& c, Sign_LoadResult expected) {
        SCOPED_TRACE(c.what);
        const std::wstring copy = path + L".damaged";
        os::deleteFile(copy);
        put(path, c.bytes);
        cad::clearCommandLineText();
        Library own;
        EXPECT_EQ(own.Load(path, 0), expected);
        ASSERT_EQ(own.Entries.size(), c.kept);
        if (expected == Sign_LoadResult::damaged) {
            EXPECT_EQ(commandLine(), L"文件 < " + path + L" > 已损坏，只读入了损坏处之前的 " +
                                         std::to_wstring(c.kept) + L" 项。原文件已另存为 < " + copy +
                                         L" >。\n");
            EXPECT_EQ(slurp(copy), c.bytes); // kept aside whole before anything is saved over it
            os::deleteFile(copy);
        } else {
            EXPECT_EQ(commandLine(), L"");
            EXPECT_FALSE(os::exists(copy));
        }

        cad::clearCommandLineText();
        Library lib;
        auto held = std::make_unique<Entry>();
        held->Name = L"held";
        lib.Entries.push_back(std::move(held));
        user_->answer = ui::IDNO;
        EXPECT_EQ(lib.Load(path, 1), expected);
        EXPECT_FALSE(os::exists(copy));
        EXPECT_EQ(slurp(path), c.bytes);
        if (expected == Sign_LoadResult::damaged) {
            ASSERT_EQ(lib.Entries.size(), 1u);
            EXPECT_EQ(lib.Entries[0]->Name, L"held");
            EXPECT_EQ(commandLine(), L"文件 < " + path + L" > 已损坏，未导入，库中原有内容未变。\n");
        } else {
            ASSERT_EQ(lib.Entries.size(), c.kept);
            EXPECT_EQ(commandLine(), L"");
        }
    }

    // Loads the library file and saves it again three times: every load reads it
    // whole, checked by `check`, and every save writes the bytes of the first.
    template <class Library, class Check>
    void expectThreeSavesAlike(const std::wstring& path, const std::string& bytes, Check check) {
        put(path, bytes);
        std::string first;
        for (int save = 0; save < 3; ++save) {
            Library lib;
            ASSERT_EQ(lib.Load(path, 0), Sign_LoadResult::read);
            ASSERT_TRUE(lib.Save(path));
            const std::string now = slurp(path);
            check(lib, now);
            if (save == 0) first = now;
            EXPECT_EQ(now, first) << "save " << save + 1;
        }
    }
};

TEST_F(LibraryDamage, ASignatureLibraryCutAtEveryByteKeepsItsWholeEntries) {
    const std::string f = signFile();
    // Where each entry's last value ends.
    const std::size_t firstEnd = f.find("1\r\n20240426", f.find("A\r\n")) + 1;
    const std::size_t secondEnd = f.size() - 2;
    Sign_Library lib;
    ASSERT_EQ((put(kSignPath, f), lib.Load(kSignPath, 0)), Sign_LoadResult::read);
    ASSERT_EQ(lib.Entries.size(), 2u);
    for (std::size_t cut = 0; cut < f.size(); ++cut) {
        const std::size_t kept = (cut >= firstEnd) + (cut >= secondEnd);
        const Case c{"cut", f.substr(0, cut), kept};
        expectLoad<Sign_Library, KX_Sign>(kSignPath, c,
                                          kept == 2 ? Sign_LoadResult::read : Sign_LoadResult::damaged);
        if (HasFailure()) {
            ADD_FAILURE() << "cut at " << cut;
            return;
        }
    }
}

TEST_F(LibraryDamage, ASignatureLibraryWithBadCountsOrValuesKeepsTheEntriesBeforeThem) {
    const std::string f = signFile();
    const std::string shapeCount = "20240426\r\n1\r\n20240426\r\n"; // version, S, shape version
    const std::vector<Case> cases = {
        {"huge number of entries", replaced(f, "0\r\n2\r\n", "0\r\n2147483647\r\n"), 2},
        {"negative number of entries", replaced(f, "0\r\n2\r\n", "0\r\n-2\r\n"), 0},
        {"huge number of shapes", replaced(f, shapeCount, "20240426\r\n99999999\r\n20240426\r\n", 1), 1},
        {"negative number of shapes", replaced(f, shapeCount, "20240426\r\n-1\r\n20240426\r\n", 0), 0},
        {"huge number of points", replaced(f, "\r\n3\r\n", "\r\n2147483647\r\n"), 0},
        {"negative number of points", replaced(f, "\r\n3\r\n", "\r\n-3\r\n", 1), 1},
        {"a point that is no number", replaced(f, "0   1", "nan   1", 1), 1},
        {"a point beyond the reals", replaced(f, "0   1", "1e999   1"), 0},
        {"junk for a width", replaced(f, "\r\n2\r\n2\r\n", std::string("\r\n\x01\xff\x80 \r\n2\r\n", 11)), 0},
        {"a number as long as a file",
         replaced(f, "\r\n2\r\n2\r\n", "\r\n" + std::string(1 << 20, '7') + "\r\n"), 0},
        {"a code no key gives", replaced(f, "B\r\n0\r\n", "B\r\n5\r\n"), 1},
        {"an integer beyond 32 bits", replaced(f, "2\r\nB", "4294967298\r\nB"), 1},
        {"nothing", "", 0},
        {"junk", "\x89PNG\r\n\x1a\n", 0},
        {"more after the last entry", f + "7\r\n", 2},
    };
    for (const Case& c : cases) expectLoad<Sign_Library, KX_Sign>(kSignPath, c, Sign_LoadResult::damaged);
}

TEST_F(LibraryDamage, AStampLibraryCutAtEveryByteKeepsItsWholeEntries) {
    const std::string f = stampFile();
    const std::size_t firstEnd = 12 + stampEntry("abc", u"S1").size();
    for (std::size_t cut = 0; cut < f.size(); ++cut) {
        const std::size_t kept = cut >= firstEnd ? 1 : 0;
        const Case c{"cut", f.substr(0, cut), kept};
        expectLoad<Stamp_Library, KX_Stamp>(kStampPath, c, Sign_LoadResult::damaged);
        if (HasFailure()) {
            ADD_FAILURE() << "cut at " << cut;
            return;
        }
    }
    expectLoad<Stamp_Library, KX_Stamp>(kStampPath, {"whole", f, 2}, Sign_LoadResult::read);
}

TEST_F(LibraryDamage, AStampLibraryWithBadCountsOrValuesKeepsTheEntriesBeforeThem) {
    const std::string head = le32(20240426) + le32(0);
    const std::string one = stampEntry("abc", u"S1");
    const auto entryWith = [&](const std::string& picturePart) {
        return le32(20240426) + picturePart + le32(0) + le64(62) + le64(28) + le32(0) + le32(20250212) +
               le32(0) + le32(1);
    };
    const std::vector<Case> cases = {
        {"huge number of entries", head + le32(INT32_MAX) + one, 1},
        {"negative number of entries", head + le32(-1) + one, 0},
        {"huge picture", head + le32(2) + one + entryWith(le32(INT32_MAX) + "xy"), 1},
        {"negative picture", head + le32(2) + one + entryWith(le32(-3)), 1},
        {"huge name", head + le32(1) + le32(20240426) + le32(0) + le32(0x40000000) + "ab", 0},
        {"negative name", head + le32(1) + le32(20240426) + le32(0) + le32(-1) + one, 0},
        {"a width that is no number", head + le32(2) + one + stampEntry("p", u"S2", std::nan("")), 1},
        {"an endless width", head + le32(1) + stampEntry("p", u"S", std::numeric_limits<double>::infinity()),
         0},
        {"a type beyond the types", head + le32(2) + one + stampEntry("p", u"S2", 62.0, 7), 1},
        {"a negative type", head + le32(1) + stampEntry("p", u"S2", 62.0, -1), 0},
        {"a code no key gives", head + le32(2) + one + stampEntry("p", u"S2", 62.0, 0, 5), 1},
        {"nothing", "", 0},
        {"a header cut short", head, 0},
        {"a byte after the last entry", head + le32(1) + one + "\x01", 1},
    };
    for (const Case& c : cases) expectLoad<Stamp_Library, KX_Stamp>(kStampPath, c, Sign_LoadResult::damaged);
}

// What the files hold and this system does not make itself comes back the
// same from every save: a reserved value that no key produced, and stamp
// names holding null characters, which are read as "?" so that no name cuts
// short into another one and every stamp (picture included) stays.
TEST_F(LibraryDamage, StrangeStoredValuesAreStableOverThreeSaves) {
    for (const std::string reserved : {"1", "962", "-7"}) {
        SCOPED_TRACE(reserved);
        expectThreeSavesAlike<Sign_Library>(
            kSignPath, replaced(signFile(), "\r\n0\r\n2\r\n", "\r\n" + reserved + "\r\n2\r\n"),
            [&](const Sign_Library& lib, const std::string& stored) {
                EXPECT_EQ(lib.Entries.size(), 2u);
                EXPECT_EQ(stored.substr(0, stored.find("\r\n2\r\n")), "20240426\r\n" + reserved);
            });
    }

    const std::string file = le32(20240426) + le32(1) + le32(4) +
                             stampEntry("pic1", std::u16string(u"A\0x", 3)) + stampEntry("pic2", u"A") +
                             stampEntry("pic3", std::u16string(u"B\0", 2)) +
                             stampEntry("pic4", std::u16string(u"\0", 1));
    expectThreeSavesAlike<Stamp_Library>(
        kStampPath, file, [](const Stamp_Library& lib, const std::string& stored) {
            std::vector<std::pair<std::wstring, std::string>> stamps;
            for (const auto& e : lib.Entries) stamps.emplace_back(e->Name, e->Picture);
            EXPECT_EQ(stamps, (std::vector<std::pair<std::wstring, std::string>>{
                                  {L"?", "pic4"}, {L"A", "pic2"}, {L"A?x", "pic1"}, {L"B?", "pic3"}}));
            EXPECT_EQ(stored.substr(4, 4), le32(1));
        });
    EXPECT_EQ(commandLine(), L"");
}

} // namespace
