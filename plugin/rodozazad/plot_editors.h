// The small modal editors of the batch dialogs: a plot scale (for one row or
// all rows), the default scale with the size-filter percentage, the
// size-filter percentage alone, and one output file name.
//
// The caller builds one on its stack with the plug-in's resources current,
// fills the value members, runs it modally and reads the members after IDOK.
// OK checks the values and keeps the dialog open, with a message and the
// offending edit focused, until they pass; Cancel ends without any check and
// the caller ignores the values. Nothing is written anywhere.
#pragma once

#include "core/ui_buttons.h"

#include "ui/dialog.h"

#include <string>

// What every modal dialog of the batch plotting does when it opens: small
// icon 674, centred on the mouse cursor and kept on its monitor, OK and
// Cancel skinned as picture buttons.
void Plot_InitModalFrame(ui::Dialog& dialog, Pic_Button& ok, Pic_Button& cancel);

// The frame the four editors share: the skinned OK and Cancel, and the
// opening above after the class library's own (which shows the values).
class Plot_EditorDialog : public ui::Dialog {
public:
    Pic_Button m_OK;
    Pic_Button m_Cancel;

    bool OnInitDialog() override;

protected:
    Plot_EditorDialog(int templateId, ui::Wnd* parent) : ui::Dialog(templateId, parent) {}
};

// A refused value: the information box (caption "Korvix") owned by the
// dialog, then the edit focused with its characters 0 to lastChar selected
// (-1: all of its text) and the caret scrolled into view.
void Plot_RefuseEdit(ui::Dialog& dialog, const std::wstring& message, int editId, int lastChar);

// The messages of the checks.
inline constexpr const wchar_t* Plot_MsgScaleAboveZero = L"打印比例应大于 0 !";
inline constexpr const wchar_t* Plot_MsgFilterRange = L"过滤比例应在 0 ~ 30 % 之间 !";
inline constexpr const wchar_t* Plot_MsgNameEmpty = L"文件名不能为空 !";

// A plot scale. With AllRows 1 the caption says that every row changes.
class Dlg_Sc_Set : public Plot_EditorDialog {
public:
    static constexpr int IDD = 713;
    static constexpr int IDC_SCALE = 878;

    explicit Dlg_Sc_Set(ui::Wnd* parent = nullptr);

    int AllRows = 0;
    double Scale = 100.0; // shown rounded for display; above 0 after IDOK

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

// The default scale and the size-filter percentage of a batch dialog. The
// scale edit is enabled only while the (hidden) automatic-scale check is
// clear, and only then is the scale checked.
class Dlg_Sc_SetW : public Plot_EditorDialog {
public:
    static constexpr int IDD = 810;
    static constexpr int IDC_SCALE = 878;
    static constexpr int IDC_PERCENT = 879;
    static constexpr int IDC_AUTO_SCALE = 914;

    explicit Dlg_Sc_SetW(ui::Wnd* parent = nullptr);

    double DefaultScale = 100.0;
    int AutoScale = 1;
    double FilterPercent = 0.0; // 0 to 30 after IDOK

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnAutoScaleClick();
};

// The size-filter percentage alone.
class Dlg_Filter : public Plot_EditorDialog {
public:
    static constexpr int IDD = 828;
    static constexpr int IDC_PERCENT = 879;

    explicit Dlg_Filter(ui::Wnd* parent = nullptr);

    double FilterPercent = 0.0; // 0 to 30 after IDOK

    void DoDataExchange(ui::DataExchange* dx) override;
    void OnOK() override;
};

// One output file name, given back without blanks around it; an empty name
// is refused.
class Dlg_FileName : public Plot_EditorDialog {
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_NAME = 202;

    explicit Dlg_FileName(ui::Wnd* parent = nullptr);

    std::wstring FileName;

    void DoDataExchange(ui::DataExchange* dx) override;
    void OnOK() override;
};
