// The signature library dialogs: the manager Dlg_Sign_Lib (823) over a
// working copy of the library, Dlg_Sign (811) that names a newly captured
// signature and sets its code, Dlg_SignView (815) that shows one outline, and
// Dlg_Psd (816) that changes the authorisation code of a signature or of a
// stamp. With the path link that the library managers share, and the signer
// number of a new library entry.
//
// The manager edits its working copy only; the configured library path, the
// library file and Sign_GlobalLibrary change on OK alone. When OK cannot
// write the library file the manager stays open with its working copy (the
// failure has been reported), so that the edits just confirmed are not lost.
#pragma once

#include "sign/sign_library.h"

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

#include <functional>
#include <string>
#include <vector>

class KX_Stamp;

// ---- shared pieces of the library dialogs ------------------------------------

// Whether the mouse is over a path link. One flag of the module, shared by
// every dialog that shows such a link.
extern bool Ui_PathLinkHovered;
// Whether the client point lies in the dialog's control.
bool Ui_PointInControl(ui::Wnd& dialog, int id, ui::Point p);
// The mouse-move side of a path link: updates the flag and repaints the link
// only when the hover state changes.
void Ui_TrackPathLink(ui::Wnd& dialog, int id, ui::Point p);
// The link's colours: bold RGB(0,200,0) while hovered, else RGB(0,0,200).
void Ui_PaintPathLink(ui::DC& dc, ui::Font& bold);

// Refuses the content of an input box: the message (caption "Korvix",
// information icon), then the focus in the box with its characters 0 to 10
// selected.
void Sign_RefuseInput(ui::Dialog& dialog, int id, const std::wstring& text);
// Whether a code lies in 0 .. Sign_LargestCode (tested unsigned, so that
// negative codes fail too).
bool Sign_CodeInRange(int code);
// The message of a code out of range.
extern const wchar_t* const Sign_CodeRangeText;

// "******" for a code in force, "未设置" for none.
std::wstring Sign_CodeText(int code);
// The frame of every library dialog: icon 674, centred on the mouse cursor
// and kept on its monitor when atCursor, OK and Cancel skinned.
void Sign_OpenDialogFrame(ui::Dialog& dialog, Pic_Button& ok, Pic_Button& cancel, bool atCursor);
// A skinned button: 32 x 32 icons, cursor 709, red caption while hot.
void Sign_SkinButton(ui::Wnd& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon);
// The notes 229 and 230 in dark blue.
void Sign_ColorNotes(ui::Wnd& dialog);

// What the library managers set up alike on opening.
struct Sign_ManagerParts {
    Pic_Button& Export; // 896
    Pic_Button& Import; // 895
    Pic_Button& New;    // 897
    ui::Font& Bold;     // the path link's hovered font
    ui::ToolTipCtrl& Tip;
    ListCtrl_RodozAzad& List;
};
// Skins export, import and new (icons 212 / 210), makes the bold font of the
// path link, the tooltip over the list (1000 ms, RGB(0,64,64)) and the list
// in plain mode with full-row selection, grid lines and centred columns.
void Sign_OpenManager(ui::Dialog& dialog, Sign_ManagerParts parts, const std::wstring& tip,
                      const std::vector<std::wstring>& headings);
// The message map the library managers share: clicks and double clicks on
// list 1164, the path link 877 (hover, colour, press) and the buttons 895,
// 896 and 897.
template <class Manager>
void Sign_MapManagerMessages(Manager& d, ui::Font& bold, std::function<void()> addNew) {
    d.onNotify(ui::NM_CLICK, 1164, [&d](ui::NotifyHeader* h, ui::LResult*) { d.OnListClick(h); });
    d.onNotify(ui::NM_DBLCLK, 1164, [&d](ui::NotifyHeader* h, ui::LResult*) { d.OnListDoubleClick(h); });
    d.onMouseMove([&d](unsigned, ui::Point p) { Ui_TrackPathLink(d, 877, p); });
    d.onLButtonDown([&d](unsigned, ui::Point p) { d.OnPathClick(p); });
    d.onCtlColor([&bold](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (ctl && ctl->getDlgCtrlID() == 877) Ui_PaintPathLink(dc, bold);
        return nullptr;
    });
    d.onCommand(895, [&d] { d.OnImport(); });
    d.onCommand(896, [&d] { d.OnExport(); });
    d.onCommand(897, std::move(addNew));
}
// Selects the last row alone and scrolls it into view.
void Sign_SelectLastRow(ui::ListCtrl& list);
// The state cell: "√ 可用" plain, or "X  禁用" highlighted.
void Sign_ShowState(ListCtrl_RodozAzad& list, int row, int column, bool enabled);
// Deletes a row with its highlighted cells and numbers the rows from it on
// again (column 0, printed width characters wide).
void Sign_DeleteRow(ListCtrl_RodozAzad& list, int row, int width);
// The row number printed width characters wide.
std::wstring Sign_RowNumber(int number, int width);
// Whether a double click on the list asks for a new entry: it hits no cell
// and no row is selected.
bool Sign_WantsNewEntry(ui::NotifyHeader* header, const ui::ListCtrl& list);
// A left-button press in the path link: the open-file dialog starting in the
// folder of the path; true when another file was chosen into path.
bool Sign_AskOtherLibrary(ui::Wnd& dialog, int id, ui::Point p, const std::wstring& title,
                          const std::wstring& extension, std::wstring& path);

