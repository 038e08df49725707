/*
 * Runs the older paper batch-plot dialog and keeps it alive after it closes, so that its
 * Plot_OldJob can still collect, plot and save. On init the job builds its block and layer lists,
 * loads stored settings and fills the dialog; while the dialog is open the handlers change the
 * job's chosen names and the plot order picture. OK checks the choices and the layout's device and
 * paper, then copies the fields into the job. The provider functions at the end act on the dialog
 * stored in oldDialog(), so Plot_RunOldBatchDialog must run before the collect, plot and save
 * calls. Without it, those calls do nothing or return false.
 */
#include "rodozazad/plot_old_dialog.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/scope_guards.h"
#include "core/ui_monitor.h"

#include "cad/commands.h"
#include "cad/document.h"
#include "cad/layout.h"
#include "cad/plot_settings.h"
#include "cad/plot_validator.h"
#include "cad/sysvars.h"
#include "ui/common_dialogs.h"
#include "ui/resources.h"
#include "ui/screen.h"

#include <memory>

namespace {

// Controls whose text colour the dialog's colour handler turns red.
constexpr int kGroupBoxes[] = {882, 883, 884, 885};
// Colours of list entries: the first for chosen names, the second for the rest.
constexpr ui::Color kChosenColor = ui::rgb(128, 0, 255);
constexpr ui::Color kPlainColor = ui::rgb(0, 0, 0);
constexpr int kCursorLeft = 686;
constexpr int kCursorRight = 685;

std::wstring itemText(const std::wstring& name, bool chosen) {
    // A chosen name gets two spaces and a check mark in front, any other name four spaces, so the
    // names start at roughly the same column.
    return (chosen ? L"  √" : L"    ") + name;
}

void skin(Pic_Button& button, int id, ui::Wnd* dialog) {
    // Attaches the button to the dialog control before the icons, cursor and hot text colour are
    // set on it.
    button.subclassDlgItem(id, dialog);
    button.SetIcons(212, 210, 32, 32);
    button.SetCursorResource(709);
    button.SetHotTextColor(ui::rgb(255, 0, 0), 0);
}

// The dialog of the run in progress; its job serves the collection, the plot
// run and the saving after the dialog has ended.
std::unique_ptr<Dlg_ZUzuz>& oldDialog() {
    // A function-local static. Each run of the dialog replaces it, which destroys the previous
    // dialog and its job.
    static std::unique_ptr<Dlg_ZUzuz> dialog;
    return dialog;
}

} // namespace

Dlg_ZUzuz::Dlg_ZUzuz(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    // The mouse handlers pass the event on with Default() after their own work, so the dialog's
    // normal mouse processing still happens.
    onCommandRange(641, 644, [this](int) { OnFrameKind(); });
    onCommand(651, [this] { OnDrawingSetKind(); });
    onCommand(647, [this] { OnPickBlocks(); });
    onCommand(648, [this] { OnPickLayers(); });
    onCommand(649, [this] { OnPlotSetup(); });
    onCommand(650, [this] { OnToPltFile(); });
    onControl(ui::LBN_SELCHANGE, 1164, [this] { OnNameListSelChange(); });
    onMouseMove([this](unsigned, ui::Point p) {
        OnMouseMove(p);
        Default();
    });
    onLButtonDown([this](unsigned, ui::Point p) {
        OnLButtonDown(p);
        Default();
    });
    onLButtonUp([this](unsigned, ui::Point p) {
        OnLButtonUp(p);
        Default();
    });
    // Returning nullptr leaves the background brush at its default, so only the text colour of the
    // listed group boxes changes.
    onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        const int id = ctl ? ctl->getDlgCtrlID() : 0;
        for (int group : kGroupBoxes)
            if (id == group) dc.setTextColor(ui::rgb(255, 0, 0));
        return nullptr;
    });
    // The empty PaintDC scope only begins and ends painting. While m_PicturePending is set, the
    // order picture is drawn once more after that and the flag is cleared.
    onPaint([this] {
        { ui::PaintDC dc(this); }
        if (m_PicturePending) {
            m_PicturePending = false;
            ShowOrderPicture();
        }
    });
}

