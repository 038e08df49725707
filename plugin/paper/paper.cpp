#include "paper/paper.h"

#include "core/txt_helpers.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace {

struct PaperSize {
    int LongSide;
    int ShortSide;
};

// The sizes every paper list starts with.
constexpr PaperSize Paper_StandardTable[] = {
    {297, 210},  {420, 297},  {594, 420},  {841, 594},  {1189, 841}, {743, 420},  {891, 420},
    {1040, 420}, {1189, 420}, {1051, 594}, {1261, 594}, {1471, 594}, {1682, 594}, {1338, 841},
    {1486, 841}, {1635, 841}, {1783, 841}, {1932, 841}, {2080, 841}, {2229, 841}, {2378, 841},
};

// The sizes a measured paper snaps to; the order is the order of the tests.
// 0-5 A5..A0, 6-11 B5..B0, 12-18 lengthened A3, 19-28 lengthened A2,
// 29-34 lengthened A1, 35-42 lengthened A0.
constexpr PaperSize Paper_SnapTable[] = {
    {210, 148},  {297, 210},  {420, 297},  {594, 420},   {841, 594},  {1189, 841}, {250, 176},  {353, 250},
    {500, 353},  {707, 500},  {1000, 707}, {1414, 1000}, {630, 297},  {841, 297},  {1051, 297}, {1261, 297},
    {1471, 297}, {1682, 297}, {1892, 297}, {743, 420},   {891, 420},  {1040, 420}, {1189, 420}, {1338, 420},
    {1486, 420}, {1635, 420}, {1783, 420}, {1932, 420},  {2080, 420}, {1051, 594}, {1261, 594}, {1471, 594},
    {1682, 594}, {1892, 594}, {2102, 594}, {1338, 841},  {1486, 841}, {1635, 841}, {1783, 841}, {1932, 841},
    {2080, 841}, {2229, 841}, {2378, 841},
};

// Short sides of the second snap step: the ISO A sides with a tolerance of
// 1 %, then the B sides with 0.3 %.
constexpr int Paper_ShortSnapA[] = {148, 210, 297, 420, 594, 841};
constexpr int Paper_ShortSnapB[] = {176, 250, 353, 500, 707, 1000};

struct PaperName {
    int LongSide;
    int ShortSide;
    const wchar_t* Name;
};

