/*
 * Implements the put-frame settings dialog. Templates holds one record per template file in
 * Folder, and list row i stands for Templates[i]: FillList rebuilds both from the folder, while
 * add, rename and delete change the file, the record and the row together. A click on columns 1 to
 * 3 of a row renames, deletes or redefines that template. A double click on empty space, or the
 * add button, writes picked graphics out as a new template. Each list item change repaints the
 * preview, which draws the selected template's segments through a cache keyed by path,
 * modification time and size.
 */
#include "frames/dlg_put_tk_setting.h"

#include "frames/drawing_area.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/dlg_str.h"
#include "core/file_helpers.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "core/ui_monitor.h"

#include "cad/database.h"
#include "cad/db_object.h"
#include "cad/symbol_tables.h"
#include "os/file_system.h"
#include "ui/common_dialogs.h"
#include "ui/resources.h"
#include "ui/screen.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// Gives the two-column number text of column 0; for example, 3 gives " 3".
std::wstring rowNumber(int number) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%2d", number);
    return buf;
}

// "文件\n\n%s\n\n<what> !" with the path.
void tellFileFailure(ui::Wnd* owner, const std::wstring& path, const wchar_t* what, const wchar_t* caption) {
    ui::messageBox(owner, L"文件\n\n" + path + L"\n\n" + what + L" !", caption,
                   ui::MB_OK | ui::MB_ICONINFORMATION);
}

void tellDuplicate(ui::Wnd* owner) {
    ui::messageBox(owner, L"图框重名 !", L"图框重名报错", ui::MB_OK | ui::MB_ICONINFORMATION);
}

} // namespace

// The placement radios only pull the choice into Placement; nothing else reacts to it before the
// dialog closes. Any list item change, a new selection included, repaints the preview.
Dlg_Put_TK_Setting::Dlg_Put_TK_Setting(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    onCommand(IDC_ADD, [this] { OnAddTemplate(); });
    onCommand(IDC_PLACE_CORNERS, [this] { UpdateData(true); });
    onCommand(IDC_PLACE_SELECTION, [this] { UpdateData(true); });
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnListClick(h); });
    onNotify(ui::NM_DBLCLK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnListDoubleClick(h); });
    onNotify(ui::LVN_ITEMCHANGED, IDC_LIST, [this](ui::NotifyHeader*, ui::LResult*) { InvalidatePreview(); });
    onMouseMove([this](unsigned, ui::Point p) { OnMouseMove(p); });
    onLButtonDown([this](unsigned, ui::Point p) { OnFolderClick(p); });
    // Only the folder text is coloured, green while the pointer is over it and blue otherwise. No
    // brush is returned in either case.
    onCtlColor([this](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (!ctl || ctl->getDlgCtrlID() != IDC_FOLDER) return nullptr;
        if (Ui_FolderLinkHovered) {
            dc.setTextColor(ui::rgb(0, 200, 0));
            // When creating the bold font failed in OnInitDialog, only the colour changes.
            if (m_BoldFont.isValid()) dc.selectObject(&m_BoldFont);
        } else {
            dc.setTextColor(ui::rgb(0, 0, 200));
        }
        return nullptr;
    });
    onPaint([this] { OnPaint(); });
}

// Templates are cleared here as well as in StoreAndClose, so they are released however the dialog
// ends.
Dlg_Put_TK_Setting::~Dlg_Put_TK_Setting() {
    Frame_ClearTemplates(Templates);
}

void Dlg_Put_TK_Setting::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
    ui::ddxRadio(dx, IDC_PLACE_CORNERS, Placement);
    ui::ddxText(dx, IDC_FOLDER, Folder);
}

// The tooltip sees each message before the dialog does, so it can follow the pointer over the
// list.
bool Dlg_Put_TK_Setting::PreTranslateMessage(ui::Msg* msg) {
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::HostDialog::PreTranslateMessage(msg);
}

