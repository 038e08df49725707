/*
 * Runs the naming-rule dialog. The constructor wires the rule edit and the digits combo to
 * RefreshExample, which reads the controls through DoDataExchange and shows the rule composed with
 * fixed sample fields and paper. OnInitDialog fills an empty rule from the library default before
 * the controls are first filled. OnOK cleans and trims the rule, refuses an empty result, and
 * stores the accepted rule back as the library default.
 */
#include "frames/tk_name_dialog.h"

#include "frames/compose_name.h"
#include "frames/tk_library.h"

#include "core/file_name_clean.h"
#include "core/txt_helpers.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

#include <array>

namespace {

// The sample values of the fields A-F and of the paper (T).
const std::array<std::wstring, TkLib_FieldCount> kSampleFields = {L"建施03",     L"A",     L"一层建筑平面图",
                                                                  L"2020.06.09", L"信息1", L"信息2"};
const wchar_t* const kSamplePaper = L"A1";

} // namespace

Dlg_TK_Name::Dlg_TK_Name(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        const int id = ctl ? ctl->getDlgCtrlID() : 0;
        if (id == IDC_EXAMPLE) dc.setTextColor(ui::rgb(0, 0, 200));
        if (id == IDC_LEGEND) dc.setTextColor(ui::rgb(0, 127, 0));
        return nullptr;
    });
    onControl(ui::EN_CHANGE, IDC_RULE, [this] {
        const std::wstring text = getDlgItemText(IDC_RULE);
        // Comparing with the last shown text skips a refresh when the edit reports a change that
        // left its text as it was, such as the write-back in OnOK.
        if (text == m_ShownRule) return;
        m_ShownRule = text;
        RefreshExample();
    });
    onControl(ui::CBN_SELCHANGE, IDC_DIGITS, [this] { RefreshExample(); });
}

std::wstring Dlg_TK_Name::ExampleOf(const std::wstring& rule) {
    const std::wstring name = Name_ComposeRule(rule, kSampleFields, kSamplePaper);
    std::wstring example = L"输出文件名示例：" + name;
    // The whole line, prefix included, is cleaned, so the example shows the rule's characters
    // cleaned as they will be on OK.
    File_CleanFileName(example, true);
    return example;
}

void Dlg_TK_Name::RefreshExample() {
    // A failed exchange leaves the previous example on screen.
    if (!UpdateData(true)) return;
    Example = ExampleOf(Rule);
    setDlgItemText(IDC_EXAMPLE, Example);
}

void Dlg_TK_Name::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_RULE, Rule);
    ui::ddxCBIndex(dx, IDC_DIGITS, DigitsIndex);
}

bool Dlg_TK_Name::OnInitDialog() {
    // Rule and m_ShownRule are set before the base initialisation fills the edit, so the change
    // handler sees no difference when the edit first gets its text.
    if (Rule.empty()) Rule = TK_Library.DefaultNamingRule;
    m_ShownRule = Rule;
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    RefreshExample();
    return true;
}

void Dlg_TK_Name::OnOK() {
    if (!UpdateData(true)) return;
    File_CleanFileName(Rule, true);
    Txt_TrimLeft(Rule);
    Txt_TrimRight(Rule);
    // Recording the cleaned rule before writing it back keeps the EN_CHANGE handler from
    // rebuilding the example for this write.
    m_ShownRule = Rule;
    UpdateData(false);

    // Cleaning and trimming can empty a rule that was not empty, for example one of spaces only,
    // and the user is sent back to the edit.
    if (Rule.empty()) {
        ui::messageBox(this, L"文件名不能为空 !", L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
        if (auto* edit = dlgItem<ui::Edit>(IDC_RULE)) {
            edit->setFocus();
            edit->setSel(0, 20);
            edit->scrollCaret();
        }
        return;
    }
    TK_Library.DefaultNamingRule = Rule;
    EndDialog(ui::IDOK);
}
