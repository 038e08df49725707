// The stamp library and its binary file "Stamp.kxlib2".
#include "sign_support.h"

#include "sign/sign_number.h"
#include "sign/stamp_library.h"

#include "core/settings_storage.h"

#include "os/clock.h"

#include <cstdio>

using signtest::SignTest;

namespace {

const std::wstring kPath = L"C:\\Data\\Stamp.kxlib2";

std::unique_ptr<KX_Stamp> stamp(const std::wstring& name, std::string picture, int code = 0) {
    auto s = std::make_unique<KX_Stamp>();
    s->Name = name;
    s->Picture = std::move(picture);
    s->Code = code;
    return s;
}

// Each byte becomes two lowercase hex digits and a space, and the last space is dropped, so
// "\x01\x02" gives "01 02" and an empty string gives "". The 4-char buffer holds the three
// characters plus the terminator.
std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// Reads the whole file in 4096-byte chunks. A missing file gives an empty string rather than an
// error, so callers check the size themselves.
std::string fixture(const std::string& name) {
    std::FILE* f = std::fopen((std::string(LUMETA_FIXTURES) + "/sign/" + name).c_str(), "rb");
    std::string bytes;
    if (!f) return bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// Runs Python's struct on the file and prints what it reads.
std::string pythonReads(const std::string& linuxPath) {
    // The script reads three little-endian int32 values, the last being the entry count. Each
    // entry then has two int32 values (the second is the picture length) and the picture bytes, an
    // int32 character count and that many UTF-16LE characters, then two doubles and four int32
    // values (32 bytes). The final "True" means the parse ended exactly at the end of the file.
    const std::string cmd =
        "/usr/bin/python3 -c \"import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "v,r,n=struct.unpack_from('<iii',d,0);o=12\n"
        "print(v,r,n)\n"
        "for i in range(n):\n"
        "  v,b=struct.unpack_from('<ii',d,o);o+=8;p=d[o:o+b];o+=b\n"
        "  l,=struct.unpack_from('<i',d,o);o+=4;name=d[o:o+2*l].decode('utf-16-le');o+=2*l\n"
        "  w,h,c,dt,t,e=struct.unpack_from('<ddiiii',d,o);o+=32\n"
        "  print(v,p.hex(),name,w,h,c,dt,t,e)\n"
        "print(o==len(d))\" " +
        linuxPath;
    // If python3 cannot be started the result stays empty, so the comparison fails instead of
    // passing silently.
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// Names in the library's current entry order, so tests can see how Save and Load reorder or drop
// entries.
std::vector<std::wstring> names(const Stamp_Library& lib) {
    std::vector<std::wstring> out;
    for (const auto& e : lib.Entries) out.push_back(e->Name);
    return out;
}

class StampLibrary : public SignTest {};

// The file must match byte for byte and must also parse with an independent reader. The name comes
// back in the Python output as shown, not as "A B", while Load restores "A B".
TEST_F(StampLibrary, OneStampIsExactlyItsSixtyNineBytes) {
    Stamp_Library lib;
    lib.Entries.push_back(stamp(L"A B", std::string("\x01\x02\x03", 3)));
    ASSERT_TRUE(lib.Save(kPath));
    EXPECT_EQ(hex(slurp(kPath)),
              "2a d8 34 01 00 00 00 00 01 00 00 00 2a d8 34 01 03 00 00 00 01 02 03 05 00 00 00 "
              "41 00 2a 00 3f 00 2a 00 42 00 00 00 00 00 00 00 4f 40 00 00 00 00 00 00 3c 40 "
              "00 00 00 00 64 fe 34 01 00 00 00 00 01 00 00 00");
    EXPECT_EQ(pythonReads(linuxPath(kPath)),
              "20240426 0 1\n20240426 010203 A*?*B 62.0 28.0 0 20250212 0 1\nTrue\n");

    // The 62 x 28 size, the date and the Enabled flag are never set by the stamp() helper, so
    // these checks show the values a new KX_Stamp carries through a save.
    Stamp_Library back;
    EXPECT_EQ(back.Load(kPath, 0), Sign_LoadResult::read);
    ASSERT_EQ(back.Entries.size(), 1u);
    const KX_Stamp& s = *back.Entries[0];
    EXPECT_EQ(s.Name, L"A B");
    EXPECT_EQ(s.Picture, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(s.Width, 62.0);
    EXPECT_EQ(s.Height, 28.0);
    EXPECT_EQ(s.Date, 20250212);
    EXPECT_EQ(s.Enabled, 1);
    // A plain save and load must raise no message box.
    EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(StampLibrary, EntriesAreSavedInTheExchangeSortOrderAndTheFirstOfANameIsKept) {
    Stamp_Library lib;
    lib.Entries.push_back(stamp(L"B", "p1"));
    lib.Entries.push_back(stamp(L"B", "p2"));
    lib.Entries.push_back(stamp(L"A", "", 654321));
    lib.Entries.push_back(stamp(L"a", "p3"));
    lib.Reserved = 7;
    // Save sorts lib.Entries in place. Uppercase "A" and "B" come before lowercase "a", and the
    // two "B" entries swap (p2 before p1), so the sort is not stable.
    ASSERT_TRUE(lib.Save(kPath));
    std::vector<std::string> pictures;
    for (const auto& e : lib.Entries) pictures.push_back(e->Picture);
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"B", L"B", L"a"}));
    EXPECT_EQ(pictures, (std::vector<std::string>{"", "p2", "p1", "p3"}));

    // Load keeps only the first entry of each name. Of the two "B" entries, the one with p2
    // survives because it was saved first.
    Stamp_Library back;
    back.Load(kPath, 0);
    EXPECT_EQ(names(back), (std::vector<std::wstring>{L"A", L"B", L"a"}));
    EXPECT_EQ(back.FindByName(L"B")->Picture, "p2");
    EXPECT_EQ(back.FindByName(L"A")->Code, 654321);
    EXPECT_EQ(back.FindByName(L"A")->ByteCount(), 0);
    // FindByName matches case exactly: "b" finds nothing even though "B" exists.
    EXPECT_EQ(back.FindByName(L"b"), nullptr);
    // Reserved is written to and read back from the file unchanged.
    EXPECT_EQ(back.Reserved, 7);
    EXPECT_EQ(slurp(kPath).find(std::string("\xf1\xfb\x09\x00", 4)),
              std::string::npos); // 654321 not as itself
}

TEST_F(StampLibrary, PicturesAreKeptByteForByte) {
    const std::string png = fixture("seal.png");
    ASSERT_GT(png.size(), 50u);
    put(L"C:\\Data\\seal.png", png);
    // The stamp starts with an empty picture, so ByteCount afterwards reflects only what
    // LoadPicture read.
    auto s = stamp(L"seal", "");
    ASSERT_TRUE(s->LoadPicture(L"C:\\Data\\seal.png"));
    EXPECT_EQ(s->ByteCount(), static_cast<int>(png.size()));
    Stamp_Library lib;
    lib.Entries.push_back(std::move(s));
    ASSERT_TRUE(lib.Save(kPath));
    Stamp_Library back;
    back.Load(kPath, 0);
    ASSERT_EQ(back.Entries.size(), 1u);
    // SavePicture writes the stored bytes back out unchanged, whatever extension the target path
    // has.
    ASSERT_TRUE(back.Entries[0]->SavePicture(L"C:\\Data\\temp.zip2"));
    EXPECT_EQ(slurp(L"C:\\Data\\temp.zip2"), png);

    KX_Stamp none;
    put(L"C:\\Data\\empty.png", "");
    // An empty file or a missing file both make LoadPicture fail, and a stamp with no picture
    // neither saves nor creates the target file.
    EXPECT_FALSE(none.LoadPicture(L"C:\\Data\\empty.png"));
    EXPECT_FALSE(none.LoadPicture(L"C:\\Data\\missing.png"));
    EXPECT_FALSE(none.SavePicture(L"C:\\Data\\none.png"));
    EXPECT_FALSE(os::exists(L"C:\\Data\\none.png"));
    // A picture that cannot be written is no success.
    EXPECT_FALSE(back.Entries[0]->SavePicture(L"C:\\NoFolder\\temp.zip2"));
}

// With a second argument of 1, Load asks whether to keep the current entries. Answering yes merges
// the file into the library: "A" is already present and "C" stays.
TEST_F(StampLibrary, MergingAsksAndNoEmptiesTheLibraryOnlyForAFileRead) {
    Stamp_Library lib;
    lib.Entries.push_back(stamp(L"A", "x"));
    ASSERT_TRUE(lib.Save(kPath));
    lib.Entries.push_back(stamp(L"C", "y"));
    user_->answer = ui::IDYES;
    lib.Load(kPath, 1);
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"C"}));
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"原印章库信息是否保留 ？");
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user_->boxes[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION);
    user_->answer = ui::IDNO;
    // A file that cannot be opened returns notOpened before anything is cleared, even with the
    // "no" answer set.
    EXPECT_EQ(lib.Load(L"C:\\Data\\missing.kxlib2", 1), Sign_LoadResult::notOpened);
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"C"}));
    // With "no" and a readable file, the library is emptied first, so only the file's "A" remains.
    EXPECT_EQ(lib.Load(kPath, 1), Sign_LoadResult::read);
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A"}));
}

