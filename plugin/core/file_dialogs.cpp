// The file and folder dialogs of the path helpers, with the folders they
// remember, and the missing-file message.
#include "core/file_helpers.h"

#include "core/app_folders.h"
#include "os/file_system.h"
#include "ui/messages.h"

#include <optional>

namespace {

// The part of a path up to and including its last backslash; empty when it
// has none.
std::wstring folderOf(const std::wstring& path) {
    // Example: C:\dwg\a.pdf gives C:\dwg\, and a bare name gives an empty string.
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::optional<std::wstring> askFile(bool save, const std::wstring& title, const std::wstring& initialFolder,
                                    const std::wstring& proposed, const std::wstring& extension) {
    ui::FileDialogRequest request;
    request.save = save;
    request.title = title;
    request.initialFolder = initialFolder;
    request.defaultName = proposed;
    request.extension = extension;
    std::optional<std::wstring> chosen = ui::askFile(request);
    // An empty answer is treated like a cancel, so callers receive no value.
    if (chosen && chosen->empty()) chosen.reset();
    return chosen;
}

} // namespace

bool File_PickFolder(ui::Wnd* owner, const std::wstring& title, std::wstring& folder) {
    const std::wstring start = App_LastPickedFolder; // stays alive while the browser runs
    ui::BrowseInfo info;
    info.owner = owner;
    info.title = title;
    info.flags = ui::BIF_NEWDIALOGSTYLE | ui::BIF_EDITBOX | ui::BIF_VALIDATE | ui::BIF_RETURNONLYFSDIRS;
    info.callback = File_BrowseCallback;
    // The browser receives the start folder as a pointer in its data, and File_BrowseCallback
    // reads it back from there.
    info.data = reinterpret_cast<ui::LParam>(start.c_str());
    const std::optional<std::wstring> chosen = ui::browseForFolder(info);
    if (!chosen || chosen->empty()) return false;
    folder = *chosen;
    // Only a chosen folder replaces the remembered one; a cancel leaves it as it was.
    App_LastPickedFolder = *chosen;
    return true;
}

int File_BrowseCallback(ui::Hwnd browser, unsigned msg, ui::LParam lp, ui::LParam data) {
    (void)lp;
    // Acts only on the browser's initial message, and only when a start folder was passed.
    if (msg != ui::BFFM_INITIALIZED || data == 0) return 0;
    const wchar_t* start = reinterpret_cast<const wchar_t*>(data);
    // An empty remembered folder leaves the browser's default selection in place.
    if (*start == L'\0') return 0;
    // A wParam of 1 tells the browser that the data is a path string, not an item list.
    if (ui::Wnd* wnd = ui::wndFromHandle(browser)) wnd->sendMessage(ui::BFFM_SETSELECTION, 1, data);
    return 0;
}

bool File_AskOpenPath(const std::wstring& title, const std::wstring& extension, std::wstring& path) {
    // Starts in the last folder used and remembers the folder of the chosen file.
    const std::optional<std::wstring> chosen = askFile(false, title, App_LastFileFolder, L"", extension);
    if (!chosen) return false;
    path = *chosen;
    App_LastFileFolder = folderOf(*chosen);
    return true;
}

bool File_AskOpenPathAt(const std::wstring& title, const std::wstring& extension, std::wstring& path) {
    // Starts in the folder of the path passed in and leaves the remembered folder unchanged.
    const std::optional<std::wstring> chosen = askFile(false, title, folderOf(path), L"", extension);
    if (!chosen) return false;
    path = *chosen;
    return true;
}

bool File_AskSavePath(const std::wstring& title, const std::wstring& defaultName,
                      const std::wstring& extension, std::wstring& path) {
    std::wstring proposed;
    if (App_LastFileFolder.empty()) {
        proposed = defaultName;
    } else if (App_LastFileFolder.back() == L'\\') {
        proposed = App_LastFileFolder + defaultName;
    } else {
        proposed = App_LastFileFolder + L"\\" + defaultName;
    }
    // The dialog opens in that folder and suggests the joined path as the name.
    const std::optional<std::wstring> chosen = askFile(true, title, folderOf(proposed), proposed, extension);
    if (!chosen) return false;
    path = *chosen;
    App_LastFileFolder = folderOf(*chosen);
    return true;
}

bool File_AskSavePathAt(const std::wstring& title, std::wstring& path, const std::wstring& extension) {
    const std::optional<std::wstring> chosen = askFile(true, title, folderOf(path), path, extension);
    if (!chosen) return false;
    path = *chosen;
    return true;
}

bool File_CheckExists(const std::wstring& path, bool report) {
    // Reports only when asked; the message names the missing path and appears over the main
    // window.
    if (os::exists(path)) return true;
    if (report) {
        std::wstring text = L"文件 < ";
        text += path;
        text +=
            L" > 缺失!\n\n该文件可能被杀毒软件错删\n\n可在杀毒软件中恢复该文件\n或重新安装Korvix批打印软件\n"
            L"（原软件不用卸载，直接覆盖安装即可）\n\n并将该文件放入杀毒软件的信任区";
        ui::messageBox(ui::mainWindow(), text, L"文件缺失报错", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    return false;
}
