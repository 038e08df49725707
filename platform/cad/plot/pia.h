#pragma once
// The host's text form of plotter configurations, paper files and plot-style tables: a
// header line, blocks ("name{" ... "}") and settings ("key=value", string values after a
// double quote). Leading blanks are not part of names. Bytes are kept as they are (ANSI).

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cad::plot {

// Blocks nest a few levels in every file the host writes; a file that nests deeper than
// this is damaged and is refused.
constexpr int kMaxPiaDepth = 32;

struct PiaNode {
    PiaNode() = default;
    PiaNode(PiaNode&&) = default;
    PiaNode& operator=(PiaNode&&) = default;
    // Frees the tree below without recursion.
    ~PiaNode();

    std::string name;
    std::vector<std::pair<std::string, std::string>> values; // key, value (string values without the quote)
    std::vector<std::unique_ptr<PiaNode>> children;

    const PiaNode* child(const std::string& childName) const;
    // The value of a key, or null.
    const std::string* value(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback = "") const;
    double number(const std::string& key, double fallback) const;
    bool flag(const std::string& key, bool fallback) const;
};

// Parses the text; false when it is not of that form (no header line, unbalanced blocks,
// blocks nested deeper than kMaxPiaDepth), with the reason (one line, naming the line of
// the file where it went wrong).
bool parsePia(const std::string& bytes, PiaNode& root, std::string* reason = nullptr);

// The value of a custom entry ("custom" block of a configuration: n{ name=..., value=... }).
const std::string* customValue(const PiaNode& root, const std::string& name);

} // namespace cad::plot