// Exact sizes and their names. A lengthened name "<series>_Plus_1+n-d" means
// (1 + n/d) times the long side of the series' base sheet, "..._Plus_1+n"
// (1 + n) times; the long sides are the table's, not computed.
constexpr PaperName Paper_NameTable[] = {
    {210, 148, L"KX_A5"},
    {297, 210, L"KX_A4"},
    {420, 297, L"KX_A3"},
    {594, 420, L"KX_A2"},
    {841, 594, L"KX_A1"},
    {1189, 841, L"KX_A0"},
    {250, 176, L"KX_B5"},
    {353, 250, L"KX_B4"},
    {500, 353, L"KX_B3"},
    {707, 500, L"KX_B2"},
    {1000, 707, L"KX_B1"},
    {1414, 1000, L"KX_B0"},
    {630, 297, L"KX_A3_Plus_1+1-2"},
    {841, 297, L"KX_A3_Plus_1+1"},
    {1051, 297, L"KX_A3_Plus_1+3-2"},
    {1261, 297, L"KX_A3_Plus_1+2"},
    {1471, 297, L"KX_A3_Plus_1+5-2"},
    {1682, 297, L"KX_A3_Plus_1+3"},
    {1892, 297, L"KX_A3_Plus_1+7-2"},
    {668, 420, L"KX_A2_Plus_1+1-8"},
    {743, 420, L"KX_A2_Plus_1+1-4"},
    {817, 420, L"KX_A2_Plus_1+3-8"},
    {891, 420, L"KX_A2_Plus_1+1-2"},
    {965, 420, L"KX_A2_Plus_1+5-8"},
    {1040, 420, L"KX_A2_Plus_1+3-4"},
    {1115, 420, L"KX_A2_Plus_1+7-8"},
    {1189, 420, L"KX_A2_Plus_1+1"},
    {1263, 420, L"KX_A2_Plus_1+9-8"},
    {1338, 420, L"KX_A2_Plus_1+5-4"},
    {1412, 420, L"KX_A2_Plus_1+11-8"},
    {1486, 420, L"KX_A2_Plus_1+3-2"},
    {1560, 420, L"KX_A2_Plus_1+13-8"},
    {1635, 420, L"KX_A2_Plus_1+7-4"},
    {1709, 420, L"KX_A2_Plus_1+15-8"},
    {1783, 420, L"KX_A2_Plus_1+2"},
    {1857, 420, L"KX_A2_Plus_1+17-8"},
    {1932, 420, L"KX_A2_Plus_1+9-4"},
    {2006, 420, L"KX_A2_Plus_1+19-8"},
    {2080, 420, L"KX_A2_Plus_1+5-2"},
    {946, 594, L"KX_A1_Plus_1+1-8"},
    {1051, 594, L"KX_A1_Plus_1+1-4"},
    {1156, 594, L"KX_A1_Plus_1+3-8"},
    {1261, 594, L"KX_A1_Plus_1+1-2"},
    {1367, 594, L"KX_A1_Plus_1+5-8"},
    {1471, 594, L"KX_A1_Plus_1+3-4"},
    {1576, 594, L"KX_A1_Plus_1+7-8"},
    {1682, 594, L"KX_A1_Plus_1+1"},
    {1787, 594, L"KX_A1_Plus_1+9-8"},
    {1892, 594, L"KX_A1_Plus_1+5-4"},
    {1997, 594, L"KX_A1_Plus_1+11-8"},
    {2102, 594, L"KX_A1_Plus_1+3-2"},
    {1338, 841, L"KX_A0_Plus_1+1-8"},
    {1486, 841, L"KX_A0_Plus_1+1-4"},
    {1635, 841, L"KX_A0_Plus_1+3-8"},
    {1783, 841, L"KX_A0_Plus_1+1-2"},
    {1932, 841, L"KX_A0_Plus_1+5-8"},
    {2080, 841, L"KX_A0_Plus_1+3-4"},
    {2229, 841, L"KX_A0_Plus_1+7-8"},
    {2378, 841, L"KX_A0_Plus_1+1"},
};

// Series of a size that is not in the name table but has a known short side.
struct PaperSeries {
    int ShortSide;
    const wchar_t* Prefix;
};

constexpr PaperSeries Paper_SeriesTable[] = {
    {148, L"KX_A5_Plus_"}, {176, L"KX_B5_Plus_"}, {210, L"KX_A4_Plus_"}, {250, L"KX_B4_Plus_"},
    {297, L"KX_A3_Plus_"}, {353, L"KX_B3_Plus_"}, {420, L"KX_A2_Plus_"}, {500, L"KX_B2_Plus_"},
    {594, L"KX_A1_Plus_"}, {707, L"KX_B1_Plus_"}, {841, L"KX_A0_Plus_"}, {1000, L"KX_B0_Plus_"},
};

double Paper_RelativeDifference(int value, int reference) {
    return std::fabs(static_cast<double>(value - reference)) / reference;
}

bool Paper_SameSize(const MyPaper& a, const MyPaper& b) {
    return a.LongSide == b.LongSide && a.ShortSide == b.ShortSide;
}

bool Paper_EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

} // namespace

MyPaper::MyPaper(int sideA, int sideB, bool standard)
    : LongSide(sideA > sideB ? sideA : sideB), ShortSide(sideA > sideB ? sideB : sideA), Standard(standard) {}

std::wstring MyPaper::GetName() const {
    for (const PaperName& entry : Paper_NameTable) {
        if (entry.LongSide == LongSide && entry.ShortSide == ShortSide) return entry.Name;
    }
    for (const PaperSeries& series : Paper_SeriesTable) {
        if (series.ShortSide == ShortSide) return series.Prefix + std::to_wstring(LongSide);
    }
    return L"KX_" + std::to_wstring(LongSide) + L"x" + std::to_wstring(ShortSide);
}

