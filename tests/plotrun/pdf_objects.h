// A small PDF made of given object bodies, for the merge programs' tests and fuzz target.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace plotrun {

// Slips of a careless PDF writer that readers mend: each off by the amount given.
struct PdfSlips {
    int size = 0;                // added to the trailer's /Size
    std::string lead;            // bytes before "%PDF", counted in the offsets as the writer wrote them
    int startxref = 0;           // added to the offset after "startxref"
    int entries = 0;             // added to every offset of the cross-reference table
    std::string end = "%%EOF\n"; // what follows the offset after "startxref"
};

// A PDF of the objects (numbered from 1, the first the catalogue), with its own cross-reference table.
inline std::string pdfOfObjects(const std::vector<std::string>& objects, const PdfSlips& slips = {}) {
    std::string pdf = slips.lead + "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    const std::string count = std::to_string(objects.size() + 1);
    pdf += "xref\n0 " + count + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(off) + slips.entries);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1 + slips.size) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(static_cast<long long>(xref) + slips.startxref) +
           "\n" + slips.end;
    return pdf;
}

} // namespace plotrun
