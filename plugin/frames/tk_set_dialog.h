// Entering a frame definition: the pick of a reference of the frame block,
// which fixes the block name, the frame's size and a first paper, and the
// dialog "录入新图框" in which the user picks, inside that frame, the ranges of
// the six title-block fields and the four stamps, adjusts the plot range,
// chooses the paper, the naming rule and the sort priority, or copies them
// from a definition already in the library.
//
// Every range is stored relative to TK_Customization::FrameCentre. While the
// dialog is open each picked range shows as a frame marker (Temp_PlotRec) on
// the layer "Temp_PlotLayer" in one of eleven slots: 0 the frame (replaced by
// the plot range once that is adjusted), 1-6 the fields A-F, 7-10 the stamps
// 1-4. The markers go with the dialog.
#pragma once

#include "core/ui_buttons.h"

#include "cad/geometry.h"
#include "cad/object_id.h"

#include "ui/dialog.h"

#include <array>
#include <string>

class TK_Customization;

// Marker slots of the entry dialog.
inline constexpr int TkLib_MarkerSlots = 11;
using TkLib_MarkerIds = std::array<cad::ObjectId, TkLib_MarkerSlots>;

// Fills a new definition from a block reference the user picks: block name
// (a dynamic block's definition name), dynamic flag, rotation, block scale,
// frame centre and range, and the paper the frame makes at the
// configuration's default scale. False, with a message when nothing was
// picked or the frame's size is unusable, and without one when the pick is
// no block reference or its block cannot be read.
bool TkLib_PickFrameBlock(TK_Customization& definition);

// Runs the entry dialog on the definition, owned by the host's main window
// with the plug-in's resources; true when it ended with OK. The dialog's
// markers are erased when it goes.
bool TkLib_EditDefinition(TK_Customization& definition);

// Replaces the slot's marker by one of the range moved by the centre, on the
// layer, in the current space. A range of zero width or height leaves the
// slot empty and answers false. The current document is locked around the
// change, and the marker-erase watch is off around the erase.
bool TkLib_ShowRangeMarker(TkLib_MarkerIds& markers, int slot, const cad::Extents3d& range,
                           const cad::Point3d& centre, cad::ObjectId layerId);

class Dlg_TK_Set : public ui::HostDialog {
public:
    static constexpr int IDD = 717;
    static constexpr const wchar_t* Undefined = L"未定义";

    // Builds the dialog and readies the marker layer (on, thawed, unlocked,
    // not plotted; made when missing).
    explicit Dlg_TK_Set(ui::Wnd* parent = nullptr);
    // Erases every marker of the dialog and refreshes the screen.
    ~Dlg_TK_Set() override;

    TK_Customization* Definition = nullptr; // the opener's, set before DoModal

    std::array<Pic_Button, 16> m_Buttons;
    cad::ObjectId m_MarkerLayer;
    TkLib_MarkerIds m_Markers{};
    std::wstring BlockLabel = Undefined; // 889
    std::wstring PaperLabel = Undefined; // 861
    std::wstring RuleLabel = Undefined;  // 890
    int PriorityIndex = 0;               // combo 892
    bool PaperChosen = false;            // a paper was chosen in this dialog

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // Buttons 882-887 and 897, 898, 900, 901: a range picked in the drawing.
    void PickFieldRange(int buttonId);
    void PickStampRange(int buttonId);
    void AdjustPlotRange();    // 899
    void ChoosePaper();        // 880
    void EditRule();           // 891
    void CopyFromDefinition(); // 959
    void RefreshControls();

private:
    void PickRangeOf(int buttonId);
    bool ShowMarker(int slot, const cad::Extents3d& range);
    void ShowPaperLabel();
    Pic_Button* ButtonOf(int id);
};
