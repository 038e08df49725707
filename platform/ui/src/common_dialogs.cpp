// Message boxes, file dialogs, the folder browser and the colour dialog.

#include "internal.h"

#include "os/file_system.h"
#include "os/path.h"
#include "ui/common_dialogs.h"
#include "ui/dialog.h"
#include "ui/user.h"

namespace ui {

// ---- message boxes ---------------------------------------------------------------------------

std::vector<int> MessageBoxRequest::buttons() const {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int MessageBoxRequest::defaultButton() const {
    auto b = buttons();
    std::size_t i = ((type & MB_DEFMASK) >> 8);
    return i < b.size() ? b[i] : b[0];
}

const wchar_t* answerName(int id) {
    switch (id) {
    case IDOK:
        return L"ok";
    case IDCANCEL:
        return L"cancel";
    case IDABORT:
        return L"abort";
    case IDRETRY:
        return L"retry";
    case IDIGNORE:
        return L"ignore";
    case IDYES:
        return L"yes";
    case IDNO:
        return L"no";
    default:
        return L"?";
    }
}

int answerFromName(const std::wstring& name) {
    std::wstring n = lowerAscii(name);
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
        if (n == answerName(id)) return id;
    return 0;
}

int messageBox(Wnd* owner, const std::wstring& text, const std::wstring& caption, unsigned type) {
    MessageBoxRequest req;
    req.owner = owner;
    req.text = text;
    req.caption = caption.empty() ? std::wstring(L"错误") : caption;
    req.type = type;
    std::optional<int> answer = currentUser().messageBox(req);
    auto buttons = req.buttons();
    std::wstring line = L"msgbox " + quoteText(req.caption) + L" " + quoteText(req.text) + L" -> ";
    if (answer && std::find(buttons.begin(), buttons.end(), *answer) != buttons.end()) {
        transcript(line + answerName(*answer));
        return *answer;
    }
    int def = req.defaultButton();
    if (answer) noteCannot(L"answer " + std::wstring(answerName(*answer)) + L" to a box without that button");
    noteNotTold(line + answerName(def) + L" (default)");
    return def;
}

int appMessageBox(const std::wstring& text, unsigned type) {
    return messageBox(mainWindow(), text, appName(), type);
}

// ---- file dialogs ----------------------------------------------------------------------------

namespace {

bool isFullPath(const std::wstring& p) {
    return p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) &&
           p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
}

std::wstring parentOf(const std::wstring& p) {
    std::size_t i = p.find_last_of(L"\\/");
    if (i == std::wstring::npos) return {};
    if (i == 2) return p.substr(0, 3);
    return p.substr(0, i);
}

std::wstring lastComponent(const std::wstring& p) {
    std::size_t i = p.find_last_of(L"\\/");
    return i == std::wstring::npos ? p : p.substr(i + 1);
}

} // namespace

std::optional<std::wstring> askFile(const FileDialogRequest& request) {
    const wchar_t* kind = request.save ? L"save" : L"open";
    std::wstring head = std::wstring(L"file ") + kind + L" " + quoteText(request.title) + L" -> ";
    std::optional<std::wstring> answer = currentUser().file(request);
    if (!answer || answer->empty()) {
        transcript(head + L"cancel");
        return std::nullopt;
    }
    std::wstring path = *answer;
    if (!isFullPath(path)) {
        std::wstring base = request.initialFolder;
        if (!base.empty() && base.back() != L'\\') base += L'\\';
        path = base + path;
    }
    if (!request.extension.empty() && lastComponent(path).find(L'.') == std::wstring::npos)
        path += L"." + request.extension;
    std::wstring normal;
    if (os::normalizePath(path, normal) != os::Status::ok) {
        transcript(head + quoteText(path) + L" refused (no valid path); cancel");
        tellCannot(L"file " + quoteText(path) + L" (no valid path)");
        return std::nullopt;
    }
    if (!request.save && os::pathKind(normal) != os::PathKind::file) {
        transcript(head + quoteText(normal) + L" refused (no such file); cancel");
        tellCannot(L"file " + quoteText(normal) + L" (no such file)");
        return std::nullopt;
    }
    if (request.save && os::pathKind(parentOf(normal)) != os::PathKind::folder) {
        transcript(head + quoteText(normal) + L" refused (no such folder); cancel");
        tellCannot(L"file " + quoteText(normal) + L" (no such folder)");
        return std::nullopt;
    }
    if (request.save && os::pathKind(normal) == os::PathKind::folder) {
        transcript(head + quoteText(normal) + L" refused (a folder); cancel");
        return std::nullopt;
    }
    transcript(head + quoteText(normal));
    return normal;
}

// ---- folder browser --------------------------------------------------------------------------

std::optional<std::wstring> shellItemPath(LParam item) {
    auto* s = reinterpret_cast<const ShellItem*>(item);
    if (!s || !s->fileSystem || s->path.empty()) return std::nullopt;
    return s->path;
}

namespace {

struct Browser {
    BrowseInfo info;
    Hwnd window = nullptr;
    bool ended = false;
    std::optional<std::wstring> result;

