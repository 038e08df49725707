/*
 * Handles the lineweight button beside a plot-style combo box. The table name loses its leading
 * blanks, is looked up in the plot-style folders, and is compared without case against the
 * plug-in's three table names. For those tables, a Dlg_Options chooser edits the choice kept in
 * ZUzuz_Config.StyleLineweightChoice, and PlotCfg_WriteCtb rewrites the table. Any other table,
 * and the editor choice, start the host's styexe.exe and wait for it to close. After that,
 * PlotCfg_RefillStyleCombo reloads the combo box and its selected index when the style list has
 * grown.
 */
#include "paper/plotcfg_ctb_edit.h"

#include "paper/plotcfg_ctb.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotcfg_pc3.h"

#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/config.h"
#include "core/ui_options.h"

#include "os/file_system.h"
#include "os/shell.h"

#include "ui/controls.h"
#include "ui/messages.h"

#include <cwctype>

namespace {

// Compares one code unit at a time after std::towlower, and strings of different length never
// match: "A.ctb" equals "a.CTB" but not "a.ctb ".
bool sameWithoutCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// Kind 1-3 of one of the plug-in's own tables by its file name (without
// regard to case), 0 for any other table.
int ownTableKind(const std::wstring& fileName) {
    // PlotCfg_CtbFileName(k + 1) yields the file names of kinds 1-3 in turn.
    for (int k = 0; k < 3; ++k)
        if (sameWithoutCase(fileName, PlotCfg_CtbFileName(k + 1))) return k + 1;
    return 0;
}

} // namespace

void PlotCfg_EditCtbLineweight(ui::Wnd* owner, const std::wstring& tableName, ui::ComboBox* combo,
                               int& selected) {
    // The combo box shows every name after a blank.
    const std::size_t first = tableName.find_first_not_of(L' ');
    // A name that is empty or made only of blanks becomes empty and ends the call.
    const std::wstring name = first == std::wstring::npos ? std::wstring() : tableName.substr(first);
    if (name.empty()) return;

    std::wstring path;
    // Folders are tried in list order and the first regular file of that name wins; a folder that
    // happens to have that name is passed over.
    for (const std::wstring& folder : PlotCfg_SplitList(App_PrinterStyleFolders)) {
        const std::wstring candidate = folder + L"\\" + name;
        if (os::pathKind(candidate) == os::PathKind::file) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) return;

    // The file name is the part after the last backslash, which every candidate path holds.
    const int kind = ownTableKind(path.substr(path.rfind(L'\\') + 1));
    if (kind != 0) {
        // Bound by reference, so the chooser's answer goes straight into the configuration record.
        int& remembered = ZUzuz_Config.StyleLineweightChoice[kind - 1];
        App_ResourceScope resources; // the chooser's template is the plug-in's own
        Dlg_Options chooser(owner);
        chooser.ExtraColumns = 1;
        chooser.Width = 220;
        chooser.Title = L"修改<" + PlotCfg_CtbFileName(kind) + L">的打印线宽";
        for (int choice = 0; choice < PlotCfg_ChoiceCount; ++choice)
            chooser.Items.push_back(PlotCfg_LineweightChoiceText(choice));
        chooser.Chosen = remembered;
        // Cancelling leaves both the remembered choice and the table unchanged, and the editor is
        // not started.
        if (chooser.DoModal() != ui::IDOK) return;
        remembered = chooser.Chosen;
        // The editor choice is remembered as well, and the code then falls through to the host's
        // editor.
        if (remembered != PlotCfg_ChoiceEditor) {
            // A failed write is reported inside PlotCfg_WriteCtb; the new choice stays remembered
            // either way.
            PlotCfg_WriteCtb(path, kind, remembered);
            return;
        }
    }

    // The host's own editor, waited for until the user closes it.
    os::startAndWait(App_HostFolder + L"\\styexe.exe", L"\"" + path + L"\"", App_HostFolder);

    // A table added in the editor shows in the combo box.
    Layout_DocumentLock lock;
    // Built while the document lock is held; its StyleSheets list is what the combo box is
    // compared against.
    Layout_PlotSettings settings;
    // Without a combo box the editor still runs, but nothing is refilled.
    if (combo != nullptr) PlotCfg_RefillStyleCombo(*combo, settings.StyleSheets, name, selected);
}

void PlotCfg_RefillStyleCombo(ui::ComboBox& combo, const std::vector<std::wstring>& styleSheets,
                              const std::wstring& tableName, int& selected) {
    // With 10 tables and 10 items nothing changes; with 11 tables and 10 items the box is cleared
    // and refilled.
    if (static_cast<int>(styleSheets.size()) <= combo.getCount()) return;
    const std::size_t first = tableName.find_first_not_of(L' ');
    const std::wstring name = first == std::wstring::npos ? std::wstring() : tableName.substr(first);
    combo.resetContent();
    int found = -1;
    for (std::size_t i = 0; i < styleSheets.size(); ++i) {
        combo.addString(L" " + styleSheets[i]);
        // Only the first name equal without case counts. The comparison uses the name without its
        // leading blanks, while each item gets one leading blank.
        if (found < 0 && sameWithoutCase(styleSheets[i], name)) found = static_cast<int>(i);
    }
    if (found >= 0) selected = found;
    if (selected < 0) selected = 0;
}
