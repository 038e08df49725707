/*
 * Shows the system folder browser with an edit box added above its folder tree and checks the
 * typed path on OK. The browser calls BrowseCallbackProc with the picker as data: on
 * initialisation the picker subclasses the browser window with CPathDialogSub, hides the status
 * text and creates the edit box; on each selection change it copies a drive path into m_PathName,
 * the status line and the edit box. Typing updates m_PathName and the OK button. OK runs
 * ConfirmFolder, which validates each component, asks before creating a missing folder and creates
 * it level by level, and DoModal returns 1 only when that passed.
 */
#include "core/path_dialog.h"

#include "os/file_system.h"

#include "ui/common_dialogs.h"

namespace {

const wchar_t* const kMsgInvalid = L"The folder: %s /n/n is invalid. Please reenter.";
const wchar_t* const kMsgCannotCreate = L"The folder: %s /n/n can not be created. Please double check.";
const wchar_t* const kMsgAskCreate =
    L"The folder: %s /n/n does not exist. Do you want the folder to be created?";

// Only the first "%s" is replaced; a format without one comes back unchanged.
std::wstring withPath(const wchar_t* format, const std::wstring& path) {
    std::wstring text = format;
    std::size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, path);
    return text;
}

bool isDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

// ---- the subclassed browser window -----------------------------------------

CPathDialogSub::CPathDialogSub(CPathDialog* dialog) : m_Dialog(dialog) {
    onCommand(ui::IDOK, [this] { OnOK(); });
    onControl(ui::EN_CHANGE, CPathDialog::IDC_EDITPATH, [this] { OnChangeEditPath(); });
}

void CPathDialogSub::OnOK() {
    m_Dialog->SetPathBuffer(m_Edit ? m_Edit.getWindowText() : std::wstring());
    // Default() runs only on success, so after a failed check the browser stays open and focus
    // goes back to the edit box.
    if (CPathDialog::ConfirmFolder(m_Dialog->m_PathName.c_str()) == 0) {
        m_Dialog->m_Success = true;
        // The browser's own OK ends it.
        Default();
        return;
    }
    if (m_Edit) m_Edit.setFocus();
}

void CPathDialogSub::OnChangeEditPath() {
    m_Dialog->SetPathBuffer(m_Edit ? m_Edit.getWindowText() : std::wstring());
    // OK is enabled only while the typed path is not empty.
    m_Dialog->EnableOK(!m_Dialog->m_PathName.empty());
}

// ---- the picker --------------------------------------------------------------

CPathDialog::CPathDialog(const wchar_t* caption, const wchar_t* title, const wchar_t* initial,
                         ui::Wnd* parent)
    : m_Caption(caption ? caption : L""), m_Title(title ? title : L""), m_Initial(initial ? initial : L""),
      m_Sub(this) {
    // Owner: the parent's top-level window, else the parent itself, else the main window.
    m_Owner = parent ? parent->getTopLevelParent() : nullptr;
    if (parent && !m_Owner) m_Owner = parent;
    if (!m_Owner) m_Owner = ui::mainWindow();
    m_BrowseInfo.owner = m_Owner;
    m_BrowseInfo.title = m_Title;
    m_BrowseInfo.flags = ui::BIF_RETURNONLYFSDIRS | ui::BIF_STATUSTEXT;
    m_BrowseInfo.callback = &CPathDialog::BrowseCallbackProc;
    m_BrowseInfo.data = reinterpret_cast<ui::LParam>(this);
}

// A text longer than the buffer keeps its first PathCapacity - 1 characters: 300 characters become
// 259.
void CPathDialog::SetPathBuffer(const std::wstring& text) {
    // The buffer keeps room for its terminator: a longer text is cut.
    m_PathName = text.substr(0, PathCapacity - 1);
}

void CPathDialog::EnableOK(bool enable) {
    // Before initialisation or after the browser closed the handle is no window and nothing is
    // sent.
    if (ui::isWindow(m_Browser))
        ui::wndFromHandle(m_Browser)->sendMessage(ui::BFFM_ENABLEOK, 0, enable ? 1 : 0);
}

int CPathDialog::BrowseCallbackProc(ui::Hwnd browser, unsigned msg, ui::LParam lp, ui::LParam data) {
    auto* self = reinterpret_cast<CPathDialog*>(data);
    // Null data is ignored; the callback returns 0 for every message.
    if (!self) return 0;
    if (msg == ui::BFFM_INITIALIZED) {
        self->OnInitialized(browser);
    } else if (msg == ui::BFFM_SELCHANGED) {
        // The handle is taken from a selection change as well as from initialisation.
        self->m_Browser = browser;
        self->OnSelChanged(lp);
    }
    return 0;
}

