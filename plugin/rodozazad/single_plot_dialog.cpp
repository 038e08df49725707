/*
 * Runs the single plot's settings dialog. On opening it loads a settings record from the drawing
 * and points App_CurPlotSetting at it, keeping the former pointer. Control events read the fields
 * back through UpdateData, and UpdateFormatControls enables, shows or hides controls by the format
 * index. OK checks the scale, copies the fields into the record and the configuration, and saves
 * the record and style table under a document lock. For formats 1 to 3 a painted box tracks the
 * mouse through a shared hover flag and sets the record's background colour when clicked.
 */
#include "rodozazad/single_plot_dialog.h"

#include "core/commands.h"
#include "core/txt_helpers.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotcfg_ctb_edit.h"
#include "rodozazad/plot_dialog_parts.h"
#include "rodozazad/margin_combo.h"
#include "rodozazad/plot_editors.h"

#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/screen.h"

// Written only by OnMouseMove and read only by OnPaint, so a repaint knows whether to draw the
// hovered look.
std::uint8_t App_ColourBoxHover = 0;

namespace {

// Format combo indices as the code tests them; ColourBoxActive takes the range 1..3, so index 2
// between DWF and PNG counts too.
constexpr int kFormatDwf = 1;
constexpr int kFormatPng = 3;
constexpr int kFormatPlt = 4;
constexpr int kFormatEps = 5;
constexpr int kFormatDwg = 6;

// The controls drawing-file output does not use.
constexpr int kPlotOnlyControls[] = {
    Dlg_SinglePlot_Setting::IDC_STYLE,       Dlg_SinglePlot_Setting::IDC_MARGIN,
    Dlg_SinglePlot_Setting::IDC_SCALE,       Dlg_SinglePlot_Setting::IDC_PRINT_SIGNATURES,
    Dlg_SinglePlot_Setting::IDC_STYLE_LABEL, Dlg_SinglePlot_Setting::IDC_MARGIN_LABEL,
    Dlg_SinglePlot_Setting::IDC_UNIT_LABEL,  Dlg_SinglePlot_Setting::IDC_SCALE_LABEL,
};
} // namespace

Dlg_SinglePlot_Setting::Dlg_SinglePlot_Setting(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    onControl(ui::CBN_SELCHANGE, IDC_FORMAT, [this] { UpdateFormatControls(); });
    onCommand(IDC_AUTO_SCALE, [this] { OnAutoScale(); });
    onControl(ui::CBN_SELCHANGE, IDC_MARGIN, [this] { OnMarginSelChange(); });
    onControl(ui::CBN_KILLFOCUS, IDC_MARGIN, [this] { OnMarginKillFocus(); });
    onCommand(IDC_EDIT_STYLE, [this] { OnEditStyle(); });
    onLButtonDown([this](unsigned, ui::Point p) { OnLButtonDown(p); });
    onMouseMove([this](unsigned, ui::Point p) { OnMouseMove(p); });
    onPaint([this] { OnPaint(); });
}

Dlg_SinglePlot_Setting::~Dlg_SinglePlot_Setting() {
    // Covers a dialog destroyed without OK or Cancel; after either, the flag is already cleared
    // and this does nothing.
    RestoreCurrentSetting();
}

void Dlg_SinglePlot_Setting::RestoreCurrentSetting() {
    if (!m_SettingPointed) return;
    App_CurPlotSetting = m_PreviousSetting;
    m_SettingPointed = false;
}

void Dlg_SinglePlot_Setting::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxCBIndex(dx, IDC_STYLE, StyleIndex);
    ui::ddxCBIndex(dx, IDC_FORMAT, FormatIndex);
    ui::ddxCBIndex(dx, IDC_MARGIN, MarginIndex);
    ui::ddxText(dx, IDC_SCALE, Scale);
    ui::ddxCheck(dx, IDC_ASK_NAME, AskFileName);
    ui::ddxCheck(dx, IDC_AUTO_SCALE, AutoScale);
    ui::ddxCheck(dx, IDC_PRINT_SIGNATURES, PrintSignatures);
    ui::ddxCheck(dx, IDC_SPLIT_AS_BLOCK, SplitAsBlock);
}

