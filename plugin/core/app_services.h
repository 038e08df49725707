// What the core's start-up, commands and listeners call of the plug-in's
// code that lives elsewhere: the signatures and stamps subsystem, the batch
// plotting subsystem, and the frame, coordinate and dialog services of the
// other subsystems.
//
// Each provider installs its object (or its functions) when it is built into
// the module, before the command group is registered. The core calls a
// service only through these declarations; a numbered command whose services
// are not all installed, or whose provider does not carry it yet, is not
// registered (App_GetCommandHandler gives none), and a listener whose
// service is missing does nothing.
#pragma once

#include "ui/dialog.h"

#include "cad/db_object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Dwg_PlotSetting;
class Plot_List1;
class Plot_List2;

// ---- signatures and stamps ------------------------------------------------

class Sign_Services {
public:
    virtual ~Sign_Services() = default;

    // Whether the provider carries the numbered command of that global name
    // ("KX_RodozAzad_6", "KX_RodozAzad_7", "KX_RodozAzad_8",
    // "KX_RodozAzad_13"); only a carried command and its alias are registered.
    virtual bool CarriesCommand(const std::wstring& name) const = 0;

    // Sign_Library::Load (path, 0): empties the global signature library and
    // reads the file; an unreadable file leaves it empty.
    virtual void LoadSignLibrary(const std::wstring& path) = 0;
    // Stamp_Library::Load (path, 0): the same for the stamp library.
    virtual void LoadStampLibrary(const std::wstring& path) = 0;
    // Sign_Base::rxInit, KX_Sign_Class::rxInit, Temp_Sign::rxInit in this order
    // (a class this module registered already stays as it is).
    virtual void RegisterClasses() = 0;
    // Deletes the three classes from the runtime class system, in the order
    // of their registration (through their descriptors).
    virtual void DeleteClasses() = 0;

    // The entries of the global Sign_Library, in library order: the signer's
    // name and the enabled switch (1 usable, 0 disabled).
    virtual int SignCount() const = 0;
    virtual std::wstring SignName(int index) const = 0;
    virtual int SignEnabled(int index) const = 0;
    // Sign_Place: places the library entry in the current space; false when
    // cancelled or when the entry has no shape.
    virtual bool PlaceSign(int index) = 0;

    // Dlg_Sign_Lib (823) and Dlg_Stamp_Lib (824) run modally with the parent;
    // the button that closed them (IDOK 1).
    virtual int RunSignLibraryDialog(ui::Wnd* parent) = 0;
    virtual int RunStampLibraryDialog(ui::Wnd* parent) = 0;

    // App_CmdSignAuthorise, the handler of command 8.
    virtual void CmdSignAuthorise() = 0;
};

// ---- batch plotting -------------------------------------------------------

// What every modeless batch dialog (Dlg_ZUzuz1, Dlg_ZUzuz2, Dlg_ZUzuz3) offers
// its command handler, the listeners and the unload.
class App_BatchDialog : public ui::HostDialog {
public:
    // Creates the modeless window from the dialog's template, still hidden.
    virtual bool CreateModeless(ui::Wnd* parent) = 0;
    // The dialog's own settings (defaults when built).
    virtual Dwg_PlotSetting& PlotSetting() = 0;
    // Runs the frame search on the dialog's list (Plot_List1::FindFrames for
    // commands 2 and 5, Plot_List2::FindFrames for command 4); true when it
    // found frames.
    virtual bool FindFrames() = 0;
    // Fills and sets up the dialog after frames were found (step 8 of the
    // batch command, after the part the handler does itself).
    virtual void PrepareFound() = 0;
    // Removes rows: the first row index, whether the rows' markers are erased,
    // and the selected row indices.
    virtual void DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) = 0;
    // Rows of its list (the kept frames, or all frames of the second list).
    virtual int RowCount() const = 0;
};

// Dlg_ZUzuz1 (712) and Dlg_ZUzuz3 (830): frames of a Plot_List1.
class App_BatchDialogGeo : public App_BatchDialog {
public:
    virtual Plot_List1* FrameList() = 0;
    // Plot_List1::FilterBySize on the dialog's list.
    virtual void FilterBySize() = 0;
};

// Dlg_ZUzuz1: the checks the handler sets before the controls show them, and
// Paper_CheckDefaultScaleAll over its list with asking on.
class App_BatchDialog1 : public App_BatchDialogGeo {
public:
    virtual void CheckDefaultScaleAll() = 0;
    // Merge PDF, split as block, print signatures; then shown.
    virtual void ShowChecks(int mergePdf, int splitAsBlock, int printSignatures) = 0;
};

// Dlg_ZUzuz2 (806): frames of a Plot_List2.
class App_BatchDialog2 : public App_BatchDialog {
public:
    virtual Plot_List2* FrameList() = 0;
    // Merge PDF, split as block, print signatures, print stamps; then shown.
    virtual void ShowChecks(int mergePdf, int splitAsBlock, int printSignatures, int printStamps) = 0;
    // Plot_List2::GetAnchorUse: whether any frame has one of the four stamp anchors.
    virtual bool AnyStampAnchor() = 0;
    // Tells the dialog whether an anchor exists.
    virtual void SetStampAnchorUse(bool any) = 0;
};

