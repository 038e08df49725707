// The host's menu automation: groups, popups, the menu bar.
#include "cad/menus.h"

#include "cad/commands.h"
#include "cad/document.h"
#include "live.h"

#include <algorithm>

namespace cad {

// Shared menu state. groups own their popups through unique_ptr, bar holds non-owning pointers
// into them, changes counts every edit, and available decides whether hostApplication hands out
// the app object.
struct MenuState {
    std::vector<std::unique_ptr<MenuGroup>> groups;
    std::vector<PopupMenu*> bar;
    unsigned long changes = 0;
    bool available = true;
    MenuGroups groupsObject;
    MenuBar barObject;
    HostApplication app;

    static std::vector<std::unique_ptr<PopupMenu>>& menusOf(MenuGroup& g) { return g.menus_; }
};

namespace {

// Allocated once with new and never deleted, so the state stays valid for callers during static
// destruction at exit.
MenuState& menus() {
    static auto* s = new MenuState;
    return *s;
}

// Every mutation bumps this counter, which menuChangeCount reports.
void changed() {
    ++menus().changes;
}

// The popups of the host's own menu bar.
const wchar_t* const kHostPopups[] = {L"文件(&F)", L"编辑(&E)", L"视图(&V)", L"插入(&I)",
                                      L"格式(&O)", L"工具(&T)", L"绘图(&D)", L"标注(&N)",
                                      L"修改(&M)", L"参数(&P)", L"窗口(&W)", L"帮助(&H)"};

// bar is cleared before groups because its pointers refer to popups owned by the groups. The host
// group is rebuilt with its twelve popups placed on the bar in list order, followed by an empty
// CUSTOM group.
void buildHostMenus() {
    MenuState& s = menus();
    s.bar.clear();
    s.groups.clear();
    auto acad = std::make_unique<MenuGroup>(L"ACAD");
    for (const wchar_t* name : kHostPopups) s.bar.push_back(acad->addMenu(name));
    s.groups.push_back(std::move(acad));
    s.groups.push_back(std::make_unique<MenuGroup>(L"CUSTOM"));
    changed();
}

// Drops every '&', so "&Edit" becomes "Edit"; a doubled "&&" loses both characters.
std::wstring withoutMnemonic(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s)
        if (c != L'&') out += c;
    return out;
}

// An index outside 0..count means append: clampIndex(-1, 5) and clampIndex(9, 5) both give 5,
// while clampIndex(2, 5) gives 2.
int clampIndex(int index, int count) {
    return index < 0 || index > count ? count : index;
}

// Writes one line per item, starting with its index; a submenu recurses with two more spaces of
// indent.
void describe(const PopupMenu& m, const std::wstring& indent, std::wstring& out) {
    for (int i = 0; i < m.count(); ++i) {
        const PopupMenuItem* it = m.item(i);
        out += indent + std::to_wstring(i) + L" ";
        switch (it->type()) {
        case MenuItemType::separator:
            out += L"---\n";
            break;
        case MenuItemType::command:
            out += L"\"" + it->label() + L"\" -> \"" + it->macro() + L"\"\n";
            break;
        case MenuItemType::submenu:
            out += L"submenu \"" + it->label() + L"\"\n";
            describe(*it->subMenu(), indent + L"  ", out);
            break;
        }
    }
}

} // namespace

// ---- items and popups ----

int PopupMenuItem::index() const {
    // Linear search through the parent; gives -1 for an item with no parent or one the parent does
    // not hold.
    if (!parent_) return -1;
    for (int i = 0; i < parent_->count(); ++i)
        if (parent_->item(i) == this) return i;
    return -1;
}

Status PopupMenuItem::run() const {
    // Only command items run, and only while a document is current; the macro goes to
    // executeCommandText as text.
    if (type_ != MenuItemType::command) return Status::notApplicable;
    Document* doc = docManager().curDocument();
    if (!doc) return Status::notApplicable;
    executeCommandText(macro_);
    return Status::ok;
}

PopupMenu::PopupMenu(const std::wstring& name, PopupMenuItem* owner) : name_(name), owner_(owner) {}

std::wstring PopupMenu::nameNoMnemonic() const {
    return withoutMnemonic(name_);
}

PopupMenuItem* PopupMenu::item(int index) const {
    // Bounds-checked: null outside 0..count-1.
    return index >= 0 && index < count() ? items_[std::size_t(index)].get() : nullptr;
}

PopupMenuItem* PopupMenu::addMenuItem(int index, const std::wstring& label, const std::wstring& macro) {
    auto it = std::make_unique<PopupMenuItem>();
    it->type_ = MenuItemType::command;
    it->label_ = label;
    it->macro_ = macro;
    it->parent_ = this;
    PopupMenuItem* raw = it.get();
    // The popup owns the item; the returned pointer stays valid until removeItem erases that item.
    items_.insert(items_.begin() + clampIndex(index, count()), std::move(it));
    changed();
    return raw;
}

PopupMenuItem* PopupMenu::addSeparator(int index) {
    auto it = std::make_unique<PopupMenuItem>();
    it->type_ = MenuItemType::separator;
    it->parent_ = this;
    PopupMenuItem* raw = it.get();
    items_.insert(items_.begin() + clampIndex(index, count()), std::move(it));
    changed();
    return raw;
}

