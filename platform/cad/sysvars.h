#pragma once
// System variables of the host and environment values of its profile.
//
// Variables have a kind (16-bit integer, real, text, 2D or 3D point) and are named without
// regard to case. Some belong to the host (CMDECHO, FILEDIA, PICKBOX, MENUBAR, WSCURRENT,
// BACKGROUNDPLOT, PDFSHX, EPDFSHX, UCSFOLLOW, ACADVER, the root prefixes, SCREENSIZE,
// CMDNAMES), the others to the current document and its drawing (DWGNAME, DWGPREFIX,
// DWGTITLED, DBMOD, CVPORT, TILEMODE, CTAB, CLAYER, WORLDUCS, UCSORG, UCSXDIR, UCSYDIR,
// VIEWCTR, VIEWSIZE, VIEWDIR, TARGET, VIEWTWIST, VIEWMODE, LENSLENGTH, FRONTZ, BACKZ,
// PSTYLEMODE, IMAGEFRAME, EXTMIN, EXTMAX). Points of the view and the UCS are given in the
// current UCS, as the host gives them. A fresh host has:
//   CMDECHO 1, FILEDIA 1, PICKBOX 3, MENUBAR 0, WSCURRENT "草图与注释", BACKGROUNDPLOT 2,
//   PDFSHX 1, EPDFSHX 1, UCSFOLLOW 0, IMAGEFRAME 1, ACADVER "25.0s (LMS Tech)",
//   SCREENSIZE 1920,1080; a new drawing: DWGNAME "Drawing1.dwg", DBMOD 0, TILEMODE 1,
//   CVPORT 2, WORLDUCS 1, UCSXDIR 1,0,0, UCSYDIR 0,1,0, VIEWDIR 0,0,1, TARGET 0,0,0,
//   VIEWTWIST 0, PSTYLEMODE 1.
// Every change is announced to the editor reactors (sysVarWillChange, sysVarChanged).
//
// Environment values are texts kept in the registry under the profile's "General" key
// (cad/host.h), so that other programs and later runs see them: ACADDRV, PrinterConfigDir,
// PrinterDescDir, PrinterStyleSheetDir, AutomaticPlotLog, "Plot preview background", ...

#include "cad/geometry.h"
#include "cad/status.h"

#include <string>

namespace cad {

enum class VarKind { int16, real, text, point2d, point3d };

struct VarValue {
    VarKind kind = VarKind::int16;
    int integer = 0;
    double real = 0.0;
    std::wstring text;
    Point3d point;

    static VarValue ofInt(int v) {
        VarValue r;
        r.kind = VarKind::int16;
        r.integer = v;
        return r;
    }
    static VarValue ofReal(double v) {
        VarValue r;
        r.kind = VarKind::real;
        r.real = v;
        return r;
    }
    static VarValue ofText(const std::wstring& v) {
        VarValue r;
        r.kind = VarKind::text;
        r.text = v;
        return r;
    }
    static VarValue ofPoint(const Point3d& p, bool is3d = true) {
        VarValue r;
        r.kind = is3d ? VarKind::point3d : VarKind::point2d;
        r.point = p;
        return r;
    }
    // The value as the host shows it when asked for a new value ("1", "2.5000", "草图与注释",
    // "10.0000,20.0000").
    std::wstring display() const;
};

// keyNotFound for a name the host does not know.
Status getVar(const std::wstring& name, VarValue& value);
// keyNotFound for an unknown name; notApplicable for a read-only variable; invalidInput for a
// value of another kind (a real for an integer variable is refused too) or out of the
// variable's range. A failed change leaves the value as it was.
Status setVar(const std::wstring& name, const VarValue& value);

// Typed shortcuts. Reading an integer variable as real gives its value; other kinds mismatched give
// invalidInput.
Status getVar(const std::wstring& name, int& value);
Status getVar(const std::wstring& name, double& value);
Status getVar(const std::wstring& name, std::wstring& value);
Status getVar(const std::wstring& name, Point3d& value);
Status setVar(const std::wstring& name, int value);
Status setVar(const std::wstring& name, double value);
Status setVar(const std::wstring& name, const std::wstring& value);
// True when the host knows the name; true for the variables a program can only read.
bool isSysVar(const std::wstring& name);
bool isReadOnlySysVar(const std::wstring& name);

// Environment values: keyNotFound when the profile has no such value.
Status getEnv(const std::wstring& name, std::wstring& value);
// Sets (creates) a value; invalidInput for an empty name.
Status setEnv(const std::wstring& name, const std::wstring& value);

// The size of the drawing area in pixels (SCREENSIZE).
void setScreenSize(int width, int height);

// The host's plot stamp switch, set by "-plotstamp" (on or off).
bool plotStampOn();

} // namespace cad
