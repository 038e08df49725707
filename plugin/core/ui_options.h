// The option chooser: a small modal popup without caption bar that asks the
// user to pick one entry of a short list. A coloured title row heads a grid of
// entries in one or more columns; the popup opens at the mouse pointer with
// the proposed entry under it; a click, the space bar, Enter or a hot key
// picks an entry, a right click or Esc cancels.
#pragma once

#include "ui/dialog.h"

#include <string>
#include <vector>

// Layout constants shared with the paper chooser.
constexpr int Option_Margin = 1;
constexpr int Option_Gap = 1;
constexpr int Option_RowHeight = 20;
constexpr int Option_RowPitch = Option_RowHeight + Option_Gap;

// One entry of the chooser.
struct Option_Item {
    // Longest caption an entry holds; longer texts are cut to it.
    static constexpr std::size_t CaptionCapacity = 24;

    int Kind = 0;
    int X = 0;
    int Y = 0;
    int Width = 1;
    int Height = 1;
    std::wstring Caption;    // at most CaptionCapacity characters
    std::wstring SecondText; // always empty
    int EntryFlag = 0;       // 1 for every built entry
    bool Enabled = true;     // can be hovered
    bool Hovered = false;
    bool Current = false; // marked as the one to choose
    bool Shown = true;    // repainted when its state changes
    double Index = 0;     // the entry's position (the footer's is the item count)

    void SetCaption(const std::wstring& text);
    ui::Rect Rect() const { return ui::rectOf(X, Y, Width, Height); }
};

// One painted rectangle that is not an entry: the title row or an empty cell.
struct Option_Panel {
    int X = 0;
    int Y = 0;
    int Width = 1;
    int Height = 1;
    int Style = 7;

    ui::Rect Rect() const { return ui::rectOf(X, Y, Width, Height); }
};

class Dlg_Options : public ui::Dialog, public ui::Chooser {
public:
    static constexpr int IDD = 605;

    explicit Dlg_Options(ui::Wnd* parent = nullptr);

    // Inputs (set by the opener before DoModal).
    int ExtraColumns = 0; // columns minus one
    int LeftAlign = 0;    // 1 = captions left-aligned, else centred
    std::wstring Title;
    int Width = 100; // window width in pixels; fitted to equal columns
    std::vector<std::wstring> Items;
    std::wstring Footer;  // an extra entry below the grid when not empty
    std::wstring HotKeys; // character p is the hot key of entry p
    // In: the entry proposed (-1 none). Out, after IDOK: the chosen position
    // (0 to item count - 1, or the item count for the footer).
    int Chosen = -1;
    int Height = 100; // computed window height

    // Marks the entry current and every other entry not; repaints the
    // entries whose mark changed.
    void SetCurrentItem(int entry);
    // Marks the first entry whose rectangle contains the client point (edges
    // included) current; false when there is none.
    bool HitTestItem(ui::Point p);

    const std::vector<Option_Item>& Entries() const { return m_Entries; }
    const std::vector<Option_Panel>& Panels() const { return m_Panels; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(ui::DataExchange* dx) override;
    bool PreTranslateMessage(ui::Msg* msg) override;

    // Popup chooser of the scripted user.
    std::wstring chooserTitle() const override;
    std::vector<std::wstring> chooserItems() const override;
    int chooserProposed() const override;
    void chooserPick(int index) override;

private:
    void Layout();
    void PlaceAtPointer();
    void Paint();
    void RepaintEntry(const Option_Item& item);
    int EntryAt(ui::Point p, bool edgesIncluded) const;
    void EmptyAll();

    bool m_LeftPressed = false;
    bool m_RightPressed = false;
    bool m_SpacePressed = false;
    bool m_HotkeyPressed = false;
    int m_Rows = 1;
    std::vector<Option_Item> m_Entries;
    std::vector<Option_Panel> m_Panels;
    ui::Brush m_Background;
    ui::Font m_NormalFont;
    ui::Font m_BoldFont;
};
