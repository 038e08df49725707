// The frame library manager (dialog 804): a tab dialog whose pages edit the
// global frame library in place. Page 0 lists the frame definitions and
// starts the entry of new ones, page 1 sets the look of the catalogue table,
// page 2 holds the centring flags, the separator of several titles and the
// naming style of lengthened papers. OK writes "ZUzuz_TK.tk", Cancel reads it
// back (dropping every edit); import merges or replaces from a file the user
// picks, export writes a copy and keeps the dialog open.
//
// Pages that let the user pick in the drawing send WM_USER+1 to the manager
// before the pick (it hides) and WM_USER+2 after it (it shows again).
#pragma once

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "ui/controls.h"
#include "ui/dialog.h"

#include <array>
#include <string>

class TK_Customization;
struct Catalogue_Text;

inline constexpr unsigned TkLib_BeginPick = 0x0400 + 1; // WM_USER+1
inline constexpr unsigned TkLib_EndPick = 0x0400 + 2;   // WM_USER+2

// Copies the text settings of a single-line text the user picks (or of the
// first line of a multiline text) with its style and layer into the record.
// False, with the record unchanged, when nothing usable was picked.
bool TkLib_PickCatalogueText(Catalogue_Text& text);

// The page of frame definitions (template 584).
class Dlg_TK_Define1 : public ui::TabChildDialog {
public:
    static constexpr int IDD = 584;
    static constexpr int IDC_LIST = 1164;
    static constexpr int ColumnCount = 17;

    Dlg_TK_Define1();

    ListCtrl_RodozAzad m_List;
    ui::ToolTipCtrl m_ToolTip;

    void FillList();
    void DeleteDefinition(int row);
    void EditPriority(int row);
    void EditRule(int row);
    void EditPaper(int row);
    void NewDefinition();
    // Sorts the library by the column's texts, ascending and descending in turn.
    void SortByColumn(int column);
    // What the column shows of a definition (the texts the sort compares).
    static std::wstring ColumnText(const TK_Customization& definition, int column);

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    bool PreTranslateMessage(ui::Msg* msg) override;

private:
    void ShowPaperCell(int row);
    void ShowRuleCheck(int row);
    void OnClick(ui::NotifyHeader* header);
    void OnDoubleClick(ui::NotifyHeader* header);
    void OnColumnClick(ui::NotifyHeader* header);
};

// The page of catalogue settings (template 805).
class Dlg_TK_Define2 : public ui::TabChildDialog {
public:
    static constexpr int IDD = 805;

    Dlg_TK_Define2();

    Pic_Button m_PickText; // 200
    Pic_Button m_Add;      // 897
    Pic_Button m_Delete;   // 224
    int Borders = 1;       // 898
    std::wstring ColorText;
    std::wstring InfoText;

    void PickText();
    void AddColumn();
    void DeleteColumn();
    // False while the row height does not fit the text height and the user
    // does not confirm it; true with no column.
    bool CheckRowHeight();
    void RefreshPreview();
    void RefreshTextInfo();
    void OnPaint();

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
};

// The page of other settings (template 808); it edits its own copies only.
class Dlg_TK_Define3 : public ui::TabChildDialog {
public:
    static constexpr int IDD = 808;
    static constexpr int IDC_SEPARATOR = 912;

    Dlg_TK_Define3();

    std::array<int, 6> CentreFields{1, 1, 1, 1, 1, 1}; // 906-911
    std::wstring Separator = L"+";                     // 912
    std::wstring SeparatorExample;                     // 887
    int NameStyle = 0;                                 // radios 928-934
    std::array<std::wstring, 4> StandardNames;         // 966-969
    std::array<std::wstring, 4> ExampleNames;          // 970-973
    std::wstring StyleHint;                            // 864

    // Loads the copies from the library.
    void LoadFromLibrary();
    // Loads the copies from the library and shows them with their examples;
    // the separator is shown as the library holds it.
    void ShowLibrary();
    // Takes the page's values, cleans a separator the user changed and shows
    // the examples.
    void RefreshExamples();

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;

private:
    void ComputeExamples();
    // Shows the values; the separator's change notices meanwhile are the
    // page's own and refresh nothing.
    void ShowValues();
    std::wstring m_ShownSeparator;
    bool m_Showing = false;
};

class Dlg_TK_Define : public ui::TabMainDialog {
public:
    static constexpr int IDD = 804;
    static constexpr int IDC_TAB = 902;
    static constexpr int IDC_NEW = 897;
    static constexpr int IDC_IMPORT = 895;
    static constexpr int IDC_EXPORT = 896;

    explicit Dlg_TK_Define(ui::Wnd* parent = nullptr);

    Dlg_TK_Define1 m_Page1;
    Dlg_TK_Define2 m_Page2;
    Dlg_TK_Define3 m_Page3;
    std::array<Pic_Button, 5> m_Buttons;
    int ShownPage = 0;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnExport();
    void OnImport();
    void OnNewDefinition();
    void OnTabChange();

private:
    // Takes the pages' values; false when the catalogue page is shown and
    // its row height is not accepted. Otherwise copies the pages' settings
    // into the library.
    bool TakeSettings();
    void ShowNewButton();
};

// Command 3 after its preparation: keeps the five numbering settings, reads
// the library again, runs the manager with the parent and puts the settings
// back.
void TkLib_RunLibraryManager(ui::Wnd* parent);
