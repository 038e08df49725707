// The older batch plot to paper: the work record behind its dialog.
//
// The record keeps the dialog's choices (auto-rotate, plot order, copies, PLT
// output, drawing-set margin, the chosen block and layer names), the names
// the user can choose from, and the plot areas collected from the drawing by
// one of five frame kinds:
//   0 block references of chosen blocks, 1 closed rectangles on chosen
//   layers, 2 rectangles the user picks, 3 windows picked by two points,
//   4 the extents of groups of entities the user selects, grown by the margin.
// It orders the areas, shows them numbered, asks once, and plots every area
// through the host's "-plot" with an answer script of its own, to the layout's
// device or to one PLT file per area. A device that writes only files (a PDF
// configuration, say) gets one file per area as well, named like the PLT
// files with the device's extension, so that no sheet replaces another. Its
// choices live in the drawing in the xrecord "KPLOT_SETTING2".
//
// Areas are given in the user coordinate system Ucs_Context recorded when the
// command began. Everything runs in command context on the host's thread.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <string>
#include <vector>

// Frame kinds of the job (the index of the dialog's radio group).
enum Plot_OldFrameKind {
    Plot_OldByBlock = 0,
    Plot_OldByLayer = 1,
    Plot_OldByRectangles = 2,
    Plot_OldByPoints = 3,
    Plot_OldByDrawingSet = 4,
};

class Plot_OldJob {
public:
    // Names are kept in slots of this many characters (terminator included).
    static constexpr std::size_t NameSlot = 300;

    std::wstring PltFolder; // without a trailing backslash
    int AutoRotate = 1;
    int PlotOrder = 1; // 1-8 by position, 9 in collection order
    int Copies = 1;
    int ToPlt = 0;
    std::vector<cad::Point3d> AreaMins;   // lower-left once normalised
    std::vector<cad::Point3d> AreaMaxs;   // as long as AreaMins
    std::vector<std::wstring> BlockNames; // blocks referenced in the current space
    std::vector<cad::ObjectId> BlockIds;  // index for index
    std::vector<std::wstring> ChosenBlocks;
    std::vector<std::wstring> LayerNames; // every layer of the drawing
    std::vector<cad::ObjectId> LayerIds;
    std::vector<std::wstring> ChosenLayers;
    double Margin = 0.0; // drawing-set margin

    // ---- name lists ----

    // The block definitions referenced in the current space, and every layer
    // of the working drawing, sorted by code units (case counts).
    void BuildBlockList();
    void BuildLayerList();
    // Index of the name (without case) in the list, or -1.
    int FindBlockName(const std::wstring& name) const;
    int FindLayerName(const std::wstring& name) const;
    int FindChosenBlock(const std::wstring& name) const;
    int FindChosenLayer(const std::wstring& name) const;
    // Appends the name unless an equal one (without case) is chosen already.
    void AddChosenBlock(const std::wstring& name);
    void AddChosenLayer(const std::wstring& name);
    // Chooses the available name at the index; nothing outside the list.
    void ChooseBlockAt(int index);
    void ChooseLayerAt(int index);
    // Removes the name (without case); the later names move up.
    void RemoveChosenBlock(const std::wstring& name);
    void RemoveChosenLayer(const std::wstring& name);
    // The available list with the chosen names first, each group in the
    // available order; the ids move with their names.
    void ChosenBlocksFirst();
    void ChosenLayersFirst();
    // The user picks block references / entities in the drawing; the chosen
    // names become those of the picked blocks / layers. False, and nothing
    // changed, when the selection was empty or cancelled.
    bool PickBlocks();
    bool PickLayers();

    // ---- areas ----

    void CollectByBlock();
    void CollectByLayer();
    void CollectByRectangles();
    void CollectByPoints();
    void CollectByDrawingSet();
    // The collector of a frame kind 0-4 (nothing for any other kind).
    void Collect(int frameKind);
    // One area per entity that can be opened: its plotted extents (UCS).
    void AreasFromEntities(const std::vector<cad::ObjectId>& ids);
    // Corners sorted, areas inside others (within 1e-5) and empty areas removed.
    void NormaliseAreas();
    // Normalises, then puts the areas in plot order (1-8); 9 keeps them.
    void OrderAreas();

    // ---- run ----

    // Orders, marks, asks and plots; true when the plots were sent.
    bool PlotAreas();

    // ---- stored settings ----

    // Loads the drawing's settings; frameKind gets the stored kind (it stays
    // as it was when nothing, or nothing whole, is stored).
    void LoadFromDrawing(int& frameKind);
    void SaveToDrawing(int frameKind);

    // Sets the PLT folder unless it is longer than the stored form holds
    // (NameSlot - 1 characters); false when it was refused.
    bool SetPltFolder(const std::wstring& folder);
};

// Plots the window (corner 1, corner 2, UCS) of the current layout through
// "-plot": to the layout's device, or, with toFile, to the file name. The
// orientation text is "L", "P" or "" (keep). A device that writes only files
// (fileDevice) is asked no write-to-file question: the file name is the
// answer that follows the plot settings.
void Plot_OldScript(const cad::Point3d& corner1, const cad::Point3d& corner2, const std::wstring& orientation,
                    bool paperSpace, bool toFile, const std::wstring& fileName, bool fileDevice = false);

// The answers after "-plot" of Plot_OldScript (without "-plot" itself).
std::vector<std::wstring> Plot_OldScriptAnswers(const std::wstring& orientation, bool paperSpace, bool toFile,
                                                const std::wstring& fileName, bool fileDevice = false);

// The file of area number k (from 1) for the file base and extension:
// "%s-00%d.%s", "%s-0%d.%s" or "%s-%d.%s" by the size of k.
std::wstring Plot_OldFileName(const std::wstring& base, int k, const std::wstring& extension);
// The PLT file of area number k: Plot_OldFileName with "plt".
std::wstring Plot_OldPltFileName(const std::wstring& base, int k);

// True when the current layout's plot device writes only files (a PDF, DWF,
// picture or plot-file configuration, for which the host asks the file name
// and no write-to-file question); extension gets the extension of its files
// (without the dot). False for a printer, "None" or a device the host lacks.
bool Plot_LayoutDeviceWritesFiles(std::wstring& extension);

// The host's alert: the text in a box with the host's caption and one OK button.
void Plot_HostAlert(const std::wstring& text);

// The index of the id in the list (searching from the start); false when absent.
bool Plot_FindIdIndex(const std::vector<cad::ObjectId>& ids, cad::ObjectId id, int& index);
