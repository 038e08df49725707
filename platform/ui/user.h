#pragma once
// The scripted user and the transcript.
//
// Every place where a person would act asks the installed User: a modal dialog that is
// shown, a modeless dialog when it is shown or while the host waits, a message box, a file,
// folder or colour dialog, a popup chooser or popup menu. Tests install a User written
// in C++; the host program installs a ScriptUser (ui/script_user.h) reading a UI
// script. What the user leaves alone ends as Esc would end it (a message box: its
// default button) and is written to the transcript.
//
// Transcript lines (texts quoted, with \n for line breaks):
//   dialog 825 "打印设置"                       a dialog is shown
//   msgbox "Korvix" "不能为空 !" -> ok           a message box and its answer
//   file open "请选择..." -> "C:\a\b.png"        a file dialog and its answer (or cancel)
//   folder "请选择..." -> "D:\out"               the folder browser
//   color -> 255,0,0                             the colour dialog
//   choose "自动遍历" -> 2 "布局+模型"           a popup chooser or popup menu
//   not told: dialog 825 ended as Esc            what the user left alone
//   cannot: click 880 (disabled)                 an action that could not be done
//   dump ... (see dumpDialog)

#include "ui/common_dialogs.h"
#include "ui/dialog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// What a user can do in a dialog: the actions of a person, each with the messages that
// person's action makes. Actions on a control that is missing, hidden or disabled (or
// on an ended dialog) do nothing, return false and are written to the transcript.
class DialogAccess {
public:
    explicit DialogAccess(Dialog& dialog);
    Dialog& dialog() { return dialog_; }
    int templateId() const;
    std::wstring caption() const;
    bool ended() const;

    // A check box to the state (clicked when it differs); a radio button: 1 clicks it.
    bool check(int id, int state);
    // Types into an edit, an editable combo box or a date picker ("yyyy-mm-dd"): the
    // control gets the focus, its text is replaced, the change is notified.
    bool setText(int id, const std::wstring& text);
    // Picks entry n: combo box or list box item, report list row, tab, slider position.
    bool select(int id, int n);
    // Clicks on a report list cell (the row is scrolled into view first).
    bool clickCell(int id, int row, int col);
    bool doubleClickCell(int id, int row, int col);
    bool rightClickCell(int id, int row, int col);
    bool clickHeader(int id, int col);
    // Clicks at the centre of a control (a button, a picture, a label; statics without
    // SS_NOTIFY pass the click to the dialog).
    bool click(int id);
    bool doubleClick(int id);
    // Mouse actions at a point of the dialog's client area.
    bool moveMouse(Point client);
    bool clickAt(Point client);
    bool doubleClickAt(Point client);
    bool rightClickAt(Point client);
    // A key press (down and up) at the window with the focus.
    bool pressKey(int vk);
    // Writes the dump to the transcript and returns it.
    std::wstring dump();

private:
    Wnd* usable(int id, const wchar_t* action);
    bool mouseClick(Point screen, bool right, bool twice);
    Dialog& dialog_;
};

struct ChooserRequest {
    bool menu = false;  // a popup menu (else a popup chooser dialog)
    int resourceId = 0; // the menu resource or the chooser's template
    std::wstring title;
    std::vector<std::wstring> items; // for menus: the command items, in order
    std::vector<int> commandIds;     // for menus: their command ids
    int proposed = -1;
};

struct FolderRequest {
    std::wstring title;
    Wnd* owner = nullptr;
};

class User {
public:
    virtual ~User() = default;
    // A modal dialog waits for the person; act through dlg, then return.
    virtual void dialog(DialogAccess& dlg) { (void)dlg; }
    // A modeless dialog, offered when it is shown and whenever the host waits for input
    // (offerModelessDialogs); true when the user acted.
    virtual bool modelessDialog(DialogAccess& dlg) {
        (void)dlg;
        return false;
    }
    virtual std::optional<int> messageBox(const MessageBoxRequest& box) {
        (void)box;
        return std::nullopt;
    }
    virtual std::optional<std::wstring> file(const FileDialogRequest& request) {
        (void)request;
        return std::nullopt;
    }
    virtual std::optional<std::wstring> folder(const FolderRequest& request) {
        (void)request;
        return std::nullopt;
    }
    virtual std::optional<Color> color(const ColorRequest& request) {
        (void)request;
        return std::nullopt;
    }
    // A popup chooser or popup menu: the index of the item chosen.
    virtual std::optional<int> choose(const ChooserRequest& request) {
        (void)request;
        return std::nullopt;
    }
};

// The installed user (a user that does nothing when none was set).
void setUser(std::shared_ptr<User> user);
User& currentUser();

// Offers every shown, enabled modeless dialog to the user once (what the host calls while
// it waits for input). A modeless dialog is also offered each time it is shown (unless
// the user is acting on a dialog at that moment). Returns whether the user acted.
bool offerModelessDialogs();

// An action of the user that cannot be done (a control that is missing, hidden or disabled,
// an item a list or menu does not have, a button a message box does not have, a file or
// folder that cannot be chosen): written to the transcript as "cannot: WHAT", and the
// listener is told (the host program fails its UI script on each).
void noteCannot(const std::wstring& what);
void setCannotListener(std::function<void(const std::wstring& what)> listener);

// Every question the user was not told to answer (a dialog, message box, file, folder or
// colour dialog, chooser or menu that ended as Esc, a message box with its default button):
// written to the transcript as "not told: ...", and the listener is told that line without
// its "not told: " (the host program writes it to standard error too, so that a scripted run
// shows it did not go as asked).
void setUnansweredListener(std::function<void(const std::wstring& line)> listener);

// The transcript sink; without one, lines are dropped.
void setTranscript(std::function<void(const std::wstring& line)> sink);
void transcript(const std::wstring& line);
// A text in double quotes as transcripts and dumps write texts: a double quote as \",
// line breaks and tabs as \n, \r and \t; backslashes stand as they are (Windows paths).
std::wstring quoteText(const std::wstring& text);

// The dump of a window and its controls, one line per control with its state, and one
// line per list row:
//   dump dialog 825 "打印设置"
//     927 check "打印线宽" checked
//     886 combo sel=1 "  2" items=5
//     1164 list rows=2 cols=2 ["序 号"|"名称"]
//       row 0 selected ["1"|"a"]
// Hidden controls are marked "hidden", disabled ones "disabled".
std::wstring dumpWindow(Wnd* window);

} // namespace ui
