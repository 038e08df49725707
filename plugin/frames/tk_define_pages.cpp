// The catalogue and other-settings pages of the frame library manager, and
// the pick of the catalogue's text settings from a text of the drawing.
#include "frames/tk_define_dialog.h"

#include "frames/frame_jigs.h"
#include "frames/tk_library.h"

#include "core/cad_helper.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "core/gdi_helper.h"
#include "core/ui_options.h"
#include "paper/paper.h"
#include "paper/paper_names.h"

#include "cad/symbol_tables.h"
#include "cad/text.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"
#include "ui/screen.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numeric>

namespace {

// Names by column type number; ColumnName guards the index.
constexpr const wchar_t* kColumnNames[TkLib_ColumnTypeCount] = {
    L"序号", L"图号", L"版次", L"图名", L"日期", L"信息1", L"信息2", L"图幅", L"比例",
};

std::wstring ColumnName(int type) {
    // A type outside the table gives an empty name, as when OnPaint draws a width that has no
    // type.
    return type >= 0 && type < TkLib_ColumnTypeCount ? kColumnNames[type] : L"";
}

void Inform(ui::Wnd* owner, const wchar_t* text) {
    ui::messageBox(owner, text, L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
}

// The rectangle of a control in the client coordinates of the window.
bool ControlRect(ui::Wnd& window, int id, ui::Rect& rect) {
    ui::Wnd* control = window.getDlgItem(id);
    if (!control) return false;
    // Screen coordinates converted, so callers can paint and invalidate the page directly; false
    // when the control does not exist.
    rect = control->getWindowRect();
    window.screenToClient(rect);
    return true;
}

void SkinPageButton(Pic_Button& button, ui::Wnd* page, int id, int hot, int normal) {
    // A control that cannot be subclassed stays an ordinary button.
    if (!button.subclassDlgItem(id, page)) return;
    button.SetIcons(hot, normal, 32, 32);
    button.SetCursorResource(709);
    button.SetHotTextColor(ui::rgb(255, 0, 0), 0);
}

// A chooser of one column, 150 pixels wide, listing the names of the
// contents and proposing the first; the position chosen, or -1.
int ChooseColumn(ui::Wnd* owner, const wchar_t* title, const std::vector<int>& types) {
    Dlg_Options chooser(owner);
    chooser.Title = title;
    chooser.ExtraColumns = 0;
    chooser.Width = 150;
    for (int type : types) chooser.Items.push_back(ColumnName(type));
    chooser.Chosen = 0;
    // The result is a position in types, not a type number; callers map it back themselves.
    if (chooser.DoModal() != ui::IDOK || chooser.Chosen < 0 || chooser.Chosen >= int(types.size())) return -1;
    return chooser.Chosen;
}

void TellPick(ui::Wnd* page, unsigned message) {
    // Only a page hosted in a tab main dialog can reach the manager; otherwise the pick runs with
    // the manager still shown.
    if (auto* child = dynamic_cast<ui::TabChildDialog*>(page))
        if (ui::Wnd* manager = child->mainDialog()) manager->sendMessage(message);
}

} // namespace

// ---- picking the catalogue text ---------------------------------------------------------

bool TkLib_PickCatalogueText(Catalogue_Text& record) {
    std::vector<cad::ObjectId> ids;
    // Only the first selected entity is used.
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择字符：", L"TEXT,MTEXT", ids, false, true) || ids.empty())
        return false;

    cad::ObjectPtr<cad::Entity> entity(ids.front(), cad::OpenMode::forRead);
    if (!entity) return false;
    cad::EntityList pieces; // the pieces of an exploded multiline text go with the list
    const cad::Text* text = dynamic_cast<const cad::Text*>(entity.get());
    // A multiline text is exploded and its first piece used, giving the settings of its first
    // line.
    if (!text && dynamic_cast<const cad::MText*>(entity.get())) {
        if (entity->explode(pieces) == cad::Status::ok && !pieces.empty())
            text = dynamic_cast<const cad::Text*>(pieces.front().get());
    }
    if (!text) return false;

    // Filled as a copy and written back whole: fields that cannot be read, such as an empty font
    // file name or a style that cannot be opened, keep their old values.
    Catalogue_Text value = record;
    value.TextHeight = text->height();
    value.TextWidthFactor = text->widthFactor();
    value.LayerName = text->layer();
    value.TextColor = text->colorIndex();
    std::wstring styleName;
    if (Cad_Helper::GetTextStyleName(text->textStyle(), styleName)) value.StyleName = styleName;

    if (cad::ObjectPtr<cad::TextStyleTableRecord> style(text->textStyle(), cad::OpenMode::forRead); style) {
        if (!style->fileName().empty()) value.FontFile = style->fileName();
        if (!style->bigFontFileName().empty()) value.BigFontFile = style->bigFontFileName();
        value.StyleHeight = style->textSize();
        value.StyleWidthFactor = style->xScale();
        value.StyleShapeFile = style->isShapeFile() ? 1 : 0;
    }
    if (cad::ObjectPtr<cad::LayerTableRecord> layer(text->layerId(), cad::OpenMode::forRead); layer) {
        value.LayerColor = layer->color().colorIndex();
        std::wstring linetype;
        if (Cad_Helper::GetLinetypeName(layer->linetypeObjectId(), linetype)) value.LayerLinetype = linetype;
        value.LayerLineweight = layer->lineWeight();
    }
    record = value;
    return true;
}

// ---- the catalogue page -----------------------------------------------------------------

Dlg_TK_Define2::Dlg_TK_Define2() {
    // Labels 882 and 883 are drawn in red.
    onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        const int id = ctl ? ctl->getDlgCtrlID() : 0;
        if (id == 882 || id == 883) dc.setTextColor(ui::rgb(255, 0, 0));
        return nullptr;
    });
    // Ticking borders only changes the preview's outline colour, so a redraw is enough.
    onCommand(898, [this] { RefreshPreview(); });
    onCommand(200, [this] { PickText(); });
    onCommand(897, [this] { AddColumn(); });
    onCommand(224, [this] { DeleteColumn(); });
    onPaint([this] { OnPaint(); });
}

