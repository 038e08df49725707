/*
 * Reads the host's block-and-setting text into a tree of PiaNode blocks and reads settings back
 * out with fallbacks. parsePia walks the text one line at a time and keeps a stack of open blocks:
 * each new setting or child block goes to the block on top of the stack. On any error it resets
 * the root, so a caller never gets a half-built tree. The lookups search in order and return the
 * first match, and customValue combines them to read entries of a "custom" block.
 */
#include "pia.h"

#include <cstdlib>

namespace cad::plot {

// The match is exact and case-sensitive; when two children share a name, only the first can be
// reached.
const PiaNode* PiaNode::child(const std::string& childName) const {
    for (const auto& c : children)
        if (c->name == childName) return c.get();
    return nullptr;
}

// The pointer points into values, so anything that adds to values can leave it dangling; with
// duplicate keys the first one wins.
const std::string* PiaNode::value(const std::string& key) const {
    for (const auto& [k, v] : values)
        if (k == key) return &v;
    return nullptr;
}

std::string PiaNode::text(const std::string& key, const std::string& fallback) const {
    const std::string* v = value(key);
    return v ? *v : fallback;
}

// strtod reads only the leading number and ignores the rest, so "2.5mm" gives 2.5, while "mm"
// reads nothing and gives the fallback.
double PiaNode::number(const std::string& key, double fallback) const {
    const std::string* v = value(key);
    if (!v || v->empty()) return fallback;
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    return end == v->c_str() ? fallback : d;
}

// Only the exact uppercase words are recognised; "true", "1" or "Yes" give the fallback.
bool PiaNode::flag(const std::string& key, bool fallback) const {
    const std::string* v = value(key);
    if (!v) return fallback;
    if (*v == "TRUE") return true;
    if (*v == "FALSE") return false;
    return fallback;
}

PiaNode::~PiaNode() {
    // Each node taken off the list hands its children to the list first, so that no
    // destructor below this one has children left to free.
    std::vector<std::unique_ptr<PiaNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<PiaNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& c : node->children) pending.push_back(std::move(c));
        node->children.clear();
    }
}

bool parsePia(const std::string& bytes, PiaNode& root, std::string* reason) {
    // The root is cleared first so that settings from an earlier parse do not mix with this one.
    root = PiaNode();
    // The stack holds raw pointers to nodes owned by the tree; the nodes live on the heap, so the
    // pointers stay valid while the vectors of unique_ptr grow.
    std::vector<PiaNode*> stack{&root};
    std::size_t pos = 0, lineNo = 0;
    bool first = true;
    auto refuse = [&](const std::string& why) {
        if (reason) *reason = why;
        // On failure the root is emptied again, so a refused file leaves an empty tree behind, not
        // part of one.
        root = PiaNode();
        return false;
    };
    auto at = [&] { return " (line " + std::to_string(lineNo) + ")"; };
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        // After a last line with no newline, end is bytes.size(), so pos goes one past the end and
        // the loop stops.
        pos = end + 1;
        ++lineNo;
        // A CRLF line loses its '\r' here, so "}" and "name{" are still recognised in such files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            // Only the start of the first line is checked; the rest of the header line is ignored.
            if (line.rfind("PIAFILEVERSION", 0) != 0) return refuse("no PIAFILEVERSION header line");
            continue;
        }
        // Only spaces are stripped from the start; a tab-indented line keeps its tab as part of
        // the key or name.
        std::size_t lead = line.find_first_not_of(' ');
        if (lead == std::string::npos) continue;
        line.erase(0, lead);
        if (line == "}") {
            // A stack of size one means only the root is open, so a stray "}" would pop the root
            // itself.
            if (stack.size() < 2) return refuse("a \"}\" closes no block" + at());
            stack.pop_back();
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            // The line is not empty here because blank lines were skipped above; a line with no
            // '=' must end in '{'.
            if (line.back() != '{') return refuse("neither a block nor a setting" + at());
            // The stack holds the root plus every open block. With 31 blocks open its size is 32,
            // and one more is allowed; with 32 open its size is 33 and the next block is refused.
            // So blocks nest at most kMaxPiaDepth deep.
            if (int(stack.size()) > kMaxPiaDepth)
                return refuse("blocks nested more than " + std::to_string(kMaxPiaDepth) + " deep" + at());
            auto node = std::make_unique<PiaNode>();
            // The name is everything before the '{'; blanks just before the brace stay part of the
            // name.
            node->name = line.substr(0, line.size() - 1);
            PiaNode* raw = node.get();
            stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
            continue;
        }
        // The split is at the first '=', so in name="A=B the key is "name" and the value is A=B.
        // Only an opening quote is removed.
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!value.empty() && value.front() == '"') value.erase(0, 1);
        stack.back()->values.emplace_back(std::move(key), std::move(value));
    }
    // first is still true only when the loop ran zero times, that is, when the input has no bytes
    // at all.
    if (first) return refuse("the file is empty");
    if (stack.size() != 1) return refuse("a block is not closed at the end of the file");
    return true;
}

// An entry that has the matching name but no "value" setting gives null, the same as no entry.
const std::string* customValue(const PiaNode& root, const std::string& name) {
    const PiaNode* custom = root.child("custom");
    if (!custom) return nullptr;
    for (const auto& entry : custom->children)
        if (entry->text("name") == name) return entry->value("value");
    return nullptr;
}

} // namespace cad::plot
