// Paper sizes and their internal names.
//
// A paper is a size in whole millimetres, long side first. Every frame that is
// plotted gets one; the generated paper files offer it to the plot engine under
// its internal name ("KX_A1", "KX_A1_Plus_1+1-4", "KX_841x600"), and frame
// records and drawings keep that name. The names reach files and drawings and
// must stay exactly as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

class MyPaper {
public:
    // A paper not taken from a table starts as 297 x 210, not standard.
    MyPaper() = default;
    // Built from two measured sides: the larger becomes the long side.
    MyPaper(int sideA, int sideB, bool standard = false);

    // The internal name: an exact size of the name table, else
    // "KX_<series>_Plus_<long side>" for a known short side, else
    // "KX_<long>x<short>".
    std::wstring GetName() const;

    int LongSide = 297;
    int ShortSide = 210;
    // The size is one of the snap sizes (set by Paper_Classify) or was taken
    // from the standard table.
    bool Standard = false;
};

// A paper list owns its papers.
using Paper_List = std::vector<std::unique_ptr<MyPaper>>;

// Empties an owning list, deleting its elements from the front. Frame lists
// are destroyed the same way (their records erase their markers in order).
template <class T> void Paper_DestroyList(std::vector<std::unique_ptr<T>>& list) {
    for (auto& element : list) element.reset();
    list.clear();
}

// Deletes every paper of the list.
void Paper_DeleteAll(Paper_List& list);

// Appends the 21 sizes every paper list starts with (A4 to A0 and the
// lengthened A2 and A0 sizes), each a new standard paper, in table order.
void Paper_FillStandardList(Paper_List& list);

// Snaps a measured paper in place to a known ISO or lengthened size and sets
// or clears its standard flag.
void Paper_Classify(MyPaper& paper);

// Finds the paper of the two sides (in either order, classified first) in the
// list, comparing sizes only; appends it when it is not there. `added` (when
// given) tells which happened. Returns the paper in the list.
MyPaper* Paper_FindOrInsert(Paper_List& list, int sideA, int sideB, bool* added = nullptr);

// Classifies the paper and appends it, with no duplicate check.
MyPaper* Paper_AppendClassified(Paper_List& list, std::unique_ptr<MyPaper> paper);

// Keeps the first paper of each size and deletes every later one; the kept
// papers keep their order.
void Paper_RemoveDuplicates(Paper_List& list);

// The first paper whose internal name equals `name` without regard to case;
// null when none.
MyPaper* Paper_FindByName(const Paper_List& list, const std::wstring& name);
