// The signature library and its text file "Sign.kxlib1".
#include "sign_support.h"

#include "sign/library_file.h"
#include "sign/sign_library.h"
#include "sign/sign_number.h"

#include "core/settings_storage.h"

#include "os/clock.h"
#include "os/codepage.h"

#include <random>
#include <sstream>

using signtest::SignTest;

namespace {

// Tests Sign_Library's text file and related behaviour. The file holds values separated by CR LF
// in a fixed order, reals in %g form, names as single tokens with spaces escaped, and codes passed
// through Sign_EncodeNumber. The tests also cover the first entry kept per signer number, the
// merge question, name sorting, write failures, a missing key, and a KX_Sign's loops and preview.
// entry() builds one-shape entries, lines() splits a saved file so a missing final CR LF shows up,
// and names() lists entry names in order.
const std::wstring kPath = L"C:\\Data\\Sign.kxlib1";

// An entry with one outer shape of the points given, 100 x 100.
std::unique_ptr<KX_Sign> entry(int signer, const std::wstring& name, int code = 0,
                               std::vector<std::pair<double, double>> points = {
                                   {-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}}) {
    auto e = std::make_unique<KX_Sign>();
    auto shape = std::make_unique<MyShape>();
    for (auto [x, y] : points) {
        shape->X.push_back(x);
        shape->Y.push_back(y);
    }
    e->Shapes.push_back(std::move(shape));
    // The size is always 100 by 100, whatever points are passed.
    e->Width = e->Height = 100.0;
    e->SignerNumber = signer;
    e->Name = name;
    e->Code = code;
    return e;
}

// Splits on CR LF only. A trailing piece without CR LF gets a marker appended, so "a\r\nb" gives
// "a" and "b<no CR LF>" and fails any comparison visibly.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

std::vector<std::wstring> names(const Sign_Library& lib) {
    std::vector<std::wstring> out;
    for (const auto& e : lib.Entries) out.push_back(e->Name);
    return out;
}

class SignLibrary : public SignTest {};

TEST_F(SignLibrary, OneSignatureIsWrittenValueByValueAndReadsBack) {
    Sign_Library lib;
    lib.Entries.push_back(entry(5143007, L"Li Si"));
    ASSERT_TRUE(lib.Save(kPath));
    // The point count 5 precedes the points, and the code follows the name, in which each space is
    // written as *?*.
    EXPECT_EQ(lines(slurp(kPath)),
              (std::vector<std::string>{"20240426",  "0",   "1",         "20240426", "1",       "20240426",
                                        "1",         "5",   "-50   -50", "50   -50", "50   50", "-50   50",
                                        "-50   -50", "100", "100",       "5143007",  "Li*?*Si", "0",
                                        "0",         "0",   "0",         "1"}));
    // A successful save shows no box and, below, writes nothing on the command line.
    EXPECT_TRUE(user_->boxes.empty());

    Sign_Library back;
    EXPECT_EQ(back.Load(kPath, 0), Sign_LoadResult::read);
    ASSERT_EQ(back.Entries.size(), 1u);
    const KX_Sign& e = *back.Entries[0];
    EXPECT_EQ(e.Name, L"Li Si");
    EXPECT_EQ(e.SignerNumber, 5143007);
    EXPECT_EQ(e.Enabled, 1);
    ASSERT_EQ(e.Shapes.size(), 1u);
    EXPECT_EQ(e.Shapes[0]->Type, 1);
    EXPECT_EQ(e.Shapes[0]->X, (std::vector<double>{-50, 50, 50, -50, -50}));
    EXPECT_EQ(commandLine(), L"");

    // Only the order of the values matters to the reader.
    std::string oneLine = slurp(kPath);
    // Every CR LF becomes a space and a tab, putting the whole file on one line.
    for (std::size_t at; (at = oneLine.find("\r\n")) != std::string::npos;) oneLine.replace(at, 2, " \t");
    put(kPath, oneLine);
    Sign_Library again;
    EXPECT_EQ(again.Load(kPath, 0), Sign_LoadResult::read);
    ASSERT_EQ(again.Entries.size(), 1u);
    EXPECT_EQ(again.Entries[0]->Name, L"Li Si");
    EXPECT_EQ(again.Entries[0]->Shapes[0]->Y, (std::vector<double>{-50, -50, 50, 50, -50}));
}

TEST_F(SignLibrary, RealsKeepSixSignificantDigitsInTheFormOfPercentG) {
    Sign_Library lib;
    lib.Entries.push_back(entry(1, L"A", 0, {{-87.123456, 200}, {0.000015, 1234567}}));
    ASSERT_TRUE(lib.Save(kPath));
    const auto l = lines(slurp(kPath));
    ASSERT_GT(l.size(), 9u);
    // %g keeps six significant digits: -87.123456 becomes -87.1235, 0.000015 becomes 1.5e-05, and
    // 1234567 becomes 1.23457e+06. X and Y share a line, three spaces apart.
    EXPECT_EQ(l[8], "-87.1235   200");
    EXPECT_EQ(l[9], "1.5e-05   1.23457e+06");

    Sign_Library back;
    back.Load(kPath, 0);
    ASSERT_EQ(back.Entries.size(), 1u);
    EXPECT_EQ(back.Entries[0]->Shapes[0]->X, (std::vector<double>{-87.1235, 1.5e-05}));
    // Reading back yields the rounded values, so 1234567 returns as 1234570.
    EXPECT_EQ(back.Entries[0]->Shapes[0]->Y, (std::vector<double>{200, 1234570}));
}

TEST_F(SignLibrary, NamesAreOneTokenAndALongNameIsCutAtAWholeCharacterWithinWhatTheReaderTakes) {
    const std::wstring longName = std::wstring(1, L'x') + std::wstring(300, L'签'); // 601 bytes in GBK
    Sign_Library lib;
    // An empty name is written as <><.
    lib.Entries.push_back(entry(1, L""));
    lib.Entries.push_back(entry(2, L" two  spaces "));
    lib.Entries.push_back(entry(3, longName, 77));
    lib.Entries.push_back(entry(4, L"z"));
    ASSERT_TRUE(lib.Save(kPath));
    const auto l = lines(slurp(kPath));
    EXPECT_NE(std::find(l.begin(), l.end(), "<><"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "*?*two*?**?*spaces*?*"), l.end());
    // Cutting at 256 characters gives 1 + 255 * 2 = 511 bytes; one more character would need 513
    // and is dropped whole.
    const std::string cut = os::toAnsi(longName.substr(0, 1 + 255)); // 511 bytes: 'x' and 255 double-byte
    ASSERT_EQ(cut.size(), 511u);
    EXPECT_NE(std::find(l.begin(), l.end(), cut), l.end());

    Sign_Library back;
    EXPECT_EQ(back.Load(kPath, 0), Sign_LoadResult::read);
    // Leading, trailing and doubled spaces survive the escape, and the long name returns as its
    // first 256 characters.
    EXPECT_EQ(names(back), (std::vector<std::wstring>{L"", L" two  spaces ", longName.substr(0, 256), L"z"}));
    EXPECT_EQ(back.FindBySigner(3)->Code, 77); // the values after the name are where they were
}

TEST_F(SignLibrary, CodesAreStoredThroughTheTransformAndZeroAsZero) {
    Sign_Library lib;
    // Reserved is saved encoded, as the second value of the file.
    lib.Reserved = 31;
    lib.Entries.push_back(entry(1, L"A", 123456));
    lib.Entries.push_back(entry(2, L"B", 0));
    ASSERT_TRUE(lib.Save(kPath));
    const auto l = lines(slurp(kPath));
    EXPECT_EQ(l[1], std::to_string(Sign_EncodeNumber(31)));
    EXPECT_EQ(l[17], std::to_string(Sign_EncodeNumber(123456)));
    EXPECT_EQ(l[36], "0"); // the second entry's code
    // Codes appear only encoded, so the plain number occurs nowhere in the file, while a zero code
    // is written as 0.
    EXPECT_EQ(slurp(kPath).find("123456"), std::string::npos);

    Sign_Library back;
    back.Load(kPath, 0);
    EXPECT_EQ(back.Reserved, 31);
    EXPECT_EQ(back.FindBySigner(1)->Code, 123456);
    EXPECT_EQ(back.FindBySigner(2)->Code, 0);
}

TEST_F(SignLibrary, TheFirstOfOneSignerNumberIsKeptAndMergingAsksFirst) {
    Sign_Library file;
    file.Entries.push_back(entry(7, L"A"));
    file.Entries.push_back(entry(7, L"B"));
    file.Entries.push_back(entry(8, L"C"));
    ASSERT_TRUE(file.Save(kPath));

    Sign_Library lib;
    EXPECT_EQ(lib.Load(kPath, 1), Sign_LoadResult::read); // an empty library: no question
    EXPECT_TRUE(user_->boxes.empty());
    // Of the two entries with signer 7, only the first is kept.
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"C"}));

    user_->answer = ui::IDYES; // keep: the file's signers are held, nothing is added
    lib.Entries.push_back(entry(9, L"D"));
    lib.Load(kPath, 1);
    // D stays, and no second copy of A or C appears, since their signer numbers are already held.
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"C", L"D"}));
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"原签名库信息是否保留 ？");
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user_->boxes[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION);

    user_->answer = ui::IDNO; // a file that cannot be opened leaves the library as it was
    EXPECT_EQ(lib.Load(L"C:\\Data\\missing.kxlib1", 1), Sign_LoadResult::notOpened);
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"C", L"D"}));
    EXPECT_EQ(commandLine(), L""); // a missing file is no damage
    EXPECT_EQ(lib.Load(kPath, 1), Sign_LoadResult::read); // No, then the file read: only its entries
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"C"}));
}

