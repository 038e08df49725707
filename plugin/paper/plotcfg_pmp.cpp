/*
 * Writes the paper file of the current output format, in which each paper of a frame list becomes
 * a custom media entry in both orientations, with the plot margin either added around the sheet or
 * taken from inside it. PlotCfg_WritePmp reads the format, margin and image magnification and
 * builds the entries with entriesOf. It then writes the meta block, the calibration, the media
 * block with its size and description blocks and, for PLT and EPS only, a paper-source block. All
 * three per-entry writers derive their names from PlotCfg_MediaNames with the same arguments, so
 * entry n of the size block names the description entry n and the size_names entry n.
 */
#include "paper/plotcfg_pmp.h"

#include "paper/plotcfg_pc3.h"

#include "core/config.h"

#include "os/codepage.h"
#include "os/file_stream.h"

#include <cmath>
#include <cstdio>

namespace {

// snprintf truncates output that does not fit the 64-byte buffer, so a huge value yields a cut-off
// text rather than an overflow.
std::string fixed(const char* format, double x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// Per-format lines of the media block; the row for a format is picked by indexing PlotCfg_PmpMedia
// with the format number.
struct MediaSettings {
    const char* Abilities;
    const char* SizeMax;
    const char* MaxRollHeight; // null: no such line
};

// One row per output format, in the order of the PlotCfg_Format constants 0-5; PlotCfg_WritePmp
// indexes this table directly once the format has passed its range check, so rows must not be
// added, removed or reordered without changing those constants.
constexpr MediaSettings PlotCfg_PmpMedia[] = {
    {"500005500500505555000005550000000550000500000500000", "5080.0", nullptr},
    {"500005500500505555000005550000000550000500000500000", "320000.00000", nullptr},
    {"500505500500505555000005550000000550000500000500555", "320000.00000", "320000.00000"},
    {"500505500500505555000005550000000550000500000500555", "320000.00000", "320000.00000"},
    {"555555555555505555000505550000555550000550550500550", "320000.00000", nullptr},
    {"555555555555505555000055550000555550000550550550555", "320000.00000", nullptr},
};

// One media entry of the file: a side pair and its local name.
struct Entry {
    // Sides in millimetres as taken from the paper, before any image magnification.
    double W;
    double H;
    std::wstring LocalName;
};

// Every paper upright (long side as width) and, unless square, rotated with
// the internal name followed by "T".
std::vector<Entry> entriesOf(const Paper_List& list) {
    // Example: a 420 x 297 paper gives (420, 297, name) and (297, 420, name + "T"); a 300 x 300
    // paper gives only the first entry, so no two entries have the same sides.
    std::vector<Entry> entries;
    for (const auto& paper : list) {
        // Null pointers in the list are skipped and produce no entry.
        if (!paper) continue;
        const std::wstring name = paper->GetName();
        entries.push_back({double(paper->LongSide), double(paper->ShortSide), name});
        if (paper->LongSide != paper->ShortSide)
            entries.push_back({double(paper->ShortSide), double(paper->LongSide), name + L"T"});
    }
    return entries;
}

} // namespace

PlotCfg_Media PlotCfg_MediaNames(double w, double h, bool enlarge, double m) {
    PlotCfg_Media media;
    // The margin is the same on all four sides.
    double margin = m;
    if (enlarge) {
        // Enlarged example: w = 420, m = 5 gives a 430-wide sheet whose printable width stays 420.
        w += 2 * m;
        h += 2 * m;
    } else if (w - 2 * m <= 0 || h - 2 * m <= 0) {
        // Not enlarged, a margin that would use up the whole width or height is dropped. Example:
        // w = 10, m = 5 gives 10 - 10 = 0, so all margins become 0 and the entry stays printable.
        margin = 0.0;
    }
    media.W = w;
    media.H = h;
    media.Left = media.Bottom = media.Right = media.Top = margin;
    // Worked example, not enlarged: 297 x 210 with m = 5 gives Area = 287 * 200 = 57400. Name
    // becomes "P_(297.00_x_210.00_MM)" and DescName becomes
    // "P_297.00W_x_210.00H_-_(5.00,_5.00)_x_(292.00,_205.00)_=57400.00_MM".
    media.Area = (w - media.Left - media.Right) * (h - media.Bottom - media.Top);
    media.Name = "P_(" + fixed("%.2f", w) + "_x_" + fixed("%.2f", h) + "_MM)";
    media.DescName = "P_" + fixed("%.2f", w) + "W_x_" + fixed("%.2f", h) + "H_-_(" +
                     fixed("%.2f", media.Left) + ",_" + fixed("%.2f", media.Bottom) + ")_x_(" +
                     fixed("%.2f", w - media.Right) + ",_" + fixed("%.2f", h - media.Top) +
                     ")_=" + fixed("%.2f", media.Area) + "_MM";
    return media;
}

void PlotCfg_WritePmpSize(std::ostream& file, int n, const std::wstring& localName, double w, double h,
                          bool enlarge, double m) {
    const PlotCfg_Media media = PlotCfg_MediaNames(w, h, enlarge, m);
    PlotCfg_WriteLine(file, std::to_string(n) + "{");
    PlotCfg_WriteLine(file, PlotCfg_Setting("caps_type", "2"));
    // The name is media.Name, which PlotCfg_WritePmpSizeName also writes; media_description_name
    // below ties this size entry to the description entry whose name is DescName.
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("name", media.Name));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("localized_name", os::toAnsi(localName)));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("media_description_name", media.DescName));
    PlotCfg_WriteLine(file, PlotCfg_Setting("media_group", "15"));
    PlotCfg_WriteLine(file, PlotCfg_Setting("landscape_mode", "TRUE"));
    PlotCfg_WriteLine(file, "}");
}