TEST_F(StampLibrary, TwoSavesInOneSecondShowNoMessageAndAFailedSaveIsReported) {
    // The clock is frozen, so both saves fall in the same second; the second save must still
    // succeed without a message.
    os::setFixedTime(1700000000);
    Stamp_Library lib;
    lib.Entries.push_back(stamp(L"A", "x"));
    ASSERT_TRUE(lib.Save(kPath));
    lib.Entries.push_back(stamp(L"B", "y"));
    ASSERT_TRUE(lib.Save(kPath));
    EXPECT_TRUE(user_->boxes.empty());
    const std::string stored = slurp(kPath);
    Stamp_Library back;
    back.Load(kPath, 0);
    EXPECT_EQ(back.Entries.size(), 2u);

    // A read-only file makes Save fail with one write-failure box, and the previous contents are
    // left intact.
    ASSERT_EQ(os::setReadOnly(kPath, true), os::Status::ok);
    EXPECT_FALSE(lib.Save(kPath));
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, Cfg_WriteFailureText(kPath));
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    EXPECT_EQ(slurp(kPath), stored);
}

TEST_F(StampLibrary, WithoutAKeyAStampWithACodeIsNeitherReadNorWritten) {
    // The coded stamp is saved while the key is still present.
    Stamp_Library coded;
    coded.Entries.push_back(stamp(L"A", "x", 12));
    ASSERT_TRUE(coded.Save(kPath));
    // Deleting the key file and loading it again leaves no key in effect for the rest of the test.
    ASSERT_EQ(os::deleteFile(Sign_KeyFilePath()), os::Status::ok);
    Sign_LoadKey(Sign_KeyFilePath(), false);
    Stamp_Library lib;
    // The load stops with needsKey and adds no entries at all, including any stamp without a code.
    EXPECT_EQ(lib.Load(kPath, 0), Sign_LoadResult::needsKey);
    EXPECT_TRUE(lib.Entries.empty());
    // Saving a stamp that has a code also fails without the key and reports it in a message box.
    EXPECT_FALSE(coded.Save(kPath));
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].caption, L"文件缺失报错");
}

} // namespace
