#pragma once

#include <cstddef>

namespace cad {

// While a large drawing is read, the objects made for it fill tens of megabytes
// of heap in small pieces. Each fresh small page costs a fault of its own, which
// is a large share of the reading time. HeapRoom lets the heap grow in large
// steps and asks for those steps to be backed by large pages; advise() is
// called now and then while reading and covers what the heap grew by since.
// The heap's growth step is put back when the reading ends.
class HeapRoom {
public:
    explicit HeapRoom(std::size_t expectedBytes);
    ~HeapRoom();
    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

    void advise();

private:
    bool active_ = false;
    char* advisedEnd_ = nullptr;
};

} // namespace cad
