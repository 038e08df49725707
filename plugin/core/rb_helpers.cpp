#include "core/rb_helpers.h"

namespace {

bool link(cad::ResBuf*& cur, cad::ResBuf* cell) {
    if (!cell) return false;
    if (cur) {
        cell->next = cur->next;
        cur->next = cell;
    }
    cur = cell;
    return true;
}

} // namespace

bool Cad_RbAppendInt(cad::ResBuf*& cur, int value) {
    return link(cur, cad::newRbInt(90, value));
}

bool Cad_RbAppendDouble(cad::ResBuf*& cur, double value) {
    return link(cur, cad::newRbReal(40, value));
}

bool Cad_RbAppendString(cad::ResBuf*& cur, const std::wstring& value, std::size_t maxChars) {
    return link(cur, cad::newRbString(1, value.size() > maxChars ? value.substr(0, maxChars) : value));
}

bool Cad_RbReadInt(const cad::ResBuf*& cur, int& out) {
    if (!cur) return false;
    out = static_cast<int>(cur->integer);
    cur = cur->next;
    return true;
}

bool Cad_RbReadDouble(const cad::ResBuf*& cur, double& out) {
    if (!cur) return false;
    out = cur->real;
    cur = cur->next;
    return true;
}

bool Cad_RbReadString(const cad::ResBuf*& cur, std::wstring& out) {
    if (!cur) return false;
    out = cur->str;
    cur = cur->next;
    return true;
}