void Dlg_TK_Define2::DoDataExchange(ui::DataExchange* dx) {
    ui::TabChildDialog::DoDataExchange(dx);
    ui::ddxCheck(dx, 898, Borders);
    ui::ddxText(dx, 229, ColorText);
    ui::ddxText(dx, 230, InfoText);
}

bool Dlg_TK_Define2::OnInitDialog() {
    ui::TabChildDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    SkinPageButton(m_PickText, this, 200, 212, 210);
    SkinPageButton(m_Add, this, 897, 634, 633);
    SkinPageButton(m_Delete, this, 224, 632, 631);
    // The group boxes keep their red captions (control colours): this window
    // system draws no visual theme over them.
    Borders = TK_Library.CatalogueBorders;
    // Shows the borders before RefreshTextInfo reads the controls back with UpdateData(true).
    UpdateData(false);
    RefreshTextInfo();
    RefreshPreview();
    return true;
}

void Dlg_TK_Define2::PickText() {
    TellPick(this, TkLib_BeginPick);
    // The pick writes straight into the library's text record.
    const bool picked = TkLib_PickCatalogueText(TK_Library.CatalogueText);
    TellPick(this, TkLib_EndPick);
    if (!picked) return;
    RefreshTextInfo();
    RefreshPreview();
}

void Dlg_TK_Define2::RefreshTextInfo() {
    UpdateData(true);
    const Catalogue_Text& text = TK_Library.CatalogueText;
    // Colour 256 shows as ByLayer and 0 as ByBlock in a label; index colours 1 to 255 show the
    // swatch, which OnPaint fills.
    const bool named = text.TextColor == 256 || text.TextColor == 0;
    if (named) ColorText = text.TextColor == 256 ? L"ByLayer" : L"ByBlock";
    if (ui::Wnd* label = getDlgItem(229)) label->showWindow(named ? ui::SW_SHOW : ui::SW_HIDE);
    if (ui::Wnd* swatch = getDlgItem(399)) swatch->showWindow(named ? ui::SW_HIDE : ui::SW_SHOW);

    const double height = text.TextHeight;
    const wchar_t* style = text.StyleName.c_str();
    const wchar_t* layer = text.LayerName.c_str();
    // Precision falls as the height grows: 350 shows "350", 25 shows "25.0", 3.5 shows "3.50". The
    // upper bound keeps the conversion to int within range.
    if (height > 100 && height < 2147483647.0)
        InfoText = L"字型：" + text.StyleName + L"     字高：" + std::to_wstring(static_cast<int>(height)) +
                   L"     图层：" + text.LayerName;
    else if (height > 10)
        InfoText = Txt_Format(L"字型：%ls     字高：%.1f     图层：%ls", style, height, layer);
    else
        InfoText = Txt_Format(L"字型：%ls     字高：%.2f     图层：%ls", style, height, layer);
    UpdateData(false);
    if (ui::Wnd* swatch = getDlgItem(399)) swatch->invalidate();
}