void PlotCfg_WritePmpDescription(std::ostream& file, int n, double w, double h, bool enlarge, double m) {
    const PlotCfg_Media media = PlotCfg_MediaNames(w, h, enlarge, m);
    PlotCfg_WriteLine(file, std::to_string(n) + "{");
    PlotCfg_WriteLine(file, PlotCfg_Setting("caps_type", "2"));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("name", media.DescName));
    // Bounds are written with one decimal, while the names above use two.
    PlotCfg_WriteLine(file, PlotCfg_Setting("media_bounds_urx", fixed("%.1f", media.W)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("media_bounds_ury", fixed("%.1f", media.H)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("printable_bounds_llx", fixed("%.1f", media.Left)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("printable_bounds_lly", fixed("%.1f", media.Bottom)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("printable_bounds_urx", fixed("%.1f", media.W - media.Right)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("printable_bounds_ury", fixed("%.1f", media.H - media.Top)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("printable_area", fixed("%.1f", media.Area)));
    PlotCfg_WriteLine(file, PlotCfg_Setting("dimensional", "TRUE"));
    PlotCfg_WriteLine(file, "}");
}

void PlotCfg_WritePmpSizeName(std::ostream& file, int n, double w, double h, bool enlarge, double m) {
    const PlotCfg_Media media = PlotCfg_MediaNames(w, h, enlarge, m);
    PlotCfg_WriteLine(file, std::to_string(n) + "{");
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("name", media.Name));
    PlotCfg_WriteLine(file, PlotCfg_Setting("caps_type", "2"));
    PlotCfg_WriteLine(file, "}");
}

bool PlotCfg_WritePmp(const Paper_List& list, const std::wstring& pmpPath, const std::wstring& driverPath) {
    // Without current settings nothing is opened or written.
    if (App_CurPlotSetting == nullptr) return false;
    const int format = App_CurPlotSetting->OutputFormat;
    if (format < PlotCfg_FormatPdf || format > PlotCfg_FormatEps) return false;

    // The sign of Margin chooses the mode: a positive value enlarges the sheet, while zero or a
    // negative value keeps the margin inside it. The magnitude is the margin in either case.
    const bool enlarge = App_CurPlotSetting->Margin > 0;
    double m = std::abs(App_CurPlotSetting->Margin);
    // JPG and PNG sheets are magnified so that the pictures come out sharper.
    double magnify = 1.0;
    // Example: slider 5 gives magnify = 1 + 0.5 = 1.5, so a 297 x 210 sheet is written as 445.5 x
    // 315. A slider of 0 or below leaves 1.0.
    if ((format == PlotCfg_FormatJpg || format == PlotCfg_FormatPng) && ZUzuz_Config.ImageMagnifySlider > 0)
        magnify = 1 + 0.1 * ZUzuz_Config.ImageMagnifySlider;
    // The margin is scaled with the sheet so that it keeps its share of the magnified sides.
    m *= magnify;
    const std::vector<Entry> entries = entriesOf(list);

    // The file is opened only after every check has passed, so an early false return leaves no
    // file behind.
    os::OutFile out;
    if (out.open(pmpPath) != os::Status::ok) return false;
    std::ostream& file = out.stream();

    // The paper file's own path goes into the meta block as its model path.
    PlotCfg_WriteMeta(file, format, pmpPath, driverPath);
    PlotCfg_WriteLine(file, "udm{");
    PlotCfg_WriteLine(file, "calibration{");
    PlotCfg_WriteLine(file, PlotCfg_Setting("_x", "1.0"));
    PlotCfg_WriteLine(file, PlotCfg_Setting("_y", "1.0"));
    PlotCfg_WriteLine(file, "}");

    // The index is within the table because formats outside 0-5 returned above.
    const MediaSettings& media = PlotCfg_PmpMedia[format];
    PlotCfg_WriteLine(file, "media{");
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("abilities", media.Abilities));
    PlotCfg_WriteLine(
        file, PlotCfg_StringSetting("caps_state", "000000000000000000000000000000000000000000000000000"));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("ui_owner", "11111111111111111111110"));
    PlotCfg_WriteLine(file, PlotCfg_Setting("size_max_x", media.SizeMax));
    PlotCfg_WriteLine(file, PlotCfg_Setting("size_max_y", media.SizeMax));
    if (media.MaxRollHeight != nullptr)
        PlotCfg_WriteLine(file, PlotCfg_Setting("max_roll_height", media.MaxRollHeight));

    PlotCfg_WriteLine(file, "size{");
    // Entry numbers start at 0 and follow the entries order in every block, so number n refers to
    // the same paper orientation in the size, description and size_names blocks.
    for (std::size_t n = 0; n < entries.size(); ++n)
        PlotCfg_WritePmpSize(file, int(n), entries[n].LocalName, entries[n].W * magnify,
                             entries[n].H * magnify, enlarge, m);
    PlotCfg_WriteLine(file, "}");

    PlotCfg_WriteLine(file, "description{");
    for (std::size_t n = 0; n < entries.size(); ++n)
        PlotCfg_WritePmpDescription(file, int(n), entries[n].W * magnify, entries[n].H * magnify, enlarge, m);
    PlotCfg_WriteLine(file, "}");

    // The paper source block is written only for PLT and EPS; the block names differ between the
    // two.
    if (format == PlotCfg_FormatPlt || format == PlotCfg_FormatEps) {
        const bool plt = format == PlotCfg_FormatPlt;
        PlotCfg_WriteLine(file, "source{");
        PlotCfg_WriteLine(file, plt ? "Manual_Source{" : "SheetSrc{");
        PlotCfg_WriteLine(file, PlotCfg_Setting("caps_type", "0"));
        PlotCfg_WriteLine(file, "entry{");
        PlotCfg_WriteLine(file, plt ? "Manual_Feed{" : "Standard_Tray{");
        PlotCfg_WriteLine(file, "size_names{");
        // Unmagnified sides are correct here because magnify stays 1.0 for PLT and EPS, so these
        // names equal the size block's names.
        for (std::size_t n = 0; n < entries.size(); ++n)
            PlotCfg_WritePmpSizeName(file, int(n), entries[n].W, entries[n].H, enlarge, m);
        // Closes the five blocks opened above: size_names, the feed entry, entry, the source's
        // block and source.
        for (int i = 0; i < 5; ++i) PlotCfg_WriteLine(file, "}");
    }

    PlotCfg_WriteLine(file, "}"); // media
    PlotCfg_WriteLine(file, "}"); // udm
    // The result comes from close, so a write error that surfaces when the stream is flushed still
    // reports false.
    return out.close() == os::Status::ok;
}
