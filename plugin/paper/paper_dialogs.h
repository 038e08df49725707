// The paper pickers: the popup chooser of standard, lengthened and custom
// papers, which ends in a full-width entry for a size typed by the user, and
// the custom-paper dialog that asks for that size in millimetres. Both open at
// the mouse pointer.
#pragma once

#include "core/ui_buttons.h"
#include "core/ui_options.h"

#include "ui/dialog.h"

#include <string>
#include <vector>

class MyPaper;

// The option chooser with the fixed last entry "自 定 义 纸 张" below its grid.
// The opener sets Title, ExtraColumns, Width, Items and Chosen, moves the
// lengthened families to the head of the second column, runs the popup and
// maps the chosen position back to its item:
//
//   int rows = 0;
//   picker.MoveLengthenedItems(rows);
//   if (picker.DoModal() == ui::IDOK) picker.MapChoiceToItem(rows);
//
// After IDOK, Chosen is an item position, or the item count for the custom
// entry (which is never proposed).
class Dlg_Options_Paper : public Dlg_Options {
public:
    static constexpr const wchar_t* CustomEntry = L"自 定 义 纸 张";

    explicit Dlg_Options_Paper(ui::Wnd* parent = nullptr);

    // Moves the items at positions 5-9 (the five lengthened families) to the
    // head of the second column; Chosen moves with its item. rowsPerColumn
    // receives the rows per column, which MapChoiceToItem needs.
    void MoveLengthenedItems(int& rowsPerColumn);
    // Maps Chosen back to the item order before the move and returns it; the
    // custom entry's position stays.
    int MapChoiceToItem(int rowsPerColumn);

    bool OnInitDialog() override;

private:
    // The last entry is fixed; openers cannot set another.
    using Dlg_Options::Footer;
};

// The custom-paper dialog: two sides in millimetres, checked on OK. Both
// edits start from the last confirmed size (CustomPaperLong and
// CustomPaperShort of the configuration), which OK stores cut to whole
// millimetres.
class Dlg_New_Paper : public ui::Dialog {
public:
    static constexpr int IDD = 714;
    static constexpr int IDC_FIRST_SIDE = 880;
    static constexpr int IDC_SECOND_SIDE = 879;

    explicit Dlg_New_Paper(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    double FirstSide = 0.0;
    double SecondSide = 0.0;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Focus on the edit with its whole text selected and scrolled into view.
    void FocusEdit(int id);
};

// The title of the picker: "统 一 修 改 纸 张" when several rows of a list are
// selected and they are all its rows, else "选  择  纸  张".
std::wstring Paper_PickerTitle(int selectedRows, int listRows);

// True for an internal name of the A4 to A0 families ("KX_A4" ... "KX_A0" and
// their lengthened names), whose lengthened item the picker proposes; any
// other paper is a custom paper of the picker.
bool Paper_IsSeriesName(const std::wstring& name);

// What the opener of a picker gives it.
struct Paper_PickerRequest {
    ui::Wnd* Parent = nullptr;
    std::wstring Title;
    // The batch dialogs lay the items out in one column up to 8 items and one
    // more for every 8 after (at most four), 120 pixels each; the frame
    // library's dialogs in two columns, 270 pixels together.
    bool LibraryLayout = false;
    // Papers in use; those of the A4 to A0 families are left out (they have
    // their items), the others are offered once per display name.
    std::vector<const MyPaper*> PapersInUse;
    // Internal name of the current paper, proposed by its item; may be empty.
    std::wstring CurrentPaper;
    // The paper-naming style of the display names.
    int NameStyle = 0;
};

// What the user picked.
struct Paper_PickerResult {
    enum Kind {
        Cancelled,
        PaperType, // Type holds the paper type 0-9
        Listed,    // Paper is one of the papers in use
        Typed,     // FirstSide and SecondSide were typed (whole millimetres)
    };
    Kind Result = Cancelled;
    int Type = -1;
    const MyPaper* Paper = nullptr;
    int FirstSide = 0;
    int SecondSide = 0;
};

// Runs the paper picker and, for the custom entry, the custom-paper dialog.
// A typed size is for the opener to find or add in its paper list
// (Paper_FindOrInsert, or the AddPaper of its frame list).
Paper_PickerResult Paper_RunPicker(const Paper_PickerRequest& request);
