#pragma once
// A test's view of the allowance a drawing adds to the bounds on work (see NestingBudget).

#include <cstdint>

namespace cad {

// While it lives, the operations begun on this thread have budgets of drawing and of measuring
// whose fixed part is this limit in place of GenerationBudget::kLimit, with the allowance of
// what the drawing holds added as ever: a test sees the allowance at work on a small drawing.
// (ScopedGenerationLimit, which sets the whole limit, goes before it.)
class ScopedFixedLimit {
public:
    explicit ScopedFixedLimit(std::uint64_t fixed);
    ~ScopedFixedLimit();
    ScopedFixedLimit(const ScopedFixedLimit&) = delete;
    ScopedFixedLimit& operator=(const ScopedFixedLimit&) = delete;

private:
    std::uint64_t previous_;
};

} // namespace cad
