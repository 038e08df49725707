// Default-scale check: the scale of the default scale's decimal family at
// which frames come out as papers of a sensible size.
//
// Papers of frames found by geometry are computed from the frame size and the
// drawing's default plot scale; a drawing drawn at another scale gives papers
// ten or a hundred times too large or too small. The fitting scale is the
// default scale times a power of ten at which the frame's mean side measures
// between 100 mm and 2500 mm.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The size of a frame between its corners, in drawing units, and the scale of
// its contents (the absolute X scale of a block frame, else 1).
struct Paper_FrameSize {
    double Width = 0.0;
    double Height = 0.0;
    double BlockScale = 1.0;
};

// The fitting scale of one frame. No value when the frame cannot be fitted:
// the default scale is 0 or less (there is no decimal family to search), or
// the frame's block scale is 0 or less.
std::optional<double> Paper_FittingScale(const Paper_FrameSize& frame, double defaultScale);

// The fitting scale that most frames ask for; on a tie the candidate found
// first, the default scale being the first candidate. Frames that cannot be
// fitted are left out; with none left the result is the default scale.
double Paper_MostFittingScale(const std::vector<Paper_FrameSize>& frames, double defaultScale);

// A scale written as a ratio: "1:100" for 100, "2:1" for 0.5, "" for a scale
// of 0.00001 or less.
std::wstring Paper_ScaleRatioText(double scale);

// The question that offers to change the default scale to the fitting scale;
// `mostFrames` selects the wording for most frames of a list.
std::wstring Paper_DefaultScaleQuestion(double defaultScale, double fittingScale, bool mostFrames);

// The size of a frame record between its corners (MinPoint and MaxPoint)
// with its block scale (BlockScale).
template <class Frame> Paper_FrameSize Paper_FrameSizeOf(const Frame& frame) {
    return {frame.MaxPoint.x - frame.MinPoint.x, frame.MaxPoint.y - frame.MinPoint.y, frame.BlockScale};
}

// The check of the default scale of the settings in use (App_CurPlotSetting)
// against one frame, or against most of the frames a search kept. Returns the
// fitting scale. With `ask` set and a fitting scale other than the default:
// the first time ever (flag ScaleAdjustedOne, or ScaleAdjustedMost for most
// frames, of "Korvix.Ini" not set) the default silently becomes the fitting
// scale; afterwards the user is asked. An applied scale is written into the
// drawing with the settings. Without settings in use nothing is checked and
// the result is 0.
double Paper_CheckDefaultScale(const Paper_FrameSize& frame, bool ask);
double Paper_CheckDefaultScaleAll(const std::vector<Paper_FrameSize>& keptFrames, bool ask);