void Dlg_TK_Define2::RefreshPreview() {
    UpdateData(true);
    // Delete is enabled only while the catalogue has a column; only the preview area is redrawn.
    if (ui::Wnd* button = getDlgItem(224)) button->enableWindow(!TK_Library.CatalogueColumnTypes.empty());
    UpdateData(false);
    ui::Rect area;
    if (ControlRect(*this, 215, area)) invalidateRect(&area);
}

bool Dlg_TK_Define2::CheckRowHeight() {
    // With no columns there is no row height to check.
    if (TK_Library.CatalogueColumnTypes.empty()) return true;
    const double rowHeight = TK_Library.CatalogueRowHeight;
    const double textHeight = TK_Library.CatalogueText.TextHeight;
    if (rowHeight <= 0) {
        Inform(this, L"点取的目录行高小于等于 0 ，有误 !");
        return false;
    }
    if (textHeight <= 0) {
        Inform(this, L"选择的字符高度小于等于 0 ，有误 !");
        return false;
    }
    // Ratios from 1 to 5 pass silently: row 8 with text 3.5 gives 2.29. Row 20 with text 3 gives
    // 6.67 and asks first; any answer but No accepts.
    const double ratio = rowHeight / textHeight;
    std::wstring question;
    if (ratio < 1)
        question = Txt_Format(L"目录行高 %.1f 小于字符高度 %.1f\n\n是否确认 ？", rowHeight, textHeight);
    else if (ratio > 5)
        question =
            Txt_Format(L"目录行高 %.1f ，字符高度 %.1f\n\n两者相差过大，是否确认 ？", rowHeight, textHeight);
    else
        return true;
    return ui::messageBox(this, question, L"Korvix", ui::MB_YESNO) != ui::IDNO;
}

void Dlg_TK_Define2::AddColumn() {
    auto& types = TK_Library.CatalogueColumnTypes;
    std::vector<int> candidates;
    // Only types not yet in the catalogue are offered, so each type appears at most once.
    for (int type = 0; type < TkLib_ColumnTypeCount; ++type)
        if (std::find(types.begin(), types.end(), type) == types.end()) candidates.push_back(type);
    if (candidates.empty()) {
        Inform(this, L"所有信息均已加入目录列表 !");
        return;
    }
    const int chosen = ChooseColumn(this, L"选择要添加的列", candidates);
    if (chosen < 0) return;
    const int type = candidates[std::size_t(chosen)];

    cad::Extents3d range;
    TellPick(this, TkLib_BeginPick);
    // The picked range gives the new column's width from its x span and the whole table's row
    // height from its y span: (0,0) to (40,8) adds width 40 and sets the row height to 8 for every
    // column.
    const bool picked = TkLib_PickRange(range, cad::Point3d(0, 0, 0));
    TellPick(this, TkLib_EndPick);
    // A cancelled pick adds nothing, so types and widths stay parallel.
    if (!picked) return;
    types.push_back(type);
    TK_Library.CatalogueColumnWidths.push_back(range.maxPoint().x - range.minPoint().x);
    TK_Library.CatalogueRowHeight = range.maxPoint().y - range.minPoint().y;
    RefreshPreview();
}

void Dlg_TK_Define2::DeleteColumn() {
    auto& types = TK_Library.CatalogueColumnTypes;
    auto& widths = TK_Library.CatalogueColumnWidths;
    if (types.empty()) {
        Inform(this, L"列表为空，无列可删除 !");
        return;
    }
    // The chooser lists the current columns in order, so its index is a position in both types and
    // widths.
    const int chosen = ChooseColumn(this, L"选择要删除的列", types);
    if (chosen < 0) return;
    const std::size_t at = std::size_t(chosen);
    types.erase(types.begin() + std::ptrdiff_t(at));
    // The width at the same position is removed only when it exists.
    if (at < widths.size()) widths.erase(widths.begin() + std::ptrdiff_t(at));
    RefreshPreview();
}

