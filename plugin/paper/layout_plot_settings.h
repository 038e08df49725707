// The plot settings of the current layout, driven through the host's
// plot-settings validator.
//
// A short-lived object built on the stack of its user: it opens the current
// layout of the current drawing for write, lists the plot devices, papers and
// plot-style tables the host offers for it, and changes the layout's device,
// paper, plot-style table, window and rotation. Every change goes straight into
// the layout's own plot settings, which stay when the object closes the layout.
// The caller holds a document lock when it works outside command context.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <memory>
#include <string>
#include <vector>

class Cad_UnlockDocument;

namespace cad {
class Layout;
class LayoutManager;
class PlotSettingsValidator;
} // namespace cad

// The current document locked for write until the guard goes, for work on
// its layout outside command context (nothing when there is no document or it
// cannot be locked).
class Layout_DocumentLock {
public:
    Layout_DocumentLock();
    ~Layout_DocumentLock();
    Layout_DocumentLock(const Layout_DocumentLock&) = delete;
    Layout_DocumentLock& operator=(const Layout_DocumentLock&) = delete;

private:
    std::unique_ptr<Cad_UnlockDocument> m_Unlock;
};

class Layout_PlotSettings {
public:
    // Opens the active layout (model space allowed) for write, has the
    // validator refresh its lists, then reads the style sheets, the device and
    // the media lists.
    Layout_PlotSettings();
    // Closes the layout when it is still open.
    ~Layout_PlotSettings();
    Layout_PlotSettings(const Layout_PlotSettings&) = delete;
    Layout_PlotSettings& operator=(const Layout_PlotSettings&) = delete;

    // True while the layout is open (it could be opened and no preview has
    // closed it yet).
    bool IsOpen() const { return m_Layout != nullptr; }

    void ReadDeviceName();
    // The local and canonical names of the device's papers (pairs whose names
    // are both non-blank); the local name of the layout's current paper
    // becomes the media field.
    void ReadMediaLists();
    // The canonical name of a local paper name (without case); "A1" when the
    // device has no such paper.
    std::wstring CanonicalMediaName(const std::wstring& localName) const;
    // The plot-style tables of the drawing's kind in display order (black and
    // white, colour, blue and white, the rest), and the layout's lineweight,
    // transparency and plot-style switches.
    void ReadStyleSheets();
    // The devices the paper batch offers, in the validator's order.
    void ListPaperDevices(std::vector<std::wstring>& devices) const;
    // Whether the paper batch offers a device: no "None", no file formats but
    // plotter files (PLT), no PDF writer but a PDF factory, no fax.
    static bool IsPaperDevice(const std::wstring& device);
    bool IsLandscapePaper() const;

    // Sets the device without a paper and re-reads the media lists; true when
    // the device could be set.
    bool SetDevice(const std::wstring& device);
    // Sets the paper in its rotated form (name + "T") or its plain form,
    // rotated first for a portrait frame. A form the device does not offer is
    // tried as "A1", as the host's own fallback. False when the device offers
    // neither form, so that the caller can report the missing paper.
    bool SetMedia(const std::wstring& localName, bool rotated);
    // Sets a canonical paper name of the device as it stands (the paper a
    // layout had before a run); false when the device has no such paper.
    bool SetCanonicalMediaName(const std::wstring& canonicalName);
    // The style sheet at an index of the list, made current when it differs
    // (without case) from the current one; outside the list nothing changes
    // and "acad.ctb" ("acad.stb" when PSTYLEMODE is 0) is returned.
    std::wstring SetStyleSheet(int index);
    // The plot window of two corners at a plot scale, widened or narrowed by
    // 0.1 mm of paper, plotted centred and scaled to fit.
    void SetWindow(const cad::Point2d& corner1, const cad::Point2d& corner2, double scale);
    void ResetRotation();
    // Plot rotation 90 degrees: a frame turned onto a paper of the other orientation.
    void SetRotation90();
    // Closes the layout and previews one sheet of it; the batch kind and row
    // are set while the preview runs and stay set for the caller.
    void ShowPreview(int batchKind, int row);

    std::wstring StyleSheet = L"acad.ctb";
    std::vector<std::wstring> StyleSheets;
    std::wstring Device;
    std::wstring Media = L"KX_A1";
    std::vector<std::wstring> LocalMediaNames;
    std::vector<std::wstring> CanonicalMediaNames;

private:
    void CloseLayout();

    cad::PlotSettingsValidator* m_Validator = nullptr;
    cad::LayoutManager* m_LayoutManager = nullptr;
    cad::Layout* m_Layout = nullptr;
};
