// The reader of PDF files with one classic cross-reference table: the objects and streams of a
// sound file where its table puts them, and damaged files refused with the reason, in time
// that follows the file whatever its table claims.
#include "cad/pdf_file.h"
#include "support/classic_pdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::classicPdf;

// A stream's length is the object after it.
const std::vector<std::string> kObjects = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R (a string with endobj) >>",
    "<< /Length 5 0 R >>\nstream\n0 0 m 9 9 l S endobj\nendstream",
    "   20",
};

TEST(PdfFile, ASoundFileIsReadObjectByObject) {
    const std::string pdf = classicPdf(kObjects);
    cad::pdf::File file;
    std::string why;
    ASSERT_EQ(cad::pdf::read(pdf, file, why), cad::pdf::Refusal::none) << why;
    ASSERT_EQ(file.objects.size(), 5u);
    EXPECT_EQ(file.size, 6u);
    EXPECT_EQ(file.entries.size(), 5u);
    const cad::pdf::Object& stream = file.objects[3];
    EXPECT_TRUE(stream.stream);
    EXPECT_EQ(stream.lengthObject, 5u);
    EXPECT_EQ(pdf.substr(stream.data, stream.size), "0 0 m 9 9 l S endobj");
    EXPECT_EQ(pdf.compare(stream.end - 7, 7, "endobj\n"), 0);
    std::size_t begin = 0, end = 0, number = 0;
    ASSERT_TRUE(cad::pdf::valueOf(pdf, file.objects[2].body, "/Contents", begin, end));
    EXPECT_TRUE(cad::pdf::reference(pdf, begin, end, number));
    EXPECT_EQ(number, 4u);
    EXPECT_FALSE(cad::pdf::valueOf(pdf, file.objects[2].body, "/Rotate", begin, end));
}

TEST(PdfFile, DamagedFilesAreRefusedWithTheReason) {
    const std::string sound = classicPdf(kObjects);
    // Bytes replaced by as many others, so that the table stays in step.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = sound;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // A table of a million entries that all lead to the first object.
    std::string many = "%PDF-1.4\n1 0 obj\n<< >>\nendobj\nxref\n0 1000000\n";
    for (int i = 0; i < 1000000; ++i) many += "0000000009 00000 n \n";
    many += "trailer\n<< /Size 1000000 >>\nstartxref\n30\n%%EOF\n";
    // Entry n's ten digits of offset replaced.
    auto entryOffset = [&](std::size_t n, std::size_t offset) {
        std::string s = sound;
        const std::string digits = std::to_string(offset);
        s.replace(s.find("xref\n") + 5 + 4 + 20 * n, 10, std::string(10 - digits.size(), '0') + digits);
        return s;
    };
    // Two entries, the second past the end: the object of the first would reach to it.
    const std::string pastTheEnd = "%PDF-1.4\nxref\n0 3\n0000000000 65535 f \n0000000117 00000 n \n"
                                   "0099999999 00000 n \ntrailer\n<< /Size 3 >>\nstartxref\n9\n%%EOF\n";
    const std::size_t third = sound.find("\n3 0 obj");
    struct Case {
        const char* what;
        std::string bytes;
        cad::pdf::Refusal refusal;
        const char* reason;
    } cases[] = {
        {"entry past the end of the file", pastTheEnd, cad::pdf::Refusal::other, "past the end of the file"},
        {"entry past the end, another after it", entryOffset(2, 99999999), cad::pdf::Refusal::other,
         "past the end of the file"},
        {"entry in the table", entryOffset(5, sound.find("xref\n") + 2), cad::pdf::Refusal::other,
         "into the table"},
        {"entry at the line end before its object", entryOffset(3, third), cad::pdf::Refusal::other,
         "objects overlap"},
        {"no startxref", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n", cad::pdf::Refusal::noTable, "no cross-reference"},
        {"update chain", classicPdf(kObjects, " /Prev 9"), cad::pdf::Refusal::other, "update chain"},
        {"cross-reference stream beside", classicPdf(kObjects, " /XRefStm 9"), cad::pdf::Refusal::other, "stream beside"},
        {"no size", replaced("/Size 6", "/Sise 6"), cad::pdf::Refusal::other, "no size"},
        {"length object missing", replaced("/Length 5 0 R", "/Length 7 0 R"), cad::pdf::Refusal::other,
         "length of a stream of it is missing"},
        {"stream past its object", replaced("   20", "   99"), cad::pdf::Refusal::other, "longer than its object"},
        {"stream shorter than said", replaced("   20", "   12"), cad::pdf::Refusal::other,
         "does not end where its length says"},
        {"dictionary never closed", replaced("/Count 1 >>", "/Count 1 %>"), cad::pdf::Refusal::other, "damaged"},
        {"string never closed", replaced("(a string with endobj)", "(a string with endobj("),
         cad::pdf::Refusal::other, "damaged"},
        {"entries leading to one object", many, cad::pdf::Refusal::other, "does not lead to its object"},
        {"truncated", sound.substr(0, sound.size() - 8), cad::pdf::Refusal::other, "not a classic table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cad::pdf::File file;
        std::string why;
        EXPECT_EQ(cad::pdf::read(c.bytes, file, why), c.refusal);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(file.objects.empty());
    }
}

} // namespace
