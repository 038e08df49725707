/*
 * Implements a popup chooser. Layout turns Items, Footer and ExtraColumns into positioned entries
 * and filler panels, PlaceAtPointer moves the popup so the chosen entry lies under the mouse, and
 * Paint draws panels and then entries. Mouse moves keep one entry hovered, a press on an entry
 * makes it current and a release on it confirms; a right click, or confirming with no valid
 * current entry, cancels. Space and hot-key letters act through PreTranslateMessage. Closing
 * empties entries, panels and Items, leaving Chosen as the result.
 */
#include "core/ui_options.h"

#include "core/ui_monitor.h"

#include "ui/screen.h"

#include <algorithm>
#include <cwctype>

namespace {

// Fills the client area and, through onCtlColor, every child control's background.
constexpr ui::Color kBackground = ui::rgb(0, 155, 0);
constexpr ui::Color kHoverFrame = ui::rgb(255, 0, 255);
constexpr int kFontHeight = 13;

// Both fonts differ only in weight, so a bold hovered caption keeps the row height.
bool createChooserFont(ui::Font& font, int weight) {
    ui::LogFont lf;
    lf.height = kFontHeight;
    lf.weight = weight;
    lf.charSet = ui::ANSI_CHARSET;
    lf.faceName = L"宋体";
    return font.createFontIndirect(lf);
}

// Right and bottom edges count as inside.
bool containsInclusive(const ui::Rect& r, ui::Point p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

void Option_Item::SetCaption(const std::wstring& text) {
    // Longer captions are cut to CaptionCapacity characters; shorter ones are kept whole.
    Caption = text.substr(0, std::min(text.size(), CaptionCapacity));
}

Dlg_Options::Dlg_Options(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    m_Background.createSolidBrush(kBackground);

    onPaint([this] { Paint(); });
    onEraseBkgnd([this](ui::DC& dc) {
        dc.fillRect(getClientRect(), &m_Background);
        return true;
    });
    onCtlColor([this](ui::DC&, ui::Wnd*, unsigned) { return &m_Background; });

    onMouseMove([this](unsigned, ui::Point p) {
        // Holding the capture keeps the pointer seen outside the popup too.
        if (getCapture() != this) setCapture();
        // Without edges, so disabled entries never light; only the entry under p stays hovered,
        // and each change repaints just that entry.
        const int hit = EntryAt(p, false);
        for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i) {
            Option_Item& item = m_Entries[i];
            if (i == hit) {
                if (!item.Hovered) {
                    item.Hovered = true;
                    RepaintEntry(item);
                }
            } else if (item.Hovered) {
                item.Hovered = false;
                if (item.Shown) RepaintEntry(item);
            }
        }
    });
    onLButtonDown([this](unsigned, ui::Point p) {
        // Set on any press that reaches the popup, so the release handler confirms only after such
        // a press.
        m_LeftPressed = true;
        // A press on an entry makes it current and never starts a drag.
        if (HitTestItem(p)) return;
        const bool onPanel = std::any_of(m_Panels.begin(), m_Panels.end(),
                                         [p](const Option_Panel& panel) { return panel.Rect().contains(p); });
        if (!onPanel) return;
        // A press on the title row or an empty cell drags the popup.
        releaseCapture();
        ui::Point screen = p;
        clientToScreen(screen);
        // A posted caption hit lets default handling move the window as if its title bar were
        // dragged.
        postMessage(ui::WM_NCLBUTTONDOWN, static_cast<ui::WParam>(ui::HTCAPTION), ui::pointParam(screen));
    });
    onLButtonUp([this](unsigned, ui::Point p) {
        // The release must land on an entry too, which becomes current before OnOK reads it.
        if (m_LeftPressed && HitTestItem(p)) {
            OnOK();
            return;
        }
        Default();
    });
    // The right release closes only when the right press also reached this popup.
    onRButtonDown([this](unsigned, ui::Point) { m_RightPressed = true; });
    onRButtonUp([this](unsigned, ui::Point) {
        if (m_RightPressed)
            OnCancel();
        else
            Default();
    });
}

void Dlg_Options::DoDataExchange(ui::DataExchange*) {}

bool Dlg_Options::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Layout();
    PlaceAtPointer();
    return true;
}