TEST_F(SignLibrary, SortByNameIsTheExchangeSortOnCodeUnits) {
    Sign_Library lib;
    for (const wchar_t* n : {L"b", L"B", L"张三", L"A", L"a"}) lib.Entries.push_back(entry(0, n));
    lib.SortByName();
    // The comparison is on UTF-16 code units, so upper case sorts before lower case and the CJK
    // name after both.
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"A", L"B", L"a", L"b", L"张三"}));
    // Equal names: the exchange sort's own order, on which saved files rely.
    Sign_Library same;
    for (int s : {1, 2, 3}) same.Entries.push_back(entry(s, s == 3 ? L"A" : L"B"));
    same.SortByName();
    std::vector<int> order;
    for (const auto& e : same.Entries) order.push_back(e->SignerNumber);
    // With names B, B, A the result 3, 2, 1 shows that the two equal Bs come out reversed.
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

// The order by name against the exchange sort itself, on names drawn from a
// few, so that many are equal: the same entry at every place.
TEST(SignLibraryOrder, TheOrderByNameIsTheExchangeSortsForEqualNamesToo) {
    // A fixed seed keeps every round repeatable.
    std::mt19937 random(1215);
    // Few names, two differing only by a trailing space, make ties frequent.
    const std::wstring pool[] = {L"", L"A", L"B", L"a", L"张三", L"张三 ", L"b"};
    for (int round = 0; round < 400; ++round) {
        const std::size_t count = random() % 40;
        const std::size_t kinds = 1 + random() % 7;
        std::vector<std::wstring> names;
        for (std::size_t i = 0; i < count; ++i) names.push_back(pool[random() % kinds]);
        std::vector<std::size_t> expected(count);
        for (std::size_t i = 0; i < count; ++i) expected[i] = i;
        // Reference exchange sort on indices: for each end position j, from the last down to 1,
        // any earlier index whose name is greater is swapped into j, leaving the largest at j.
        for (std::size_t j = count; j-- > 1;)
            for (std::size_t k = 0; k < j; ++k)
                if (names[expected[k]] > names[expected[j]]) std::swap(expected[k], expected[j]);
        std::vector<const std::wstring*> pointers;
        for (const std::wstring& name : names) pointers.push_back(&name);
        // Sign_ExchangeSortOrder must return the same permutation, including among equal names.
        ASSERT_EQ(Sign_ExchangeSortOrder(pointers), expected) << "round " << round;
    }
}

