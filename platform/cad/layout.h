#pragma once
// Layouts and the plot settings they carry. PlotSettings keeps the plot
// fields of a layout or page setup as the drawing file stores them; the plot
// side (validator, engine) works on them.

#include "cad/db_object.h"
#include "cad/geometry.h"

#include <string>

namespace cad {

class PlotSettings : public DbObject {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    // Plot fields of the drawing file (group codes in brackets).
    std::wstring plotSettingsName;     // page setup name (1)
    std::wstring plotConfigurationName; // device or PC3 file (2)
    std::wstring canonicalMediaName;   // paper (4)
    std::wstring plotViewName;         // (6)
    std::wstring currentStyleSheet;    // plot-style table (7)
    double leftMargin = 0, bottomMargin = 0, rightMargin = 0, topMargin = 0; // unprintable margins mm (40-43)
    double paperWidth = 0, paperHeight = 0;   // (44, 45)
    Point2d plotOrigin;                       // (46, 47)
    Point2d plotWindowMin;                    // (48, 49)
    Point2d plotWindowMax;                    // (140, 141)
    double customScaleNumerator = 1.0;        // real world units (142)
    double customScaleDenominator = 1.0;      // drawing units (143)
    int plotLayoutFlags = 688;                // (70)
    int plotPaperUnits = 1;                   // 0 inches, 1 millimetres, 2 pixels (72)
    int plotRotation = 0;                     // 0..3 quarter turns (73)
    int plotType = 5;                         // 0 display .. 4 window, 5 layout (74)
    int standardScaleType = 16;               // (75)
    int shadePlotMode = 0;                    // (76)
    int shadePlotResLevel = 2;                // (77)
    int shadePlotCustomDpi = 300;             // (78)
    double standardScale = 1.0;               // (147)
    Point2d paperImageOrigin;                 // (148, 149)
    bool plotTransparency = false;            // plot transparency (not in the drawing file)

    // Copies every plot field of another settings object.
    void copyPlotSettingsFrom(const PlotSettings& o);
    DbObject* clone() const override;
};

class Layout : public PlotSettings {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    const std::wstring& getLayoutName() const { return name_; }
    // Renames the layout and its entry in the layout dictionary; a name in
    // use gives duplicateKey.
    Status setLayoutName(const std::wstring& name);
    int getTabOrder() const { return tabOrder_; }
    Status setTabOrder(int order);
    ObjectId getBlockTableRecordId() const { return block_; }
    Status setBlockTableRecordId(ObjectId id);
    bool isModelLayout() const;

    // Layout limits and extents as the file stores them (10, 11, 14, 15).
    Point2d limMin{0, 0}, limMax{420, 297};
    Point3d extMin, extMax;
    Point3d insertionBase;
    int layoutFlags = 1;             // (70)
    ObjectId lastActiveViewport;     // (331)

    DbObject* clone() const override;

private:
    std::wstring name_;
    int tabOrder_ = 0;
    ObjectId block_;
};

} // namespace cad