bool Dlg_SinglePlot_Setting::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    Plot_InitModalFrame(*this, m_OK, m_Cancel);
    if (m_EditStyle.subclassDlgItem(IDC_EDIT_STYLE, this)) {
        m_EditStyle.SetIcons(667, 666, 16, 16);
        m_EditStyle.SetCursorResource(709);
    }

    Setting.LoadFromDrawing();
    // The previous pointer is taken only once, so a second initialisation cannot save &Setting as
    // the pointer to restore.
    if (!m_SettingPointed) {
        m_PreviousSetting = App_CurPlotSetting;
        m_SettingPointed = true;
    }
    App_CurPlotSetting = &Setting;

    if (auto* styles = dlgItem<ui::ComboBox>(IDC_STYLE)) Plot_FillStyleCombo(*styles, StyleIndex);

    // The format, scale and signature fields come from the loaded record, the ask-name and split
    // options from the configuration.
    FormatIndex = Setting.OutputFormat;
    Scale = Setting.DefaultScale;
    AutoScale = Setting.AutoDetectScale;
    AskFileName = ZUzuz_Config.AskSinglePlotName;
    SplitAsBlock = ZUzuz_Config.SplitAsBlock;
    PrintSignatures = Setting.PrintSignatures;
    MarginValue = Setting.Margin;
    if (auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN))
        Plot_FillMarginCombo(*margin, MarginIndex, MarginValue);

    UpdateData(false);
    // Read after UpdateData(false): a typed scale is editable only while automatic scaling is off.
    if (ui::Wnd* scale = getDlgItem(IDC_SCALE)) scale->enableWindow(AutoScale == 0);
    UpdateFormatControls();
    return true;
}

void Dlg_SinglePlot_Setting::UpdateFormatControls() {
    // A refused field keeps the dialog as it is, the focus on that field.
    if (!UpdateData(true)) return;
    const bool dwg = FormatIndex == kFormatDwg;
    for (int id : kPlotOnlyControls)
        if (ui::Wnd* control = getDlgItem(id)) control->enableWindow(!dwg);
    if (ui::Wnd* signatures = getDlgItem(IDC_PRINT_SIGNATURES))
        signatures->showWindow(dwg ? ui::SW_HIDE : ui::SW_SHOW);
    if (ui::Wnd* split = getDlgItem(IDC_SPLIT_AS_BLOCK)) split->showWindow(dwg ? ui::SW_SHOW : ui::SW_HIDE);
    // PLT and EPS files are always asked for their name.
    if (ui::Wnd* ask = getDlgItem(IDC_ASK_NAME))
        ask->enableWindow(dwg || (FormatIndex != kFormatPlt && FormatIndex != kFormatEps));
    // The scale field is disabled for drawing files, yet OnOK refuses a scale of 0 or less with
    // automatic scaling off; forcing 1.0 keeps OK from pointing at a field the user cannot edit.
    if (dwg && Scale <= 0.0) Scale = 1.0;
    if (ui::Wnd* box = getDlgItem(IDC_COLOUR_BOX))
        box->showWindow(ColourBoxActive() ? ui::SW_SHOW : ui::SW_HIDE);
    UpdateData(false);
    invalidate();
}

void Dlg_SinglePlot_Setting::OnAutoScale() {
    if (!UpdateData(true)) return;
    if (ui::Wnd* scale = getDlgItem(IDC_SCALE)) scale->enableWindow(AutoScale == 0);
}

void Dlg_SinglePlot_Setting::OnMarginSelChange() {
    // Taken before UpdateData(true) overwrites it, so the margin text is parsed only when the
    // selection really moved, e.g. from item 0 to item 2.
    const int previous = MarginIndex;
    if (!UpdateData(true)) return;
    if (MarginIndex != previous)
        if (auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN))
            Plot_ParseMarginText(*margin, MarginIndex, MarginValue, true);
    UpdateData(false);
}

void Dlg_SinglePlot_Setting::OnMarginKillFocus() {
    if (!UpdateData(true)) return;
    if (auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN))
        Plot_MarginComboKillFocus(*margin, MarginIndex, MarginValue);
    UpdateData(false);
}

void Dlg_SinglePlot_Setting::OnEditStyle() {
    if (!UpdateData(true)) return;
    PlotCfg_EditCtbLineweight(this, getDlgItemText(IDC_STYLE), dlgItem<ui::ComboBox>(IDC_STYLE), StyleIndex);
    UpdateData(false);
}