TEST_F(SignLibrary, TwoSavesInOneSecondShowNoMessageAndAFailedWriteKeepsTheStoredFile) {
    // With the clock fixed, both saves fall in the same second.
    os::setFixedTime(1700000000);
    Sign_Library lib;
    lib.Entries.push_back(entry(1, L"A"));
    ASSERT_TRUE(lib.Save(kPath));
    lib.Entries.push_back(entry(2, L"B"));
    ASSERT_TRUE(lib.Save(kPath));
    EXPECT_TRUE(user_->boxes.empty());
    Sign_Library back;
    back.Load(kPath, 0);
    EXPECT_EQ(back.Entries.size(), 2u);

    const std::string stored = slurp(kPath);
    // The read-only file and then the missing folder make both saves fail, each with one box.
    ASSERT_EQ(os::setReadOnly(kPath, true), os::Status::ok);
    lib.Entries.push_back(entry(3, L"C"));
    EXPECT_FALSE(lib.Save(kPath));
    EXPECT_FALSE(lib.Save(L"C:\\NoFolder\\Sign.kxlib1"));
    ASSERT_EQ(user_->boxes.size(), 2u);
    EXPECT_EQ(user_->boxes[0].text, Cfg_WriteFailureText(kPath));
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user_->boxes[0].type, ui::MB_OK | ui::MB_ICONINFORMATION);
    EXPECT_EQ(user_->boxes[1].text.rfind(L"文件 < C:\\NoFolder\\Sign.kxlib1 > 写入操作有误!", 0), 0u);
    // The stored file keeps its old bytes, and no .tmp file is left next to it.
    EXPECT_EQ(slurp(kPath), stored);
    EXPECT_FALSE(os::exists(kPath + L".tmp"));
    EXPECT_EQ(lib.Entries.size(), 3u); // the library in memory stays
}

