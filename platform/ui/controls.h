#pragma once
// Controls. Each class is the class library's object for a control kind; its methods
// act on the window it is attached to (through subclassing, DDX control binding or
// getDlgItem). Changes made by a program do not notify the parent (except an edit's
// text, which sends EN_CHANGE as the system does); what a person does (see
// ui/user.h) sends the notifications a person's action sends.
//
// Layout rules of the stand-in (deterministic, from the text metrics of ui/gdi.h with
// the control's font, h = its pixel height):
//  - report list: header h + 8 pixels high (none with LVS_NOCOLUMNHEADER), rows h + 4;
//    a column fitted to its contents or header is the widest text + 12 pixels;
//  - list box items h + 4 high unless set;
//  - tab control: tabs h + 8 high, each tab its text width + 12 wide.

#include "ui/wnd.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button : public Wnd {
public:
    int getCheck() const;
    void setCheck(int state);
    unsigned getState() const; // BST_ flags: checked, pushed, focus
    void setState(bool pushed);
    unsigned getButtonStyle() const; // the type bits of the style (BS_TYPEMASK)
    void setButtonStyle(unsigned style, bool redraw = true);
    // The whole click as the system does it for BM_CLICK: press, release, BN_CLICKED.
    void click();
    void setIcon(const Icon& icon);
    Icon getIcon() const;
    void setBitmap(HBitmap bitmap);
};

class Edit : public Wnd {
public:
    // Selection of characters start..end (end exclusive); end -1 = to the end of the text;
    // start -1 removes the selection.
    void setSel(int start, int end, bool noScroll = false);
    void getSel(int& start, int& end) const;
    void replaceSel(const std::wstring& text, bool canUndo = false);
    void limitText(int chars);
    int getLimitText() const;
    void setReadOnly(bool readOnly = true);
    void setPasswordChar(wchar_t c);
    wchar_t getPasswordChar() const;
    // Scrolls the caret (the selection end) into view.
    void scrollCaret();
    // First character shown (after scrolling).
    int firstVisibleChar() const;
};

class Static : public Wnd {
public:
    HBitmap setBitmap(HBitmap bitmap); // returns the previous one
    HBitmap getBitmap() const;
    Icon setIcon(const Icon& icon);
    Icon getIcon() const;
};

class ComboBox : public Wnd {
public:
    int addString(const std::wstring& text);               // at the end (sorted position with CBS_SORT)
    int insertString(int index, const std::wstring& text); // -1 = at the end
    int deleteString(int index);                           // the count left, or -1
    void resetContent();
    int getCount() const;
    int getCurSel() const;
    int setCurSel(int index); // -1 clears; returns the index or -1 when out of range
    std::wstring getLBText(int index) const;
    int getLBTextLen(int index) const;
    int findString(int startAfter, const std::wstring& prefix) const;    // prefix, without case
    int findStringExact(int startAfter, const std::wstring& text) const; // whole, without case
    int selectString(int startAfter, const std::wstring& prefix);
    int setItemData(int index, LParam data);
    LParam getItemData(int index) const;
    // Replaces an item's text keeping its data and selection.
    bool setItemText(int index, const std::wstring& text);
    bool getDroppedState() const;
    void showDropDown(bool show = true);
    // The window text of a combo is its edit text (drop-down list: the selected item's text).
};

class ListBox : public Wnd {
public:
    int addString(const std::wstring& text);
    int insertString(int index, const std::wstring& text);
    int deleteString(int index);
    void resetContent();
    int getCount() const;
    int getCurSel() const; // single selection; the caret item in multiple selection
    int setCurSel(int index);
    int getSel(int index) const;               // >0 selected, 0 not, -1 bad index
    int setSel(int index, bool select = true); // multiple selection; -1 = all
    int getSelCount() const;
    std::vector<int> getSelItems() const;
    std::wstring getText(int index) const;
    int getTextLen(int index) const;
    int setItemData(int index, LParam data);
    LParam getItemData(int index) const;
    int getItemHeight(int index = 0) const;
    int setItemHeight(int index, int height);
    int getTopIndex() const;
    int setTopIndex(int index);
    Rect getItemRect(int index) const;
    int findStringExact(int startAfter, const std::wstring& text) const;
    // LB_ERR of the list box's calls.
    static constexpr int err = -1;
};

struct ListColumn {
    std::wstring text;
    int format = LVCFMT_LEFT;
    int width = 0;
};

class ListCtrl : public Wnd {
public:
    // Columns.
    int insertColumn(int col, const std::wstring& heading, int format = LVCFMT_LEFT, int width = -1);
    bool deleteColumn(int col);
    int getColumnCount() const;
    bool getColumn(int col, ListColumn& out) const;
    bool setColumnText(int col, const std::wstring& heading);
    int getColumnWidth(int col) const;
    // A width, or LVSCW_AUTOSIZE (fit the contents) or LVSCW_AUTOSIZE_USEHEADER (fit the
    // heading; the last column then takes at least the rest of the client width).
    bool setColumnWidth(int col, int width);