void Dlg_ZUzuz::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxControl(dx, 1164, m_NameList);
    ui::ddxControl(dx, 215, m_OrderPicture);
    ui::ddxControl(dx, 265, m_MarginEdit);
    ui::ddxControl(dx, 264, m_CopiesEdit);
    ui::ddxCheck(dx, 640, m_AutoRotate);
    ui::ddxRadio(dx, 641, m_FrameKind);
    ui::ddxText(dx, 264, m_Copies);
    ui::ddxCheck(dx, 650, m_ToPlt);
    ui::ddxText(dx, 265, m_Margin);
    ui::ddxText(dx, 861, m_PaperLabel);
    ui::ddxText(dx, 860, m_PrinterLabel);
    ui::ddxLBIndex(dx, 1164, m_ListIndex);
}

bool Dlg_ZUzuz::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    skin(m_PlotSetup, 649, this);
    skin(m_PickBlocks, 647, this);
    skin(m_PickLayers, 648, this);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);

    // Both lists must exist before LoadFromDrawing, because the load keeps only stored names that
    // these lists contain.
    m_Job.BuildBlockList();
    m_Job.BuildLayerList();
    m_Job.LoadFromDrawing(m_FrameKind);
    m_AutoRotate = m_Job.AutoRotate;
    m_Copies = m_Job.Copies;
    m_OrderIndex = m_Job.PlotOrder;
    m_ToPlt = m_Job.ToPlt;
    m_Margin = m_Job.Margin;
    // With no block references in the current space, the by-block choice and its pick button are
    // disabled, and a stored by-block kind falls back to by-layer.
    if (m_Job.BlockNames.empty()) {
        for (int id : {641, 647})
            if (ui::Wnd* w = getDlgItem(id)) w->enableWindow(false);
        if (m_FrameKind == Plot_OldByBlock) m_FrameKind = Plot_OldByLayer;
    }
    // Writes the loaded values into the controls first, because RefreshControls starts by reading
    // the controls back.
    UpdateData(false);
    RefreshControls();
    FillNameList();
    ShowOrderPicture();
    return true;
}

void Dlg_ZUzuz::RefreshControls() {
    // Reads the controls first, so m_FrameKind and m_ToPlt reflect what the user has just clicked.
    UpdateData(true);
    auto show = [this](int id, bool shown) {
        if (ui::Wnd* w = getDlgItem(id)) w->showWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
    };
    // Hides every kind-specific control, then shows only those of the current frame kind. The
    // rectangle and point kinds show none of them.
    for (int id : {1164, 647, 648, 229, 265}) show(id, false);
    if (m_FrameKind == Plot_OldByBlock) {
        show(1164, true);
        show(647, true);
    } else if (m_FrameKind == Plot_OldByLayer) {
        show(1164, true);
        show(648, true);
    } else if (m_FrameKind == Plot_OldByDrawingSet) {
        show(229, true);
        show(265, true);
    }
    // Plotting to a file disables the controls 230 and 264, because copies only apply to paper
    // runs.
    for (int id : {230, 264})
        if (ui::Wnd* w = getDlgItem(id)) w->enableWindow(!m_ToPlt);
    if (ui::Wnd* w = getDlgItem(640)) w->enableWindow(true);

    bool printerSet = false, paperSet = false;
    std::wstring device, paper;
    Plot_GetLayoutDeviceState(printerSet, paperSet, device, paper);
    // The labels show the layout's device and local paper name, or a "not selected" text when
    // either is missing.
    m_PrinterLabel = L"打印机:  " + (printerSet ? device : std::wstring(L"未选择打印机"));
    m_PaperLabel = L"纸张:  " + (paperSet ? paper : std::wstring(L"未选择纸张"));
    UpdateData(false);
}

