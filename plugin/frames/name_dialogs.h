// The numbering and order dialogs: file numbering and plot order of the batch
// to files by geometry (Dlg_Name_Rule, 716), numbering and order of the batch
// to files by frame definition (Dlg_No_Set, 807), renumbering the drawing
// numbers of chosen frames (Dlg_TuHao, 826) and the plot order of the batch
// to paper (Dlg_SortType, 829).
//
// Each dialog only edits its own members: the opener sets them before DoModal
// and takes them over only after IDOK (after Cancel they are not used). Three of them
// show a live example of the names their numbering makes; three show the
// order picker, the picture of the nine plot orders that the user steps
// through with the mouse.
#pragma once

#include "core/ui_buttons.h"

#include "ui/dialog.h"

#include <functional>
#include <string>
#include <vector>

class Plot_Drawing2;

// The order picker over a dialog's picture control 215: shows the picture of
// Order (orders 1-8 bitmaps 747-754, order 9 bitmap 746; greyed, 696 and
// 724-731), steps the order with clicks left and right of the picture's
// middle and picks it directly along the strip at its top.
class Name_OrderPicker {
public:
    static constexpr int IDC_PICTURE = 215;
    static constexpr int CursorLeft = 686;
    static constexpr int CursorRight = 685;

    explicit Name_OrderPicker(ui::Dialog& dialog);

    // 1-9; Show brings a value outside into range.
    int Order = 1;
    // Shows the greyed pictures and leaves the order alone.
    bool Greyed = false;

    // The bitmap of an order, plain or greyed.
    static int BitmapOf(int order, bool greyed);
    void Show();

private:
    ui::Rect PictureRect() const;
    void ShowZoneCursor(const ui::Rect& r, ui::Point p) const;
    void OnLButtonDown(ui::Point p);
    void OnMouseMove(ui::Point p);
    void OnLButtonUp(ui::Point p);

    ui::Dialog& dialog_;
    bool firstPaint_ = true;
    bool stretched_ = true;
};

// What the three numbering dialogs share: prefix (216), start number (217),
// suffix (261), digits (combo box 886, index 0-4 for 1-5 digits) and the
// example (887), rebuilt whenever one of them really changes.
class Name_NumberingDialog : public ui::Dialog {
public:
    static constexpr int IDC_PREFIX = 216;
    static constexpr int IDC_START = 217;
    static constexpr int IDC_SUFFIX = 261;
    static constexpr int IDC_DIGITS = 886;
    static constexpr int IDC_EXAMPLE = 887;

    Name_NumberingDialog(int templateId, ui::Wnd* parent);

    std::wstring Prefix;
    int StartNumber = 1;
    std::wstring Suffix;
    int DigitsIndex = 1; // the digits count less 1
    std::wstring Example;

    Pic_Button m_OK;
    Pic_Button m_Cancel;

    // "示   例" and the lines of the numbers start, start + 1, start + 2, a
    // line of dots, start + 10 and start + 11, each line after two line
    // breaks. The numbers are formed in 64 bits: a start near the top of the
    // int range shows the true numbers.
    std::wstring BuildExample() const;
    // Reads the controls and shows the example again; the example stays as it
    // was when the controls cannot be read.
    void RefreshExample();

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;

protected:
    // The example's line of number n, and whether the text is cleaned as a
    // file name.
    virtual std::wstring ExampleLine(long long n, int line) const = 0;
    virtual bool CleansExample() const { return true; }
    // The stored prefix: "???" when the prefix is the drawing's name.
    void StorePrefixOfDrawing();

private:
    std::wstring shownPrefix_, shownSuffix_;
};

class Dlg_Name_Rule : public Name_NumberingDialog {
public:
    static constexpr int IDD = 716;
    explicit Dlg_Name_Rule(ui::Wnd* parent = nullptr);

    int PlotOrder = 1; // 1-9
    Name_OrderPicker Picker;

    bool OnInitDialog() override;
    void OnOK() override;

protected:
    std::wstring ExampleLine(long long n, int line) const override;
};

class Dlg_No_Set : public Name_NumberingDialog {
public:
    static constexpr int IDD = 807;
    static constexpr int IDC_INSERT_NUMBER = 900;
    static constexpr int IDC_BY_PRIORITY = 873;
    static constexpr int IDC_BY_POSITION = 874;

    explicit Dlg_No_Set(ui::Wnd* parent = nullptr);

    int InsertNumber = 1; // the number goes in front of the composed name
    int OrderChoice = 0;  // 0 by priority and drawing number, 1 by position only
    int PlotOrder = 1;    // 1-9
    Name_OrderPicker Picker;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

protected:
    std::wstring ExampleLine(long long n, int line) const override;

private:
    // The numbering fields follow the insert-number flag; the picture the order choice.
    void ApplyStates();
};

class Dlg_TuHao : public Name_NumberingDialog {
public:
    static constexpr int IDD = 826;
    explicit Dlg_TuHao(ui::Wnd* parent = nullptr);

    // The drawing number of the i-th chosen frame (0-based).
    std::wstring NumberOf(std::size_t i) const;

    void OnOK() override;

protected:
    std::wstring ExampleLine(long long n, int line) const override;
    bool CleansExample() const override { return false; }
};

class Dlg_SortType : public ui::Dialog {
public:
    static constexpr int IDD = 829;
    explicit Dlg_SortType(ui::Wnd* parent = nullptr);

    int PlotOrder = 1; // 1-9
    Name_OrderPicker Picker;
    Pic_Button m_OK;
    Pic_Button m_Cancel;

    bool OnInitDialog() override;
    void OnOK() override;
};

// Writes a drawing-number field back into the drawing (as
// Plot_Drawing2::WriteField does): the record, the field 1-6, the new text;
// true when it was written.
using Name_FieldWriter = std::function<bool(Plot_Drawing2& record, int field, const std::wstring& text)>;

// Renumbers the drawing numbers of the chosen frames, given in row order.
// The dialog opens with the first frame's number split into prefix and start
// when it ends in a number above 0. On OK every frame whose new number
// differs gets it written through the writer; a frame written keeps the new
// text and composes its file name again when its rule holds the letter A.
// True on OK.
bool Name_RenumberDrawings(ui::Wnd* parent, const std::vector<Plot_Drawing2*>& rows,
                           const Name_FieldWriter& write);