void Dlg_TK_Define2::OnPaint() {
    ui::PaintDC dc(this);
    const Catalogue_Text& text = TK_Library.CatalogueText;
    // The swatch is painted only for index colours; ByLayer and ByBlock show the label instead.
    const bool indexColour = text.TextColor >= 1 && text.TextColor <= 255;
    ui::Rect swatch;
    if (indexColour && ControlRect(*this, 399, swatch)) {
        int r = 0, g = 0, b = 0;
        Cad_Helper::GetColorRgb(text.TextColor, r, g, b);
        dc.fillSolidRect(swatch, ui::rgb(r, g, b));
    }

    ui::Rect area;
    if (!ControlRect(*this, 215, area)) return;
    dc.fillSolidRect(area, ui::rgb(0, 0, 0));
    area.deflate(10, 10);

    const auto& widths = TK_Library.CatalogueColumnWidths;
    const auto& types = TK_Library.CatalogueColumnTypes;
    const double totalWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double rowHeight = TK_Library.CatalogueRowHeight;
    // The scale fits the table into the area, which has a 10-pixel margin, keeping proportions. An
    // area 200×40 with widths summing to 100 and row height 8 gives e = min(40/8, 200/100) = 2, so
    // c = 16 and the table is 200×16, centred. The 1e-5 floor avoids dividing by zero.
    const double e =
        std::min(area.height() / std::max(rowHeight, 1e-5), area.width() / std::max(totalWidth, 1e-5));
    const double c = e * rowHeight;
    // Values a damaged library could hold leave the area black.
    if (widths.empty() || !std::isfinite(e) || !std::isfinite(c) || !std::isfinite(e * totalWidth)) return;
    const int top = static_cast<int>(area.top + area.height() / 2 - c / 2);
    const int left = static_cast<int>(area.left + area.width() / 2 - e * totalWidth / 2);

    // Outline white with borders, grey without.
    const ui::Color outline = Borders ? ui::rgb(255, 255, 255) : ui::rgb(91, 91, 91);
    // Index colours are used directly, ByLayer takes the layer's colour, and anything else falls
    // back to colour 7.
    const int colour = indexColour ? text.TextColor : text.TextColor == 256 ? text.LayerColor : 7;
    int r = 0, g = 0, b = 0;
    Cad_Helper::GetColorRgb(colour, r, g, b);
    dc.setTextColor(ui::rgb(r, g, b));
    dc.setBkMode(ui::TRANSPARENT);

    // The texts select their own fonts and put back the one selected before:
    // a font of this function is that one, so that it outlives every text.
    ui::Font base;
    base.createPointFont(90, L"宋体");
    dc.selectObject(&base);

    // A quarter of the row height, raised to a third and then a half for small rows: c = 16 gives
    // 4, then 5.33, then 8. It is passed as ten times the size.
    double size = c * 0.25;
    if (size < 8) size = c / 3;
    if (size < 6) size = c / 2;
    double x = left;
    // Columns are drawn left to right from their scaled widths; a width with no matching type gets
    // an empty name.
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const double w = e * widths[i];
        App_GdiHelper.DrawRectangle(&dc, x, x + w, top, top + c, 1, ui::redOf(outline), ui::greenOf(outline),
                                    ui::blueOf(outline));
        const ui::Point centre{static_cast<int>(x + w / 2), static_cast<int>(top + c / 2)};
        App_GdiHelper.DrawCentredText(&dc, centre, static_cast<int>(size * 10),
                                      ColumnName(i < types.size() ? types[i] : -1));
        x += w;
    }
}

// ---- the other-settings page ------------------------------------------------------------

namespace {

// Check box 906 + i exchanges the i-th centring flag.
constexpr int kCentreChecks = 906;
constexpr int kFirstStyleRadio = 928, kLastStyleRadio = 934;
constexpr int kStandardNames = 966, kExampleNames = 970;

// The four lengthened example papers (long x short).
constexpr int kExamplePapers[4][2] = {{630, 297}, {1040, 420}, {1892, 594}, {1486, 841}};

// One hint per style, 0 to 6, one for each radio from 928 to 934; ComputeExamples leaves the hint
// empty for any other style.
constexpr const wchar_t* kStyleHints[7] = {
    L"(按国标命名)",
    L"(加长比例折算为数字)",
    L"(加长比例折算为数字)",
    L"(A3每增加1/2幅宽加1，A2、A1、A0每增加1/4幅宽加1)",
    L"(每增加1/4幅宽加一个“+”)",
    L"(所有加长图幅均用一个“+”表示)",
    L"(A3每增加1/2幅宽加1，A2、A1、A0每增加1/8幅宽加1)",
};

// The internal name of the paper in the style, with every division slash
// written as "/".
std::wstring ExampleName(const MyPaper& paper, int style) {
    std::wstring name = paper.GetName();
    Paper_StyleName(name, style);
    // Each search restarts after the character just replaced.
    for (std::size_t at = name.find(L'∕'); at != std::wstring::npos; at = name.find(L'∕', at + 1))
        name[at] = L'/';
    return name;
}

bool IsBlueLabel(int id) {
    // The separator example, the style hint and the labels of the standard and example names are
    // drawn blue.
    return (id >= 862 && id <= 864) || id == 887 || (id >= kStandardNames && id <= kExampleNames + 3);
}

} // namespace

