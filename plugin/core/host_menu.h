// The pull-down menu "K_批打印" in the host's menu bar, built through the
// host's menu automation. Every item runs its command's name followed by a
// blank and shows the command's caption, with its quick-command alias after
// two hyphens when it has one.
#pragma once

#include <string>

namespace cad {
class PopupMenu;
}

inline constexpr const wchar_t* App_MenuName = L"K_批打印";
// Room of a menu label, terminator included.
inline constexpr std::size_t App_MenuLabelCapacity = 200;

// Finds or creates the popup, shows it in the menu bar and fills it anew.
void App_BuildMenu();
// Adds the layout's items, separators and submenus in position order.
void App_FillMenu(cad::PopupMenu* popup);
void App_AddMenuItem(cad::PopupMenu* popup, int position, int command, const std::wstring& caption,
                     const std::wstring& macro);
void App_AddMenuSeparator(cad::PopupMenu* popup, int position);
// Inserts the popup at the end of the menu bar unless the bar holds a popup
// of its name already.
void App_ShowMenuInMenuBar(cad::PopupMenu* popup);
// The label of a command's item: "%s" or "%s--%s", cut to 199 characters.
std::wstring App_MenuLabel(int command);
