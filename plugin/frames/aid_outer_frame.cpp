/*
 * Dlg_Rec_Setting edits the four outer-frame settings of ZUzuz_Config; it loads them when it opens
 * and writes them back only on OK. Aid_DrawOuterRectangle selects graphics and grows their plotted
 * extents with Aid_OuterRectangleBox, using the stored settings. It then adds a closed polyline
 * whose corners are converted from UCS to WCS. App_CmdOuterFrame repeats this until a selection
 * fails, and the static initializer at the end registers both entry points in the linked services.
 */
#include "frames/aid_outer_frame.h"

#include "core/app_resources.h"
#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/key_watcher.h"
#include "core/scope_guards.h"
#include "core/ucs_context.h"
#include "core/ui_monitor.h"

#include "ui/resources.h"

#include <algorithm>
#include <numbers>
#include <vector>

// ---- the settings dialog ---------------------------------------------------

Dlg_Rec_Setting::Dlg_Rec_Setting(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    // Each radio click first reads the controls into the fields, so UpdateEnabling sees the new
    // Mode.
    onCommandRange(IDC_MODE_NONE, IDC_MODE_PERCENT, [this](int) {
        UpdateData(true);
        UpdateEnabling();
    });
}

void Dlg_Rec_Setting::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxRadio(dx, IDC_MODE_NONE, Mode);
    ui::ddxText(dx, IDC_MARGIN, Margin);
    ui::ddxText(dx, IDC_PERCENT, Percent);
    ui::ddxCheck(dx, IDC_RATIO, Ratio);
}

bool Dlg_Rec_Setting::OnInitDialog() {
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    const auto& cfg = ::ZUzuz_Config;
    // The fields are filled from the configuration before UpdateData(false) pushes them into the
    // controls.
    Mode = cfg.OuterFrameMode;
    Margin = cfg.OuterFrameMargin;
    Percent = cfg.OuterFramePercent;
    Ratio = cfg.OuterFrameRatio;
    UpdateData(false);
    UpdateEnabling();
    return true;
}

void Dlg_Rec_Setting::UpdateEnabling() {
    bool margin, percent;
    switch (Mode) {
    case 0:
        margin = percent = false;
        break;
    case 1:
        margin = true;
        percent = false;
        break;
    case 2:
        margin = false;
        percent = true;
        break;
    default:
        return;
    }
    if (ui::Wnd* w = getDlgItem(IDC_MARGIN)) w->enableWindow(margin);
    for (int id : {IDC_PERCENT, IDC_PERCENT_SIGN})
        if (ui::Wnd* w = getDlgItem(id)) w->enableWindow(percent);
}

void Dlg_Rec_Setting::OnOK() {
    if (!UpdateData(true)) return;
    // Mode 1 with a zero margin, or mode 2 with a zero percentage, would change nothing, so it is
    // stored as mode 0.
    if ((Mode == 1 && Margin == 0.0) || (Mode == 2 && Percent == 0.0)) Mode = 0;
    auto& cfg = ::ZUzuz_Config;
    cfg.OuterFrameMode = Mode;
    cfg.OuterFrameMargin = Margin;
    cfg.OuterFramePercent = Percent;
    cfg.OuterFrameRatio = Ratio;
    EndDialog(ui::IDOK);
}

void App_OpenRecSetting() {
    App_ResourceScope resources;
    Dlg_Rec_Setting dialog;
    dialog.DoModal();
}

// ---- the rectangle ---------------------------------------------------------

Aid_Box Aid_OuterRectangleBox(Aid_Box b, int mode, double margin, double percent, int ratio) {
    double m = 0.0;
    if (mode == 1)
        m = margin;
    else if (mode == 2)
        m = std::min(b.X1 - b.X0, b.Y1 - b.Y0) * percent / 100.0;
    b.X0 -= m, b.Y0 -= m, b.X1 += m, b.Y1 += m;
    if (ratio) {
        constexpr double r = std::numbers::sqrt2;
        double w = b.X1 - b.X0, h = b.Y1 - b.Y0;
        // Only the side that is too short grows. For example, w 200 and h 100 give 200 ≥ 141.4, so
        // h becomes 141.4; w 120 and h 100 give 120 < 141.4, so w becomes 141.4.
        if (h <= w) {
            if (w >= r * h)
                h = w / r;
            else
                w = r * h;
        } else {
            if (w >= h / r)
                h = r * w;
            else
                w = h / r;
        }
        // The box is rebuilt about the centre of the box after the margin.
        const double cx = (b.X0 + b.X1) / 2.0, cy = (b.Y0 + b.Y1) / 2.0;
        b = {cx - w / 2.0, cy - h / 2.0, cx + w / 2.0, cy + h / 2.0};
    }
    return b;
}

bool Aid_DrawOuterRectangle() {
    std::vector<cad::ObjectId> ids;
    // The flag is on only while the prompt waits, which is when the settings key works.
    App_OuterFrameSKey = true;
    const bool selected = Cad_Helper::SelectWithPrompt(L"\n选择图形：( 按S键设置 )", ids, false, false);
    App_OuterFrameSKey = false;
    if (!selected) return false;

    // Graphics that leave nothing on a plotted sheet have no box to frame.
    const cad::Extents3d ext = App_UcsContext.GetIdsPlotExtents(ids);
    // True lets the command ask for another selection.
    if (!ext.isValidExtents()) return true;

    const auto& cfg = ::ZUzuz_Config;
    const Aid_Box b = Aid_OuterRectangleBox(
        {ext.minPoint().x, ext.minPoint().y, ext.maxPoint().x, ext.maxPoint().y}, cfg.OuterFrameMode,
        cfg.OuterFrameMargin, cfg.OuterFramePercent, cfg.OuterFrameRatio);
    // Five points, the last repeating the first, close the outline; the corners are still in UCS
    // here.
    std::vector<cad::Point2d> corners = {
        {b.X0, b.Y0}, {b.X1, b.Y0}, {b.X1, b.Y1}, {b.X0, b.Y1}, {b.X0, b.Y0}};
    for (cad::Point2d& p : corners) App_UcsContext.UcsToWcs2d(p);
    Cad_Helper::AddPolyline(corners, 0, cad::ObjectId(), cad::ObjectId(), 0.0);
    return true;
}

void App_CmdOuterFrame() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_UcsContext.Prepare(false);
    // The loop ends only when a selection fails.
    while (Aid_DrawOuterRectangle()) {
    }
}

namespace {

// Runs during static initialization, so both handlers are linked before any command runs.
const bool kLinked = [] {
    App_Links& links = App_LinkedServicesInstance();
    links.CmdOuterFrame = App_CmdOuterFrame;
    links.OpenRecSetting = App_OpenRecSetting;
    return true;
}();

} // namespace