PopupMenuItem* PopupMenu::addSubMenu(int index, const std::wstring& label) {
    auto it = std::make_unique<PopupMenuItem>();
    it->type_ = MenuItemType::submenu;
    it->label_ = label;
    it->parent_ = this;
    // The submenu popup takes the label as its name and records the item as its owner, and having
    // an owner keeps insertInMenuBar from putting it on the bar.
    it->sub_ = std::make_unique<PopupMenu>(label, it.get());
    PopupMenuItem* raw = it.get();
    items_.insert(items_.begin() + clampIndex(index, count()), std::move(it));
    changed();
    return raw;
}

Status PopupMenu::removeItem(int index) {
    if (index < 0 || index >= count()) return Status::outOfRange;
    items_.erase(items_.begin() + index);
    changed();
    return Status::ok;
}

bool PopupMenu::onMenuBar() const {
    const auto& bar = menus().bar;
    // Compares pointers, so only this exact popup counts, not another popup with the same name.
    return std::find(bar.begin(), bar.end(), this) != bar.end();
}

Status PopupMenu::insertInMenuBar(int index) {
    // A submenu cannot go on the bar; a popup already on it keeps its place and the call still
    // returns ok.
    if (owner_) return Status::notApplicable;
    if (onMenuBar()) return Status::ok;
    auto& bar = menus().bar;
    bar.insert(bar.begin() + clampIndex(index, int(bar.size())), this);
    changed();
    return Status::ok;
}

Status PopupMenu::removeFromMenuBar() {
    auto& bar = menus().bar;
    auto it = std::find(bar.begin(), bar.end(), this);
    if (it == bar.end()) return Status::keyNotFound;
    bar.erase(it);
    changed();
    return Status::ok;
}

// ---- groups ----

PopupMenu* MenuGroup::menu(int index) const {
    return index >= 0 && index < menuCount() ? menus_[std::size_t(index)].get() : nullptr;
}

PopupMenu* MenuGroup::findMenu(const std::wstring& name) const {
    // Case-insensitive match on either the full name or the name without '&', so "edit" finds
    // "&Edit".
    for (const auto& m : menus_)
        if (live::equalNoCase(m->name(), name) || live::equalNoCase(m->nameNoMnemonic(), name))
            return m.get();
    return nullptr;
}

PopupMenu* MenuGroup::addMenu(const std::wstring& name) {
    // An exact, case-sensitive name match returns the existing popup instead of adding another,
    // and no change is counted then.
    for (const auto& m : menus_)
        if (m->name() == name) return m.get();
    menus_.push_back(std::make_unique<PopupMenu>(name));
    changed();
    return menus_.back().get();
}

Status MenuGroup::removeMenu(PopupMenu* menu) {
    auto it = std::find_if(menus_.begin(), menus_.end(), [&](const auto& m) { return m.get() == menu; });
    if (it == menus_.end()) return Status::keyNotFound;
    // The popup leaves the bar before it is destroyed, so the bar keeps no dangling pointer;
    // keyNotFound from a popup that was not on the bar is ignored.
    menu->removeFromMenuBar();
    menus_.erase(it);
    changed();
    return Status::ok;
}

int MenuGroups::count() const {
    return int(menus().groups.size());
}

MenuGroup* MenuGroups::item(int index) const {
    auto& g = menus().groups;
    return index >= 0 && index < int(g.size()) ? g[std::size_t(index)].get() : nullptr;
}

MenuGroup* MenuGroups::find(const std::wstring& name) const {
    for (const auto& g : menus().groups)
        if (live::equalNoCase(g->name(), name)) return g.get();
    return nullptr;
}

int MenuBar::count() const {
    return int(menus().bar.size());
}

PopupMenu* MenuBar::item(int index) const {
    auto& b = menus().bar;
    return index >= 0 && index < int(b.size()) ? b[std::size_t(index)] : nullptr;
}

MenuGroups* HostApplication::menuGroups() const {
    return &menus().groupsObject;
}
MenuBar* HostApplication::menuBar() const {
    return &menus().barObject;
}

HostApplication* hostApplication() {
    MenuState& s = menus();
    // The host menus are built lazily, only while no group exists and nothing has changed yet;
    // they are built even when automation is off, but null is returned then.
    if (s.groups.empty() && s.changes == 0) buildHostMenus();
    return s.available ? &s.app : nullptr;
}

void setAutomationAvailable(bool available) {
    menus().available = available;
}

unsigned long menuChangeCount() {
    return menus().changes;
}

std::wstring describeMenuBar() {
    // hostApplication is called first so the menus exist; the bar names are joined with " | " and
    // each popup's items follow.
    hostApplication();
    const auto& bar = menus().bar;
    std::wstring out = L"menubar";
    for (std::size_t i = 0; i < bar.size(); ++i) out += (i ? L" | \"" : L" \"") + bar[i]->name() + L"\"";
    out += L"\n";
    for (PopupMenu* m : bar) {
        out += L"popup \"" + m->name() + L"\"\n";
        describe(*m, L"  ", out);
    }
    return out;
}

void reloadMenus() {
    MenuState& s = menus();
    // The host's own popups keep their place; whatever modules added is gone.
    std::vector<std::unique_ptr<MenuGroup>> old = std::move(s.groups);
    s.groups.clear();
    buildHostMenus();
}

namespace live {

void resetMenus() {
    // A reset turns automation back on and rebuilds the host menus.
    menus().available = true;
    buildHostMenus();
}

} // namespace live
} // namespace cad
