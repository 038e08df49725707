#pragma once
// Resources: dialog templates, menus, icons, bitmaps and cursors of a module, by id.
//
// A resource module is a folder:
//   *.rsc            resource scripts (UTF-8): dialog and menu blocks, any number per file
//   icons/<id>.png   icons          (several sizes: <id>.png, <id>_16.png, <id>_32.png ...)
//   bitmaps/<id>.png bitmaps
//   cursors/<id>.png cursors
// Any pictures of the right size serve; the size of a resource is its picture's size.
//
// Resource script format (one statement a line; "#" starts a comment; texts in double
// quotes with \" \\ \n \t escapes; any other backslash stands for itself):
//
//   dialog 825 "打印设置"                  id and caption
//     font 9 "宋体"                        point size and face (default 9 "宋体")
//     size 300 200                         width and height in dialog units
//     at 10 10                             position in dialog units (default 0 0)
//     style popup caption sysmenu modalframe   window style words (below)
//     control 229 group "1、打印设置" 7 7 140 80
//     control 927 check "打印线宽" 14 20 60 10 tabstop
//     control 886 combo "" 60 40 40 80 dropdownlist items "  1" "  2"
//     control 215 picture "" 10 100 110 80 bitmap 675
//     control 1 button "确  定" 10 170 50 14 default
//   end
//
//   menu 722
//     popup "统计"
//       item 32786 "按A4标准统计纸张数"
//       separator
//       item 32797 "文件清单导出至Excel"
//     end
//   end
//
// Control line: control ID KIND "TEXT" X Y WIDTH HEIGHT [style words] [items "..." ...]
// (an ID of -1 is a control that is never looked up). Kinds: button, check, radio,
// group, edit, static, picture, frame, line, combo, listbox, list, tab, slider,
// progress, date.
// Style words: visible (dialogs), hidden, disabled, group, tabstop, border, clientedge,
// default, ownerdraw, notify, multiline, left, right, center, password, readonly,
// autohscroll, number, dropdown, dropdownlist, sort, hasstrings, ownerdrawfixed,
// extendedsel, multiplesel, single, showsel, nosortheader, noheader, report, vertical,
// autoticks, smooth, longdate, shortdate, black, gray, white, etched, sunken,
// centerimage, bitmap ID, icon ID; for dialogs also popup, child, caption, sysmenu,
// modalframe, thickframe, thinborder.
//
// Dialog units become pixels with the template font's base units: with h the font's
// pixel height (point size * 96 / 72, rounded) the horizontal base is h / 2 and the
// vertical base h, and x pixels = x * (h / 2) / 4, y pixels = y * h / 8 (rounded).
// For 9 points: h = 12, one dialog unit = 1.5 pixels each way.

#include "ui/gdi.h"
#include "ui/wnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct ControlTemplate {
    int id = -1;
    WindowKind kind = WindowKind::label;
    std::wstring text;
    Rect rect; // dialog units: left, top, right, bottom
    unsigned style = 0;
    unsigned exStyle = 0;
    std::vector<std::wstring> items; // initial combo / list box items
    int imageId = 0;                 // bitmap or icon of a picture
};

struct DialogTemplate {
    int id = 0;
    std::wstring caption;
    int pointSize = 9;
    std::wstring fontFace = L"宋体";
    Rect rect; // dialog units
    unsigned style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    std::vector<ControlTemplate> controls;
    std::wstring source; // file it came from
};

struct MenuItem {
    std::wstring text;
    int id = 0;
    bool separator = false;
    bool popup = false;
    bool grayed = false;
    std::vector<MenuItem> items; // a popup's items
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItem> items;
};

// Base units of a template font: pixel height h and the conversion of a dialog-unit
// rectangle to pixels.
int templateFontPixelHeight(int pointSize);
Rect dialogUnitsToPixels(const Rect& du, int pointSize);

class ResourceModule {
public:
    // Reads a folder of the Linux file system; false and a message on the first error.
    bool loadFolder(const std::string& linuxFolder, std::wstring* error = nullptr);
    // Reads a folder given as a Windows path (through os).
    bool loadWindowsFolder(const std::wstring& windowsFolder, std::wstring* error = nullptr);
    // Parses resource script text; false and a message ("file:line: what") on an error,
    // in which case nothing of the text is kept.
    bool parse(const std::wstring& text, const std::wstring& sourceName, std::wstring* error = nullptr);

    void addDialog(DialogTemplate t);
    void addMenu(MenuTemplate t);
    // Pictures given in code (tests, or resources made at run time).
    void addIcon(int id, HBitmap picture);
    void addBitmap(int id, HBitmap picture);
    void addCursor(int id, HBitmap picture);

    const DialogTemplate* dialog(int id) const;
    const MenuTemplate* menu(int id) const;
    // The icon of the size asked (0 = the picture of the plain name, else the first one).
    Icon icon(int id, int cx = 0, int cy = 0) const;
    Cursor cursor(int id) const;
    HBitmap bitmap(int id) const;
    std::vector<int> dialogIds() const;
    const std::string& folder() const { return folder_; }

private:
    HBitmap picture(const std::string& sub, int id, int cx, int cy) const;
    std::string folder_;
    std::map<int, DialogTemplate> dialogs_;
    std::map<int, MenuTemplate> menus_;
    std::map<int, std::vector<HBitmap>> icons_;
    std::map<int, HBitmap> bitmaps_;
    std::map<int, HBitmap> cursors_;
    mutable std::map<std::string, HBitmap> cache_;
};
using ResourceHandle = std::shared_ptr<ResourceModule>;

// Modules known to the class library, in the order they were added; resources are
// looked up in the current module first, then in the others in that order.
void addResourceModule(ResourceHandle module);
void removeResourceModule(const ResourceHandle& module);
// Makes a module current; returns the previous current one.
ResourceHandle setResourceModule(ResourceHandle module);
ResourceHandle currentResourceModule();
// Makes a module current for the life of the object (the plug-in's resources while a
// dialog of the plug-in is built).
class ResourceScope {
public:
    explicit ResourceScope(ResourceHandle module);
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    ResourceHandle previous_;
};

const DialogTemplate* findDialogTemplate(int id);
const MenuTemplate* findMenuTemplate(int id);
Icon loadIcon(int id, int cx = 0, int cy = 0);
Cursor loadCursor(int id);
HBitmap loadBitmapResource(int id);
// The system's arrow cursor (what shows when no window sets another).
Cursor arrowCursor();

// A menu (the class library's menu object). Popup menus come from menu resources; the
// first level of a menu resource holds its popups.
class Menu {
public:
    bool loadMenu(int id);
    bool createPopupMenu();
    bool appendMenu(const std::wstring& text, int id);
    bool appendSeparator();
    Menu* getSubMenu(int pos);
    int getMenuItemCount() const;
    int getMenuItemID(int pos) const; // -1 for a popup, 0 for a separator
    std::wstring getMenuString(int pos) const;
    bool enableMenuItem(int id, bool enable);
    // Asks the user (ui/user.h) to choose an item. Returns the chosen command id with
    // TPM_RETURNCMD, else sends WM_COMMAND(id) to the owner (unless TPM_NONOTIFY) and
    // returns true; 0 / false when nothing was chosen.
    int trackPopupMenu(unsigned flags, int x, int y, Wnd* owner);
    const MenuItem& item() const { return root_; }
    int resourceId() const { return id_; }

private:
    MenuItem root_;
    int id_ = 0;
    std::vector<std::unique_ptr<Menu>> subs_;
};

} // namespace ui