    int call(unsigned msg, LParam lp) {
        if (!info.callback || !alive(window)) return 0;
        return info.callback(window, msg, lp, info.data);
    }

    Hwnd child(int id) const {
        if (!alive(window)) return nullptr;
        for (Hwnd c : window->children)
            if (c->id == id && alive(c)) return c;
        return nullptr;
    }

    void select(const std::wstring& path) {
        Hwnd tree = child(BROWSER_TREE_ID);
        if (tree) {
            tree->as<TreeState>().selected = path;
            tree->invalid = true;
        }
        ShellItem item{path, true};
        call(BFFM_SELCHANGED, reinterpret_cast<LParam>(&item));
    }

    void end(std::optional<std::wstring> r) {
        ended = true;
        result = std::move(r);
        if (alive(window)) wndFromHandle(window)->showWindow(SW_HIDE);
    }

    // The browser's own handling of messages.
    bool proc(unsigned msg, WParam wp, LParam lp, LResult& r) {
        r = 0;
        switch (msg) {
        case WM_COMMAND: {
            int id = loWord(wp);
            if (id == IDCANCEL) {
                end(std::nullopt);
                return true;
            }
            if (id != IDOK) return false;
            Hwnd edit = child(BROWSER_EDIT_ID);
            Hwnd tree = child(BROWSER_TREE_ID);
            std::wstring text = edit ? edit->text : std::wstring();
            if (text.empty() && tree) text = tree->as<TreeState>().selected;
            if (text.empty()) return true;
            if ((info.flags & BIF_VALIDATE) && os::pathKind(text) != os::PathKind::folder) {
                if (call(BFFM_VALIDATEFAILED, reinterpret_cast<LParam>(text.c_str())) != 0) return true;
                end(std::nullopt);
                return true;
            }
            end(text);
            return true;
        }
        case WM_CLOSE:
            end(std::nullopt);
            return true;
        case BFFM_ENABLEOK:
            if (Hwnd ok = child(IDOK)) wndFromHandle(ok)->enableWindow(lp != 0);
            return true;
        case BFFM_SETSELECTION: {
            const wchar_t* p = reinterpret_cast<const wchar_t*>(lp);
            if (!p) return true;
            std::wstring path = p;
            if (os::pathKind(path) == os::PathKind::folder) select(path);
            r = 1;
            return true;
        }
        case BFFM_SETSTATUSTEXT:
            if (Hwnd st = child(BROWSER_STATUS_ID))
                st->text = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
            return true;
        default:
            return false;
        }
    }
};

} // namespace

std::optional<std::wstring> browseForFolder(const BrowseInfo& info) {
    Browser b;
    b.info = info;
    Hwnd owner =
        info.owner && alive(info.owner->hwnd()) ? topLevelOf(info.owner->hwnd()) : mainWindow()->hwnd();
    unsigned style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    Rect r = rectOf(0, 0, 360, 420);
    b.window = createWindowObj(WindowKind::dialog, L"浏览文件夹", style, r, nullptr, 0, 0);
    b.window->owner = owner;
    b.window->special = [&b](Hwnd, unsigned msg, WParam wp, LParam lp, LResult& res) {
        return b.proc(msg, wp, lp, res);
    };
    Hwnd h = b.window;
    wndFromHandle(h)->centerWindow();
    createWindowObj(WindowKind::label, info.title, WS_CHILD | WS_VISIBLE | SS_LEFT, Rect{10, 8, 344, 40}, h,
                    BROWSER_TITLE_ID, 0);
    createWindowObj(WindowKind::label, L"",
                    WS_CHILD | SS_LEFT | ((info.flags & BIF_STATUSTEXT) ? WS_VISIBLE : 0u),
                    Rect{10, 42, 344, 56}, h, BROWSER_STATUS_ID, 0);
    createWindowObj(WindowKind::tree, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP,
                    Rect{10, 60, 344, 300}, h, BROWSER_TREE_ID, 0);
    if (info.flags & BIF_EDITBOX)
        createWindowObj(WindowKind::edit, L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                        Rect{10, 310, 344, 332}, h, BROWSER_EDIT_ID, 0);
    createWindowObj(WindowKind::button, L"确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                    Rect{170, 345, 250, 370}, h, IDOK, 0);
    createWindowObj(WindowKind::button, L"取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                    Rect{260, 345, 340, 370}, h, IDCANCEL, 0);
    bool ownerWasEnabled = owner && owner->enabledFlag();
    if (ownerWasEnabled) owner->style |= WS_DISABLED;

    b.call(BFFM_INITIALIZED, 0);
    if (alive(h) && !b.ended) {
        wndFromHandle(h)->showWindow(SW_SHOW);
        FolderRequest req{info.title, info.owner};
        std::optional<std::wstring> answer = currentUser().folder(req);
        std::wstring head = L"folder " + quoteText(info.title) + L" -> ";
        if (answer && !answer->empty() && alive(h) && !b.ended) {
            std::wstring path = *answer;
            std::wstring normal;
            if (os::normalizePath(path, normal) == os::Status::ok) path = normal;
            if (os::pathKind(path) == os::PathKind::folder)
                sendTo(h, BFFM_SETSELECTION, 1, reinterpret_cast<LParam>(path.c_str()));
            Hwnd edit = b.child(BROWSER_EDIT_ID);
            if (edit && alive(edit) && edit->visibleFlag()) {
                Rect er = windowRectScreen(edit);
                mouseButton(er.center(), WM_LBUTTONDOWN, WM_LBUTTONUP, false);
                if (alive(edit)) {
                    sendTo(edit, EM_SETSEL, 0, -1);
                    sendTo(edit, EM_REPLACESEL, 1, reinterpret_cast<LParam>(path.c_str()));
                }
            }
            Hwnd ok = b.child(IDOK);
            if (alive(h) && !b.ended && ok && enabledInTree(ok)) {
                mouseButton(windowRectScreen(ok).center(), WM_LBUTTONDOWN, WM_LBUTTONUP, false);
            } else if (alive(h) && !b.ended) {
                noteCannot(L"folder " + quoteText(path) + L" (OK is disabled)");
            }
            Msg posted;
            while (peekMessage(posted, true))
                if (!preTranslate(posted)) dispatchMessage(posted);
            if (!b.ended) noteCannot(L"folder " + quoteText(path) + L" (the browser kept it open); cancel");
        }
        if (alive(h) && !b.ended)
            sendTo(h, WM_COMMAND, static_cast<WParam>(makeLong(IDCANCEL, BN_CLICKED)), 0);
        if (!b.ended) b.end(std::nullopt);
        transcript(head + (b.result ? quoteText(*b.result) : std::wstring(L"cancel")));
    }
    if (alive(h)) {
        h->special = nullptr;
        destroyWindowObj(h);
    }
    if (ownerWasEnabled && alive(owner)) owner->style &= ~WS_DISABLED;
    return b.result;
}

// ---- colour dialog -----------------------------------------------------------------------------

std::optional<Color> chooseColor(const ColorRequest& request) {
    std::optional<Color> c = currentUser().color(request);
    if (c)
        transcript(L"color -> " + std::to_wstring(redOf(*c)) + L"," + std::to_wstring(greenOf(*c)) + L"," +
                   std::to_wstring(blueOf(*c)));
    else
        transcript(L"color -> cancel");
    return c;
}

} // namespace ui
