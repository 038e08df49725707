/*
 * Implements frame-definition entry. TkLib_PickFrameBlock fills a definition from a picked block
 * reference, and TkLib_EditDefinition runs Dlg_TK_Set on it. The dialog's buttons pick ranges
 * through TkLib_PickRange between BeginEditorCommand and CompleteEditorCommand, store them in the
 * definition relative to the frame centre, and redraw the slot's marker with
 * TkLib_ShowRangeMarker. RefreshControls then re-reads and rewrites the controls and outlines the
 * field buttons from the naming rule. Marker edits run under MarkerEdit's document lock, and the
 * markers stay in m_Markers until the destructor erases them; PaperChosen decides whether an
 * adjusted plot range may still replace the paper.
 */
#include "frames/tk_set_dialog.h"

#include "frames/frame_markers.h"
#include "frames/frame_jigs.h"
#include "frames/frame_records.h"
#include "frames/tk_library.h"
#include "frames/tk_name_dialog.h"
#include "frames/tk_paper_choice.h"

#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/reactors.h"
#include "core/scope_guards.h"
#include "core/ucs_context.h"
#include "core/ui_options.h"
#include "paper/paper.h"
#include "paper/paper_names.h"

#include "cad/block_reference.h"
#include "cad/document.h"
#include "cad/symbol_tables.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"
#include "ui/wnd.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A range button: its control, its text without the mark, its marker slot.
struct RangeButton {
    int Id;
    const wchar_t* Text;
    // Slot indexes m_Markers and, through RangeOfSlot, picks the range the button edits.
    int Slot;
};

// The first six entries are in field order A-F, which RefreshControls relies on when it reads
// kRangeButtons[field] for field 0-5.
constexpr RangeButton kRangeButtons[] = {
    {882, L"点取图号(A)范围", 1},     {883, L"点取版次(B)范围", 2},    {884, L"点取图名(C)范围", 3},
    {885, L"点取日期(D)范围", 4},     {886, L"点取信息1(E)范围", 5},   {887, L"点取信息2(F)范围", 6},
    {897, L"点取注册章放置范围", 7},  {898, L"点取出图章放置范围", 8}, {900, L"点取项目章放置范围", 9},
    {901, L"点取竣工章放置范围", 10}, {899, L"调整图框打印范围", 0},
};
constexpr int kPlotRangeButton = 899;

// The sixteen skinned buttons, the copy button and OK and Cancel first.
constexpr int kButtonIds[16] = {959, 1, 2, 880, 882, 883, 884, 885, 886, 887, 899, 891, 897, 898, 900, 901};

// Controls switched with the block name, and the labels among them.
constexpr int kNamedControls[] = {880, 882, 883, 884, 885, 886, 887, 899,
                                  891, 897, 898, 892, 889, 861, 890, 893};
constexpr int kBlockLabel = 889, kPaperLabel = 861, kRuleLabel = 890, kDynamicNote = 870, kPriority = 892;
constexpr int kGroupBoxes[] = {894, 895, 896};

// Linear lookup; null for an id not in kRangeButtons.
const RangeButton* RangeButtonOf(int id) {
    for (const RangeButton& button : kRangeButtons)
        if (button.Id == id) return &button;
    return nullptr;
}

// The filled square marks a range that was picked or drawn, the hollow one a range without a
// marker.
std::wstring MarkedText(const RangeButton& button, bool picked) {
    return std::wstring(button.Text) + (picked ? L" ■" : L" □");
}

// The range a marker slot shows: 0 the plot range, 1-6 the fields, 7-10 the stamps.
cad::Extents3d& RangeOfSlot(TK_Customization& definition, int slot) {
    // Slots 1-6 give FieldRanges[0-5] and slots 7-10 give StampRanges[0-3], e.g. slot 8 gives
    // index 8-1-6 = 1. Slot 0 falls to PlotRange.
    if (slot >= 1 && slot <= TkLib_FieldCount) return definition.FieldRanges[std::size_t(slot - 1)];
    if (slot > TkLib_FieldCount) return definition.StampRanges[std::size_t(slot - 1 - TkLib_FieldCount)];
    return definition.PlotRange;
}

// The configuration's default scale; 100 when it is not positive.
double DefaultScale() {
    const double scale = ZUzuz_Config.Defaults.DefaultScale;
    return scale > 0 ? scale : 100.0;
}

