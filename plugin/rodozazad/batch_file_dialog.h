// What the two batch dialogs to files (by geometry and by frame definition)
// do alike: the handlers they bind, the controls they set up, the rows a
// removal takes and the end of a run. The dialog type D names its controls
// IDC_FORMAT, IDC_FOLDER_CHOICE, IDC_MARGIN, IDC_MERGE_PDF,
// IDC_SAVE_AS_BLOCK, IDC_ABORT, IDC_LIST, IDC_EDIT_STYLE and IDC_PROGRESS, and
// has the members and handlers these use.
#pragma once

#include "rodozazad/plot_dialog_parts.h"

#include "core/config.h"
#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"
#include "paper/plotter_backup.h"

#include "ui/controls.h"
#include "ui/messages.h"
#include "ui/resources.h"

#include <functional>
#include <vector>

template <class D> void Plot_BindBatchFileHandlers(D& d) {
    d.onControl(ui::CBN_SELCHANGE, D::IDC_FORMAT, [&d] { d.OnFormatSelChange(); });
    d.onControl(ui::CBN_SELCHANGE, D::IDC_FOLDER_CHOICE, [&d] { d.OnFolderChoiceChange(); });
    d.onControl(ui::CBN_SELCHANGE, D::IDC_MARGIN, [&d] { d.OnMarginSelChange(); });
    d.onControl(ui::CBN_KILLFOCUS, D::IDC_MARGIN, [&d] { d.OnMarginKillFocus(); });
    // Checks 903 and 916 are the defaults of the next dialog; the
    // configuration file is not written here.
    d.onCommand(D::IDC_MERGE_PDF, [&d] {
        d.UpdateData(true);
        ZUzuz_Config.MergePdf = d.MergePdf;
    });
    d.onCommand(D::IDC_SAVE_AS_BLOCK, [&d] {
        d.UpdateData(true);
        ZUzuz_Config.SplitAsBlock = d.SaveAsBlock;
    });
    d.onCommand(D::IDC_ABORT, [&d] { d.AbortRequested = 1; });
    d.onNotify(ui::LVN_ITEMCHANGED, D::IDC_LIST,
               [&d](ui::NotifyHeader*, ui::LResult*) { d.OnListItemChanged(); });
    d.onMessage(ui::WM_ACAD_KEEPFOCUS, [&d](ui::WParam, ui::LParam) { return d.OnKeepFocus(); });
    d.onLButtonDown([&d](unsigned, ui::Point p) { d.OnLButtonDown(p); });
    d.onMouseMove([&d](unsigned, ui::Point p) { d.OnMouseMove(p); });
    d.onPaint([&d] { d.OnPaint(); });
    d.onCtlColor([&d](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        Plot_ColourFolderLabel(dc, ctl, d.FolderChoice, d.m_BoldFont);
        return nullptr;
    });
}

// The window icon, the picture buttons (OK, Cancel, the two buttons of the
// dialog's own and abort), the style button, the progress bar, the bold
// font of the folder link, and the list's styles and columns (inserted
// 1 wide, centred but for the left-aligned one, then sized).
template <class D>
void Plot_InitBatchFileControls(D& d, Pic_Button& first, int firstId, Pic_Button& second, int secondId,
                                const wchar_t* const* headers, int columns, int leftColumn) {
    d.setIcon(ui::loadIcon(674), false);
    Plot_BindPicButton(d, d.m_OK, ui::IDOK, 295, 296);
    Plot_BindPicButton(d, d.m_Cancel, ui::IDCANCEL, 298, 297);
    Plot_BindPicButton(d, first, firstId, 212, 210);
    Plot_BindPicButton(d, second, secondId, 212, 210);
    Plot_BindPicButton(d, d.m_Abort, D::IDC_ABORT, 212, 210);
    Plot_BindStyleButton(d, d.m_EditStyle, D::IDC_EDIT_STYLE);
    d.m_Progress.subclassDlgItem(D::IDC_PROGRESS, &d);
    ui::LogFont bold = d.getFont().logFont();
    bold.weight = ui::FW_BOLD;
    d.m_BoldFont.createFontIndirect(bold);

    if (!d.m_List.subclassDlgItem(D::IDC_LIST, &d)) return;
    d.m_List.setExtendedStyle(d.m_List.getExtendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    for (int c = 0; c < columns; ++c)
        d.m_List.insertColumn(c, headers[c], c == leftColumn ? ui::LVCFMT_LEFT : ui::LVCFMT_CENTER, 1);
    Ui_AutoSizeListColumns(d.m_List, &d);
}

// The run is over: when the close-after-run flag is set, the layout's plot
// device comes back, the flag is cleared and the dialog closes as by OK.
template <class D> void Plot_CloseBatchAfterRun(D& d) {
    if (!d.CloseAfterRunFlag) return;
    Plotter_Backup.Restore();
    d.CloseAfterRunFlag = 0;
    d.ui::Dialog::OnOK();
}

// The rows a removal takes, ascending and each once: the given rows when
// there are two or more, else the first row; rows that are not valid (stale
// indices) are left out.
std::vector<int> Plot_RowsToRemove(int firstRow, const std::vector<int>& selectedRows,
                                   const std::function<bool(int row)>& valid);

// "%4d" of row + 1: the number cell of a row.
std::wstring Plot_RowNumberText(int row);