void Dlg_SinglePlot_Setting::OnOK() {
    if (!UpdateData(true)) return;
    // With automatic scaling on, any scale is accepted, because it is not stored.
    if (Scale <= 0.0 && AutoScale == 0) {
        Plot_RefuseEdit(*this, Plot_MsgScaleAboveZero, IDC_SCALE, -1);
        return;
    }

    Setting.Margin = MarginValue;
    ZUzuz_Config.AskSinglePlotName = AskFileName;
    ZUzuz_Config.SplitAsBlock = SplitAsBlock;
    Setting.PrintSignatures = PrintSignatures;
    Setting.OutputFormat = FormatIndex;
    // Automatic scaling keeps the last typed default instead of overwriting it.
    if (AutoScale == 0) Setting.DefaultScale = Scale;
    Setting.AutoDetectScale = AutoScale;

    {
        // The drawing record, the layout's style sheet and the configured table name are all
        // written while the lock lives; it ends at the closing brace.
        Layout_DocumentLock lock;
        Setting.SaveToDrawing();
        Layout_PlotSettings layout;
        layout.SetStyleSheet(StyleIndex);
        auto* styles = dlgItem<ui::ComboBox>(IDC_STYLE);
        // getLBText is called only for an index inside the list; StyleIndex can be -1 when nothing
        // is chosen, and then the configured name stays.
        if (styles && StyleIndex >= 0 && StyleIndex < styles->getCount()) {
            std::wstring name = styles->getLBText(StyleIndex);
            Txt_TrimLeft(name);
            ZUzuz_Config.StyleTableName = name;
        }
    }
    // Restored before EndDialog, so the caller sees its own pointer again once the modal loop
    // returns.
    RestoreCurrentSetting();
    EndDialog(ui::IDOK);
}

void Dlg_SinglePlot_Setting::OnCancel() {
    RestoreCurrentSetting();
    ui::HostDialog::OnCancel();
}

// ---- the colour box ----------------------------------------------------------------------

bool Dlg_SinglePlot_Setting::ColourBoxActive() const {
    return FormatIndex >= kFormatDwf && FormatIndex <= kFormatPng;
}

ui::Rect Dlg_SinglePlot_Setting::ColourBoxRect() const {
    ui::Wnd* box = getDlgItem(IDC_COLOUR_BOX);
    // An empty rect makes InColourBox false for every point, since left < x <= right cannot hold
    // when left equals right.
    if (box == nullptr) return {};
    ui::Rect rect = box->getWindowRect();
    screenToClient(rect);
    return rect;
}

bool Dlg_SinglePlot_Setting::InColourBox(ui::Point p) const {
    const ui::Rect box = ColourBoxRect();
    // Half-open on the right and bottom: with a box from 10 to 50, x = 50 is inside but x = 10 is
    // not.
    return box.left < p.x && p.x <= box.right && box.top < p.y && p.y < box.bottom;
}

void Dlg_SinglePlot_Setting::OnLButtonDown(ui::Point p) {
    if (ColourBoxActive() && InColourBox(p)) {
        ui::ColorRequest request;
        request.owner = this;
        request.initial = ui::rgb(0, 0, 0);
        // A cancelled colour dialog returns nothing and leaves the record's colour unchanged; the
        // chooser always starts from black.
        if (const auto colour = ui::chooseColor(request)) {
            Setting.BackColorR = ui::redOf(*colour);
            Setting.BackColorG = ui::greenOf(*colour);
            Setting.BackColorB = ui::blueOf(*colour);
            const ui::Rect box = ColourBoxRect();
            invalidateRect(&box);
        }
    }
    // The click is passed on whether or not it landed in the box.
    Default();
}

void Dlg_SinglePlot_Setting::OnMouseMove(ui::Point p) {
    if (ColourBoxActive()) {
        const std::uint8_t inside = InColourBox(p) ? 1 : 0;
        // Repaints only when the pointer crosses the box edge, not on each move inside it.
        if (inside != App_ColourBoxHover) {
            App_ColourBoxHover = inside;
            const ui::Rect box = ColourBoxRect();
            invalidateRect(&box);
        }
    }
    Default();
}

void Dlg_SinglePlot_Setting::OnPaint() {
    ui::PaintDC dc(this);
    if (!ColourBoxActive()) return;
    Plot_PaintColourBox(dc, ColourBoxRect(), Setting, App_ColourBoxHover != 0);
}
