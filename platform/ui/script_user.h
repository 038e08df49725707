#pragma once
// A user that follows a UI script: the answers are consumed in order.
//
//   dialog ID              acts on the next dialog with this template id when it is shown:
//     check ID 0|1           a check box or radio button
//     text ID "..."          types into an edit, editable combo or date picker ("yyyy-mm-dd")
//     select ID N            combo box / list box item, list row, tab, slider position
//     cell ID ROW COL        clicks a report list cell
//     dblcell ID ROW COL     double-clicks a report list cell (ROW -1: the empty area)
//     rcell ID ROW COL       right-clicks a report list cell
//     header ID COL          clicks a report list column header
//     click ID               clicks a control (button, picture, label)
//     key NAME               presses a key: enter, esc, space, tab, up, down, left, right,
//                            pgup, pgdn, home, end, del, f1..f12, a letter or a digit
//     dump                   writes the dialog's dump to the transcript
//   end
//   msgbox yes|no|ok|cancel|abort|retry|ignore    answers the next message box
//   file "PATH"            answers the next file dialog ("" or cancel: Cancel)
//   folder "PATH"          answers the next folder browser
//   color R G B            answers the next colour dialog
//   choose N               answers the next popup chooser or popup menu (0-based item)
//   cancel                 cancels the next file, folder, colour dialog or chooser
//
// A dialog opened from another dialog (or a message box, file dialog, chooser it raises)
// may be answered inside the outer block, right after the action that opens it:
//   dialog 806
//     click 899
//     dialog 826            the dialog button 899 opens, answered in place
//       click 1
//     end
//     click 1
//   end
// Such entries are put first in line when the action before them is done; written after
// the outer block's "end" instead, they are used in the same order.
// Texts are in double quotes; inside them \" is a double quote and \\ a backslash, every
// other backslash stands for itself (so Windows paths are written as they are).
// Blank lines and lines starting with "#" are skipped. A request answers only with the
// next entry of the script, and only when it is of the request's kind (a dialog block
// also by its id); otherwise the entry waits and the request is not told (Esc, or the
// message box's default). A dialog block's actions are read whole before they are done,
// so that the requests they raise (a message box after OK) take the entries after it.
// Modeless dialogs take the next entry when it is a block for their id, when they are
// shown and when the host offers them while it waits for input.
// An action that cannot be done stops the script (stop(), called by whoever hears of it):
// the rest of the block is not done and no later entry answers anything.

#include "ui/user.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ScriptUser : public User {
public:
    // Lines come from the source until it answers false. When interactive, the dump of a
    // dialog is written to the transcript before its entry is read (a person at a
    // terminal types the actions after seeing it).
    using LineSource = std::function<bool(std::wstring& line)>;
    explicit ScriptUser(LineSource source, bool interactive = false);
    // A script held in memory.
    static std::shared_ptr<ScriptUser> fromText(const std::wstring& text);
    // A script file (UTF-8) at a Linux path; null and a message when it cannot be read.
    static std::shared_ptr<ScriptUser> fromFile(const std::string& linuxPath, std::wstring* error = nullptr);

    void dialog(DialogAccess& dlg) override;
    bool modelessDialog(DialogAccess& dlg) override;
    std::optional<int> messageBox(const MessageBoxRequest& box) override;
    std::optional<std::wstring> file(const FileDialogRequest& request) override;
    std::optional<std::wstring> folder(const FolderRequest& request) override;
    std::optional<Color> color(const ColorRequest& request) override;
    std::optional<int> choose(const ChooserRequest& request) override;

    // Entries not consumed yet (read so far).
    std::size_t pendingEntries() const { return entries_.size(); }
    // Stops the script where it stands: the actions and entries after the one taken last are
    // dropped, and every later request ends as it does without an answer.
    void stop();
    bool stopped() const { return stopped_; }
    // The template ids of the modeless dialogs shown now, in the order of their windows.
    std::vector<int> shownModelessDialogs() const;
    // When the person's input has ended, a modeless dialog still shown is a question left
    // unanswered: "not told: dialog ID left open at the end of the input".
    void noteDialogLeftOpen(int templateId);
    // Reads the rest of the script now, so that its errors are known before anything runs.
    void readAll();
    // Errors met while reading the script ("line N: ..."), also written to the transcript.
    const std::vector<std::wstring>& errors() const { return errors_; }

    struct Entry;
    struct Action {
        std::wstring verb; // empty: no action, only the entries that answer what comes first
        int id = 0;
        std::vector<int> numbers;
        std::wstring text;
        int line = 0;
        std::vector<Entry> nested; // entries written after it inside the block
    };
    struct Entry {
        std::wstring kind; // dialog, msgbox, file, folder, color, choose, cancel
        int id = 0;
        std::wstring word;
        std::wstring text;
        std::vector<int> numbers;
        std::vector<Action> actions;
        int line = 0;
    };

    // The script line of the entry or dialog action taken last (0 before the first): where
    // an action that cannot be done stands in the script.
    int lastLine() const { return lastLine_; }

    // The entries read and not consumed, in order.
    const std::deque<Entry>& unusedEntries() const { return entries_; }

private:
    const Entry* peek();
    void perform(DialogAccess& dlg, const Entry& entry);
    bool readEntry();
    bool parseEntry(const std::vector<std::wstring>& words, const std::vector<bool>& quoted, Entry& e);
    void readBlock(Entry& e);
    void error(const std::wstring& what);
    LineSource source_;
    bool interactive_;
    std::deque<Entry> entries_;
    std::vector<std::wstring> errors_;
    int lineNo_ = 0;
    int lastLine_ = 0;
    bool exhausted_ = false;
    bool stopped_ = false;
};

} // namespace ui
