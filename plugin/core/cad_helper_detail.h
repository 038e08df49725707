// Small pieces shared by the CAD helper's source files.
#pragma once

#include <algorithm>
#include <cwctype>
#include <string>

namespace cad_helper_detail {

// Names of records, tags and class names compare without regard to case.
inline bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
           });
}

} // namespace cad_helper_detail
