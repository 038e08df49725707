#pragma once
// A group of the drawing-file format kept as read: its code and its value
// text. Objects the stand-in does not model keep their groups this way and
// write them back unchanged.

#include <string>
#include <vector>

namespace cad {

struct RawGroup {
    int code = 0;
    std::wstring value;
    bool operator==(const RawGroup&) const = default;
};
using RawGroups = std::vector<RawGroup>;

} // namespace cad