void Dlg_ZUzuz::FillNameList() {
    m_NameList.resetContent();
    // The job's list is first reordered with chosen names first. List entry i then shows name i,
    // which OnNameListSelChange relies on. For the other frame kinds the list stays empty.
    if (m_FrameKind == Plot_OldByBlock) {
        m_Job.ChosenBlocksFirst();
        for (const std::wstring& name : m_Job.BlockNames) {
            const bool chosen = m_Job.FindChosenBlock(name) >= 0;
            m_NameList.AddColorItem(itemText(name, chosen), chosen ? kChosenColor : kPlainColor);
        }
    } else if (m_FrameKind == Plot_OldByLayer) {
        m_Job.ChosenLayersFirst();
        for (const std::wstring& name : m_Job.LayerNames) {
            const bool chosen = m_Job.FindChosenLayer(name) >= 0;
            m_NameList.AddColorItem(itemText(name, chosen), chosen ? kChosenColor : kPlainColor);
        }
    }
}

void Dlg_ZUzuz::OnNameListSelChange() {
    UpdateData(true);
    const bool blocks = m_FrameKind == Plot_OldByBlock;
    // Selection changes only matter in the by-block and by-layer kinds. An index outside the name
    // list is ignored.
    if (!blocks && m_FrameKind != Plot_OldByLayer) return;
    const std::vector<std::wstring>& names = blocks ? m_Job.BlockNames : m_Job.LayerNames;
    if (m_ListIndex < 0 || std::size_t(m_ListIndex) >= names.size()) return;
    const std::wstring name = names[std::size_t(m_ListIndex)];
    const bool chosen = (blocks ? m_Job.FindChosenBlock(name) : m_Job.FindChosenLayer(name)) >= 0;
    // The entry is deleted and inserted again at the same index, so the list order and the names
    // vector stay aligned. Only the mark and colour of the name change.
    m_NameList.deleteString(m_ListIndex);
    if (!chosen) {
        blocks ? m_Job.AddChosenBlock(name) : m_Job.AddChosenLayer(name);
        m_NameList.InsertColorItem(m_ListIndex, itemText(name, true), kChosenColor);
    } else {
        blocks ? m_Job.RemoveChosenBlock(name) : m_Job.RemoveChosenLayer(name);
        m_NameList.InsertColorItem(m_ListIndex, itemText(name, false), kPlainColor);
    }
    UpdateData(false);
}

void Dlg_ZUzuz::OnPickBlocks() {
    PickNames(true);
}

void Dlg_ZUzuz::OnPickLayers() {
    PickNames(false);
}

void Dlg_ZUzuz::PickNames(bool blocks) {
    // Between BeginEditorCommand and CompleteEditorCommand the user works in the drawing. When the
    // pick is cancelled or finds nothing, an alert is shown, but the list is refilled in either
    // case.
    BeginEditorCommand();
    const bool picked = blocks ? m_Job.PickBlocks() : m_Job.PickLayers();
    CompleteEditorCommand();
    if (!picked) Plot_HostAlert(blocks ? L"未选择到图块 !" : L"未选择到图层 !");
    FillNameList();
}

void Dlg_ZUzuz::OnPlotSetup() {
    BeginEditorCommand();
    // After page setup, the device and paper labels are read again through RefreshControls.
    cad::layoutManager().pageSetup(cad::ObjectId(), nullptr, true);
    CompleteEditorCommand();
    RefreshControls();
}

void Dlg_ZUzuz::OnFrameKind() {
    RefreshControls();
    FillNameList();
}

void Dlg_ZUzuz::FocusAndSelect(ui::Edit& edit) {
    gotoDlgCtrl(&edit);
    // Focuses the edit and selects its first 10 characters, so typing replaces the value.
    edit.setSel(0, 10);
    edit.scrollCaret();
}

void Dlg_ZUzuz::OnDrawingSetKind() {
    OnFrameKind();
    FocusAndSelect(m_MarginEdit);
}

void Dlg_ZUzuz::OnToPltFile() {
    // The control is read before RefreshControls enables or disables the copies controls. When a
    // paper run is chosen again, focus goes to the copies edit.
    UpdateData(true);
    RefreshControls();
    if (!m_ToPlt) FocusAndSelect(m_CopiesEdit);
}

void Dlg_ZUzuz::ShowOrderPicture() {
    // The order is clamped to 1..9 before bitmap 674 plus the order is shown in control 215.
    if (m_OrderIndex < 1) m_OrderIndex = 1;
    if (m_OrderIndex > 9) m_OrderIndex = 9;
    Ui_ShowBitmapStretched(*this, 215, 674 + m_OrderIndex, m_PicturePending);
}

