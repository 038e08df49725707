/*
 * Edits the global print options held in ZUzuz_Config. OnInitDialog copies the options into the
 * member fields, sets the slider ranges and builds the labels before the base call's data exchange
 * fills the controls. The command handlers keep paired check boxes consistent and swap the
 * pictures, and the scroll handler keeps the labels and fields in step with the sliders. OnOK
 * reads every control back and copies the fields into ZUzuz_Config.
 */
#include "core/dlg_setting.h"

#include "core/app_services.h"
#include "core/config.h"
#include "paper/plotcfg_dpi.h"

#include "ui/resources.h"

#include <cstdio>

namespace {

// Group boxes whose captions the colour handler draws in red.
constexpr int kGroupBoxes[] = {229, 230, 901, 902, 903, 904};

// Formats the resolution that PlotCfg_DpiFromSlider gives for a slider position, using a caller's
// format that holds one %d.
std::wstring dpiLabel(const wchar_t* format, int position) {
    wchar_t buf[64];
    std::swprintf(buf, 64, format, PlotCfg_DpiFromSlider(position));
    return buf;
}

// Position 0 gives factor 1.0 and each step adds 0.1, so the range 0..20 set in OnInitDialog spans
// 1.0 to 3.0; position 5 shows 1.5.
std::wstring magnifyLabel(int position) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"放大系数%.1f", 1.0 + 0.1 * position);
    return buf;
}

} // namespace

Dlg_Setting::Dlg_Setting(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    // Only the text colour changes: the three value labels turn dark blue and the group boxes red,
    // and returning nullptr keeps the default background.
    onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        const int id = ctl ? ctl->getDlgCtrlID() : 0;
        if (id == 933 || id == 943 || id == 946) dc.setTextColor(ui::rgb(0, 0, 150));
        for (int group : kGroupBoxes)
            if (id == group) dc.setTextColor(ui::rgb(255, 0, 0));
        return nullptr;
    });
    onHScroll([this](int, int, ui::Wnd* bar) { OnHScroll(bar); });
    // 934 and 939 are two sides of one choice: changing either one sets the other to the opposite
    // state, and the line picture follows the overlay state.
    onCommand(934, [this] {
        const int overlay = isDlgButtonChecked(934);
        checkDlgButton(939, overlay ? 0 : 1);
        UpdateLinePicture(overlay);
    });
    onCommand(939, [this] {
        const int overlay = isDlgButtonChecked(939) ? 0 : 1;
        checkDlgButton(934, overlay);
        UpdateLinePicture(overlay);
    });
    // 937 and 938 exclude each other only when one of them is checked; both may be clear.
    onCommand(937, [this] {
        if (isDlgButtonChecked(937)) checkDlgButton(938, 0);
    });
    onCommand(938, [this] {
        if (isDlgButtonChecked(938)) checkDlgButton(937, 0);
    });
    // Any orientation radio can change whether the rotation controls are shown.
    onCommandRange(960, 962, [this](int) { UpdateRotationChoice(); });
    // Clicking a rotation picture selects its radio: 216 picks 963 and 217 picks 964.
    onControl(ui::STN_CLICKED, 216, [this] { checkRadioButton(963, 964, 963); });
    onControl(ui::STN_CLICKED, 217, [this] { checkRadioButton(963, 964, 964); });
}

void Dlg_Setting::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxCheck(dx, 927, m_PlotLineweights);
    ui::ddxCheck(dx, 928, m_PlotTransparency);
    ui::ddxCheck(dx, 929, m_PlotStamp);
    ui::ddxCheck(dx, 930, m_OpenFolderAfterPlot);
    ui::ddxCheck(dx, 932, m_TextAsGeometry);
    ui::ddxCheck(dx, 934, m_LineOverlay);
    ui::ddxCheck(dx, 935, m_PLineFrames);
    ui::ddxCheck(dx, 936, m_LooseLineFrames);
    ui::ddxCheck(dx, 937, m_AllBlocksAreFrames);
    ui::ddxCheck(dx, 938, m_OutlinedBlocksOnly);
    ui::ddxCheck(dx, 939, m_LineMerge);
    ui::ddxCheck(dx, 940, m_OpenMergedPdf);
    ui::ddxCheck(dx, 941, m_OutermostNoMargin);
    ui::ddxCheck(dx, 942, m_ExcludeBlankFrames);
    ui::ddxRadio(dx, 960, m_PdfOrientation);
    ui::ddxRadio(dx, 963, m_PdfRotation);
    ui::ddxSlider(dx, 931, m_VectorDpiSlider);
    ui::ddxSlider(dx, 944, m_RasterDpiSlider);
    ui::ddxSlider(dx, 945, m_ImageMagnifySlider);
    ui::ddxText(dx, 933, m_VectorLabel);
    ui::ddxText(dx, 943, m_RasterLabel);
    ui::ddxText(dx, 946, m_MagnifyLabel);
}