void Dlg_Options::Layout() {
    constexpr int M = Option_Margin;
    constexpr int G = Option_Gap;
    constexpr int H = Option_RowHeight;
    constexpr int P = Option_RowPitch;

    // Fonts and lists are rebuilt from scratch, so Layout can run again after Items change.
    m_NormalFont.deleteObject();
    m_BoldFont.deleteObject();
    createChooserFont(m_NormalFont, ui::FW_NORMAL);
    createChooserFont(m_BoldFont, ui::FW_SEMIBOLD);
    m_Entries.clear();
    m_Panels.clear();

    // A negative column count would leave no column at all.
    const int K = std::max(0, ExtraColumns);
    const int n = static_cast<int>(Items.size());
    // Widths are rounded to whole columns, e.g. M = 4, G = 6, Width = 300, K = 2: column = 279 / 3
    // = 93, Width stays 8 + 12 + 279 + 2 = 301, and C below = 279 / 3 = 93.
    if (K >= 1) {
        const double column = static_cast<double>(Width - 2 * M - 2 - K * G) / (K + 1);
        Width = 2 * M + K * G + (K + 1) * static_cast<int>(column + 0.5) + 2;
    }
    const int W = Width;
    // Rows per column round up: n = 7 and K = 2 give R = 9 / 3 = 3; an empty list still gets one
    // row.
    const int R = std::max(1, (n + K) / (K + 1));
    m_Rows = R;
    // One pitch for the title row, R rows, and one more for the footer when present, plus margins.
    Height = P * (R + 1) + 2 * M + 1 + (Footer.empty() ? 0 : P);

    // Panel 0 is the title row that Paint fills in the caption colour and writes Title on.
    m_Panels.push_back(Option_Panel{M, M, W - 2 * M - 2, H, 7});

    auto addEntry = [this](int x, int y, int w, const std::wstring& caption, int index) {
        Option_Item item;
        item.X = x;
        item.Y = y;
        item.Width = w;
        item.Height = H;
        item.SetCaption(caption);
        item.EntryFlag = 1;
        item.Index = index;
        item.Current = index == Chosen;
        item.Enabled = true;
        item.Shown = true;
        m_Entries.push_back(std::move(item));
    };

    m_Entries.reserve(static_cast<std::size_t>(n) + 1);
    if (K == 0) {
        for (int i = 0; i < n; ++i) addEntry(M, M + P * (i + 1), W - 2 * M - 2, Items[i], i);
    } else {
        const int C = (W - 2 * M - 2 - K * G) / (K + 1);
        // Entries fill column by column: j = 4 with R = 3 lands in column 1, row 1. Cells past n
        // become filler panels, painted as button face, that start a drag when pressed.
        for (int j = 0; j < R * (K + 1); ++j) {
            const int x = M + (j / R) * (C + G);
            const int y = M + P * (j % R + 1);
            if (j < n)
                addEntry(x, y, C, Items[j], j);
            else
                m_Panels.push_back(Option_Panel{x, y, C, H, 7});
        }
    }
    // The footer spans the full width under the last row and takes index n, one past Items.
    if (!Footer.empty()) addEntry(M, M + P * (R + 1), W - 2 * M - 2, Footer, n);
}

void Dlg_Options::PlaceAtPointer() {
    const int K = std::max(0, ExtraColumns);
    const int n = static_cast<int>(Items.size());
    const int R = m_Rows;
    const bool hasFooter = !Footer.empty();
    int h = 0;
    int v = 0;
    // h and v are the offsets from the popup's top-left corner to the chosen entry, in proportion
    // to the popup size, e.g. R = 3, K = 1, no footer, Chosen = 4: c = 1, r = 1, h = 1.5 * Width /
    // 2, v = 2.5 * Height / 4.
    if (hasFooter && Chosen == n) {
        h = Width / 2;
        v = static_cast<int>((R + 1.5) * Height / (R + 2));
    } else if (Chosen < 0) {
        h = Width / 2;
        v = Height / 2;
    } else {
        const int c = Chosen / R;
        const int r = Chosen % R;
        h = static_cast<int>((c + 0.5) * Width / (K + 1));
        v = static_cast<int>((r + 1.5) * Height / (hasFooter ? R + 2 : R + 1));
    }
    const ui::Point pointer = ui::getCursorPos();
    ui::Rect rect = ui::rectOf(pointer.x - h, pointer.y - v, Width, Height);
    Ui_ClampRectToMonitor(rect);
    moveWindow(rect);
}

void Dlg_Options::Paint() {
    ui::PaintDC dc(this);
    // The paint DC ends with this function: nothing selected into it is put back.
    dc.selectObject(&m_NormalFont);
    dc.setBkMode(ui::TRANSPARENT);

    // Panels go first so entries drawn afterwards lie on top.
    for (std::size_t i = 0; i < m_Panels.size(); ++i) {
        const int colour = i == 0 ? ui::COLOR_ACTIVECAPTION : ui::COLOR_BTNFACE;
        dc.fillSolidRect(m_Panels[i].Rect(), ui::sysColor(colour));
    }
    if (!m_Panels.empty()) {
        ui::Rect title = m_Panels.front().Rect();
        dc.setTextColor(ui::sysColor(ui::COLOR_CAPTIONTEXT));
        dc.drawText(Title, title, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    }

    ui::Brush frame(kHoverFrame);
    // LeftAlign 1 left-aligns captions; any other value centres them.
    const unsigned align = LeftAlign == 1 ? ui::DT_LEFT : ui::DT_CENTER;
    for (const Option_Item& item : m_Entries) {
        ui::Rect rect = item.Rect();
        dc.fillSolidRect(rect, ui::sysColor(ui::COLOR_BTNFACE));
        dc.setTextColor(ui::sysColor(item.Enabled ? ui::COLOR_BTNTEXT : ui::COLOR_GRAYTEXT));
        dc.selectObject(item.Hovered ? &m_BoldFont : &m_NormalFont);
        // The current entry is marked by angle brackets, the hovered one by the bold font and an
        // inset frame.
        const std::wstring caption = item.Current ? L"< " + item.Caption + L" >" : item.Caption;
        dc.drawText(caption, rect, ui::DT_SINGLELINE | ui::DT_VCENTER | align);
        if (item.Hovered) {
            ui::Rect inner = item.Rect();
            inner.deflate(2, 2);
            dc.frameRect(inner, &frame);
        }
    }
}

void Dlg_Options::RepaintEntry(const Option_Item& item) {
    if (GetSafeHwnd() == nullptr) return;
    const ui::Rect rect = item.Rect();
    // No erase: the entry's own fill repaints its cell.
    invalidateRect(&rect, false);
}

// With edges, disabled entries are hit too; without, only enabled ones. The first match in list
// order wins.
int Dlg_Options::EntryAt(ui::Point p, bool edgesIncluded) const {
    for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i) {
        const Option_Item& item = m_Entries[i];
        if (edgesIncluded) {
            if (containsInclusive(item.Rect(), p)) return i;
        } else if (item.Enabled && item.Rect().contains(p)) {
            return i;
        }
    }
    return -1;
}