bool Dlg_Put_TK_Setting::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);

    // Each button is skinned only when its control can be subclassed.
    if (m_Close.subclassDlgItem(ui::IDOK, this)) {
        m_Close.SetIcons(711, 710, 32, 32);
        m_Close.SetCursorResource(709);
        m_Close.SetHotTextColor(ui::rgb(255, 0, 0), 0);
    }
    if (m_Add.subclassDlgItem(IDC_ADD, this)) {
        m_Add.SetIcons(634, 633, 32, 32);
        m_Add.SetCursorResource(709);
        m_Add.SetHotTextColor(ui::rgb(255, 0, 0), 0);
    }
    // This is the dialog font at weight 700, which the folder text uses while the pointer is over
    // it.
    ui::LogFont bold = getFont().logFont();
    bold.weight = 700;
    m_BoldFont.createFontIndirect(bold);

    if (m_ToolTip.create(this)) {
        m_ToolTip.activate(true);
        m_ToolTip.setDelayTime(1000);
        m_ToolTip.setTipTextColor(ui::rgb(0, 64, 64));
        m_ToolTip.addTool(&m_List, L"双击空白处录入新图框");
    }

    m_List.Mode = 2;
    m_List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    // Column widths are shares of the list's client width: 2.5, 6, 3 and 3 fifteenths, 14.5 in
    // all, so the four columns fit. Example: a 300-pixel list gives u = 20 and widths 50, 120, 60
    // and 60.
    const int u = m_List.getClientRect().width() / 15;
    m_List.insertColumn(0, L" 序号 ", ui::LVCFMT_CENTER, int(2.5 * u));
    m_List.insertColumn(1, L" 图    框 ", ui::LVCFMT_CENTER, 6 * u);
    m_List.insertColumn(2, L" 删  除 ", ui::LVCFMT_CENTER, 3 * u);
    m_List.insertColumn(3, L" 重定义 ", ui::LVCFMT_CENTER, 3 * u);

    // The configuration is copied into the members and pushed into the controls before the list is
    // filled, because FillList lists whatever Folder holds.
    Folder = ::ZUzuz_Config.TemplateFolder;
    Placement = ::ZUzuz_Config.PutFramePlacement;
    UpdateData(false);
    FillList();
    return true;
}

void Dlg_Put_TK_Setting::FillList() {
    // Templates is rebuilt from the folder before the list is emptied, so rows and records match
    // one for one.
    Frame_ListTemplates(Folder, Templates);
    m_List.deleteAllItems();
    m_List.HoverColumns = {1, 2, 3};
    for (std::size_t i = 0; i < Templates.size(); ++i) {
        const int row = m_List.insertItem(int(i), rowNumber(int(i) + 1));
        m_List.setItemText(row, 1, Templates[i]->DisplayName());
        m_List.setItemText(row, 2, L"DEL");
        m_List.setItemText(row, 3, L"REDEFINE");
    }
    m_List.setItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    InvalidatePreview();
}

bool Dlg_Put_TK_Setting::ExchangeForRow() {
    if (UpdateData(true)) return true;
    UpdateData(false);
    return false;
}

// CompleteEditorCommand runs whether or not anything was picked, so the dialog comes back after a
// cancelled pick too.
bool Dlg_Put_TK_Setting::PickInDrawing(const std::wstring& prompt, std::vector<cad::ObjectId>& ids) {
    BeginEditorCommand();
    const bool picked = Cad_Helper::SelectWithPrompt(prompt, ids, false, false);
    CompleteEditorCommand(true);
    return picked;
}