bool Dlg_Setting::PreTranslateMessage(ui::Msg* msg) {
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::Dialog::PreTranslateMessage(msg);
}

bool Dlg_Setting::OnInitDialog() {
    const auto& cfg = ::ZUzuz_Config;
    m_PlotLineweights = cfg.PlotLineweights;
    m_PlotTransparency = cfg.PlotTransparency;
    m_PlotStamp = cfg.PlotStamp;
    m_OpenFolderAfterPlot = cfg.OpenFolderAfterPlot;
    m_TextAsGeometry = cfg.TextAsGeometry;
    m_LineOverlay = cfg.LineOverlay;
    // The merge box is not stored in the configuration; it starts as the opposite of the overlay
    // option, so the two boxes agree from the start.
    m_LineMerge = cfg.LineOverlay ? 0 : 1;
    // The polyline frame box is shown checked whatever the configuration holds, and OnOK does not
    // write it back.
    m_PLineFrames = 1;
    m_LooseLineFrames = cfg.LooseLineFrames;
    m_AllBlocksAreFrames = cfg.AllBlocksAreFrames;
    m_OutlinedBlocksOnly = cfg.OutlinedBlocksOnly;
    m_OpenMergedPdf = cfg.OpenMergedPdf;
    m_OutermostNoMargin = cfg.OutermostNoMargin;
    m_ExcludeBlankFrames = cfg.ExcludeBlankFrames;
    m_PdfOrientation = cfg.PdfOrientation;
    m_PdfRotation = cfg.PdfRotation;
    m_VectorDpiSlider = cfg.VectorDpiSlider;
    m_RasterDpiSlider = cfg.RasterDpiSlider;
    m_ImageMagnifySlider = cfg.ImageMagnifySlider;
    m_VectorLabel = dpiLabel(L"矢量%ddpi", m_VectorDpiSlider);
    m_RasterLabel = dpiLabel(L"格栅%ddpi", m_RasterDpiSlider);
    m_MagnifyLabel = magnifyLabel(m_ImageMagnifySlider);

    // The ranges come before the positions that the data exchange sets.
    if (auto* s = dlgItem<ui::SliderCtrl>(931)) s->setRange(0, 93);
    if (auto* s = dlgItem<ui::SliderCtrl>(944)) s->setRange(0, 93);
    if (auto* s = dlgItem<ui::SliderCtrl>(945)) s->setRange(0, 20);

    // The base call runs the data exchange, which puts the fields into the controls; the icon,
    // buttons and tool tips are set up after it.
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);

    // Tool tips are only set up if their control could be created, and each tip is attached only
    // to a control the template contains.
    if (m_ToolTip.create(this)) {
        m_ToolTip.setDelayTime(2000);
        m_ToolTip.setTipTextColor(ui::rgb(0, 64, 64));
        m_ToolTip.activate(true);
        m_ToolTip.setMaxTipWidth(500); // line breaks take effect
        if (ui::Wnd* w = getDlgItem(932))
            m_ToolTip.addTool(w, L"ACAD2016/2017由于打印驱动有bug\nPDF输出时会忽略字符宽度比例\n所以ACAD2016/"
                                 L"2017下输出PDF时软件会强制文字转图形");
        if (ui::Wnd* w = getDlgItem(945))
            m_ToolTip.addTool(w, L"由于输出的图片分辨率较低\n为使图片内容清晰\n可将输出纸张尺寸放大");
    }

    // The line picture and the rotation controls are set once from the loaded values; after that,
    // the command handlers keep them current.
    UpdateLinePicture(m_LineOverlay);
    UpdateRotationChoice();
    return true;
}

void Dlg_Setting::SetPicture(int pictureId, int bitmapId) {
    if (auto* picture = dlgItem<ui::Static>(pictureId)) picture->setBitmap(ui::loadBitmapResource(bitmapId));
}

void Dlg_Setting::UpdateLinePicture(int overlay) {
    SetPicture(215, overlay ? 722 : 723);
}

void Dlg_Setting::UpdateRotationChoice() {
    // Zero-based index of the checked orientation radio; only 1 and 2 show the rotation radios and
    // their pictures, and every other value hides them.
    const int orientation = getCheckedRadioButton(960, 962) - 960;
    const bool shown = orientation == 1 || orientation == 2;
    for (int id : {963, 964, 216, 217})
        if (ui::Wnd* w = getDlgItem(id)) w->showWindow(shown ? ui::SW_SHOW : ui::SW_HIDE);
    // Each orientation that shows the rotation choice has its own pair of pictures for the two
    // rotation radios.
    if (orientation == 1) {
        SetPicture(216, 743);
        SetPicture(217, 744);
    } else if (orientation == 2) {
        SetPicture(216, 745);
        SetPicture(217, 742);
    }
}