// Only entries whose Current flag flips are repainted; a negative entry clears every flag.
void Dlg_Options::SetCurrentItem(int entry) {
    for (int i = 0; i < static_cast<int>(m_Entries.size()); ++i) {
        Option_Item& item = m_Entries[i];
        const bool current = i == entry;
        if (item.Current == current) continue;
        item.Current = current;
        if (item.Shown) RepaintEntry(item);
    }
}

bool Dlg_Options::HitTestItem(ui::Point p) {
    const int hit = EntryAt(p, true);
    if (hit < 0) return false;
    SetCurrentItem(hit);
    return true;
}

// Space down makes the entry under the pointer current and space up confirms it. A key down found
// in HotKeys, in either case, makes the entry at that position current, and any later key up
// confirms; positions past Items, such as the footer, are ignored.
bool Dlg_Options::PreTranslateMessage(ui::Msg* msg) {
    const int vk = static_cast<int>(msg->wParam);
    if (msg->message == ui::WM_KEYDOWN && vk == ui::VK_SPACE) {
        m_SpacePressed = true;
        ui::Point p = ui::getCursorPos();
        screenToClient(p);
        HitTestItem(p);
    } else if (msg->message == ui::WM_KEYUP && vk == ui::VK_SPACE && m_SpacePressed) {
        OnOK();
        return true;
    } else if (msg->message == ui::WM_KEYDOWN) {
        const wchar_t key = static_cast<wchar_t>(vk);
        std::wstring upper = HotKeys;
        std::wstring lower = HotKeys;
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        std::size_t pos = upper.find(key);
        if (pos == std::wstring::npos) pos = lower.find(key);
        if (pos != std::wstring::npos && pos < Items.size()) {
            SetCurrentItem(static_cast<int>(pos));
            m_HotkeyPressed = true;
        }
    } else if (msg->message == ui::WM_KEYUP && m_HotkeyPressed) {
        OnOK();
        return true;
    }
    return ui::Dialog::PreTranslateMessage(msg);
}

void Dlg_Options::OnOK() {
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i].Current) {
            Chosen = static_cast<int>(i);
            break;
        }
    }
    // Chosen keeps its earlier value when no entry is current; a value outside the entries cancels
    // instead.
    if (Chosen < 0 || Chosen >= static_cast<int>(m_Entries.size())) {
        OnCancel();
        return;
    }
    // Chosen indexes m_Entries, so the footer answers n.
    EmptyAll();
    EndDialog(ui::IDOK);
}

void Dlg_Options::OnCancel() {
    EmptyAll();
    EndDialog(ui::IDCANCEL);
}

void Dlg_Options::EmptyAll() {
    m_Entries.clear();
    m_Panels.clear();
    Items.clear();
}

std::wstring Dlg_Options::chooserTitle() const {
    return Title;
}

std::vector<std::wstring> Dlg_Options::chooserItems() const {
    std::vector<std::wstring> items = Items;
    // The footer comes last, matching its entry index n.
    if (!Footer.empty()) items.push_back(Footer);
    return items;
}

int Dlg_Options::chooserProposed() const {
    return Chosen;
}

void Dlg_Options::chooserPick(int index) {
    // index counts entries, footer included. The sent messages pass through the real handlers, so
    // the press makes the entry current and the release confirms.
    if (index < 0 || index >= static_cast<int>(m_Entries.size())) return;
    // The click of a person: the pointer goes onto the entry's centre, the
    // left button goes down and up there.
    const ui::Point p = m_Entries[index].Rect().center();
    ui::Point screen = p;
    clientToScreen(screen);
    ui::setCursorPos(screen);
    sendMessage(ui::WM_MOUSEMOVE, 0, ui::pointParam(p));
    sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::pointParam(p));
    sendMessage(ui::WM_LBUTTONUP, 0, ui::pointParam(p));
}
