// The stamp library dialogs: the manager Dlg_Stamp_Lib (824) over a working
// copy of the stamp library with the two placement options of stamps, and
// the small dialogs of one stamp: Dlg_Stamp (819) completes a new stamp,
// Dlg_StampView (818) shows its picture, Dlg_StampSize (821) changes its
// size and Dlg_Date (820) its validity date. Codes change in Dlg_Psd.
//
// The manager edits its working copy only; the configured path and options,
// the library file and Stamp_GlobalLibrary change on OK alone. When OK cannot
// write the library file the manager stays open with its working copy.
//
// Names identify stamps in the library and in drawings, so a new stamp and a
// rename refuse a name that another stamp of the working copy holds.
#pragma once

#include "sign/stamp_library.h"

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/messages.h"

#include <cstddef>
#include <string>
#include <unordered_set>

// The file in the data folder through which stamp pictures are shown.
std::wstring Stamp_PictureViewPath();
// The stamp library path of the configuration (the data folder's
// "Stamp.kxlib2" when none is set).
std::wstring Stamp_ConfiguredLibraryPath();
// Whether another stamp of the library than self holds the name.
bool Stamp_NameTaken(const Stamp_Library& library, const KX_Stamp* self, const std::wstring& name);
// The cell texts of the manager's list.
std::wstring Stamp_DateText(int date, bool expired);
std::wstring Stamp_SizeText(double width, double height);
std::wstring Stamp_TypeText(int type);

// The picker 1004 of a stamp's date: range the present moment ± 3650 days;
// it shows the stored date when it can, else today. The stored date is kept
// unless it was shown or the user picked a day.
class Stamp_DatePicker {
public:
    static constexpr int IDC_PICKER = 1004;
    ui::DateTimeCtrl m_Picker;
    ui::SystemTime Date;

    // Binds the picker of the dialog (after its controls exist) and shows d.
    void Open(ui::Dialog& dialog, int date);
    // The date to store: the picker's day as yyyymmdd, or the stored one.
    int Result(int stored) const;

private:
    bool m_Shown = false;  // the stored date is on the picker
    bool m_Picked = false; // the user changed the picker
};

// The pictures already told as too large to show, kept for one session of a
// dialog (the manager's, or one stamp dialog's), so that each is told once.
using Stamp_ToldPictures = std::unordered_set<std::size_t>;

// The picture of a stamp as the stamp dialogs show it.
class Stamp_PictureView {
public:
    ui::Image m_Image;
    // Writes the entry's picture to Stamp_PictureViewPath and loads it from
    // there; an entry without picture bytes leaves the image empty, and one whose picture
    // states too many pixels to show leaves it empty, with a message owned
    // by the dialog when the session has not told that picture yet.
    void Load(const KX_Stamp* entry, ui::Wnd* dialog, Stamp_ToldPictures& told);
    // Draws the picture centred into frame 215 in its proportions.
    void Paint(ui::Dialog& dialog) const;
};

// ---- Dlg_Stamp ------------------------------------------------------------------------

class Dlg_Stamp : public ui::Dialog {
public:
    static constexpr int IDD = 819;
    static constexpr int IDC_PICTURE = 215;
    static constexpr int IDC_NAME = 914;
    static constexpr int IDC_CODE = 915;
    static constexpr int IDC_WIDTH = 916;
    static constexpr int IDC_TYPE = 873; // first of the radio group 873 .. 877

    explicit Dlg_Stamp(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Stamp_PictureView m_Picture;
    KX_Stamp* Entry = nullptr;              // set by the caller; not owned
    const Stamp_Library* Library = nullptr; // whose names the new name must not take
    Stamp_ToldPictures m_ToldPictures;
    std::wstring Name;
    int Code = 0;
    Stamp_DatePicker m_Date;
    double Width = 62.0;
    int Type = 0;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    // Refuses an empty or taken name, a code or width out of range; on
    // success the entry takes name, code, date, width, type and the height
    // of the picture's proportions.
    void OnOK() override;
};

// ---- Dlg_StampView --------------------------------------------------------------------

class Dlg_StampView : public ui::Dialog {
public:
    static constexpr int IDD = 818;

    explicit Dlg_StampView(ui::Wnd* parent = nullptr);

    Pic_Button m_Close;
    Stamp_PictureView m_Picture;
    const KX_Stamp* Entry = nullptr; // set by the caller; not owned
    // The session's pictures told as too large (the manager's); null: the
    // dialog's own.
    Stamp_ToldPictures* Told = nullptr;

    bool OnInitDialog() override;
};

// ---- Dlg_StampSize --------------------------------------------------------------------

class Dlg_StampSize : public ui::Dialog {
public:
    static constexpr int IDD = 821;
    static constexpr int IDC_WIDTH = 916;

    explicit Dlg_StampSize(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    KX_Stamp* Entry = nullptr; // set by the caller; not owned
    double Width = 62.0;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    // Refuses a width outside 10 .. 200 mm; else the height follows the
    // width in proportion.
    void OnOK() override;
};

// ---- Dlg_Date -------------------------------------------------------------------------

class Dlg_Date : public ui::Dialog {
public:
    static constexpr int IDD = 820;

    explicit Dlg_Date(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    KX_Stamp* Entry = nullptr; // set by the caller; not owned
    Stamp_DatePicker m_Date;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

// ---- Dlg_Stamp_Lib --------------------------------------------------------------------

class Dlg_Stamp_Lib : public ui::Dialog {
public:
    static constexpr int IDD = 824;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_TILT = 929;
    static constexpr int IDC_BEHIND = 930;
    static constexpr int IDC_PATH = 877;
    static constexpr int IDC_NEW = 897;
    static constexpr int IDC_EXPORT = 896;
    static constexpr int IDC_IMPORT = 895;

    // List columns.
    enum { ColNumber, ColView, ColName, ColDelete, ColCode, ColDate, ColSize, ColType, ColState };

    explicit Dlg_Stamp_Lib(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Pic_Button m_Export;
    Pic_Button m_Import;
    Pic_Button m_New;
    int Today = 0;         // yyyymmdd, the local date at opening
    Stamp_Library Library; // the working copy, owned
    ListCtrl_RodozAzad m_List;
    Stamp_ToldPictures m_ToldPictures; // for the previews of this session
    std::wstring Path;
    int RandomTilt = 0;
    int StampsBehind = 0;
    ui::ToolTipCtrl m_ToolTip;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool PreTranslateMessage(ui::Msg* msg) override;
    bool OnInitDialog() override;
    // Stores path and options in the configuration, the working copy in name
    // order in the file, then reloads Stamp_GlobalLibrary from it. A failed
    // write of the library keeps the dialog open.
    void OnOK() override;

    // Rows anew from the working copy, row i showing entry i.
    void FillList();
    // A stamp from a picture file, completed, appended and selected.
    void AddStamp();
    void OnImport();
    void OnExport();
    void OnListClick(ui::NotifyHeader* header);
    void OnListDoubleClick(ui::NotifyHeader* header);
    // A press in the path link chooses another library file.
    void OnPathClick(ui::Point p);

private:
    void ShowDate(int row);
    void ShowState(int row);
    void Rename(int row);
    void ChooseType(int row);
    ui::Font m_BoldFont;
};
