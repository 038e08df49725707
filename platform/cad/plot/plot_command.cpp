// The host command "-plot": the questions of a plot on the command line (cad/plot_engine.h).
#include "cad/plot_engine.h"

#include "../src/internal.h"
#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/plot_devices.h"
#include "cad/plot_settings.h"
#include "cad/plot_validator.h"
#include "cad/sysvars.h"
#include "plot_internal.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace cad {

namespace {

// Six decimals are used for the window corners shown in the prompts; num2 uses two decimals for
// the scale and offset defaults.
std::wstring num(double v) {
    return fixedText(v, 6);
}

std::wstring num2(double v) {
    return fixedText(v, 2);
}

// A Yes/No question; empty when the person cancelled.
std::optional<bool> askYesNo(const std::wstring& prompt, bool deflt) {
    // Enter (status none) gives the default. Any other status that is not normal, such as a
    // cancel, gives no value. Only the exact keyword "Yes" counts as true.
    editor().initGet(0, L"Yes No");
    std::wstring kw;
    PromptStatus s = editor().getKword(prompt, kw);
    if (s == PromptStatus::none) return deflt;
    if (s != PromptStatus::normal) return std::nullopt;
    return kw == L"Yes";
}

// A keyword question; empty when cancelled, the default on Enter.
std::optional<std::wstring> askKeyword(const std::wstring& prompt, const std::wstring& keywords,
                                       const std::wstring& deflt) {
    editor().initGet(0, keywords);
    std::wstring kw;
    PromptStatus s = editor().getKword(prompt, kw);
    if (s == PromptStatus::none) return deflt;
    if (s != PromptStatus::normal) return std::nullopt;
    return kw;
}

// A name question; empty when cancelled, the default on Enter.
std::optional<std::wstring> askName(const std::wstring& prompt, const std::wstring& deflt) {
    std::wstring text;
    PromptStatus s = editor().getString(true, prompt, text);
    if (s == PromptStatus::none) return deflt;
    if (s != PromptStatus::normal) return std::nullopt;
    while (!text.empty() && text.front() == L' ') text.erase(0, 1);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    // An answer made only of spaces trims down to empty and so takes the default, just as Enter
    // does.
    return text.empty() ? deflt : text;
}

void listNames(const std::vector<std::wstring>& names) {
    for (const auto& n : names) printMessage(L"\n  " + n);
}

// The paper's own orientation is flipped by an odd quarter turn. For example, paper of 297 x 210
// with rotation 1 reads as portrait, and with rotation 2 as landscape.
bool isLandscape(const PlotSettings& ps) {
    bool paperLandscape = ps.paperWidth >= ps.paperHeight;
    return paperLandscape != ((ps.plotRotation & 1) != 0);
}

// The folder and title of the current drawing.
std::wstring defaultPlotFile(const std::wstring& layoutName, const std::wstring& extension) {
    std::wstring prefix, name;
    getVar(L"DWGPREFIX", prefix);
    getVar(L"DWGNAME", name);
    // Only the last extension is removed. "Plan.dwg" in the folder "C:\Work" with layout "Layout1"
    // and extension "pdf" gives "C:\Work\Plan-Layout1.pdf".
    std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';
    return prefix + name + L"-" + layoutName + L"." + extension;
}

// A file name as the plot writes it: in the drawing's folder when it names none, with the
// device's extension when it has none.
std::wstring completeFileName(const std::wstring& given, const std::wstring& extension) {
    std::wstring path = given;
    // A path counts as rooted if it has a drive letter ("C:...") or is a UNC path ("\\server...").
    // Anything else, including "out\plan", is placed under the drawing's folder.
    bool rooted = path.size() >= 2 && (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\'));
    if (!rooted) {
        std::wstring prefix;
        getVar(L"DWGPREFIX", prefix);
        if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';
        path = prefix + path;
    }
    std::wstring base = plot::baseName(path);
    // Only the base name is checked for a dot, so a dot in a folder name does not count as an
    // extension, while "plan.v2" gets no extension added.
    if (base.find(L'.') == std::wstring::npos) path += L"." + extension;
    return path;
}

// Reads "a=b", "a:b" or "a" as plotted units per drawing units.
bool parseScale(const std::wstring& text, double& numerator, double& denominator) {
    // The first number is read from the start of the text, and the second from just after the
    // first '=' or ':'. "1=48" gives 1 and 48, and "2" gives 2 over 1.
    std::size_t sep = text.find_first_of(L"=:");
    wchar_t* end = nullptr;
    double a = std::wcstod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    double b = 1.0;
    if (sep != std::wstring::npos) {
        std::wstring rest = text.substr(sep + 1);
        wchar_t* e2 = nullptr;
        b = std::wcstod(rest.c_str(), &e2);
        if (e2 == rest.c_str()) return false;
    }
    // The tests are written as negations so that NaN fails along with zero and negative values.
    if (!(a > 0) || !(b > 0)) return false;
    numerator = a;
    denominator = b;
    return true;
}

// Gathers the answers of "-plot" into a working copy ps_ of the chosen layout's settings. run only
// asks and changes ps_ and the other members, and finish then saves or plots. The layout must be
// asked first because it loads ps_ and isModel_, which every later default and keyword list
// depends on. The device comes before the paper because the paper list comes from device_.
class PlotQuestions {
public:
    // Runs the questions; false when they were cancelled or the plot cannot go on.
    bool run() {
        Document* doc = docManager().curDocument();
        if (!doc) return false;
        db_ = doc->database();
        auto detailed = askYesNo(L"\nDetailed plot configuration? [Yes/No] <No>: ", false);
        if (!detailed) return false;
        if (!askLayout()) return false;
        // The short form asks only the layout, a page setup name and the device, then goes on to
        // the file question; everything else keeps the layout's stored settings.
        if (!*detailed) {
            if (!askName(L"\nEnter a page setup name <>: ", L"")) return false;
            if (!askDevice()) return false;
        } else {
            if (!askDevice() || !askPaper() || !askUnits() || !askOrientation() || !askArea() ||
                !askScale() || !askOffset() || !askStyles())
                return false;
            // Model space gets the shade plot question. A paper layout gets the three paper-space
            // switches instead.
            if (isModel_) {
                if (!askKeyword(
                        L"\nEnter shade plot setting [As displayed/legacy Wireframe/legacy Hidden/Visual "
                        L"styles/Rendered] <As displayed>: ",
                        L"As Wireframe Hidden Visual Rendered", L"As"))
                    return false;
            } else if (!askLayoutSwitches()) {
                return false;
            }
        }
        if (!askFile()) return false;
        // save_ and proceed_ are set only after every question has been answered; a cancel before
        // this point makes run return false, so finish is never called.
        auto save = askYesNo(L"\nSave changes to page setup [Yes/No]? <N> ", false);
        if (!save) return false;
        save_ = *save;
        auto proceed = askYesNo(L"\nProceed with plot [Yes/No] <Y>: ", true);
        if (!proceed) return false;
        proceed_ = *proceed;
        return true;
    }

    void finish() {
        // The layout's page setup name is read before the copy and written back after it, so the
        // layout keeps its own name whatever name ps_ carries.
        if (save_) {
            ObjectPtr<Layout> layout(layoutId_, OpenMode::forWrite);
            if (layout) {
                std::wstring name = layout->plotSettingsName;
                layout->copyPlotSettingsFrom(ps_);
                layout->plotSettingsName = name;
            }
        }
        // The plot runs from ps_ whether or not it was saved. file_ is empty unless a file was
        // asked for.
        if (proceed_) plotSheet(layoutId_, &ps_, file_);
    }

private:
    bool askLayout() {
        std::wstring current = layoutManager().getActiveLayoutName();
        for (;;) {
            auto name = askName(L"\nEnter a layout name or [?] <" + current + L">: ", current);
            if (!name) return false;
            // "?" lists the layouts of the current database and asks again; an unknown name also
            // asks again.
            if (*name == L"?") {
                std::vector<std::wstring> names;
                for (ObjectId id : db_->layoutIds())
                    if (auto* l = peekAs<Layout>(id)) names.push_back(l->getLayoutName());
                listNames(names);
                continue;
            }
            layoutId_ = layoutManager().findLayoutNamed(*name, db_);
            auto* layout = peekAs<Layout>(layoutId_);
            if (!layout) {
                printMessage(L"\nLayout \"" + *name + L"\" not found.");
                continue;
            }
            // From here on every default offered comes from this layout's settings.
            ps_.copyPlotSettingsFrom(*layout);
            layoutName_ = layout->getLayoutName();
            isModel_ = layout->isModelLayout();
            return true;
        }
    }

    bool askDevice() {
        for (;;) {
            auto name =
                askName(L"\nEnter an output device name or [?] <" + ps_.plotConfigurationName + L">: ",
                        ps_.plotConfigurationName);
            if (!name) return false;
            if (*name == L"?") {
                std::vector<std::wstring> names;
                plotSettingsValidator().plotDeviceList(names);
                listNames(names);
                continue;
            }
            // If the missing device is the layout's own, which is what Enter on the default gives,
            // the plot is stopped and reported. Any other unknown name is simply asked again.
            if (findPlotDevice(*name, device_) != Status::ok) {
                if (*name == ps_.plotConfigurationName) {
                    // The plot stops here: an output asked for that wrote nothing.
                    plot::stoppedPlot(*name,
                                      L"Plot device \"" + *name + L"\" not found; nothing was plotted.");
                    return false;
                }
                printMessage(L"\nNo plot device named \"" + *name + L"\".");
                continue;
            }
            // A different device, compared without regard to case, is set through the validator.
            // The same device only takes the device's own spelling of the name.
            if (!equalNoCase(device_.name, ps_.plotConfigurationName)) {
                if (plotSettingsValidator().setPlotCfgName(&ps_, device_.name) != Status::ok) return false;
            } else {
                ps_.plotConfigurationName = device_.name;
            }
            return true;
        }
    }

    bool askPaper() {
        const MediaInfo* current = device_.findMedia(ps_.canonicalMediaName);
        // When the device does not offer the current paper, the device is applied through the
        // validator again and the paper looked up anew. The default shown is the paper's local
        // name, or the canonical name if it is still not found.
        if (!current && !device_.media.empty()) {
            plotSettingsValidator().setPlotCfgName(&ps_, device_.name);
            current = device_.findMedia(ps_.canonicalMediaName);
        }
        std::wstring deflt = current ? current->localName : ps_.canonicalMediaName;
        for (;;) {
            auto name = askName(L"\nEnter paper size or [?] <" + deflt + L">: ", deflt);
            if (!name) return false;
            if (*name == L"?") {
                std::vector<std::wstring> names;
                for (const auto& m : device_.media) names.push_back(m.localName);
                listNames(names);
                continue;
            }
            // The answer may be a local or a canonical name; the canonical one is always what gets
            // stored.
            const MediaInfo* m = device_.findMediaByAnyName(*name);
            if (!m) {
                printMessage(L"\nPaper size \"" + *name + L"\" not found.");
                continue;
            }
            plotSettingsValidator().setCanonicalMediaName(&ps_, m->canonicalName);
            return true;
        }
    }

    bool askUnits() {
        static const wchar_t* names[] = {L"Inches", L"Millimeters", L"Pixels"};
        // A units code outside 0 to 2 shows Millimeters as the default. The code stored is the
        // index of the matching name, so the array order must match the unit codes.
        int u = ps_.plotPaperUnits >= 0 && ps_.plotPaperUnits <= 2 ? ps_.plotPaperUnits : 1;
        auto kw =
            askKeyword(std::wstring(L"\nEnter paper units [Inches/Millimeters/Pixels] <") + names[u] + L">: ",
                       L"Inches Millimeters Pixels", names[u]);
        if (!kw) return false;
        for (int i = 0; i < 3; ++i)
            if (*kw == names[i]) ps_.plotPaperUnits = i;
        return true;
    }

    bool askOrientation() {
        bool landscape = isLandscape(ps_);
        auto kw = askKeyword(std::wstring(L"\nEnter drawing orientation [Portrait/Landscape] <") +
                                 (landscape ? L"Landscape" : L"Portrait") + L">: ",
                             L"Portrait Landscape", landscape ? L"Landscape" : L"Portrait");
        if (!kw) return false;
        bool wantLandscape = *kw == L"Landscape";
        bool paperLandscape = ps_.paperWidth >= ps_.paperHeight;
        // A quarter turn is added when the wanted orientation differs from the paper's, and upside
        // down adds two. For example, paper of 210 x 297 with Landscape gives 1, and with upside
        // down as well gives 3.
        int quarter = wantLandscape != paperLandscape ? 1 : 0;
        bool upsideDown = ps_.plotRotation >= 2;
        auto flip =
            askYesNo(std::wstring(L"\nPlot upside down? [Yes/No] <") + (upsideDown ? L"Yes" : L"No") + L">: ",
                     upsideDown);
        if (!flip) return false;
        ps_.plotRotation = quarter + (*flip ? 2 : 0);
        return true;
    }

    bool askArea() {
        static const wchar_t* typeNames[] = {L"Display", L"Extents", L"Limits",
                                             L"View",    L"Window",  L"Layout"};
        std::wstring keywords =
            isModel_ ? L"Display Extents Limits Window" : L"Display Extents Layout Window";
        // typeNames is indexed by plotType, so its order must follow PlotType's values. View, or
        // an area this space does not offer (Layout in model space, Limits on a layout), falls
        // back to Display, because it is not a keyword here.
        int t = ps_.plotType >= 0 && ps_.plotType <= 5 ? ps_.plotType : 0;
        if (t == int(PlotType::view) || (isModel_ && t == int(PlotType::layout)) ||
            (!isModel_ && t == int(PlotType::limits)))
            t = int(PlotType::display);
        std::wstring prompt = isModel_ ? L"\nEnter plot area [Display/Extents/Limits/Window] <"
                                       : L"\nEnter plot area [Display/Extents/Layout/Window] <";
        auto kw = askKeyword(prompt + typeNames[t] + L">: ", keywords, typeNames[t]);
        if (!kw) return false;
        for (int i = 0; i < 6; ++i)
            if (*kw == typeNames[i]) ps_.plotType = i;
        if (ps_.plotType != int(PlotType::window)) return true;
        // Each corner starts from the stored window, and Enter keeps it. The corners are sorted
        // afterwards, so (10,5) then (2,8) store a minimum of (2,5) and a maximum of (10,8).
        Point3d a(ps_.plotWindowMin.x, ps_.plotWindowMin.y, 0),
            b(ps_.plotWindowMax.x, ps_.plotWindowMax.y, 0);
        if (!askCorner(L"\nEnter lower left corner of window <", a)) return false;
        if (!askCorner(L"\nEnter upper right corner of window <", b)) return false;
        ps_.plotWindowMin = Point2d(std::min(a.x, b.x), std::min(a.y, b.y));
        ps_.plotWindowMax = Point2d(std::max(a.x, b.x), std::max(a.y, b.y));
        return true;
    }

    static bool askCorner(const std::wstring& lead, Point3d& p) {
        editor().initGet(0);
        Point3d given;
        PromptStatus s = editor().getPoint(nullptr, lead + num(p.x) + L"," + num(p.y) + L">: ", given);
        // Enter leaves p as it was; only x and y of the point are used afterwards.
        if (s == PromptStatus::none) return true;
        if (s != PromptStatus::normal) return false;
        p = given;
        return true;
    }

    bool askScale() {
        static const wchar_t* units[] = {L"Inches", L"Millimeters", L"Pixels"};
        // Fit is shown as the default only for scale-to-fit. Any other setting shows the custom
        // ratio, even when a different standard scale is in use.
        bool fit = useStandardScale(ps_) && ps_.standardScaleType == int(StdScaleType::scaleToFit);
        std::wstring deflt =
            fit ? L"Fit" : num2(ps_.customScaleNumerator) + L"=" + num2(ps_.customScaleDenominator);
        int u = ps_.plotPaperUnits >= 0 && ps_.plotPaperUnits <= 2 ? ps_.plotPaperUnits : 1;
        for (;;) {
            auto text = askName(std::wstring(L"\nEnter plot scale (Plotted ") + units[u] +
                                    L"=Drawing Units) or [Fit] <" + deflt + L">: ",
                                deflt);
            if (!text) return false;
            std::wstring t = plot::lower(*text);
            // The text has been lowercased, and any prefix of "fit" chooses Fit, so "F" or "fi"
            // work too.
            if (!t.empty() && std::wstring(L"fit").rfind(t, 0) == 0) {
                ps_.plotLayoutFlags |= PlotFlag::useStandardScale;
                ps_.standardScaleType = int(StdScaleType::scaleToFit);
                return true;
            }
            double a = 0, b = 0;
            if (!parseScale(t, a, b)) {
                printMessage(L"\nInvalid scale.");
                continue;
            }
            // A custom ratio clears the standard-scale flag, so the numerator and denominator
            // govern the plot; "1=48" stores 1 and 48.
            ps_.plotLayoutFlags &= ~PlotFlag::useStandardScale;
            ps_.customScaleNumerator = a;
            ps_.customScaleDenominator = b;
            return true;
        }
    }

    bool askOffset() {
        bool centered = plotCentered(ps_);
        std::wstring deflt = centered ? L"Center" : num2(ps_.plotOrigin.x) + L"," + num2(ps_.plotOrigin.y);
        for (;;) {
            auto text = askName(L"\nEnter plot offset (x,y) or [Center] <" + deflt + L">: ", deflt);
            if (!text) return false;
            std::wstring t = plot::lower(*text);
            // Any prefix of "center", such as "c", centres the plot. Otherwise both numbers of
            // "x,y" are required: "5" alone is refused.
            if (!t.empty() && std::wstring(L"center").rfind(t, 0) == 0) {
                ps_.plotLayoutFlags |= PlotFlag::plotCentered;
                return true;
            }
            double x = 0, y = 0;
            if (std::swscanf(t.c_str(), L"%lf,%lf", &x, &y) != 2) {
                printMessage(L"\nInvalid offset.");
                continue;
            }
            ps_.plotLayoutFlags &= ~PlotFlag::plotCentered;
            ps_.plotOrigin = Point2d(x, y);
            return true;
        }
    }

    bool askStyles() {
        auto styles = askYesNo(std::wstring(L"\nPlot with plot styles? [Yes/No] <") +
                                   (plotPlotStyles(ps_) ? L"Yes" : L"No") + L">: ",
                               plotPlotStyles(ps_));
        if (!styles) return false;
        setBit(PlotFlag::plotPlotStyles, *styles);
        std::wstring current = ps_.currentStyleSheet;
        for (;;) {
            auto name = askName(
                L"\nEnter plot style table name or [?] (enter . for none) <" + current + L">: ", current);
            if (!name) return false;
            if (*name == L"?") {
                std::vector<std::wstring> names;
                plotSettingsValidator().plotStyleSheetList(names);
                listNames(names);
                continue;
            }
            // "." clears the table. Enter returns the current name, which is kept without going
            // through the validator; any other name must be accepted by the validator, or the
            // question is asked again.
            if (*name == L".") {
                ps_.currentStyleSheet.clear();
                break;
            }
            if (*name == current) break;
            if (plotSettingsValidator().setCurrentStyleSheet(&ps_, *name) != Status::ok) {
                printMessage(L"\nPlot style table \"" + *name + L"\" not found.");
                continue;
            }
            break;
        }
        auto weights = askYesNo(std::wstring(L"\nPlot with lineweights? [Yes/No] <") +
                                    (printLineweights(ps_) ? L"Yes" : L"No") + L">: ",
                                printLineweights(ps_));
        if (!weights) return false;
        setBit(PlotFlag::printLineweights, *weights);
        return true;
    }

    bool askLayoutSwitches() {
        auto scaleWeights =
            askYesNo(L"\nScale lineweights with plot scale? [Yes/No] <" +
                         std::wstring(plotFlag(ps_, PlotFlag::scaleLineweights) ? L"Yes" : L"No") + L">: ",
                     plotFlag(ps_, PlotFlag::scaleLineweights));
        if (!scaleWeights) return false;
        setBit(PlotFlag::scaleLineweights, *scaleWeights);
        // The flag means the viewports are drawn first, the opposite of "paper space first", so
        // the answer is stored negated.
        bool paperFirst = !plotFlag(ps_, PlotFlag::drawViewportsFirst);
        auto first = askYesNo(std::wstring(L"\nPlot paper space first? [Yes/No] <") +
                                  (paperFirst ? L"Yes" : L"No") + L">: ",
                              paperFirst);
        if (!first) return false;
        setBit(PlotFlag::drawViewportsFirst, !*first);
        auto hide = askYesNo(std::wstring(L"\nHide paperspace objects? [Yes/No] <") +
                                 (plotFlag(ps_, PlotFlag::plotHidden) ? L"Yes" : L"No") + L">: ",
                             plotFlag(ps_, PlotFlag::plotHidden));
        if (!hide) return false;
        setBit(PlotFlag::plotHidden, *hide);
        return true;
    }

    bool askFile() {
        // A device that can only write files skips the Yes/No question and goes straight to the
        // file name.
        bool toFile = device_.fileOnly;
        if (!device_.fileOnly) {
            auto write = askYesNo(L"\nWrite the plot to a file [Yes/No] <N>: ", false);
            if (!write) return false;
            toFile = *write;
        }
        if (!toFile) return true;
        std::wstring deflt = defaultPlotFile(layoutName_, device_.extension());
        auto name = askName(L"\nEnter file name <" + deflt + L">: ", deflt);
        if (!name) return false;
        // The folder and extension are added here, so a bare name such as "plan" ends up in the
        // drawing's folder with the device's extension.
        file_ = completeFileName(*name, device_.extension());
        return true;
    }

    void setBit(int flag, bool on) {
        if (on)
            ps_.plotLayoutFlags |= flag;
        else
            ps_.plotLayoutFlags &= ~flag;
    }

    Database* db_ = nullptr;
    ObjectId layoutId_;
    std::wstring layoutName_;
    // isModel_ keeps this value only until askLayout has run.
    bool isModel_ = true;
    PlotSettings ps_;
    DeviceInfo device_;
    std::wstring file_;
    bool save_ = false;
    bool proceed_ = false;
};

} // namespace

void plotCommand() {
    // The use is noted before any question, so it is counted even when the questions are then
    // cancelled.
    plot::notePlotUse();
    PlotQuestions q;
    if (!q.run()) return;
    q.finish();
}

} // namespace cad