// The signer number of a new entry: day of month, hour, minute and second of
// the local time read as one decimal number, raised by 1 while the library
// holds it.
int Sign_NewSignerNumber(const Sign_Library& library);

// The signature library path of the configuration (the data folder's
// "Sign.kxlib1" when none is set).
std::wstring Sign_ConfiguredLibraryPath();

// ---- Dlg_Sign -------------------------------------------------------------------

class Dlg_Sign : public ui::Dialog {
public:
    static constexpr int IDD = 811;
    static constexpr int IDC_PREVIEW = 215;
    static constexpr int IDC_NAME = 914;
    static constexpr int IDC_CODE = 915;
    static constexpr int IDC_NOTE1 = 229;
    static constexpr int IDC_NOTE2 = 230;

    explicit Dlg_Sign(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    KX_Sign* Entry = nullptr; // set by the caller; not owned
    std::wstring Name;
    int Code = 0;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    // Trims the name; refuses an empty name and a code out of range; on
    // success the entry takes both.
    void OnOK() override;
};

// ---- Dlg_SignView ------------------------------------------------------------------

class Dlg_SignView : public ui::Dialog {
public:
    static constexpr int IDD = 815;
    static constexpr int IDC_PREVIEW = 215;

    explicit Dlg_SignView(ui::Wnd* parent = nullptr);

    Pic_Button m_Close;
    const KX_Sign* Entry = nullptr; // set by the caller; not owned

    bool OnInitDialog() override;
};

// ---- Dlg_Psd -------------------------------------------------------------------------

class Dlg_Psd : public ui::Dialog {
public:
    static constexpr int IDD = 816;
    static constexpr int IDC_OLD_LABEL = 917;
    static constexpr int IDC_OLD = 916;
    static constexpr int IDC_NEW_LABEL = 919;
    static constexpr int IDC_NEW = 918;

    explicit Dlg_Psd(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    // Exactly one is set by the caller; neither is owned.
    KX_Sign* Sign = nullptr;
    KX_Stamp* Stamp = nullptr;
    int OldCode = 0;
    int NewCode = 0;

    void DoDataExchange(ui::DataExchange* dx) override;
    // Without a code in force the old-code box and its label are disabled.
    bool OnInitDialog() override;
    // Refuses a wrong old code and a new code out of range; on success the
    // target's code is the new one.
    void OnOK() override;

private:
    int* TargetCode() const;
};

// ---- Dlg_Sign_Lib ---------------------------------------------------------------------

class Dlg_Sign_Lib : public ui::HostDialog {
public:
    static constexpr int IDD = 823;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_PATH = 877;
    static constexpr int IDC_NEW = 897;
    static constexpr int IDC_EXPORT = 896;
    static constexpr int IDC_IMPORT = 895;

    // List columns.
    enum { ColNumber, ColView, ColName, ColDelete, ColCode, ColState };

    explicit Dlg_Sign_Lib(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Pic_Button m_Export;
    Pic_Button m_Import;
    Pic_Button m_New;
    Sign_Library Library; // the working copy, owned
    ListCtrl_RodozAzad m_List;
    std::wstring Path;
    ui::ToolTipCtrl m_ToolTip;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool PreTranslateMessage(ui::Msg* msg) override;
    bool OnInitDialog() override;
    // Stores the path in the configuration, then the working copy in name
    // order in the file, then reloads Sign_GlobalLibrary from it. A failed
    // write of the library keeps the dialog open.
    void OnOK() override;

    // Rows anew from the working copy, row i showing entry i.
    void FillList();
    // A signature captured in the drawing, named, appended and selected.
    void AddSignature();
    void OnImport();
    void OnExport();
    // A click on a cell: view, rename, delete, code or state by its column.
    void OnListClick(ui::NotifyHeader* header);
    void OnListDoubleClick(ui::NotifyHeader* header);
    // A press in the path link chooses another library file.
    void OnPathClick(ui::Point p);

private:
    void ShowState(int row);
    ui::Font m_BoldFont;
};
