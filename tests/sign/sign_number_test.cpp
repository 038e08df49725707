// The number transform of the library files and its key file.
#include "sign_support.h"

#include "sign/sign_number.h"

#include <climits>
#include <sstream>

using signtest::SignTest;

namespace {

using SignNumber = SignTest;

// Sends every code from 1 to Sign_LargestCode through the loaded key and back. Each stored value
// must exceed the one before, so a value that wrapped past INT_MAX would fall below its
// predecessor and fail. The rise therefore also proves that no stored value leaves the 32-bit
// range.
TEST_F(SignNumber, EveryCodeComesBackAndNoStoredValueLeavesThe32BitRange) {
    EXPECT_EQ(Sign_EncodeNumber(0), 0);
    EXPECT_EQ(Sign_DecodeNumber(0), 0);
    int previous = 0;
    for (int c = 1; c <= Sign_LargestCode; ++c) {
        const int stored = Sign_EncodeNumber(c);
        ASSERT_GT(stored, previous) << c; // no wrap-around: the stored values rise with the codes
        ASSERT_EQ(Sign_DecodeNumber(stored), c);
        previous = stored;
    }
    EXPECT_NE(Sign_EncodeNumber(1), 1); // a code never stands as itself
    // Values no key produced decode without a fault.
    for (int v : {INT_MIN, INT_MIN + 1, -1, 1, INT_MAX}) (void)Sign_DecodeNumber(v);
}

// Each bad key file must fail to load with report on and leave no key, so encoding yields 0 and
// only 0 counts as storable. A missing file is told in one message box, while a refused one is
// told only on the command line. In both cases no number of the build's key may appear on the
// command line.
TEST_F(SignNumber, AKeyFileThatIsMissingOrRefusedLeavesNoKeyAndNeverShowsTheNumbers) {
    const std::wstring path = L"C:\\Korvix\\other.key";
    struct Case {
        const char* what;
        std::string bytes; // empty: no file
    };
    const std::vector<Case> cases = {
        {"missing", ""},
        {"junk", "2051\r\nseven\r\n"},
        {"six numbers", "2051 73051429 51234567 4412345 25696 7"},
        {"eight numbers", "2051 73051429 51234567 4412345 25696 7 293 1"},
        {"D1 x D2 is not M", "2052 73051429 51234567 4412345 25696 7 293"},
        {"a code would leave the 32-bit range", "2149 73051429 51234567 4412345 25696 7 307"},
        {"codes do not come back", "2051 73051429 51234567 4412345 25697 7 293"},
        {"a number not positive", "2051 73051429 -51234567 4412345 25696 7 293"},
        {"a number too long", "0000000000000000002051 73051429 51234567 4412345 25696 7 293"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes, command line and file are reset for each case, so a case sees only its own
        // output. Without the delete, the previous case's file would still be read in the
        // "missing" case.
        user_->boxes.clear();
        cad::clearCommandLineText();
        os::deleteFile(path);
        if (!c.bytes.empty()) put(path, c.bytes);
        EXPECT_FALSE(Sign_LoadKey(path, true));
        EXPECT_FALSE(Sign_HasKey());
        // With no key, encoding returns 0 instead of a transformed value, which is why
        // Sign_CanStoreNumber accepts 0 and refuses 5.
        EXPECT_EQ(Sign_EncodeNumber(5), 0);
        EXPECT_TRUE(Sign_CanStoreNumber(0));
        EXPECT_FALSE(Sign_CanStoreNumber(5));
        if (c.bytes.empty()) {
            ASSERT_EQ(user_->boxes.size(), 1u);
            EXPECT_EQ(user_->boxes[0].caption, L"文件缺失报错");
            EXPECT_EQ(user_->boxes[0].text.rfind(L"文件 < C:\\Korvix\\other.key > 缺失!", 0), 0u);
        } else {
            EXPECT_TRUE(user_->boxes.empty());
            EXPECT_NE(commandLine().find(L"文件 < C:\\Korvix\\other.key > 有误"), std::wstring::npos);
        }
        // Splits the build's key file on whitespace and checks that none of its numbers was echoed
        // into a refusal message.
        std::istringstream key(signtest::buildKey());
        for (std::string number; key >> number;)
            EXPECT_EQ(commandLine().find(std::wstring(number.begin(), number.end())), std::wstring::npos);
    }
    // Without report nothing is shown.
    user_->boxes.clear();
    // With report off, even a missing file adds no box.
    EXPECT_FALSE(Sign_LoadKey(L"C:\\Korvix\\none.key", false));
    EXPECT_TRUE(user_->boxes.empty());
    // The build's key file is read again.
    EXPECT_TRUE(Sign_LoadKey(Sign_KeyFilePath(), true));
}

} // namespace