// Slider moves are handled as they happen, not left to the data exchange, so the labels change
// along with the slider.
void Dlg_Setting::OnHScroll(ui::Wnd* bar) {
    auto* vector = dlgItem<ui::SliderCtrl>(931);
    auto* raster = dlgItem<ui::SliderCtrl>(944);
    const int id = bar ? bar->getDlgCtrlID() : 0;
    // The raster resolution never exceeds the vector resolution: the slider
    // that is pushed moves with its value, so that OK reads back what the
    // labels show.
    if (id == 931 && vector && raster) {
        m_VectorDpiSlider = vector->getPos();
        m_VectorLabel = dpiLabel(L"矢量%ddpi", m_VectorDpiSlider);
        setDlgItemText(933, m_VectorLabel);
        // Example: lowering vector to 20 while raster sits at 30 pulls raster down to 20 as well.
        if (m_VectorDpiSlider < raster->getPos()) {
            m_RasterDpiSlider = m_VectorDpiSlider;
            raster->setPos(m_RasterDpiSlider);
            m_RasterLabel = dpiLabel(L"光栅%ddpi", m_RasterDpiSlider);
            setDlgItemText(943, m_RasterLabel);
        }
    } else if (id == 944 && vector && raster) {
        m_RasterDpiSlider = raster->getPos();
        m_RasterLabel = dpiLabel(L"光栅%ddpi", m_RasterDpiSlider);
        setDlgItemText(943, m_RasterLabel);
        // The reverse case: raising raster above vector lifts vector to the same position.
        if (vector->getPos() < m_RasterDpiSlider) {
            m_VectorDpiSlider = m_RasterDpiSlider;
            vector->setPos(m_VectorDpiSlider);
            m_VectorLabel = dpiLabel(L"矢量%ddpi", m_VectorDpiSlider);
            setDlgItemText(933, m_VectorLabel);
        }
    } else if (id == 945) {
        if (auto* magnify = dlgItem<ui::SliderCtrl>(945)) m_ImageMagnifySlider = magnify->getPos();
        m_MagnifyLabel = magnifyLabel(m_ImageMagnifySlider);
        setDlgItemText(946, m_MagnifyLabel);
    }
}

void Dlg_Setting::OnOK() {
    // UpdateData(true) copies every control into the fields; if the exchange fails, the dialog
    // stays open and nothing is stored.
    if (!UpdateData(true)) return;
    // m_PLineFrames and m_LineMerge are not copied: the first is fixed, and the second only
    // mirrors LineOverlay.
    auto& cfg = ::ZUzuz_Config;
    cfg.OpenFolderAfterPlot = m_OpenFolderAfterPlot;
    cfg.OpenMergedPdf = m_OpenMergedPdf;
    cfg.PlotLineweights = m_PlotLineweights;
    cfg.PlotTransparency = m_PlotTransparency;
    cfg.PlotStamp = m_PlotStamp;
    cfg.OutermostNoMargin = m_OutermostNoMargin;
    cfg.TextAsGeometry = m_TextAsGeometry;
    cfg.LineOverlay = m_LineOverlay;
    cfg.VectorDpiSlider = m_VectorDpiSlider;
    cfg.RasterDpiSlider = m_RasterDpiSlider;
    cfg.PdfOrientation = m_PdfOrientation;
    cfg.PdfRotation = m_PdfRotation;
    cfg.ImageMagnifySlider = m_ImageMagnifySlider;
    cfg.LooseLineFrames = m_LooseLineFrames;
    cfg.AllBlocksAreFrames = m_AllBlocksAreFrames;
    cfg.OutlinedBlocksOnly = m_OutlinedBlocksOnly;
    cfg.ExcludeBlankFrames = m_ExcludeBlankFrames;
    EndDialog(ui::IDOK);
}

// The dialog lives on the stack for the modal loop; OnOK writes the options itself, so the caller
// does not need the result of DoModal.
void App_RunSettingsDialog(ui::Wnd* parent) {
    Dlg_Setting dlg(parent);
    dlg.DoModal();
}

namespace {
// The settings command (14) runs this dialog once the module carries it.
const bool kLinked = [] {
    // Runs once during the module's static initialization and installs the entry point; the bool
    // exists only so that the lambda runs.
    App_LinkedServicesInstance().RunSettingsDialog = App_RunSettingsDialog;
    return true;
}();
} // namespace