// A block scale that can divide: 1 when it is not positive or not a number.
double UsableBlockScale(double scale) {
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

// The sides of a paper of w x h millimetres as measured, brought into the
// range of papers: the short side to at least 100, then to at most 1000, and
// the long side to at most 5080, by steps of ten. w and h are finite and above 0.
MyPaper PaperOfSize(double w, double h) {
    // For example, 84.1 x 59.4 scales up to 841 x 594, and 42000 x 29700 divides twice to 420 x
    // 297. The long-side loop runs last, so 6000 x 110 ends as 600 x 11. Adding 0.5 before
    // truncating rounds the positive sides to the nearest integer.
    double longSide = std::max(w, h), shortSide = std::min(w, h);
    while (shortSide < 100) longSide *= 10, shortSide *= 10;
    while (shortSide > 1000) longSide /= 10, shortSide /= 10;
    while (longSide > 5080) longSide /= 10, shortSide /= 10;
    return MyPaper(static_cast<int>(longSide + 0.5), static_cast<int>(shortSide + 0.5));
}

// A size usable for a paper: finite and above 1e-5 both ways.
bool IsUsableSize(double w, double h) {
    return w > 1e-5 && h > 1e-5 && std::isfinite(w) && std::isfinite(h);
}

// Erases a marker with the marker-erase watch off, and puts the watch back
// as it was; the id is cleared.
void EraseRangeMarker(cad::ObjectId& id) {
    if (id.isNull()) return;
    // The flag is saved and restored rather than set to true, so a caller that had the watch off
    // keeps it off.
    const bool watch = App_WatchMarkerErase;
    App_WatchMarkerErase = false;
    Cad_Helper::EraseEntity(id);
    App_WatchMarkerErase = watch;
    id = cad::ObjectId();
}

// Locks the current document for writing for the life of the object.
class MarkerEdit {
public:
    MarkerEdit() : m_Document(cad::docManager().curDocument()) {
        // m_Unlock is filled only when the lock succeeded, so the guard releases only a lock this
        // object took.
        if (m_Document && cad::docManager().lockDocument(m_Document) == cad::Status::ok)
            m_Unlock.emplace(m_Document);
    }

private:
    cad::Document* m_Document;
    std::optional<Cad_UnlockDocument> m_Unlock;
};

void MessageToMain(const wchar_t* text) {
    ui::messageBox(ui::mainWindow(), text, L"Korvix", ui::MB_OK | ui::MB_ICONQUESTION);
}

} // namespace

// ---- picking the frame block ------------------------------------------------------------

bool TkLib_PickFrameBlock(TK_Customization& definition) {
    // Only the first selected reference is used, and an empty selection counts as nothing picked.
    std::vector<cad::ObjectId> ids;
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择图框对应的图块：", L"INSERT", ids, false, true) ||
        ids.empty()) {
        MessageToMain(L"未选择到图框对应的图块 !");
        return false;
    }
    cad::ObjectPtr<cad::BlockReference> reference(ids.front(), cad::OpenMode::forRead);
    if (!reference) return false;

    {
        cad::ObjectPtr<cad::BlockTableRecord> block(reference->blockTableRecord(), cad::OpenMode::forRead);
        if (!block) return false;
        definition.BlockName = block->getName();
        // An anonymous block record stands for an instance of a dynamic block, so the dynamic
        // block's own name replaces it when that record opens; otherwise the anonymous name stays.
        if (block->isAnonymous()) {
            cad::ObjectPtr<cad::BlockTableRecord> dynamic(reference->dynamicBlockTableRecord(),
                                                          cad::OpenMode::forRead);
            if (dynamic) definition.BlockName = dynamic->getName();
        }
    }
    definition.IsDynamicBlock = reference->isDynamicBlock() ? 1 : 0;
    definition.BlockRotation = reference->rotation();
    // Only the x scale is read, without its sign, so a mirrored reference still gives a positive
    // scale; zero falls back to 1.
    const double scale = std::fabs(reference->scaleFactors().x);
    definition.BlockScale = scale > 0 ? scale : 1.0;

    const cad::Extents3d extents = App_UcsContext.GetPlotExtentsEx(reference.get());
    // The reference is closed once its extents are read; the steps below use only copied values.
    reference.close();
    const cad::Point3d& lo = extents.minPoint();
    const cad::Point3d& hi = extents.maxPoint();
    // FrameRange is stored about this centre and so is symmetric: extents 0..841 x 0..594 give
    // centre (420.5, 297) and a range of ±420.5 x ±297.
    definition.FrameCentre = cad::Point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0.0);
    definition.FrameRange =
        cad::Extents3d({lo.x - definition.FrameCentre.x, lo.y - definition.FrameCentre.y, 0.0},
                       {hi.x - definition.FrameCentre.x, hi.y - definition.FrameCentre.y, 0.0});

    const double s = DefaultScale();
    // Drawing units to paper millimetres: an 84100 x 59400 frame at default scale 100 and block
    // scale 1 gives 841 x 594.
    const double w = extents.width() / s / definition.BlockScale;
    const double h = extents.height() / s / definition.BlockScale;
    if (!IsUsableSize(w, h)) {
        MessageToMain(L"图框图块对应的范围无效 !");
        return false;
    }
    definition.Paper = PaperOfSize(w, h);
    Paper_Classify(definition.Paper);
    return true;
}

