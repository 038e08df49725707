/*
 * Edits one line of text in a small dialog centred on the cursor. The caller sets Mode, Unify and
 * Text before DoModal, and OnInitDialog takes the window title from CaptionOf. OnOK cleans and
 * trims the text and shows the result in the edit box. It then ends with IDOK, or keeps the dialog
 * open when the input is empty.
 */
#include "core/dlg_str.h"

#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "core/ui_monitor.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

Dlg_Str::Dlg_Str(ui::Wnd* parent) : ui::Dialog(IDD, parent) {}

// Unify changes only the titles of modes 2 and 3.
std::wstring Dlg_Str::CaptionOf(int mode, int unify) {
    switch (mode) {
    case 1:
        return L"修改图号";
    case 2:
        return unify == 1 ? L"统一修改版次" : L"修改版次";
    case 3:
        return unify == 1 ? L"统一修改日期" : L"修改日期";
    case 4:
        return L"修改姓名";
    case 5:
        return L"修改印章名";
    case 6:
        return L"修改图框名";
    case 7:
        return L"图框名";
    case 8:
        return L"属性值";
    default:
        return std::wstring();
    }
}

void Dlg_Str::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_TEXT, Text);
}

bool Dlg_Str::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);

    Ui_CenterOnCursor(*this);

    Ui_SkinOkCancel(*this, m_OK, m_Cancel);

    const std::wstring caption = CaptionOf(Mode, Unify);
    if (!caption.empty()) setWindowText(caption);
    return true;
}

void Dlg_Str::OnOK() {
    Text = getDlgItemText(IDC_TEXT);
    // Template names lose the characters a file name cannot hold before trimming, so any blanks
    // that removal leaves at the ends are trimmed too.
    if (Mode == 6 || Mode == 7) File_CleanFileName(Text, true);
    Txt_TrimBlanks(Text);
    // A template's file name, as trimmed: a device name gets its harmless form.
    if (Mode == 6 || Mode == 7) File_CleanOutputName(Text);
    // The cleaned text is written back, so the user sees exactly what will be returned.
    setDlgItemText(IDC_TEXT, Text);

    // On empty input, the dialog stays open with the edit box focused and all its text selected.
    if (Mode != 8 && Text.empty()) {
        ui::messageBox(this, L"不能为空 !", L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
        if (auto* edit = dlgItem<ui::Edit>(IDC_TEXT)) {
            edit->setFocus();
            edit->setSel(0, -1);
            edit->scrollCaret();
        }
        return;
    }
    EndDialog(ui::IDOK);
}
