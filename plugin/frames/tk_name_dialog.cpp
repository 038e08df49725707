#include "frames/tk_name_dialog.h"

#include "frames/tk_library.h"

#include "core/file_name_clean.h"
#include "core/txt_helpers.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

#include <array>

namespace {

void ReplaceEvery(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A rule letter, the sample value it stands for, and the placeholder its
// doubled form keeps while the letters are replaced.
struct SampleLetter {
    const wchar_t* Letter;
    const wchar_t* Sample;
    const wchar_t* Placeholder;
};

constexpr std::array<SampleLetter, 7> kSamples = {{
    {L"A", L"建施03", L"1@9#51"},
    {L"B", L"A", L"1@9#52"},
    {L"C", L"一层建筑平面图", L"1@9#53"},
    {L"D", L"2020.06.09", L"1@9#54"},
    {L"E", L"信息1", L"1@9#55"},
    {L"F", L"信息2", L"1@9#56"},
    {L"T", L"A1", L"1@9#57"},
}};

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
        if (text == m_ShownRule) return;
        m_ShownRule = text;
        RefreshExample();
    });
    onControl(ui::CBN_SELCHANGE, IDC_DIGITS, [this] { RefreshExample(); });
}

std::wstring Dlg_TK_Name::ExampleOf(const std::wstring& rule) {
    std::wstring name = rule;
    // Doubled letters first, so that they survive as single letters; then the
    // letters in order (the "A" that B brings in is not replaced again).
    for (const SampleLetter& s : kSamples) ReplaceEvery(name, std::wstring(2, s.Letter[0]), s.Placeholder);
    for (const SampleLetter& s : kSamples) ReplaceEvery(name, s.Letter, s.Sample);
    for (const SampleLetter& s : kSamples) ReplaceEvery(name, s.Placeholder, s.Letter);
    std::wstring example = L"输出文件名示例：" + name;
    File_CleanFileName(example, true);
    return example;
}

void Dlg_TK_Name::RefreshExample() {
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
    m_ShownRule = Rule;
    UpdateData(false);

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