// The graphics are picked before the name is asked; cancelling either step adds nothing. ".dwg" is
// appended to the typed name, and a name that any listed record already has, as File_SameName
// judges, is refused.
void Dlg_Put_TK_Setting::OnAddTemplate() {
    std::vector<cad::ObjectId> ids;
    if (!PickInDrawing(L"\n选择图框：", ids)) return;

    Dlg_Str name(this);
    name.Mode = 7;
    if (name.DoModal() != ui::IDOK) return;
    const std::wstring fileName = name.Text + L".dwg";
    for (const auto& record : Templates)
        if (File_SameName(record->FileName, fileName)) {
            tellDuplicate(this);
            return;
        }

    auto record = std::make_unique<Single_Dwg>();
    record->FileName = fileName;
    record->Path = Folder + L"\\" + fileName;
    // The write-out does not report a save that failed: a template counts as
    // written only when its file is there.
    if (!Cad_Helper::WriteBlockFile(ids, record->Path) || os::pathKind(record->Path) != os::PathKind::file) {
        tellFileFailure(this, record->Path, L"无法重新生成", L"文件报错");
        return;
    }
    // The new record goes at the end, so its row index is count - 1 and its number is count. Any
    // earlier selection is cleared before the new row is selected.
    Templates.push_back(std::move(record));
    const int count = int(Templates.size());
    const int row = m_List.insertItem(count - 1, rowNumber(count));
    m_List.setItemText(row, 1, Templates.back()->DisplayName());
    m_List.setItemText(row, 2, L"DEL");
    m_List.setItemText(row, 3, L"REDEFINE");
    m_List.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_List.setItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    InvalidatePreview();
}

void Dlg_Put_TK_Setting::OnListClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item) return;
    const int row = item->iItem, column = item->iSubItem;
    // Column 0 and clicks outside the rows do nothing. The data exchange runs before any action,
    // so an invalid control value stops the click.
    if (row < 0 || row >= int(Templates.size()) || column <= 0) return;
    if (!ExchangeForRow()) return;
    if (column == 1)
        OnRenameTemplate(row);
    else if (column == 2)
        OnDeleteTemplate(row);
    else if (column == 3)
        OnRedefineTemplate(row);
}

void Dlg_Put_TK_Setting::OnListDoubleClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    // A template is added only on a double click on empty space while no row is selected.
    if (!item || item->iItem >= 0 || Ui_FirstSelectedItem(m_List) >= 0) return;
    OnAddTemplate();
}

// The new path keeps the current Folder. Typing a name the file already has closes with no change,
// and a name another record has is refused. The record and its row change only after the file was
// renamed, so a failed rename leaves both as they were.
void Dlg_Put_TK_Setting::OnRenameTemplate(int row) {
    Single_Dwg& record = *Templates[std::size_t(row)];
    Dlg_Str name(this);
    name.Mode = 6;
    name.Text = record.DisplayName();
    if (name.DoModal() != ui::IDOK) return;
    const std::wstring fileName = name.Text + L".dwg";
    const std::wstring path = Folder + L"\\" + fileName;
    if (File_SameName(fileName, record.FileName)) return;
    for (std::size_t i = 0; i < Templates.size(); ++i)
        if (int(i) != row && File_SameName(Templates[i]->FileName, fileName)) {
            tellDuplicate(this);
            return;
        }
    if (!File_RenameFile(record.Path, path)) {
        tellFileFailure(this, record.Path, L"无法修改文件名", L"文件改名报错");
        return;
    }
    record.FileName = fileName;
    record.Path = path;
    m_List.setItemText(row, 1, record.DisplayName());
    InvalidatePreview();
}

// The file is deleted first; when that fails, the row and the record stay. Otherwise the list row
// and the record are removed at the same index, and the numbers from that row down are rewritten.
// Example: deleting row 2 of 4 turns the old numbers 3 and 4 into 2 and 3.
void Dlg_Put_TK_Setting::OnDeleteTemplate(int row) {
    const std::wstring path = Templates[std::size_t(row)]->Path;
    if (!File_DeleteFile(path)) {
        tellFileFailure(this, path, L"无法删除", L"文件删除报错");
        return;
    }
    m_List.deleteItem(row);
    Templates.erase(Templates.begin() + row);
    RenumberRows(row);
    m_List.invalidate();
    InvalidatePreview();
}

void Dlg_Put_TK_Setting::RenumberRows(int from) {
    for (int row = from; row < m_List.getItemCount(); ++row) m_List.setItemText(row, 0, rowNumber(row + 1));
}

