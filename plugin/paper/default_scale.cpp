/*
 * Finds, for one frame or many, the default scale times a power of ten that gives papers of a
 * usable size, and offers it as the new default. Paper_CheckDefaultScale and
 * Paper_CheckDefaultScaleAll compute the fitting scale (the latter by vote through
 * Paper_MostFittingScale), then Paper_OfferScale reads the flags of the settings file, applies
 * silently or asks, and saves an applied scale into the drawing.
 */
#include "paper/default_scale.h"

#include "core/config.h"
#include "core/settings_storage.h"
#include "core/txt_helpers.h"

#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <algorithm>
#include <cmath>

std::optional<double> Paper_FittingScale(const Paper_FrameSize& frame, double defaultScale) {
    // A non-positive default has no decimal family to search (the loop below
    // would never end), and a block scale of 0 or less gives no frame size.
    if (!(defaultScale > 0.0) || !std::isfinite(defaultScale) || !(frame.BlockScale > 0.0))
        return std::nullopt;

    // The scale at which the frame's mean side would measure 500 mm.
    double wanted = (std::min(frame.Width, frame.Height) + std::max(frame.Width, frame.Height)) * 0.5 /
                    frame.BlockScale / 500;
    if (!std::isfinite(wanted)) return std::nullopt;
    // A frame too small to measure asks for the default itself, which the loop returns at once
    // (ratio 1).
    if (wanted <= 0.00001) wanted = defaultScale;

    double scale = defaultScale;
    // Default 1, wanted 143.5: ratio 143.5 steps to 10, ratio 14.35 steps to 100, ratio 1.435
    // returns 100. The steps for one frame only ever go one way, so frames wanting the same power
    // reach bit-equal scales.
    while (std::isfinite(scale) && scale > 0.0) {
        const double ratio = wanted / scale;
        if (ratio <= 0.2) {
            scale *= 0.1;
        } else if (ratio >= 5) {
            scale *= 10;
        } else {
            return scale;
        }
    }
    return std::nullopt;
}

double Paper_MostFittingScale(const std::vector<Paper_FrameSize>& frames, double defaultScale) {
    struct Candidate {
        double Scale;
        int Count;
    };
    // The default starts with no votes so that, with no frame fitted, it is still the result.
    std::vector<Candidate> candidates{{defaultScale, 0}};
    for (const Paper_FrameSize& frame : frames) {
        const std::optional<double> scale = Paper_FittingScale(frame, defaultScale);
        if (!scale) continue;
        auto found = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.Scale == *scale; });
        if (found != candidates.end()) {
            ++found->Count;
        } else {
            candidates.push_back({*scale, 1});
        }
    }
    const Candidate* best = &candidates.front();
    for (const Candidate& candidate : candidates) {
        // Strictly greater keeps the earliest candidate on a tie.
        if (candidate.Count > best->Count) best = &candidate;
    }
    return best->Scale;
}

std::wstring Paper_ScaleRatioText(double scale) {
    std::wstring number;
    // 0.5 is below 1, so its inverse 2 is written first: "2:1".
    if (scale >= 1) {
        Txt_FormatNumber(scale, number);
        return L"1:" + number;
    }
    if (scale > 0.00001) {
        Txt_FormatNumber(1 / scale, number);
        return number + L":1";
    }
    return L"";
}

std::wstring Paper_DefaultScaleQuestion(double defaultScale, double fittingScale, bool mostFrames) {
    std::wstring text = L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 ";
    text += Paper_ScaleRatioText(defaultScale);
    text += L" ,据此算出来的";
    if (mostFrames) text += L"大部分";
    // A larger fitting scale means the papers computed at the default came out too large.
    text += fittingScale > defaultScale ? L"纸张尺寸过大 ！" : L"纸张尺寸过小 ！";
    text += L"\n\n是否将默认打印比例改为 ";
    text += Paper_ScaleRatioText(fittingScale);
    text += L" ?";
    return text;
}

namespace {

// Applies the fitting scale to the settings in use: silently the first time
// the flag is met, later when the user agrees.
void Paper_OfferScale(Dwg_PlotSetting& setting, double fittingScale, bool mostFrames) {
    if (fittingScale == setting.DefaultScale) return;
    Ini_Flags flags;
    flags.Load();
    int& adjusted = mostFrames ? flags.ScaleAdjustedMost : flags.ScaleAdjustedOne;
    bool apply = false;
    // The first time, the flag is set and the scale applied without asking.
    if (adjusted == 0) {
        adjusted = 1;
        apply = true;
    } else {
        const std::wstring text = Paper_DefaultScaleQuestion(setting.DefaultScale, fittingScale, mostFrames);
        apply = ui::messageBox(ui::mainWindow(), text, L"Korvix打印", ui::MB_YESNO | ui::MB_ICONQUESTION) ==
                ui::IDYES;
    }
    if (apply) {
        setting.DefaultScale = fittingScale;
        setting.SaveToDrawing();
    }
    // The flags are written back by their destructor.
}

} // namespace

double Paper_CheckDefaultScale(const Paper_FrameSize& frame, bool ask) {
    if (!App_CurPlotSetting) return 0.0;
    Dwg_PlotSetting& setting = *App_CurPlotSetting;
    // A frame that cannot be fitted leaves the default as it is.
    const double scale = Paper_FittingScale(frame, setting.DefaultScale).value_or(setting.DefaultScale);
    if (ask) Paper_OfferScale(setting, scale, false);
    return scale;
}

double Paper_CheckDefaultScaleAll(const std::vector<Paper_FrameSize>& keptFrames, bool ask) {
    if (!App_CurPlotSetting) return 0.0;
    Dwg_PlotSetting& setting = *App_CurPlotSetting;
    const double scale = Paper_MostFittingScale(keptFrames, setting.DefaultScale);
    if (ask) Paper_OfferScale(setting, scale, true);
    return scale;
}
