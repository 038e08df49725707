// The naming-rule dialog: edits one output file-name rule of a frame
// definition, in which A-F stand for the title-block fields, T for the paper
// and a doubled letter for the letter itself. It shows at once a file name
// built from the rule with sample values, cleans the rule of characters a
// file name cannot hold on OK, and makes the confirmed rule the library's
// default for the next empty rule.
#pragma once

#include "core/ui_buttons.h"

#include "ui/dialog.h"

#include <string>

class Dlg_TK_Name : public ui::Dialog {
public:
    static constexpr int IDD = 718;
    static constexpr int IDC_RULE = 216;
    static constexpr int IDC_LEGEND = 881;
    static constexpr int IDC_DIGITS = 886;
    static constexpr int IDC_EXAMPLE = 887;

    explicit Dlg_TK_Name(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    // Set by the opener, read back after IDOK. An empty rule opens as the
    // library's default rule.
    std::wstring Rule = L"File";
    // The digits chooser (hidden): its value only passes through.
    int DigitsIndex = 1;
    std::wstring Example;

    // "输出文件名示例：" and the file name the rule makes of the sample values,
    // cleaned as a file name.
    static std::wstring ExampleOf(const std::wstring& rule);
    void RefreshExample();

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::wstring m_ShownRule; // the edit's text when the example was last made
};
