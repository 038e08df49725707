// The plug-in's own colour-dependent plot-style tables.
//
// Three tables are written into the host's plot-style folder when missing:
// "黑白.ctb" (everything black), "彩色.ctb" (colours as drawn) and "蓝白.ctb"
// (everything blue). Their plotted lineweight is one of a few fixed choices,
// remembered per table in the configuration record.
#pragma once

#include <string>

// Table kinds; any other kind is written like PlotCfg_CtbBlueWhite.
inline constexpr int PlotCfg_CtbBlackWhite = 1; // "黑白.ctb"
inline constexpr int PlotCfg_CtbColour = 2;     // "彩色.ctb"
inline constexpr int PlotCfg_CtbBlueWhite = 3;  // "蓝白.ctb"

// Lineweight choices: 0 "自行编辑" (the host's own editor), 1-5 0.05 to 0.25
// mm, 6 "对象线宽" (each object's own lineweight), 7-11 0.30 to 0.50 mm.
inline constexpr int PlotCfg_ChoiceEditor = 0;
inline constexpr int PlotCfg_ChoiceObjectLineweight = 6;
inline constexpr int PlotCfg_ChoiceCount = 12;

// The chooser's item text of a choice ("" outside 0-11).
std::wstring PlotCfg_LineweightChoiceText(int choice);
// The lineweight value the tables carry for a choice: an entry of the custom
// lineweight table (2 = 0.05 mm ... 11 = 0.50 mm), or 0 for each object's own
// lineweight (choice 6, and any choice outside 1-11).
int PlotCfg_LineweightValue(int choice);

// File name of a table kind ("黑白.ctb", "彩色.ctb", "蓝白.ctb").
std::wstring PlotCfg_CtbFileName(int kind);

// Writes the table of the kind with the lineweight of the choice, after
// clearing the file's read-only attribute. When the file cannot be created
// (or written) the user is told and false is returned.
bool PlotCfg_WriteCtb(const std::wstring& path, int kind, int choice);

// Writes the three tables that are missing from the host's plot-style folders
// (App_PrinterStyleFolders). The folders are walked in order, each created
// when missing, until all three tables have been seen; the missing ones are
// written into the last folder walked that exists (or, when none of them
// exists, into the first folder of the list, created with its parents), with
// each object's own lineweight, which becomes their remembered choice.
void PlotCfg_EnsureDefaultCtbFiles();
