#pragma once
// The page sizes of a PDF file as pdfinfo reports them: "W x H;" in points
// for each of its first ten pages.

#include "support/run_command.h"

#include <regex>
#include <string>

namespace plotrun {

inline std::string pdfPageSizes(const std::string& file) {
    const std::string info = runCommand("pdfinfo -f 1 -l 10 '" + file + "' 2>&1");
    std::string sizes;
    const std::regex size("Page +[0-9]+ size: +([0-9.]+ x [0-9.]+) pts");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it)
        sizes += (*it)[1].str() + ";";
    return sizes;
}

} // namespace plotrun
