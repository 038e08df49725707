// Jigs: the drag loop with its samples.
#include "cad/jig.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "live.h"

namespace cad {

namespace live {

// A function-local static holds the running jig, which lets a nested drag save it and put it back;
// it is null while no jig runs.
Jig*& activeJig() {
    static Jig* jig = nullptr;
    return jig;
}

} // namespace live

// The host's side of a jig: samples and redraws.
struct JigRunner {
    static void sample(Jig& j, const Point3d& world, bool final) { j.sample(world, final); }
};

namespace live {

// Cursor moves reach the jig as non-final samples.
void jigMoved(Jig& jig, const Point3d& worldPoint) {
    JigRunner::sample(jig, worldPoint, false);
}

} // namespace live

// Stores the cursor for acquirePoint, then asks sampler for a status. pending_ reads normal during
// that call and holds sampler's result afterwards, which drag checks after the final sample. The
// preview is redrawn only when sampler returns normal and update accepts the change.
void Jig::sample(const Point3d& worldPoint, bool final) {
    cursor_ = worldPoint;
    pending_ = normal;
    DragStatus s = sampler();
    pending_ = s;
    if (s == normal && update()) {
        // Each redraw starts from a fresh DrawContext on the working database, so lastDraw_ holds
        // only the latest preview; drawCount_ counts the redraws.
        lastDraw_ = DrawContext(workingDatabase());
        if (Entity* e = entity()) e->worldDraw(lastDraw_);
        ++drawCount_;
    }
    (void) final;
}

// Hands back the cursor stored by sample or drag; the overload with a base point ignores that
// base.
Jig::DragStatus Jig::acquirePoint(Point3d& point) {
    point = cursor_;
    return normal;
}

Jig::DragStatus Jig::acquirePoint(Point3d& point, const Point3d&) {
    return acquirePoint(point);
}

Jig::DragStatus Jig::drag() {
    Document* doc = docManager().curDocument();
    cursor_ = doc ? doc->impl()->cursor : Point3d();
    // The Restore guard puts the outer jig back on every return path, which keeps nested drags
    // working.
    Jig* outer = live::activeJig();
    live::activeJig() = this;
    struct Restore {
        Jig* outer;
        ~Restore() { live::activeJig() = outer; }
    } restore{outer};

    // The preview shows at once, before the cursor moves.
    lastDraw_ = DrawContext(workingDatabase());
    if (Entity* e = entity()) e->worldDraw(lastDraw_);
    ++drawCount_;

    for (;;) {
        if (!prompt_.empty()) printMessage(prompt_);
        live::ReadOptions opt;
        // While the answer is awaited, every cursor move goes to sample, so the preview follows
        // the cursor until a point, a keyword or the end of input arrives.
        opt.onMove = [this](const Point3d& w) { sample(w, false); };
        live::Input in = live::readAnswer(opt);
        Point3d p;
        bool isPoint = false, has3d = false;
        switch (in.kind) {
        case live::Input::Kind::end:
            live::untoldPrompt(prompt_, L"a point of the drag");
            return cancel;
        case live::Input::Kind::cancel:
            return cancel;
        case live::Input::Kind::point:
            p = in.point;
            isPoint = true;
            break;
        case live::Input::Kind::selection:
            break;
        case live::Input::Kind::text: {
            std::wstring t = live::trim(in.text);
            // An empty answer ends the drag with status null.
            if (t.empty()) return null;
            if (live::parsePoint(t, p, has3d)) {
                isPoint = true;
                break;
            }
            std::wstring kw;
            if (live::matchKeyword(keywords_, t, kw)) {
                live::setLastKeyword(kw);
                // The keyword's place in the list gives the status.
                int index = 0;
                std::wstring cur;
                // Walks the blank-separated list; for example, with keywords_ "Left Right Top" and
                // kw "Right", "Right" is the second word, so keyword1 + 1 is returned.
                for (wchar_t c : keywords_ + L" ") {
                    if (c == L' ') {
                        if (!cur.empty()) {
                            if (cur == kw) return DragStatus(keyword1 + index);
                            ++index;
                        }
                        cur.clear();
                    } else {
                        cur += c;
                    }
                }
                // Reached when kw equals no word of the list; keyword1 is used then.
                return keyword1;
            }
            // With acceptOtherInputString set, unmatched text becomes the last keyword and returns
            // other; without it the text is reported as an invalid point and the prompt repeats.
            if (controls_ & acceptOtherInputString) {
                live::setLastKeyword(in.text);
                return other;
            }
            break;
        }
        }
        if (!isPoint) {
            printMessage(L"\nInvalid point.");
            continue;
        }
        // The point moves the cursor and the last point, then gives a final sample in world
        // coordinates; a sampler that answers cancel to it cancels the drag.
        live::pointGiven(p);
        sample(live::ucsToWorld(p), true);
        if (pending_ == cancel) return cancel;
        return normal;
    }
}

} // namespace cad