// The template keeps its path, and its file is overwritten with the newly picked graphics.
void Dlg_Put_TK_Setting::OnRedefineTemplate(int row) {
    std::vector<cad::ObjectId> ids;
    if (!PickInDrawing(L"\n选择用来重新定义图框的图形：", ids)) return;
    const std::wstring path = Templates[std::size_t(row)]->Path;
    if (!Cad_Helper::WriteBlockFile(ids, path)) {
        tellFileFailure(this, path, L"无法重新生成", L"文件报错");
        return;
    }
    m_Preview.Valid = false; // the file may be rewritten within the same second
    InvalidatePreview();
}

// Hit test in dialog client coordinates: the left and top edges count as outside, the right edge
// as inside.
bool Dlg_Put_TK_Setting::InFolderText(ui::Point p) const {
    ui::Wnd* text = getDlgItem(IDC_FOLDER);
    if (!text) return false;
    ui::Rect r = text->getWindowRect();
    screenToClient(r);
    return r.left < p.x && p.x <= r.right && r.top < p.y && p.y < r.bottom;
}

// The folder text is repainted only when the hover state changes, so moves that stay inside or
// outside it cause no redraw.
void Dlg_Put_TK_Setting::OnMouseMove(ui::Point p) {
    const bool hovered = InFolderText(p);
    if (hovered == Ui_FolderLinkHovered) return;
    Ui_FolderLinkHovered = hovered;
    if (ui::Wnd* text = getDlgItem(IDC_FOLDER)) text->invalidate();
}

// Clicks are caught by the dialog itself, so only those inside the folder text act. A new folder
// replaces Folder, is shown and is listed; a cancelled picker leaves everything as it was.
void Dlg_Put_TK_Setting::OnFolderClick(ui::Point p) {
    if (!InFolderText(p)) return;
    std::wstring chosen;
    if (!File_PickFolder(this, L"请选择图框文件所在文件夹...", chosen)) return;
    Folder = chosen;
    UpdateData(false);
    FillList();
}

// Only the preview's rectangle is invalidated, without erasing, because OnPaint fills it black
// itself.
void Dlg_Put_TK_Setting::InvalidatePreview() {
    ui::Wnd* frame = getDlgItem(IDC_PREVIEW);
    if (!frame) return;
    ui::Rect r = frame->getWindowRect();
    screenToClient(r);
    invalidateRect(&r, false);
}

// The cache is kept only while it is valid, the file still exists, and its path, time and size all
// match; any difference rebuilds it from scratch. A missing file leaves Valid false, so the next
// call tries again. A file that cannot be read is cached with Readable false and no segments, and
// is not read again until it changes.
bool Dlg_Put_TK_Setting::PreviewSegments(const Single_Dwg& record, const std::vector<cad::Point2d>*& starts,
                                         const std::vector<cad::Point2d>*& ends) {
    std::int64_t time = 0;
    std::uint64_t size = 0;
    const bool there = os::modificationTime(record.Path, time) == os::Status::ok &&
                       os::fileSize(record.Path, size) == os::Status::ok;
    PreviewCache& c = m_Preview;
    if (!(c.Valid && there && c.Path == record.Path && c.Time == time && c.Size == size)) {
        c = PreviewCache();
        c.Valid = there;
        c.Path = record.Path;
        c.Time = time;
        c.Size = size;
        auto db = std::make_unique<cad::Database>(false);
        if (there && db->readDxfFile(record.Path) == cad::Status::ok) {
            cad::ObjectPtr<cad::BlockTableRecord> model(db->modelSpaceId(), cad::OpenMode::forRead);
            if (model) {
                c.Readable = true;
                // The entity ids are copied out so the model space can be closed before its
                // entities are opened one by one.
                const std::vector<cad::ObjectId> ids = model->entityIds();
                model.close();
                // The template's own hidden layers: ids of the working
                // drawing's layers never occur in another drawing.
                const Frame_HiddenLayers hidden = Frame_HiddenLayers::OfDatabase(db.get());
                for (cad::ObjectId id : ids) {
                    cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead);
                    if (entity) Frame_SegmentsOfEntity(entity.get(), c.Starts, c.Ends, hidden);
                }
            }
        }
    }
    starts = &c.Starts;
    ends = &c.Ends;
    return c.Readable;
}

