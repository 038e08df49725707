// The folder picker: the system's folder browser with an edit box above the
// folder tree in which a path can also be typed. On OK the typed folder is
// checked, the user is offered to create it when it is missing, and it is
// created level by level.
#pragma once

#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/wnd.h"

#include <cstddef>
#include <string>

class CPathDialog;

// The window object with which the browser window is subclassed: it takes
// the OK button and the changes of the typed path.
class CPathDialogSub : public ui::Wnd {
public:
    explicit CPathDialogSub(CPathDialog* dialog);

    // The edit box created above the folder tree.
    ui::Edit m_Edit;

private:
    void OnOK();
    void OnChangeEditPath();

    CPathDialog* m_Dialog;
};

class CPathDialog {
public:
    static constexpr int IDC_FOLDERTREE = ui::BROWSER_TREE_ID;
    static constexpr int IDC_STATUSTEXT = ui::BROWSER_STATUS_ID;
    static constexpr int IDC_EDITPATH = ui::BROWSER_EDIT_ID;
    // Room of the path buffer, terminator included: a path keeps at most
    // PathCapacity - 1 characters.
    static constexpr std::size_t PathCapacity = 260;

    // Null texts are not given: no caption, no start folder. A null parent
    // makes the application's main window the owner.
    CPathDialog(const wchar_t* caption, const wchar_t* title, const wchar_t* initial,
                ui::Wnd* parent = nullptr);
    virtual ~CPathDialog() = default;
    CPathDialog(const CPathDialog&) = delete;
    CPathDialog& operator=(const CPathDialog&) = delete;

    // Runs the browser: 1 when OK accepted a folder, -1 otherwise.
    virtual int DoModal();
    // The chosen folder.
    std::wstring GetPathName() const { return m_PathName; }

    // True when the name is not empty, does not begin or end with a tab, a
    // space or a full stop, and holds none of * / : < > ? \ | and no double
    // quotation mark.
    static bool IsFileNameValid(const std::wstring& name);
    // 0 usable, 1 invalid, 2 cannot be created. Unless checkOnly, every
    // missing level of the path is created.
    static int CheckOrCreateFolder(const wchar_t* path, bool checkOnly);
    // 0 when the folder exists or was created; otherwise the reason (1, 2,
    // or -1 when the user declined to create it), after telling the user.
    static int ConfirmFolder(const wchar_t* path);

    // The browser's callback; data is the picker.
    static int BrowseCallbackProc(ui::Hwnd browser, unsigned msg, ui::LParam lp, ui::LParam data);

private:
    friend class CPathDialogSub;
    void OnInitialized(ui::Hwnd browser);
    void OnSelChanged(ui::LParam item);
    // Puts the text into the path buffer, cut to the buffer's room.
    void SetPathBuffer(const std::wstring& text);
    void EnableOK(bool enable);

    std::wstring m_Caption; // empty: not given
    std::wstring m_Title;
    std::wstring m_Initial; // empty: not given
    std::wstring m_PathName;
    ui::Hwnd m_Browser = nullptr;
    CPathDialogSub m_Sub;
    ui::Wnd* m_Owner = nullptr;
    bool m_Success = false;
    ui::BrowseInfo m_BrowseInfo;
};
