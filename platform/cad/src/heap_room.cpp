#include "heap_room.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace cad {

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Below this the small pages cost too little to be worth changing the heap's step.
constexpr std::size_t kWorthFrom = std::size_t(8) << 20;
constexpr std::size_t kMaxStep = std::size_t(256) << 20;
constexpr int kDefaultTopPad = 128 * 1024;

char* heapEnd() {
    return static_cast<char*>(sbrk(0));
}
} // namespace

HeapRoom::HeapRoom(std::size_t expectedBytes) {
    if (expectedBytes < kWorthFrom) return;
    std::size_t step = expectedBytes / 4;
    if (step > kMaxStep) step = kMaxStep;
    if (mallopt(M_TOP_PAD, int(step)) == 0) return;
    active_ = true;
    advisedEnd_ = heapEnd();
}

HeapRoom::~HeapRoom() {
    if (active_) mallopt(M_TOP_PAD, kDefaultTopPad);
}

void HeapRoom::advise() {
    if (!active_) return;
    char* end = heapEnd();
    if (end == reinterpret_cast<char*>(-1) || end <= advisedEnd_) return;
    // Only whole large pages not yet touched can be given large pages.
    auto from = (reinterpret_cast<std::uintptr_t>(advisedEnd_) + kLargePage - 1) & ~(kLargePage - 1);
    auto to = reinterpret_cast<std::uintptr_t>(end) & ~(kLargePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    advisedEnd_ = end;
}

} // namespace cad