ui::Rect Dlg_ZUzuz::PictureRect() const {
    ui::Rect r;
    if (ui::Wnd* picture = getDlgItem(215)) {
        // The window rectangle is in screen coordinates and is mapped into the dialog's client
        // coordinates. If the control is missing, the rectangle stays default-constructed.
        r = picture->getWindowRect();
        screenToClient(r);
    }
    return r;
}

bool Dlg_ZUzuz::InStepBand(const ui::Rect& r, ui::Point p) const {
    // The band excludes 4 pixels at the top and 12 at the bottom. The bottom strip belongs to
    // OnMouseMove's direct choice of order.
    return r.top + 4 < p.y && p.y < r.bottom - 12;
}

void Dlg_ZUzuz::ShowStepCursor(const ui::Rect& r, ui::Point p) const {
    // The left zone runs from 4 pixels inside the left edge up to the centre, the right zone from
    // past the centre to 4 pixels before the right edge. Outside both zones the cursor is left
    // unchanged.
    const int centre = (r.left + r.right) / 2;
    if (r.left + 4 < p.x && p.x <= centre)
        ui::setCursor(ui::loadCursor(kCursorLeft));
    else if (centre < p.x && p.x < r.right - 4)
        ui::setCursor(ui::loadCursor(kCursorRight));
}

void Dlg_ZUzuz::OnLButtonDown(ui::Point p) {
    const ui::Rect r = PictureRect();
    if (!InStepBand(r, p)) return;
    const int centre = (r.left + r.right) / 2;
    ShowStepCursor(r, p);
    // A click in the left half steps the order back, so 1 wraps to 9. A click in the right half
    // steps it forward, so 9 wraps to 1. For example, order 3 becomes 2 or 4.
    if (r.left + 4 < p.x && p.x <= centre)
        m_OrderIndex = m_OrderIndex <= 1 ? 9 : m_OrderIndex - 1;
    else if (centre < p.x && p.x < r.right - 4)
        m_OrderIndex = m_OrderIndex >= 9 ? 1 : m_OrderIndex + 1;
    ShowOrderPicture();
}

void Dlg_ZUzuz::OnLButtonUp(ui::Point p) {
    const ui::Rect r = PictureRect();
    if (InStepBand(r, p)) ShowStepCursor(r, p);
}

void Dlg_ZUzuz::OnMouseMove(ui::Point p) {
    const ui::Rect r = PictureRect();
    if (InStepBand(r, p)) ShowStepCursor(r, p);
    // In the strip along the picture's bottom 10 pixels, the horizontal position chooses the order
    // directly. For example, with left 0 and right 188, span is 180: x=24 gives
    // 20*9/180+0.99=1.99, so order 1; x=25 gives 2.04, so order 2; x=4 gives 0.99, so 0, which is
    // ignored.
    const int span = r.right - r.left - 8;
    if (r.bottom - 10 <= p.y && p.y <= r.bottom && span > 0) {
        const int order = int((p.x - (r.left + 4)) * 9.0 / span + 0.99);
        if (order >= 1 && order <= 9 && order != m_OrderIndex) {
            m_OrderIndex = order;
            ShowOrderPicture();
        }
    }
}

void Dlg_ZUzuz::OnOK() {
    // A failed read of the controls, such as a number that does not parse, keeps the dialog open.
    // The checks then run in order: chosen names, paper, printer, copies.
    if (!UpdateData(true)) return;
    if (m_FrameKind == Plot_OldByBlock && m_Job.ChosenBlocks.empty()) {
        Plot_HostAlert(L"未选择图块 !");
        return;
    }
    if (m_FrameKind == Plot_OldByLayer && m_Job.ChosenLayers.empty()) {
        Plot_HostAlert(L"未选择图层 !");
        return;
    }
    bool printerSet = false, paperSet = false;
    std::wstring device, paper;
    Plot_GetLayoutDeviceState(printerSet, paperSet, device, paper);
    if (!paperSet) {
        Plot_HostAlert(L"未选择纸张，请点击<打印设置>按钮设置 !");
        return;
    }
    if (!printerSet) {
        Plot_HostAlert(L"未选择打印机，请点击<打印设置>按钮设置 !");
        return;
    }
    // Plotting to files ignores the copies edit and stores 1 copy. A paper run needs at least one
    // copy.
    if (m_Copies >= 1 || m_ToPlt) {
        m_Job.AutoRotate = m_AutoRotate;
        m_Job.Copies = m_ToPlt ? 1 : m_Copies;
        m_Job.PlotOrder = m_OrderIndex;
        m_Job.ToPlt = m_ToPlt;
        m_Job.Margin = m_Margin;
        EndDialog(ui::IDOK);
        return;
    }
    Plot_HostAlert(L"打印份数不能小于 1 !");
    FocusAndSelect(m_CopiesEdit);
}