    // Rows.
    int insertItem(int row, const std::wstring& text); // returns the new row, -1 on failure
    bool deleteItem(int row);
    bool deleteAllItems();
    int getItemCount() const;
    bool setItemText(int row, int col, const std::wstring& text);
    std::wstring getItemText(int row, int col) const;
    bool setItemData(int row, LParam data);
    LParam getItemData(int row) const;
    bool setItemState(int row, unsigned state, unsigned mask); // row -1 = every row
    unsigned getItemState(int row, unsigned mask) const;
    int getNextItem(int start, unsigned flags) const; // LVNI_SELECTED / LVNI_FOCUSED / LVNI_ALL
    int getSelectedCount() const;
    int getSelectionMark() const;
    int setSelectionMark(int row);

    // Styles.
    unsigned setExtendedStyle(unsigned exStyle); // returns the previous
    unsigned getExtendedStyle() const;

    // Geometry and hit tests (client coordinates).
    int headerHeight() const;
    int rowHeight() const;
    bool getItemRect(int row, Rect& r, int code) const; // LVIR_BOUNDS / LVIR_LABEL
    // LVIR_LABEL: the cell; LVIR_BOUNDS: the cell, but the whole row for column 0.
    bool getSubItemRect(int row, int col, int code, Rect& r) const;
    Rect getHeaderItemRect(int col) const;
    int subItemHitTest(LvHitTestInfo* info) const; // returns the row or -1
    int hitTest(Point p, unsigned* flags = nullptr) const;
    bool ensureVisible(int row, bool partialOk = false);
    int getTopIndex() const;
    // Scrolls the contents dx pixels sideways (no further than the columns reach: the last
    // column's right edge stops at the client area's) and dy pixels down, rounded to whole
    // rows, as a report list scrolls.
    bool scroll(int dx, int dy);
    // How far the columns are scrolled to the left, in pixels.
    int getScrollX() const;
    int getCountPerPage() const;
    bool redrawItems(int first, int last);
    bool isRedrawOn() const;
};

class TabCtrl : public Wnd {
public:
    int insertItem(int index, const std::wstring& text);
    bool deleteItem(int index);
    bool deleteAllItems();
    int getItemCount() const;
    std::wstring getItemText(int index) const;
    int getCurSel() const;
    int setCurSel(int index); // returns the previous; no notification
    bool getItemRect(int index, Rect& r) const;
    // The display area for a page (window rectangle -> display rectangle, or back with larger).
    void adjustRect(bool larger, Rect& r) const;
};

class SliderCtrl : public Wnd {
public:
    void setRange(int min, int max, bool redraw = false);
    void setRangeMin(int min, bool redraw = false);
    void setRangeMax(int max, bool redraw = false);
    void getRange(int& min, int& max) const;
    int getRangeMin() const;
    int getRangeMax() const;
    int getPos() const;
    void setPos(int pos); // clamped to the range
    void setTicFreq(int freq);
    int setPageSize(int size);
    int setLineSize(int size);
};

class ProgressCtrl : public Wnd {
public:
    void setRange(short lower, short upper); // 16-bit range
    void setRange32(int lower, int upper);
    void getRange(int& lower, int& upper) const;
    int setPos(int pos); // returns the previous; clamped to the range
    int getPos() const;
    int offsetPos(int delta);
    int setStep(int step);
    int stepIt(); // advances by the step; past the upper bound it wraps to the lower one
    Color setBarColor(Color c);
    Color setBkColor(Color c);
};

class DateTimeCtrl : public Wnd {
public:
    // Range in local time; either may be absent.
    bool setRange(const std::optional<SystemTime>& min, const std::optional<SystemTime>& max);
    void getRange(std::optional<SystemTime>& min, std::optional<SystemTime>& max) const;
    // False (nothing changes) for a day that is no calendar day or lies outside the range.
    bool setTime(const SystemTime& t);
    SystemTime getTime() const;
    // The shown text, "yyyy/m/d" (short date) or "yyyy年m月d日" (long date).
    std::wstring text() const;
};

// A tooltip control: tools are windows (or rectangles of a window) with a text. Nothing
// pops up headless; the tools are kept and shown in dumps, and relayed messages are
// counted.
class ToolTipCtrl : public Wnd {
public:
    bool create(Wnd* parent, unsigned style = 0);
    bool addTool(Wnd* tool, const std::wstring& text, const Rect* rect = nullptr, int toolId = 0);
    void delTool(Wnd* tool, int toolId = 0);
    void updateTipText(const std::wstring& text, Wnd* tool, int toolId = 0);
    std::wstring getText(Wnd* tool, int toolId = 0) const;
    int getToolCount() const;
    void activate(bool active);
    bool isActive() const;
    void setDelayTime(int ms); // automatic delay (TTDT_AUTOMATIC)
    int getDelayTime() const;
    void setTipTextColor(Color c);
    Color getTipTextColor() const;
    int setMaxTipWidth(int width);
    int getMaxTipWidth() const;
    void relayEvent(Msg* msg);
    int relayedCount() const;
};

// Month lengths and calendar checks used by the date picker.
bool isCalendarDay(int year, int month, int day);

} // namespace ui
