#pragma once
// The host's menu automation: menu groups by name, each with its popup menus; popup menus
// with items (commands, separators, submenus); and the menu bar, which shows some popups.
//
// A fresh host has the group "ACAD" with the popups of its own menu bar, and the group
// "CUSTOM" without popups; the menu bar shows the popups of "ACAD". Names are compared
// without regard to case by find; indexes start at 0 and an index past the end appends.
// Every change marks the menus changed (changeCount), so that the host program can print
// the menu bar when it has changed. The MENU command reloads the host's menus: the
// popups that modules added are gone from the groups and from the menu bar.

#include "cad/status.h"

#include <memory>
#include <string>
#include <vector>

namespace cad {

class PopupMenu;

enum class MenuItemType { command, separator, submenu };

class PopupMenuItem {
public:
    MenuItemType type() const { return type_; }
    const std::wstring& label() const { return label_; }
    const std::wstring& macro() const { return macro_; }
    // The submenu of a submenu item (null otherwise).
    PopupMenu* subMenu() const { return sub_.get(); }
    int index() const;
    PopupMenu* parent() const { return parent_; }
    // Runs the item's macro as the person choosing it would: typed at "Command:".
    Status run() const;

private:
    friend class PopupMenu;
    MenuItemType type_ = MenuItemType::command;
    std::wstring label_;
    std::wstring macro_;
    std::unique_ptr<PopupMenu> sub_;
    PopupMenu* parent_ = nullptr;
};

class PopupMenu {
public:
    explicit PopupMenu(const std::wstring& name, PopupMenuItem* owner = nullptr);
    const std::wstring& name() const { return name_; }
    // The name without "&" marks.
    std::wstring nameNoMnemonic() const;
    int count() const { return int(items_.size()); }
    PopupMenuItem* item(int index) const;
    PopupMenuItem* addMenuItem(int index, const std::wstring& label, const std::wstring& macro);
    PopupMenuItem* addSeparator(int index);
    PopupMenuItem* addSubMenu(int index, const std::wstring& label);
    // Deletes the item at the index; outOfRange when there is none.
    Status removeItem(int index);
    // True for popups shown in the menu bar.
    bool onMenuBar() const;
    // Shows the popup in the menu bar at the index (past the end: last); a popup shown
    // already stays where it is.
    Status insertInMenuBar(int index);
    Status removeFromMenuBar();
    bool isSubMenu() const { return owner_ != nullptr; }

private:
    std::wstring name_;
    PopupMenuItem* owner_;
    std::vector<std::unique_ptr<PopupMenuItem>> items_;
};

class MenuGroup {
public:
    explicit MenuGroup(const std::wstring& name) : name_(name) {}
    const std::wstring& name() const { return name_; }
    // The popup menus of the group.
    int menuCount() const { return int(menus_.size()); }
    PopupMenu* menu(int index) const;
    PopupMenu* findMenu(const std::wstring& name) const;
    // Adds a popup menu (a name in use: the existing one).
    PopupMenu* addMenu(const std::wstring& name);
    // Removes a popup from the group (and from the menu bar).
    Status removeMenu(PopupMenu* menu);

private:
    friend struct MenuState;
    std::wstring name_;
    std::vector<std::unique_ptr<PopupMenu>> menus_;
};

// The automation objects: the application's menu groups and menu bar.
class MenuGroups {
public:
    int count() const;
    MenuGroup* item(int index) const;
    MenuGroup* find(const std::wstring& name) const;
};

class MenuBar {
public:
    int count() const;
    PopupMenu* item(int index) const;
};

// The host application's automation object; null when it cannot be had.
struct HostApplication {
    MenuGroups* menuGroups() const;
    MenuBar* menuBar() const;
};
HostApplication* hostApplication();
// Tests make the automation object unavailable (as when the host refuses it).
void setAutomationAvailable(bool available);

// Counts every change of menus and menu bar.
unsigned long menuChangeCount();
// The menu bar with its popups and their items, as the host program prints it:
//   menubar "文件(&F)" | "编辑(&E)" | ... | "K_批打印"
//   popup "K_批打印"
//     0 "单张打印到文件" -> "KX_RodozAzad_1 "
//     1 ---
//     10 submenu "辅助功能"
//       0 "签名插入" -> "KX_RodozAzad_7 "
// (popups without items print only their "popup" line).
std::wstring describeMenuBar();
// Reloads the host's menus (the MENU command).
void reloadMenus();

} // namespace cad
