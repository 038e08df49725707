#include "frames/name_sort.h"

#include "frames/frame_order.h"

#include "core/txt_helpers.h"

#include <algorithm>
#include <cstddef>

namespace {

// A drawing number split once into its text and its trailing number (-1 when
// it does not end in a digit).
struct NumberKey {
    std::wstring Head;
    int Number = -1;
    const std::wstring* Text = nullptr;
};

NumberKey keyOf(const std::wstring& text) {
    NumberKey key;
    key.Number = Txt_SplitTrailingNumber(text, key.Head);
    key.Text = &text;
    return key;
}

bool sortsAfter(const NumberKey& a, const NumberKey& b) {
    if (a.Number >= 0 && b.Number >= 0 && a.Head == b.Head) return a.Number > b.Number;
    return *a.Text > *b.Text;
}

void renumberMarkers(Name_FrameList& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i]->SetMarkerState(static_cast<int>(i + 1), -1);
}

// The rank of a record's priority: 0-8 as they are, anything else after them.
int priorityRank(const Plot_Drawing2& record) {
    const int p = record.Definition ? record.Definition->SortPriority : -1;
    return p >= 0 && p <= 8 ? p : 9;
}

} // namespace

bool Name_CompareNumbers(const std::wstring& a, const std::wstring& b) {
    return sortsAfter(keyOf(a), keyOf(b));
}

void Name_SortByPosition(Name_FrameList& frames, int order) {
    Name_SortRecordsByPosition(frames, order, [](const Plot_Drawing2& r) { return r.Serial; });
}

void Name_SortByNumber(Name_FrameList& frames) {
    Name_FrameList numbered, unnumbered;
    for (auto& record : frames)
        (record->FieldText[0].empty() ? unnumbered : numbered).push_back(std::move(record));
    frames.clear();

    // A bubble sort of neighbours: the comparison is not a strict weak order,
    // so a library sort would be undefined with it. The keys are split once;
    // a pass without a swap ends the sort, as every later pass would swap
    // nothing either.
    std::vector<NumberKey> keys;
    keys.reserve(numbered.size());
    for (const auto& record : numbered) keys.push_back(keyOf(record->FieldText[0]));
    const std::size_t n = numbered.size();
    for (std::size_t pass = 0; pass + 1 < n; ++pass) {
        bool swapped = false;
        for (std::size_t k = 0; k + 1 < n - pass; ++k)
            if (sortsAfter(keys[k], keys[k + 1])) {
                std::swap(keys[k], keys[k + 1]);
                std::swap(numbered[k], numbered[k + 1]);
                swapped = true;
            }
        if (!swapped) break;
    }

    frames = std::move(numbered);
    for (auto& record : unnumbered) frames.push_back(std::move(record));
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& a, const auto& b) { return priorityRank(*a) < priorityRank(*b); });
    renumberMarkers(frames);
}

void Name_SortFrames(Name_FrameList& frames, bool positionOnly, int order) {
    Name_SortByPosition(frames, order);
    if (!positionOnly) Name_SortByNumber(frames);
}
