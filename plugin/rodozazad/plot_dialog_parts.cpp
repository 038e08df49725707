#include "rodozazad/plot_dialog_parts.h"

#include "core/commands.h"
#include "core/config.h"
#include "core/gdi_helper.h"
#include "core/ui_progress.h"
#include "paper/layout_plot_settings.h"

#include "ui/controls.h"

void Plot_FillStyleCombo(ui::ComboBox& combo, int& index) {
    combo.resetContent();
    Layout_DocumentLock lock;
    Layout_PlotSettings layout;
    auto indexOf = [&](const std::wstring& name) {
        for (std::size_t i = 0; i < layout.StyleSheets.size(); ++i)
            if (App_EqualNoCase(layout.StyleSheets[i], name)) return static_cast<int>(i);
        return -1;
    };
    for (const std::wstring& name : layout.StyleSheets) combo.addString(L" " + name);
    index = indexOf(layout.StyleSheet);
    if (index < 0) index = indexOf(ZUzuz_Config.StyleTableName);
    if (index < 0) index = 0;
    combo.setCurSel(index);
}

void Plot_PaintColourBox(ui::DC& dc, const ui::Rect& box, const Dwg_PlotSetting& setting, bool hovered) {
    dc.fillSolidRect(box, ui::rgb(setting.BackColorR, setting.BackColorG, setting.BackColorB));
    if (!hovered) return;

    const int red = 255 - setting.BackColorR, green = 255 - setting.BackColorG,
              blue = 255 - setting.BackColorB;
    Gdi_Helper::DrawRectangle(&dc, box.left, box.right, box.top, box.bottom, 5, red, green, blue);
    ui::LogFont lf;
    lf.height = static_cast<int>(box.height() * 0.6);
    lf.width = static_cast<int>(box.height() * 0.3);
    lf.weight = ui::FW_BOLD;
    lf.faceName = L"宋体";
    ui::Font font;
    font.createFontIndirect(lf);
    // The DC's own state is saved and put back whole: the font selected
    // before may be one the DC only holds a copy of.
    const int saved = dc.saveDC();
    dc.selectObject(&font);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(ui::rgb(red, green, blue));
    ui::Rect text = box;
    dc.drawText(L"背景色", text, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    dc.restoreDC(saved);
}

namespace {

constexpr int kProgressBar = 488;
constexpr int kAbortButton = 934;

void showControls(ui::Wnd& dialog, bool running, std::initializer_list<int> idleButtons) {
    for (int id : {kProgressBar, kAbortButton})
        if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(running ? ui::SW_SHOW : ui::SW_HIDE);
    for (int id : idleButtons)
        if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(running ? ui::SW_HIDE : ui::SW_SHOW);
}

} // namespace

void Plot_BeginRunControls(ui::Wnd& dialog, CGradientProgressCtrl& bar, int lower, int upper,
                           std::initializer_list<int> idleButtons) {
    showControls(dialog, true, idleButtons);
    bar.SetRange(lower, upper);
    bar.SetStep(1);
    bar.SetPos(0);
}

void Plot_EndRunControls(ui::Wnd& dialog, std::initializer_list<int> idleButtons) {
    showControls(dialog, false, idleButtons);
}