// The preview area is filled black first, so with no selection, an unreadable template or a
// template without segments it stays black.
void Dlg_Put_TK_Setting::OnPaint() {
    ui::PaintDC dc(this);
    ui::Wnd* frame = getDlgItem(IDC_PREVIEW);
    if (!frame) return;
    ui::Rect rect = frame->getWindowRect();
    screenToClient(rect);
    ui::Brush black(ui::rgb(0, 0, 0));
    dc.fillRect(rect, &black);

    const int row = Ui_FirstSelectedItem(m_List);
    if (row < 0 || row >= int(Templates.size())) return;
    const std::vector<cad::Point2d>*starts = nullptr, *ends = nullptr;
    // A template without any segment has no extents to map: the area stays black.
    if (!PreviewSegments(*Templates[std::size_t(row)], starts, ends) || starts->empty()) return;

    // The extents cover both ends of every segment.
    double x0 = (*starts)[0].x, x1 = x0, y0 = (*starts)[0].y, y1 = y0;
    for (const auto* list : {starts, ends})
        for (const cad::Point2d& p : *list) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    const double w = x1 - x0, h = y1 - y0;
    rect.deflate(5, 5);
    // One scale k fits the extents inside the area inset by 5 pixels and keeps the aspect ratio. A
    // zero width or height gives that side no limit, so the other side's ratio decides; when both
    // are zero, k is 1. Example: extents of 840 x 594 in a 200 x 150 area give k = min(0.238,
    // 0.253) = 0.238.
    const double k = std::min(w > 0 ? rect.width() / w : 1.0, h > 0 ? rect.height() / h : 1.0);
    const ui::Point c = rect.center();
    // u is the left pixel edge and t the bottom one, which centres the drawing in the area. The y
    // values are subtracted because screen y grows downward, so y0 lands on t and y1 on t - h*k.
    const double u = std::trunc(c.x - w * k / 2), t = std::trunc(c.y + h * k / 2);

    ui::Pen white(ui::PS_SOLID, 1, ui::rgb(255, 255, 255));
    ui::Pen* old = dc.selectObject(&white);
    for (std::size_t i = 0; i < starts->size(); ++i) {
        const cad::Point2d& s = (*starts)[i];
        const cad::Point2d& e = (*ends)[i];
        // Coordinates of a drawing too far apart to map (no finite pixel)
        // leave their segment out.
        int sx = 0, sy = 0, ex = 0, ey = 0;
        if (!Txt_ToInt(u + (s.x - x0) * k, sx) || !Txt_ToInt(t - (s.y - y0) * k, sy) ||
            !Txt_ToInt(u + (e.x - x0) * k, ex) || !Txt_ToInt(t - (e.y - y0) * k, ey))
            continue;
        dc.moveTo(sx, sy);
        dc.lineTo(ex, ey);
    }
    dc.selectObject(old);
}

// A failed data exchange keeps the dialog open, for Cancel as well as for OK. Otherwise Folder and
// Placement reach the configuration either way, and result only tells which button closed the
// dialog.
void Dlg_Put_TK_Setting::StoreAndClose(int result) {
    if (!UpdateData(true)) return;
    ::ZUzuz_Config.TemplateFolder = Folder;
    ::ZUzuz_Config.PutFramePlacement = Placement;
    Frame_ClearTemplates(Templates);
    EndDialog(result);
}

void Dlg_Put_TK_Setting::OnOK() {
    StoreAndClose(ui::IDOK);
}

void Dlg_Put_TK_Setting::OnCancel() {
    StoreAndClose(ui::IDCANCEL);
}
