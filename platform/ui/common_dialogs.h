#pragma once
// Message boxes, file dialogs, the folder browser and the colour dialog. Nobody sits at
// the screen: each of them asks the scripted user (ui/user.h) and writes what happened
// to the transcript.

#include "ui/wnd.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// ---- message boxes -------------------------------------------------------------------
struct MessageBoxRequest {
    Wnd* owner = nullptr;
    std::wstring text;
    std::wstring caption;
    unsigned type = MB_OK; // buttons | icon | default button
    // The answers the box offers (IDOK, IDCANCEL, IDYES, IDNO, ...) in order.
    std::vector<int> buttons() const;
    // The box's default answer (MB_DEFBUTTONn of buttons()).
    int defaultButton() const;
};
// Shows a message box: the user's answer when it is one of the box's buttons, else the
// box's default button (written to the transcript as not told). An empty caption
// becomes "错误" as the system writes it.
int messageBox(Wnd* owner, const std::wstring& text, const std::wstring& caption, unsigned type);
// The class library's message box: caption appName(), owner the main window.
int appMessageBox(const std::wstring& text, unsigned type = MB_OK);
// Words of answers: "ok", "cancel", "yes", "no", "abort", "retry", "ignore".
const wchar_t* answerName(int id);
int answerFromName(const std::wstring& name); // 0 when unknown

// ---- file dialogs ----------------------------------------------------------------------
struct FileDialogRequest {
    Wnd* owner = nullptr;
    bool save = false;
    std::wstring title;
    std::wstring initialFolder; // Windows path; may be empty
    std::wstring defaultName;   // proposed file name (or full path) for save
    std::wstring extension;     // without the dot; empty = any
};
// Asks for a file. The answer is taken relative to the initial folder when it is not a
// full path, and gets ".extension" when it has no extension. An open dialog accepts only
// an existing file, a save dialog only a path whose folder exists; a refused answer
// ends the dialog as Cancel would (written to the transcript).
std::optional<std::wstring> askFile(const FileDialogRequest& request);

// ---- folder browser --------------------------------------------------------------------
constexpr unsigned BIF_RETURNONLYFSDIRS = 0x1;
constexpr unsigned BIF_STATUSTEXT = 0x4;
constexpr unsigned BIF_EDITBOX = 0x10;
constexpr unsigned BIF_VALIDATE = 0x20;
constexpr unsigned BIF_NEWDIALOGSTYLE = 0x40;
constexpr unsigned BIF_USENEWUI = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;

// Callback messages.
constexpr unsigned BFFM_INITIALIZED = 1;
constexpr unsigned BFFM_SELCHANGED = 2;
constexpr unsigned BFFM_VALIDATEFAILED = 4;
// Messages to the browser window.
constexpr unsigned BFFM_ENABLEOK = WM_USER + 101;      // lParam: enable
constexpr unsigned BFFM_SETSELECTION = WM_USER + 103;  // lParam: const wchar_t* path
constexpr unsigned BFFM_SETSTATUSTEXT = WM_USER + 104; // lParam: const wchar_t* text

// Control ids inside the browser window.
constexpr int BROWSER_TREE_ID = 14145;
constexpr int BROWSER_TITLE_ID = 14146;
constexpr int BROWSER_STATUS_ID = 14147;
constexpr int BROWSER_EDIT_ID = 14148;

// What BFFM_SELCHANGED's lParam points at: the selected item.
struct ShellItem {
    std::wstring path;      // file-system path ("" for a virtual item)
    bool fileSystem = true; // false for network places, virtual folders
};
// The file-system path of a selected item (from the callback's lParam), or nothing.
std::optional<std::wstring> shellItemPath(LParam item);

struct BrowseInfo {
    Wnd* owner = nullptr;
    std::wstring title; // the instruction text above the tree
    unsigned flags = BIF_RETURNONLYFSDIRS;
    // Called with the browser window, BFFM_INITIALIZED / BFFM_SELCHANGED /
    // BFFM_VALIDATEFAILED, the message's parameter and `data`.
    std::function<int(Hwnd browser, unsigned msg, LParam lp, LParam data)> callback;
    LParam data = 0;
};
// Runs the folder browser: a window with the title text, the folder tree (14145), a
// hidden status text (14147) when BIF_STATUSTEXT, an edit box (14148) with BIF_EDITBOX,
// OK (1) and Cancel (2). The user's answer is selected in the tree (when it is an
// existing folder), typed into the edit box (when there is one) and confirmed with OK.
// OK's own behaviour returns the edit box's text (when there is one and it is not
// empty) or the selected folder; with BIF_VALIDATE a text that is no existing folder
// goes to the callback as BFFM_VALIDATEFAILED and keeps the browser open unless the
// callback answers 0. Whatever keeps it open ends as Cancel. Nothing when cancelled.
std::optional<std::wstring> browseForFolder(const BrowseInfo& info);

// ---- colour dialog -----------------------------------------------------------------------
struct ColorRequest {
    Wnd* owner = nullptr;
    Color initial = 0;
};
std::optional<Color> chooseColor(const ColorRequest& request);

} // namespace ui