TEST_F(SignLibrary, WithoutAKeyALibraryWithCodesIsNeitherReadNorWritten) {
    Sign_Library coded;
    coded.Entries.push_back(entry(1, L"A", 55));
    ASSERT_TRUE(coded.Save(kPath));
    const std::string stored = slurp(kPath);
    Sign_Library plain;
    plain.Entries.push_back(entry(2, L"B"));
    const std::wstring plainPath = L"C:\\Data\\plain.kxlib1";
    ASSERT_TRUE(plain.Save(plainPath));

    // With the key file removed, Sign_LoadKey fails; its boxes are cleared so only later ones are
    // counted.
    ASSERT_EQ(os::deleteFile(Sign_KeyFilePath()), os::Status::ok);
    EXPECT_FALSE(Sign_LoadKey(Sign_KeyFilePath(), true));
    user_->boxes.clear();

    Sign_Library lib;
    lib.Entries.push_back(entry(3, L"C"));
    user_->answer = ui::IDYES;
    // A file with codes is not merged without the key: the result is needsKey, the entries stay,
    // and the command line names the file.
    EXPECT_EQ(lib.Load(kPath, 1), Sign_LoadResult::needsKey);
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"C"}));
    EXPECT_NE(commandLine().find(L"文件 < C:\\Data\\Sign.kxlib1 > 含有授权码"), std::wstring::npos);
    EXPECT_EQ(lib.Load(plainPath, 1), Sign_LoadResult::read); // no codes: no key needed
    EXPECT_EQ(names(lib), (std::vector<std::wstring>{L"C", L"B"}));

    user_->boxes.clear();
    // Saving codes without the key fails with a missing-file box naming the key file, and the
    // stored file keeps its bytes. A library without codes still saves.
    EXPECT_FALSE(coded.Save(kPath));
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].caption, L"文件缺失报错");
    EXPECT_EQ(user_->boxes[0].text.rfind(L"文件 < C:\\Korvix\\Korvix.key > 缺失!", 0), 0u);
    EXPECT_EQ(slurp(kPath), stored);
    EXPECT_TRUE(lib.Save(plainPath));
}

TEST_F(SignLibrary, LoopsAndPreviewFollowTheShapes) {
    // Four points that do not close the shape; the loop takes them as given.
    auto e = entry(1, L"A", 0, {{-10, -5}, {10, -5}, {10, 5}, {-10, 5}});
    auto hole = std::make_unique<MyShape>();
    hole->Type = 0;
    hole->X = {-1, 1, 0};
    hole->Y = {-1, -1, 1};
    e->Shapes.push_back(std::make_unique<MyShape>()); // no points: skipped
    e->Shapes.push_back(std::move(hole));

    std::vector<int> sizes;
    // The vector already holds one point, which BuildLoops replaces, leaving 7 vertices for loops
    // of 4 and 3.
    std::vector<cad::Point3d> vertices{{9, 9, 9}};
    e->BuildLoops(sizes, vertices);
    // The hole's loop size is negative, and the empty shape adds no loop.
    EXPECT_EQ(sizes, (std::vector<int>{4, -3}));
    ASSERT_EQ(vertices.size(), 7u);
    EXPECT_EQ(vertices[4].x, -1.0);
    EXPECT_EQ(vertices[6].y, 1.0);
    EXPECT_EQ(vertices[6].z, 0.0);

    // Rectangle 0,0-220,110: centre 110,55, scale min(220/10/2.2, 110/5/2.2) = 10.
    ui::RecordingDC dc;
    e->PaintPreview(dc, ui::Rect{0, 0, 220, 110});
    const auto& rec = *dc.recorder();
    ASSERT_EQ(rec.linesOf(L"fillSolidRect").size(), 1u);
    EXPECT_NE(rec.linesOf(L"fillSolidRect")[0].find(L"#C0C0C0"), std::wstring::npos);
    const auto polygons = rec.linesOf(L"polygon");
    ASSERT_EQ(polygons.size(), 2u);
    // Points map around the centre with y flipped: -10,-5 lands at 110 - 100, 55 + 50 = 10,105.
    // The outer shape is filled #004C00 and the hole with the background grey.
    EXPECT_EQ(polygons[0], L"polygon 10,105 210,105 210,5 10,5 pen=solid/1/#000000 brush=#004C00");
    EXPECT_EQ(polygons[1], L"polygon 100,65 120,65 110,45 pen=solid/1/#000000 brush=#C0C0C0");
    // The count of lineTo calls equals the vertices of the two loops, 4 + 3.
    EXPECT_EQ(rec.linesOf(L"lineTo").size(), 7u);

    KX_Sign empty;
    ui::RecordingDC none;
    empty.PaintPreview(none, ui::Rect{0, 0, 220, 110});
    // An entry without shapes draws nothing, not even the background.
    EXPECT_TRUE(none.recorder()->lines().empty());
}

} // namespace