void Paper_DeleteAll(Paper_List& list) {
    Paper_DestroyList(list);
}

void Paper_FillStandardList(Paper_List& list) {
    for (const PaperSize& size : Paper_StandardTable) {
        list.push_back(std::make_unique<MyPaper>(size.LongSide, size.ShortSide, true));
    }
}

void Paper_Classify(MyPaper& paper) {
    paper.Standard = false;
    int& longSide = paper.LongSide;
    int& shortSide = paper.ShortSide;

    // Snaps to the first entry of [first, last) whose sides both lie within the
    // relative tolerance and under the absolute limit (in mm).
    auto snapToEntry = [&](std::size_t first, std::size_t last, double tolerance, int limit) {
        for (std::size_t i = first; i < last; ++i) {
            const PaperSize& size = Paper_SnapTable[i];
            if (Paper_RelativeDifference(longSide, size.LongSide) < tolerance &&
                Paper_RelativeDifference(shortSide, size.ShortSide) < tolerance &&
                std::abs(longSide - size.LongSide) < limit && std::abs(shortSide - size.ShortSide) < limit) {
                longSide = size.LongSide;
                shortSide = size.ShortSide;
                paper.Standard = true;
                return true;
            }
        }
        return false;
    };

    // ISO A sizes within 1 % on each side, then ISO B sizes within 0.3 % and
    // under 4 mm.
    if (snapToEntry(0, 6, 0.01, std::numeric_limits<int>::max())) return;
    if (snapToEntry(6, 12, 0.003, 4)) return;

    // The short side snaps to a known side and the long side keeps the aspect;
    // each test sees the short side the tests before it left.
    auto snapShort = [&](int side, double tolerance) {
        // A long side the aspect would carry beyond an int keeps the paper
        // as it is.
        int scaled = 0;
        if (Paper_RelativeDifference(shortSide, side) < tolerance &&
            Txt_ToInt(static_cast<double>(side) / shortSide * longSide + 0.5, scaled)) {
            longSide = scaled;
            shortSide = side;
        }
    };
    for (int side : Paper_ShortSnapA) snapShort(side, 0.01);
    for (int side : Paper_ShortSnapB) snapShort(side, 0.003);

    // Lengthened sizes within 0.6 % and under 6 mm on each side. A paper the
    // short-side snap put onto an ISO size is not tested against it again.
    snapToEntry(12, std::size(Paper_SnapTable), 0.006, 6);
}

MyPaper* Paper_FindOrInsert(Paper_List& list, int sideA, int sideB, bool* added) {
    auto paper = std::make_unique<MyPaper>(sideA, sideB);
    Paper_Classify(*paper);
    for (const auto& existing : list) {
        if (Paper_SameSize(*existing, *paper)) {
            if (added) *added = false;
            return existing.get();
        }
    }
    if (added) *added = true;
    list.push_back(std::move(paper));
    return list.back().get();
}

MyPaper* Paper_AppendClassified(Paper_List& list, std::unique_ptr<MyPaper> paper) {
    Paper_Classify(*paper);
    list.push_back(std::move(paper));
    return list.back().get();
}

void Paper_RemoveDuplicates(Paper_List& list) {
    std::unordered_set<unsigned long long> seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const unsigned long long key =
            (static_cast<unsigned long long>(static_cast<unsigned int>(list[i]->LongSide)) << 32) |
            static_cast<unsigned int>(list[i]->ShortSide);
        if (seen.insert(key).second) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        } else {
            list[i].reset();
        }
    }
    list.resize(kept);
}

MyPaper* Paper_FindByName(const Paper_List& list, const std::wstring& name) {
    for (const auto& paper : list) {
        if (Paper_EqualNoCase(paper->GetName(), name)) return paper.get();
    }
    return nullptr;
}