// Dlg_ZUzuz3: plot device, print signatures, plot to file, auto-rotate; then shown.
class App_BatchDialog3 : public App_BatchDialogGeo {
public:
    virtual void ShowDeviceValues(const std::wstring& device, int printSignatures, int plotToFile,
                                  int autoRotate) = 0;
};

class Plot_Services {
public:
    virtual ~Plot_Services() = default;

    // Whether the provider carries the command of that global name: an
    // internal one ("Plot_Temp1", ...) or a numbered one ("KX_RodozAzad_1",
    // 2, 4, 5, 16); only a carried command (and its alias) is registered.
    virtual bool CarriesCommand(const std::wstring& name) const = 0;

    // New, not yet created batch dialogs (built with a null parent).
    virtual std::unique_ptr<App_BatchDialog1> NewDialog1() = 0;
    virtual std::unique_ptr<App_BatchDialog2> NewDialog2() = 0;
    virtual std::unique_ptr<App_BatchDialog3> NewDialog3() = 0;

    // The single plot's window picking and object picking.
    virtual void CmdSinglePlotSelectP() = 0;
    virtual void CmdSinglePlotSelectW() = 0;
    // The internal commands' handlers.
    virtual void CmdSingleDwgPlot() = 0;
    virtual void CmdPlotTemp1() = 0;
    virtual void CmdPlotTemp2() = 0;
    virtual void CmdPlotTemp3() = 0;
    virtual void CmdSinglePlotStandby() = 0;
    virtual void CmdBaseFun1Standby() = 0;
    virtual void CmdBaseFun2Standby() = 0;
    // Plot_ShowSinglePlotSetting: the single-plot settings dialog (715), modal.
    virtual void ShowSinglePlotSetting() = 0;

    // The older paper batch: Dlg_ZUzuz (574) run modally with the parent; the
    // button that closed it and the chosen frame kind 0-4.
    virtual int RunOldBatchDialog(ui::Wnd* parent, int& frameKind) = 0;
    // Plot_OldJob::CollectByBlock, ...ByLayer, ...ByRectangles, ...ByPoints,
    // ...ByDrawingSet for kinds 0 to 4.
    virtual void OldJobCollect(int frameKind) = 0;
    // Plot_OldJob::PlotAreas: true when it plotted.
    virtual bool OldJobPlotAreas() = 0;
    // Plot_OldJob::SaveToDrawing for the frame kind.
    virtual void OldJobSaveToDrawing(int frameKind) = 0;
};

// ---- frames, coordinates and other subsystems ------------------------------

// Functions the other subsystems install; an empty one is not there.
struct App_Links {
    // The coordinate context: Ucs_Context::Reset, ::Prepare (align),
    // ::PreparePaperSpace.
    std::function<void()> UcsReset;
    std::function<void(bool align)> UcsPrepare;
    std::function<void()> UcsPreparePaperSpace;
    // Plotter_Backup::SaveLayoutDevice on the plug-in's one record.
    std::function<void()> SaveLayoutDevice;

    // The frame library: TK_Library::Load (not merging) of the data folder's
    // file; at the first start the six centring fields to 0 and the library
    // saved with its failed-write report; at unload TK_Library::SaveSelections.
    std::function<void()> FrameLibraryLoad;
    std::function<void()> FrameLibraryFirstStart;
    std::function<void()> FrameLibrarySaveSelections;
    // Command 3 after its preparation: remember the five numbering settings,
    // load the library again, run Dlg_TK_Define (804) with the parent, put
    // the settings back.
    std::function<void(ui::Wnd* parent)> FrameLibraryCommand;

    // App_OpenRecSetting: the outer-rectangle settings.
    std::function<void()> OpenRecSetting;

    // The modal dialogs of commands 9, 11 and 14 (Dlg_ShortCut 253,
    // Dlg_About 251, Dlg_Setting 825) run with the parent.
    std::function<void(ui::Wnd* parent)> RunShortcutDialog;
    std::function<void(ui::Wnd* parent)> RunAboutDialog;
    std::function<void(ui::Wnd* parent)> RunSettingsDialog;

    // Handlers of the numbered commands that live with their features:
    // 15 text brush, 17 outer rectangle, 18 put frame, 19 true colour to
    // index colour, 20 attribute brush.
    std::function<void()> CmdTextBrush;
    std::function<void()> CmdOuterFrame;
    std::function<void()> CmdPutFrame;
    std::function<void()> CmdTrueToIndexColor;
    std::function<void()> CmdAttributeBrush;
};

// The installed services (null or empty when not there).
extern Sign_Services* App_SignServices;
extern Plot_Services* App_PlotServices;
// The linked services live in a function-local object, so that units filling
// their entries from static initialisers reach it whatever the order in which
// the units are initialised; App_LinkedServices refers to the same object.
App_Links& App_LinkedServicesInstance();
extern App_Links& App_LinkedServices;