Dlg_TK_Define3::Dlg_TK_Define3() {
    onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        const int id = ctl ? ctl->getDlgCtrlID() : 0;
        if (IsBlueLabel(id)) dc.setTextColor(ui::rgb(0, 0, 200));
        if (id >= 882 && id <= 884) dc.setTextColor(ui::rgb(255, 0, 0));
        return nullptr;
    });
    // Only a change the user makes refreshes: while the page shows its own
    // values the other controls may not hold theirs yet, and taking them
    // then would lose the naming style.
    onControl(ui::EN_CHANGE, IDC_SEPARATOR, [this] {
        // A notice whose text equals the separator last shown is skipped, so writing the page's
        // own value never triggers a refresh.
        if (!m_Showing && getDlgItemText(IDC_SEPARATOR) != m_ShownSeparator) RefreshExamples();
    });
    onCommandRange(kFirstStyleRadio, kLastStyleRadio, [this](int) { RefreshExamples(); });
}

void Dlg_TK_Define3::DoDataExchange(ui::DataExchange* dx) {
    ui::TabChildDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < CentreFields.size(); ++i)
        ui::ddxCheck(dx, kCentreChecks + int(i), CentreFields[i]);
    ui::ddxText(dx, IDC_SEPARATOR, Separator);
    ui::ddxText(dx, 887, SeparatorExample);
    // A style that no radio stands for (a library file of another writer)
    // is kept until the user ticks one.
    int style = NameStyle;
    ui::ddxRadio(dx, kFirstStyleRadio, style);
    // When showing, the stored style reaches the radios; when saving, it is replaced only if a
    // radio is ticked, since -1 means none is.
    if (!dx->saveAndValidate() || style >= 0) NameStyle = style;
    for (std::size_t i = 0; i < 4; ++i) {
        ui::ddxText(dx, kStandardNames + int(i), StandardNames[i]);
        ui::ddxText(dx, kExampleNames + int(i), ExampleNames[i]);
    }
    ui::ddxText(dx, 864, StyleHint);
}

void Dlg_TK_Define3::LoadFromLibrary() {
    // Only the page's copies change; TakeSettings copies them back to the library.
    std::copy(TK_Library.CentreFields.begin(), TK_Library.CentreFields.end(), CentreFields.begin());
    Separator = TK_Library.TitleSeparator;
    NameStyle = TK_Library.PaperNameStyle;
}

bool Dlg_TK_Define3::OnInitDialog() {
    ui::TabChildDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    ShowLibrary();
    return true;
}

void Dlg_TK_Define3::ShowLibrary() {
    LoadFromLibrary();
    ComputeExamples();
    ShowValues();
}

void Dlg_TK_Define3::RefreshExamples() {
    if (!UpdateData(true)) return;
    // The library's separator is shown and kept as it is stored; a separator
    // the user typed is cleaned. File names clean the joined titles again.
    if (Separator != m_ShownSeparator) File_CleanFileName(Separator, true);
    ComputeExamples();
    ShowValues();
}

void Dlg_TK_Define3::ComputeExamples() {
    // A cleaned copy goes into the example only, so the stored separator is unchanged.
    std::wstring separator = Separator;
    File_CleanFileName(separator, true);
    SeparatorExample =
        L"示 例： 结施01_一层梁布置图" + separator + L"二层梁布置图" + separator + L"三层梁布置图";
    for (std::size_t i = 0; i < 4; ++i) {
        const MyPaper paper(kExamplePapers[i][0], kExamplePapers[i][1], false);
        // Each example paper is shown both in style 0 and in the chosen style, side by side.
        StandardNames[i] = ExampleName(paper, 0);
        ExampleNames[i] = ExampleName(paper, NameStyle);
    }
    StyleHint = NameStyle >= 0 && NameStyle < 7 ? kStyleHints[NameStyle] : L"";
}

void Dlg_TK_Define3::ShowValues() {
    // Recorded before showing, so the separator's change handler can compare a later edit against
    // it.
    m_ShownSeparator = Separator;
    // Raised around the write so the separator's change notices raised by it refresh nothing.
    m_Showing = true;
    UpdateData(false);
    m_Showing = false;
}