void CPathDialog::OnInitialized(ui::Hwnd browser) {
    m_Browser = browser;
    ui::Wnd* window = ui::wndFromHandle(browser);
    if (!m_Caption.empty()) window->setWindowText(m_Caption);

    // A subclass left from an earlier run is removed before the new browser window is taken.
    if (m_Sub.hwnd()) m_Sub.unsubclassWindow();
    m_Sub.subclassWindow(browser);

    // The browser's status text is hidden while the status messages below still update it.
    if (ui::Wnd* status = window->getDlgItem(IDC_STATUSTEXT)) status->showWindow(ui::SW_HIDE);

    // The edit box lies above the folder tree, as wide as the tree.
    if (ui::Wnd* tree = window->getDlgItem(IDC_FOLDERTREE)) {
        ui::Rect r = tree->getWindowRect();
        window->screenToClient(r);
        // The edit box is 23 pixels tall and ends 4 pixels above the tree.
        ui::Rect edit{r.left, r.top - 27, r.right, r.top - 4};
        // An edit box from an earlier run is destroyed before a new one is created.
        if (m_Sub.m_Edit.hwnd()) m_Sub.m_Edit.destroyWindow();
        m_Sub.m_Edit.createWindow(ui::WindowKind::edit, L"",
                                  ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_TABSTOP | ui::ES_AUTOHSCROLL, edit,
                                  window, IDC_EDITPATH, ui::WS_EX_CLIENTEDGE);
        m_Sub.m_Edit.setFont(window->getFont());
    }

    // Without a start folder the browser opens where it opens by itself.
    if (!m_Initial.empty())
        window->sendMessage(ui::BFFM_SETSELECTION, 1, reinterpret_cast<ui::LParam>(m_Initial.c_str()));
}

void CPathDialog::OnSelChanged(ui::LParam item) {
    std::optional<std::wstring> path = ui::shellItemPath(item);
    // Only paths whose second character is a colon are taken; items without a file-system path, or
    // others, clear the path and disable OK.
    if (!path || path->size() < 2 || (*path)[1] != L':') {
        m_PathName.clear();
        EnableOK(false);
    } else {
        SetPathBuffer(*path);
        EnableOK(true);
    }
    const std::wstring shown = m_PathName;
    if (ui::isWindow(m_Browser))
        ui::wndFromHandle(m_Browser)->sendMessage(ui::BFFM_SETSTATUSTEXT, 0,
                                                  reinterpret_cast<ui::LParam>(shown.c_str()));
    if (m_Sub.m_Edit) m_Sub.m_Edit.setWindowText(shown);
}

int CPathDialog::DoModal() {
    m_BrowseInfo.data = reinterpret_cast<ui::LParam>(this);
    m_Success = false;
    ui::browseForFolder(m_BrowseInfo);
    // Once the browser has returned the handle is dropped, so a later EnableOK sends nothing.
    m_Browser = nullptr;
    // Cancel and a closed browser both give -1.
    return m_Success ? 1 : -1;
}

bool CPathDialog::IsFileNameValid(const std::wstring& name) {
    if (name.empty()) return false;
    auto edge = [](wchar_t c) { return c == L'\t' || c == L' ' || c == L'.'; };
    // A leading or trailing tab, space or full stop rejects the name.
    if (edge(name.front()) || edge(name.back())) return false;
    return name.find_first_of(L"*/:<>?\\|\"") == std::wstring::npos;
}

int CPathDialog::CheckOrCreateFolder(const wchar_t* path, bool checkOnly) {
    if (!path) return 1;
    const std::wstring s = path;
    // Only absolute drive paths like "C:\..." pass; "C:" or "C:folder" is invalid.
    if (s.size() < 3 || !isDriveLetter(s[0]) || s[1] != L':' || s[2] != L'\\') return 1;
    // A bare root "C:\" is usable in check mode; otherwise it is usable only when it exists as a
    // folder, else 2.
    if (s.size() == 3) return checkOnly || os::pathKind(s) == os::PathKind::folder ? 0 : 2;

    // Each component up to the next backslash; an empty one (two backslashes
    // in a row, or a backslash at the end) is invalid.
    std::size_t start = 3;
    // Trace "C:\a\b": components "a" then "b"; when creating, "C:\a" and then "C:\a\b" are created
    // and checked in turn. "C:\a\" ends with an empty component and gives 1.
    for (;;) {
        const std::size_t next = s.find(L'\\', start);
        const std::size_t end = next == std::wstring::npos ? s.size() : next;
        if (!IsFileNameValid(s.substr(start, end - start))) return 1;
        if (!checkOnly) {
            const std::wstring folder = s.substr(0, end);
            // The creation result is not read; what decides is whether a folder stands there
            // afterwards.
            os::createFolder(folder); // an existing folder is fine
            if (os::pathKind(folder) != os::PathKind::folder) return 2;
        }
        if (next == std::wstring::npos) return 0;
        start = next + 1;
    }
}

int CPathDialog::ConfirmFolder(const wchar_t* path) {
    const std::wstring shown = path ? path : L"";
    auto tell = [&shown](int result) {
        if (result == 1) ui::appMessageBox(withPath(kMsgInvalid, shown), ui::MB_OK | ui::MB_ICONWARNING);
        if (result == 2) ui::appMessageBox(withPath(kMsgCannotCreate, shown), ui::MB_OK | ui::MB_ICONWARNING);
        return result;
    };
    // The path is validated without touching the disk, an existing folder passes silently, and
    // only after a yes are the levels created; a no returns -1 with no further message.
    int result = CheckOrCreateFolder(path, true);
    if (result != 0) return tell(result);
    if (os::pathKind(shown) == os::PathKind::folder) return 0;
    if (ui::appMessageBox(withPath(kMsgAskCreate, shown), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return -1;
    result = CheckOrCreateFolder(path, false);
    return result == 0 ? 0 : tell(result);
}
