#include "pia.h"

#include <cstdlib>

namespace cad::plot {

const PiaNode* PiaNode::child(const std::string& childName) const {
    for (const auto& c : children)
        if (c->name == childName) return c.get();
    return nullptr;
}

const std::string* PiaNode::value(const std::string& key) const {
    for (const auto& [k, v] : values)
        if (k == key) return &v;
    return nullptr;
}

std::string PiaNode::text(const std::string& key, const std::string& fallback) const {
    const std::string* v = value(key);
    return v ? *v : fallback;
}

double PiaNode::number(const std::string& key, double fallback) const {
    const std::string* v = value(key);
    if (!v || v->empty()) return fallback;
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    return end == v->c_str() ? fallback : d;
}

bool PiaNode::flag(const std::string& key, bool fallback) const {
    const std::string* v = value(key);
    if (!v) return fallback;
    if (*v == "TRUE") return true;
    if (*v == "FALSE") return false;
    return fallback;
}

bool parsePia(const std::string& bytes, PiaNode& root) {
    root = PiaNode();
    std::vector<PiaNode*> stack{&root};
    std::size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            if (line.rfind("PIAFILEVERSION", 0) != 0) return false;
            continue;
        }
        std::size_t lead = line.find_first_not_of(' ');
        if (lead == std::string::npos) continue;
        line.erase(0, lead);
        if (line == "}") {
            if (stack.size() < 2) return false;
            stack.pop_back();
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            if (line.back() != '{') return false;
            auto node = std::make_unique<PiaNode>();
            node->name = line.substr(0, line.size() - 1);
            PiaNode* raw = node.get();
            stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
            continue;
        }
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!value.empty() && value.front() == '"') value.erase(0, 1);
        stack.back()->values.emplace_back(std::move(key), std::move(value));
    }
    return !first && stack.size() == 1;
}

const std::string* customValue(const PiaNode& root, const std::string& name) {
    const PiaNode* custom = root.child("custom");
    if (!custom) return nullptr;
    for (const auto& entry : custom->children)
        if (entry->text("name") == name) return entry->value("value");
    return nullptr;
}

} // namespace cad::plot