// ---- markers --------------------------------------------------------------------------

bool TkLib_ShowRangeMarker(TkLib_MarkerIds& markers, int slot, const cad::Extents3d& range,
                           const cad::Point3d& centre, cad::ObjectId layerId) {
    // An out-of-range slot returns before the document is locked or any marker is touched.
    if (slot < 0 || slot >= TkLib_MarkerSlots) return false;
    MarkerEdit edit;
    cad::ObjectId& id = markers[std::size_t(slot)];
    // The old marker is erased before the size check, so a degenerate range leaves the slot empty
    // rather than showing the earlier marker.
    EraseRangeMarker(id);

    const cad::Point2d lo(centre.x + range.minPoint().x, centre.y + range.minPoint().y);
    const cad::Point2d hi(centre.x + range.maxPoint().x, centre.y + range.maxPoint().y);
    const double width = hi.x - lo.x, height = hi.y - lo.y;
    if (width == 0 || height == 0 || !std::isfinite(width) || !std::isfinite(height)) return false;

    Temp_PlotRec* marker = Frame_NewMarker(lo, hi, 0, App_UcsContext.UcsActive);
    id = Cad_Helper::AppendEntity(marker, 0, true, layerId, cad::ObjectId());
    // A null id means the marker was not added to the drawing, and it is deleted here.
    if (id.isNull()) {
        delete marker;
        return false;
    }
    Cad_Helper::UpdateScreen();
    return true;
}

bool TkLib_EditDefinition(TK_Customization& definition) {
    App_ResourceScope resources;
    Dlg_TK_Set dialog(ui::mainWindow());
    dialog.Definition = &definition;
    return dialog.DoModal() == ui::IDOK;
}

// ---- the dialog -----------------------------------------------------------------------

Dlg_TK_Set::Dlg_TK_Set(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    {
        // The layer is made or changed in the drawing, so this runs under the document lock.
        MarkerEdit edit;
        m_MarkerLayer = Cad_Helper::EnsureLayer(L"Temp_PlotLayer");
        Cad_Helper::SetLayerState(m_MarkerLayer, Cad_LayerOff, false);
        Cad_Helper::SetLayerState(m_MarkerLayer, Cad_LayerFrozen, false);
        Cad_Helper::SetLayerState(m_MarkerLayer, Cad_LayerLocked, false);
        Cad_Helper::SetLayerState(m_MarkerLayer, Cad_LayerPlottable, false);
    }

    onCtlColor([this](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        const int id = ctl ? ctl->getDlgCtrlID() : 0;
        const ui::Color blue = ui::rgb(0, 0, 200), red = ui::rgb(255, 0, 0);
        // Blue marks a label that holds a value; the dynamic-block note is always blue.
        if ((id == kBlockLabel && BlockLabel != Undefined) || (id == kRuleLabel && RuleLabel != Undefined) ||
            id == kDynamicNote)
            dc.setTextColor(blue);
        if (id == kPaperLabel && Definition && PaperLabel != Undefined) {
            const MyPaper& paper = Definition->Paper;
            // A paper outside these limits shows red, e.g. a typed 40 x 300 paper with its short
            // side under 50.
            const bool inside = paper.ShortSide >= 50 && paper.LongSide <= 5080;
            dc.setTextColor(inside ? blue : red);
        }
        for (int group : kGroupBoxes)
            if (id == group) dc.setTextColor(red);
        return nullptr;
    });
    // Each lambda captures its own id, so one handler serves every button of a kind.
    for (int id : {882, 883, 884, 885, 886, 887}) onCommand(id, [this, id] { PickFieldRange(id); });
    for (int id : {897, 898, 900, 901}) onCommand(id, [this, id] { PickStampRange(id); });
    onCommand(kPlotRangeButton, [this] { AdjustPlotRange(); });
    onCommand(880, [this] { ChoosePaper(); });
    onCommand(891, [this] { EditRule(); });
    onCommand(959, [this] { CopyFromDefinition(); });
}

