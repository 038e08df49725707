// The paper picker of a frame definition, shared by the library's list and
// the entry of a new definition: the ten A4 to A0 and lengthened entries, an
// eleventh entry for a current paper outside those families, and the picker's
// own custom-paper entry.
#pragma once

class TK_Customization;

namespace ui {
class Wnd;
}

// What the user did in the picker.
enum TkLib_PaperPick {
    TkLib_PaperCancelled,       // the picker was cancelled: nothing changed
    TkLib_PaperChanged,         // a paper type or a typed size replaced the paper
    TkLib_PaperKept,            // the current paper's own entry: nothing changed
    TkLib_PaperTypingCancelled, // the custom entry, then the custom-paper dialog cancelled
};

// Runs the picker titled "选  择  纸  张" in two columns, 270 pixels wide, on the
// definition's paper. A paper of the A4 to A0 families proposes its
// lengthened entry; any other paper is added as an eleventh entry (its
// display text) and proposed. An entry 0-9 makes the paper of that type for
// the plot range when it is entered, else for the frame range; the custom
// entry opens the custom-paper dialog on the paper's sides, whose two values
// become the long and the short side.
TkLib_PaperPick TkLib_PickDefinitionPaper(TK_Customization& definition, ui::Wnd* parent);
