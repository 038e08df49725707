// Input-point monitors of the documents.
#include "cad/input_point.h"

#include "cad/document.h"

#include <algorithm>

namespace cad {

// Rejects null and any monitor already registered, so each monitor is called at most once per
// cursor move.
Status InputPointManager::addPointMonitor(InputPointMonitor* monitor) {
    if (!monitor) return Status::invalidInput;
    if (std::find(monitors_.begin(), monitors_.end(), monitor) != monitors_.end())
        return Status::duplicateKey;
    monitors_.push_back(monitor);
    return Status::ok;
}

Status InputPointManager::removePointMonitor(InputPointMonitor* monitor) {
    auto it = std::find(monitors_.begin(), monitors_.end(), monitor);
    if (it == monitors_.end()) return Status::keyNotFound;
    monitors_.erase(it);
    return Status::ok;
}

// Counts the call, then rebuilds one DrawContext for this move that all monitors share; each
// monitor gets its own context whose computedPoint starts equal to rawPoint.
void InputPointManager::cursorMoved(const Point3d& rawPoint, const Point3d& lastPoint) {
    ++calls_;
    transients_ = DrawContext(doc_ ? doc_->database() : nullptr);
    // The loop runs over a copy, so a monitor may add or remove monitors from inside its callback
    // without invalidating the iteration.
    auto monitors = monitors_;
    for (InputPointMonitor* m : monitors) {
        InputPointContext ctx;
        ctx.document = doc_;
        ctx.lastPoint = lastPoint;
        ctx.rawPoint = rawPoint;
        ctx.computedPoint = rawPoint;
        ctx.drawContext = &transients_;
        m->monitorInputPoint(ctx);
    }
}

} // namespace cad