Dlg_TK_Set::~Dlg_TK_Set() {
    {
        MarkerEdit edit;
        // Running in the destructor, the erase happens however the dialog ended, OK or Cancel.
        for (cad::ObjectId& id : m_Markers) EraseRangeMarker(id);
    }
    Cad_Helper::UpdateScreen();
}

Pic_Button* Dlg_TK_Set::ButtonOf(int id) {
    // m_Buttons[i] belongs to kButtonIds[i]; null for an id without a skinned button.
    for (std::size_t i = 0; i < m_Buttons.size(); ++i)
        if (kButtonIds[i] == id) return &m_Buttons[i];
    return nullptr;
}

void Dlg_TK_Set::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxText(dx, kBlockLabel, BlockLabel);
    ui::ddxText(dx, kPaperLabel, PaperLabel);
    ui::ddxText(dx, kRuleLabel, RuleLabel);
    ui::ddxCBIndex(dx, kPriority, PriorityIndex);
}

bool Dlg_TK_Set::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    for (std::size_t i = 0; i < m_Buttons.size(); ++i) {
        Pic_Button& button = m_Buttons[i];
        // A control missing from the template is skipped, and its Pic_Button stays unattached.
        if (!button.subclassDlgItem(kButtonIds[i], this)) continue;
        switch (kButtonIds[i]) {
        case ui::IDOK:
            Ui_SkinOkButton(button);
            break;
        case ui::IDCANCEL:
            Ui_SkinCancelButton(button);
            break;
        default:
            // The skin of OK with the button's own icon pair.
            Ui_SkinOkButton(button);
            if (kButtonIds[i] == 959)
                button.SetIcons(741, 740, 32, 32);
            else
                button.SetIcons(212, 210, 32, 32);
            break;
        }
    }
    // The group boxes keep their red captions (control colours): this window
    // system draws no visual theme over them.
    if (!Definition) {
        // Without a definition the dialog closes at once as cancelled; each handler also returns
        // early on a null Definition.
        EndDialog(ui::IDCANCEL);
        return true;
    }

    TK_Customization& definition = *Definition;
    PriorityIndex = definition.SortPriority;
    BlockLabel = L"图框对应的图块：" + definition.BlockName;
    PaperLabel = Paper_DisplayText(definition.Paper, false, false);
    // The ranges and rule are cleared on each opening, so the dialog always starts with no field
    // or stamp ranges and an undefined rule, whatever the definition held.
    definition.FieldRanges.fill(cad::Extents3d());
    definition.StampRanges.fill(cad::Extents3d());
    definition.NamingRule.clear();
    RuleLabel = Undefined;

    ShowMarker(0, definition.FrameRange);

    ui::Wnd* note = getDlgItem(kDynamicNote);
    ui::Wnd* blockLabel = getDlgItem(kBlockLabel);
    // For a plain block the note is hidden, and the block label moves into the note's place at its
    // own size.
    if (definition.IsDynamicBlock) {
        if (note) note->showWindow(ui::SW_SHOW);
    } else if (note) {
        note->showWindow(ui::SW_HIDE);
        if (blockLabel) {
            ui::Rect place = note->getWindowRect();
            screenToClient(place);
            const ui::Rect own = blockLabel->getWindowRect();
            blockLabel->moveWindow(ui::rectOf(place.left, place.top, own.width(), own.height()));
        }
    }
    // Copying needs at least one definition in the library.
    if (ui::Wnd* copy = getDlgItem(959)) copy->enableWindow(!TK_Library.Definitions.empty());

    // The labels are written before RefreshControls, which reads the controls back first and would
    // otherwise take stale text.
    UpdateData(false);
    RefreshControls();
    return true;
}

bool Dlg_TK_Set::ShowMarker(int slot, const cad::Extents3d& range) {
    return TkLib_ShowRangeMarker(m_Markers, slot, range, Definition->FrameCentre, m_MarkerLayer);
}

void Dlg_TK_Set::ShowPaperLabel() {
    PaperLabel = Paper_DisplayText(Definition->Paper, false, false);
}

void Dlg_TK_Set::PickFieldRange(int buttonId) {
    PickRangeOf(buttonId);
}

void Dlg_TK_Set::PickStampRange(int buttonId) {
    PickRangeOf(buttonId);
}