// ---- the layout's device and paper ----

void Plot_GetLayoutDeviceState(bool& printerSet, bool& paperSet, std::wstring& deviceName,
                               std::wstring& paperName) {
    // The outputs are reset first, so any early return leaves false and empty results.
    printerSet = paperSet = false;
    deviceName.clear();
    paperName.clear();
    const cad::ObjectId layoutId = cad::layoutManager().getActiveLayoutId();
    std::wstring canonical;
    {
        // The layout is opened in its own scope, so it is closed before Plot_GetLocalMediaName
        // opens it again.
        cad::ObjectPtr<cad::Layout> layout(layoutId, cad::OpenMode::forRead);
        if (!layout) return;
        deviceName = layout->plotConfigurationName;
        canonical = layout->canonicalMediaName;
    }
    Plot_GetLocalMediaName(layoutId, canonical, paperName);
    // A device counts as set unless its name is empty, "None" in any case, or the text "无".
    printerSet = !deviceName.empty() && !App_EqualNoCase(deviceName, L"None") && deviceName != L"无";
    paperSet = !paperName.empty();
}

bool Plot_GetLocalMediaName(cad::ObjectId layoutId, const std::wstring& canonicalName,
                            std::wstring& localName) {
    localName.clear();
    cad::ObjectPtr<cad::Layout> layout(layoutId, cad::OpenMode::forRead);
    if (!layout) return false;
    cad::PlotSettingsValidator& validator = cad::plotSettingsValidator();
    // The validator's lists are refreshed for this layout before the media names are read. The
    // first name that matches case-insensitively supplies the local name.
    validator.refreshLists(layout.get());
    std::vector<std::wstring> names;
    if (validator.canonicalMediaNameList(layout.get(), names) != cad::Status::ok) return false;
    for (const std::wstring& name : names)
        if (App_EqualNoCase(name, canonicalName)) {
            std::wstring local;
            if (validator.getLocaleMediaName(layout.get(), name, local) != cad::Status::ok) return false;
            localName = local;
            return true;
        }
    return false;
}

// ---- the provider's members ----

int Plot_RunOldBatchDialog(ui::Wnd* parent, int& frameKind) {
    auto& dialog = oldDialog();
    dialog = std::make_unique<Dlg_ZUzuz>(parent);
    // The frame kind is read back even when the dialog was cancelled. The caller decides what to
    // do from the result.
    const int result = int(dialog->DoModal());
    frameKind = dialog->m_FrameKind;
    return result;
}

void Plot_OldJobCollect(int frameKind) {
    // These calls do nothing, or return false, until a dialog has been run.
    if (auto& dialog = oldDialog()) dialog->m_Job.Collect(frameKind);
}

bool Plot_OldJobPlotAreas() {
    auto& dialog = oldDialog();
    return dialog && dialog->m_Job.PlotAreas();
}

void Plot_OldJobSaveToDrawing(int frameKind) {
    if (auto& dialog = oldDialog()) dialog->m_Job.SaveToDrawing(frameKind);
}

// ---- closing a drawing without saving ----

void Plot_CloseDrawingUnsaved() {
    cad::setDbmod(cad::workingDatabase(), 0);
    cad::command({cad::CommandArg::str(L"_CLOSE")});
}

void Plot_CmdSingleDwgPlot() {
    // The saved CMDECHO value is restored by the guard when the function returns, after the close
    // command has been issued.
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    Plot_CloseDrawingUnsaved();
}
