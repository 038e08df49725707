#pragma once
// Input-point monitors: a module's object that sees every cursor point of a document and
// may draw transient graphics beside the cursor.
//
// Each document has its input-point manager. When the cursor moves (an "@move" line, or
// Editor::moveCursor), the monitors of the current document are called in the order they
// were added, each with a fresh draw context for its transient graphics; what they drew is
// kept until the next move (lastTransients) and is never part of the drawing.

#include "cad/draw_context.h"
#include "cad/geometry.h"
#include "cad/status.h"

#include <string>
#include <vector>

namespace cad {

class Document;

struct InputPointContext {
    Document* document = nullptr;
    bool pointComputed = true;
    Point3d lastPoint;                  // world: the last point given at a prompt
    Point3d rawPoint;                   // world: where the cursor is
    Point3d computedPoint;              // world: the point after snapping (the raw point here)
    DrawContext* drawContext = nullptr; // transient graphics
    std::wstring tooltip;               // a monitor may add to the cursor's tooltip
};

class InputPointMonitor {
public:
    virtual ~InputPointMonitor() = default;
    virtual Status monitorInputPoint(InputPointContext& context) = 0;
};

class InputPointManager {
public:
    explicit InputPointManager(Document* doc) : doc_(doc) {}
    // duplicateKey when the monitor is there already.
    Status addPointMonitor(InputPointMonitor* monitor);
    // keyNotFound when it is not there.
    Status removePointMonitor(InputPointMonitor* monitor);
    const std::vector<InputPointMonitor*>& monitors() const { return monitors_; }
    // Calls every monitor for a cursor point (world coordinates).
    void cursorMoved(const Point3d& rawPoint, const Point3d& lastPoint);
    const DrawContext& lastTransients() const { return transients_; }
    int callCount() const { return calls_; }

private:
    Document* doc_;
    std::vector<InputPointMonitor*> monitors_;
    DrawContext transients_;
    int calls_ = 0;
};

} // namespace cad