void Dlg_TK_Set::PickRangeOf(int buttonId) {
    const RangeButton* button = RangeButtonOf(buttonId);
    if (!button || !Definition || !UpdateData(true)) return;
    cad::Extents3d& range = RangeOfSlot(*Definition, button->Slot);
    // The dialog yields to the editor for the pick, and CompleteEditorCommand runs whether or not
    // the pick succeeded.
    BeginEditorCommand();
    const bool picked = TkLib_PickRange(range, Definition->FrameCentre);
    CompleteEditorCommand();
    // A cancelled pick leaves the button text and the marker as they were.
    if (!picked) return;
    setDlgItemText(button->Id, MarkedText(*button, true));
    ShowMarker(button->Slot, range);
    UpdateData(false);
    RefreshControls();
}

void Dlg_TK_Set::AdjustPlotRange() {
    if (!Definition || !UpdateData(true)) return;
    TK_Customization& definition = *Definition;
    BeginEditorCommand();
    const bool picked = TkLib_PickRange(definition.PlotRange, definition.FrameCentre);
    CompleteEditorCommand();
    if (!picked) return;

    // Drawing units to paper millimetres as the frame pick measures them: by
    // the default scale and by the insertion scale of the picked reference.
    const double s = DefaultScale() * UsableBlockScale(definition.BlockScale);
    // For example, a plot range of 84100 x 59400 at default scale 100 and block scale 1 is 841 x
    // 594 mm.
    const double w = definition.PlotRange.width() / s;
    const double h = definition.PlotRange.height() / s;
    if (!IsUsableSize(w, h)) {
        // An unusable pick is cleared from the definition, while the button mark and the slot-0
        // marker stay as they were.
        definition.PlotRange = cad::Extents3d();
        ui::messageBox(this, L"所选范围无效 !", L"Korvix", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    setDlgItemText(kPlotRangeButton, MarkedText(*RangeButtonOf(kPlotRangeButton), true));
    ShowMarker(0, definition.PlotRange);
    // A paper chosen in this dialog is kept; otherwise the adjusted plot range sets the paper.
    if (!PaperChosen) {
        definition.Paper = PaperOfSize(w, h);
        ShowPaperLabel();
    }
    UpdateData(false);
    RefreshControls();
}

void Dlg_TK_Set::ChoosePaper() {
    if (!Definition) return;
    switch (TkLib_PickDefinitionPaper(*Definition, this)) {
    case TkLib_PaperCancelled:
        return;
    case TkLib_PaperKept:
        // The current paper's own entry hands the paper back to the plot range.
        PaperChosen = false;
        return;
    case TkLib_PaperTypingCancelled:
        // The custom entry counts as a choice even when its dialog was cancelled, so later
        // plot-range adjustments leave the paper alone.
        PaperChosen = true;
        return;
    case TkLib_PaperChanged:
        PaperChosen = true;
        break;
    }
    ShowPaperLabel();
    UpdateData(false);
    RefreshControls();
}

void Dlg_TK_Set::EditRule() {
    if (!Definition) return;
    Dlg_TK_Name dialog(this);
    dialog.Rule = Definition->NamingRule;
    // The combo index is the digit count less one, so 3 digits show as index 2.
    dialog.DigitsIndex = Definition->NumberDigits - 1;
    if (dialog.DoModal() != ui::IDOK) return;
    // The name dialog's OnOK has already made this rule the library default.
    Definition->NamingRule = dialog.Rule;
    Definition->NumberDigits = dialog.DigitsIndex + 1;
    RuleLabel = dialog.Rule;
    UpdateData(false);
    RefreshControls();
}

void Dlg_TK_Set::CopyFromDefinition() {
    if (!Definition || TK_Library.Definitions.empty()) return;
    const int count = static_cast<int>(TK_Library.Definitions.size());
    Dlg_Options chooser(this);
    chooser.Title = L"选择图框复制信息";
    chooser.Chosen = -1;
    // Columns grow with the list: up to 10 entries use one column, 11-20 two, 21-30 three, and
    // more use four, each 120 pixels wide.
    chooser.ExtraColumns = count <= 10 ? 0 : count <= 20 ? 1 : count <= 30 ? 2 : 3;
    chooser.Width = 120 * (chooser.ExtraColumns + 1);
    // Null entries get an empty name so item indexes stay those of Definitions.
    for (const auto& entry : TK_Library.Definitions) chooser.Items.push_back(entry ? entry->BlockName : L"");
    if (chooser.DoModal() != ui::IDOK || chooser.Chosen < 0 || chooser.Chosen >= count) return;
    const auto& chosen = TK_Library.Definitions[std::size_t(chooser.Chosen)];
    if (!chosen) return;
    const TK_Customization source = *chosen; // a copy: the library may hold this very definition
    TK_Customization& definition = *Definition;

    // Only the rule, the priority and the ten field and stamp ranges are copied. The block name,
    // paper, digits, frame range and plot range stay the definition's own.
    definition.NamingRule = source.NamingRule;
    definition.SortPriority = source.SortPriority;
    definition.FieldRanges = source.FieldRanges;
    definition.StampRanges = source.StampRanges;

    // The copies keep their place relative to the frame's lower-right corner.
    // A source picked at another insertion scale has ranges of another size:
    // they are scaled about that corner by the ratio of the block scales first.
    const double ratio = UsableBlockScale(definition.BlockScale) / UsableBlockScale(source.BlockScale);
    // This is the source's lower-right corner, (max x, min y). For a source frame of ±400 x ±300
    // and a target of ±800 x ±600 with block scales 1 and 2, the ratio is 2 and the move is (400,
    // -300). A range 300..400 x -300..-250 scales about the corner to 200..400 x -300..-200, then
    // moves to 600..800 x -600..-500.
    const cad::Point3d corner(source.FrameRange.maxPoint().x, source.FrameRange.minPoint().y, 0.0);
    const cad::Vector3d move(definition.FrameRange.maxPoint().x - corner.x,
                             definition.FrameRange.minPoint().y - corner.y, 0.0);
    const cad::Matrix3d place = cad::Matrix3d::translation(move) * cad::Matrix3d::scaling(ratio, corner);
    for (cad::Extents3d& range : definition.FieldRanges) range.transformBy(place);
    for (cad::Extents3d& range : definition.StampRanges) range.transformBy(place);

    RuleLabel = definition.NamingRule;
    PriorityIndex = definition.SortPriority;
    UpdateData(false);
    RefreshControls();

    // Slot 0 is skipped because the plot range is not copied. A copied range of zero size draws no
    // marker, and its button gets the hollow mark.
    for (const RangeButton& button : kRangeButtons) {
        if (button.Slot == 0) continue;
        const bool drawn = ShowMarker(button.Slot, RangeOfSlot(definition, button.Slot));
        setDlgItemText(button.Id, MarkedText(button, drawn));
    }
}

void Dlg_TK_Set::RefreshControls() {
    // Reading the controls first keeps the user's current combo and label state from being
    // overwritten by the write at the end.
    UpdateData(true);
    if (!Definition) return;
    const bool named = !Definition->BlockName.empty();
    // OK is only ever disabled here, never enabled.
    if (!named)
        if (ui::Wnd* ok = getDlgItem(ui::IDOK)) ok->enableWindow(false);
    for (int id : kNamedControls)
        if (ui::Wnd* control = getDlgItem(id)) control->enableWindow(named);
    if (named) {
        const std::pair<int, const std::wstring*> labels[] = {
            {kBlockLabel, &BlockLabel}, {kPaperLabel, &PaperLabel}, {kRuleLabel, &RuleLabel}};
        for (const auto& [id, text] : labels)
            if (ui::Wnd* label = getDlgItem(id)) label->enableWindow(*text != Undefined);
    }

    // A field button is outlined while the rule uses its field.
    const std::wstring letters = TkLib_RuleFieldLetters(Definition->NamingRule);
    for (int field = 0; field < TkLib_FieldCount; ++field)
        if (Pic_Button* button = ButtonOf(kRangeButtons[field].Id))
            button->SetIdleOutline(letters.find(wchar_t(L'A' + field)) != std::wstring::npos);
    UpdateData(false);
}

void Dlg_TK_Set::OnOK() {
    if (!Definition || !UpdateData(true)) return;
    // RuleLabel stays Undefined until EditRule confirms a rule or one is copied, since
    // OnInitDialog clears the rule.
    if (RuleLabel == Undefined) {
        ui::messageBox(this, L"文件命名规则未定义 !", L"Korvix", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    std::wstring message;
    if (!TkLib_CheckNamingRule(*Definition, message, false)) {
        ui::messageBox(this, message, L"Korvix", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    // Only the priority waits for OK. Ranges, rule and paper were written into the opener's
    // definition as they were edited, so a cancelled dialog still leaves those changes.
    Definition->SortPriority = PriorityIndex;
    EndDialog(ui::IDOK);
}
