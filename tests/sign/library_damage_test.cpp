// Damaged library files: cut at every byte, huge or negative counts and
// lengths, junk and values out of range. Every one loads without a fault,
// keeps the entries read whole before the damage, says so on the command
// line, and leaves a library it is merged into with what it held.
#include "sign_support.h"

#include "sign/sign_library.h"
#include "sign/sign_number.h"
#include "sign/stamp_library.h"

#include <cstring>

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

std::string le32(std::int32_t v) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}
std::string le64(double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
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
    // Loads the bytes into a library holding one entry, merging and keeping it.
    template <class Library, class Entry>
    void expectLoad(const std::wstring& path, const Case& c, Sign_LoadResult expected) {
        SCOPED_TRACE(c.what);
        put(path, c.bytes);
        cad::clearCommandLineText();
        Library lib;
        auto held = std::make_unique<Entry>();
        held->Name = L"held";
        lib.Entries.push_back(std::move(held));
        user_->answer = ui::IDYES;
        EXPECT_EQ(lib.Load(path, 1), expected);
        ASSERT_EQ(lib.Entries.size(), 1 + c.kept);
        EXPECT_EQ(lib.Entries[0]->Name, L"held");
        if (expected == Sign_LoadResult::damaged) {
            EXPECT_EQ(commandLine(), L"文件 < " + path + L" > 已损坏，只读入了损坏处之前的 " +
                                         std::to_wstring(c.kept) + L" 项。\n");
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
    };
    for (const Case& c : cases) expectLoad<Stamp_Library, KX_Stamp>(kStampPath, c, Sign_LoadResult::damaged);
}

} // namespace
