#pragma once
// Jigs: a drag with a preview entity that follows the cursor.
//
// drag() asks for a point with the jig's prompt. Every cursor move of the person ("@move"
// lines, Editor::moveCursor) is a sample: sampler() acquires the point and, unless it
// answers noChange or fails, update() moves the preview and the preview entity is drawn
// again. The final point (a pick) is sampled the same way and ends the drag with normal;
// Enter ends it with none (the host's null status), Esc with cancel, a keyword of the
// jig's list with keyword1 + its index.

#include "cad/draw_context.h"
#include "cad/entity.h"
#include "cad/geometry.h"

#include <string>

namespace cad {

class Jig {
public:
    enum DragStatus : int {
        modeless = -17,
        noChange = -6,
        cancel = -4,
        other = -3,
        null = -1,
        normal = 0,
        keyword1 = 1,
    };
    // Flags of setUserInputControls.
    enum UserInputControls : int {
        acceptMouseUpAsPoint = 0x1,
        nullResponseAccepted = 0x8,
        noZeroResponseAccepted = 0x10,
        noNegativeResponseAccepted = 0x20,
        acceptOtherInputString = 0x800,
    };

    Jig() = default;
    virtual ~Jig() = default;
    Jig(const Jig&) = delete;
    Jig& operator=(const Jig&) = delete;

    // Runs the drag until the person picks a point, presses Enter or Esc, or gives a keyword.
    DragStatus drag();

    virtual DragStatus sampler() = 0;
    virtual bool update() = 0;
    virtual Entity* entity() const = 0;

    // Inside sampler: the cursor point (world coordinates, as the host gives it) and the state
    // of the sample (normal, or cancel / null / keyword for the final input).
    DragStatus acquirePoint(Point3d& point);
    DragStatus acquirePoint(Point3d& point, const Point3d& basePoint);

    void setDispPrompt(const std::wstring& prompt) { prompt_ = prompt; }
    const std::wstring& dispPrompt() const { return prompt_; }
    void setKeywordList(const std::wstring& keywords) { keywords_ = keywords; }
    const std::wstring& keywordList() const { return keywords_; }
    void setUserInputControls(int controls) { controls_ = controls; }
    int userInputControls() const { return controls_; }

    // What the preview drew at its last update, and how often it was drawn (for tests and
    // the transcript).
    const DrawContext& lastDraw() const { return lastDraw_; }
    int drawCount() const { return drawCount_; }

private:
    void sample(const Point3d& worldPoint, bool final);
    std::wstring prompt_;
    std::wstring keywords_;
    int controls_ = 0;
    Point3d cursor_;
    DragStatus pending_ = normal;
    DrawContext lastDraw_;
    int drawCount_ = 0;
    friend struct JigRunner;
};

} // namespace cad
