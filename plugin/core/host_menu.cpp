/*
 * Builds the plug-in's pull-down menu in the host's menu bar. App_BuildMenu locks redrawing, picks
 * the menu group named ACAD (or else the last group), and finds or creates the popup named
 * App_MenuName. It then makes sure the popup shows in the bar and refills it from kMain. kMain
 * holds two submenu entries, which fill populates from kAids and kSettings. Item labels are built
 * by menuLabel from the command's caption and alias.
 */
#include "core/host_menu.h"

#include "core/commands.h"

#include "cad/menus.h"
#include "cad/sysvars.h"
#include "ui/wnd.h"

namespace {

// One menu slot: either an item running Command at Position, or, when Command is 0, a submenu
// captioned Submenu.
struct MenuEntry {
    int Position;
    int Command; // 0: submenu
    const wchar_t* Submenu;
};

// Positions step by two, which leaves each odd position for the separator that fill puts after an
// entry.
const MenuEntry kAids[] = {{0, 7, nullptr},  {2, 8, nullptr},  {4, 15, nullptr},
                           {6, 20, nullptr}, {8, 19, nullptr}, {10, 17, nullptr}};
const MenuEntry kSettings[] = {{0, 14, nullptr}, {2, 3, nullptr}, {4, 6, nullptr},
                               {6, 13, nullptr}, {8, 9, nullptr}, {10, 12, nullptr}};
const MenuEntry kMain[] = {{0, 1, nullptr},  {2, 2, nullptr},   {4, 4, nullptr},
                           {6, 5, nullptr},  {8, 16, nullptr},  {10, 0, L"辅助功能"},
                           {12, 0, L"设置"}, {14, 10, nullptr}, {16, 11, nullptr}};

template <std::size_t N>
void fill(cad::PopupMenu* popup, const MenuEntry (&entries)[N], bool separatorAfterLast) {
    for (std::size_t i = 0; i < N; ++i) {
        const MenuEntry& e = entries[i];
        if (e.Command) {
            App_AddMenuItem(popup, e.Position, e.Command, App_CommandCaption(e.Command),
                            App_FormatCommandName(e.Command) + L" ");
        } else {
            cad::PopupMenuItem* item = popup->addSubMenu(e.Position, e.Submenu);
            cad::PopupMenu* sub = item ? item->subMenu() : nullptr;
            if (sub) {
                // The submenu's table is chosen by its caption: 辅助功能 gets kAids with a closing
                // separator, and any other caption gets kSettings without one.
                if (std::wstring(e.Submenu) == L"辅助功能")
                    fill(sub, kAids, true);
                else
                    fill(sub, kSettings, false);
            }
        }
        // A separator follows every entry except the last, and the last gets one only when
        // separatorAfterLast is set.
        if (i + 1 < N || separatorAfterLast) App_AddMenuSeparator(popup, e.Position + 1);
    }
}

// Locks the main window against redrawing for the life of the object.
class RedrawLock {
public:
    // Redrawing stays off until the lock is destroyed, so the menu is rebuilt without intermediate
    // repaints.
    RedrawLock() : m_Window(ui::mainWindow()) {
        if (m_Window) m_Window->setRedraw(false);
    }
    ~RedrawLock() {
        if (m_Window) m_Window->setRedraw(true);
    }
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;

private:
    ui::Wnd* m_Window;
};

} // namespace

namespace {

// "%s" or "%s--%s" into a buffer of App_MenuLabelCapacity characters.
std::wstring menuLabel(const std::wstring& caption, const std::wstring& alias) {
    std::wstring label = alias.empty() ? caption : caption + L"--" + alias;
    // The capacity counts a terminator, so labels keep at most 199 characters; a 250-character
    // label is cut to 199.
    if (label.size() >= App_MenuLabelCapacity) label.resize(App_MenuLabelCapacity - 1);
    return label;
}

} // namespace

std::wstring App_MenuLabel(int command) {
    return menuLabel(App_CommandCaption(command), App_GetCommandAlias(command));
}

void App_AddMenuItem(cad::PopupMenu* popup, int position, int command, const std::wstring& caption,
                     const std::wstring& macro) {
    popup->addMenuItem(position, menuLabel(caption, App_GetCommandAlias(command)), macro);
}

void App_AddMenuSeparator(cad::PopupMenu* popup, int position) {
    popup->addSeparator(position);
}

void App_ShowMenuInMenuBar(cad::PopupMenu* popup) {
    cad::HostApplication* app = cad::hostApplication();
    cad::MenuBar* bar = app ? app->menuBar() : nullptr;
    if (!bar) return;
    for (int i = 0; i < bar->count(); ++i) {
        cad::PopupMenu* shown = bar->item(i);
        // If a popup of the same name is already in the bar (compared without case), the bar is
        // left as it is.
        if (shown && App_EqualNoCase(shown->nameNoMnemonic(), App_MenuName)) return;
    }
    popup->insertInMenuBar(bar->count());
}

void App_FillMenu(cad::PopupMenu* popup) {
    fill(popup, kMain, false);
}

void App_BuildMenu() {
    RedrawLock lock;
    cad::HostApplication* app = cad::hostApplication();
    cad::MenuGroups* groups = app ? app->menuGroups() : nullptr;
    if (!groups || groups->count() == 0) return;
    cad::MenuGroup* group = nullptr;
    for (int i = 0; i < groups->count() && !group; ++i)
        if (groups->item(i) && App_EqualNoCase(groups->item(i)->name(), L"ACAD")) group = groups->item(i);
    // Without a group named ACAD, the last group is used.
    if (!group) group = groups->item(groups->count() - 1);
    if (!group) return;

    cad::PopupMenu* popup = nullptr;
    for (int i = 0; i < group->menuCount() && !popup; ++i) {
        cad::PopupMenu* m = group->menu(i);
        if (m && App_EqualNoCase(m->nameNoMnemonic(), App_MenuName)) popup = m;
    }
    if (popup) {
        // Items are removed from the end so that each removal does not shift the indices still to
        // visit.
        for (int i = popup->count() - 1; i >= 0; --i) popup->removeItem(i);
        App_ShowMenuInMenuBar(popup);
        App_FillMenu(popup);
        return;
    }
    popup = group->addMenu(App_MenuName);
    if (!popup) return;
    App_ShowMenuInMenuBar(popup);
    App_FillMenu(popup);
    // MENUBAR is set only when the popup is created here, not when an existing popup is refilled.
    cad::setVar(L"MENUBAR", 1);
}
