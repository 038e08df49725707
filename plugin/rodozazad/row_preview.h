// The row preview of the modeless batch dialogs: one row of the dialog's list
// shown in the host's plot preview, without plotting and without a queued
// command, while the dialog is hidden.
//
// During the preview the key watcher turns Page Up, Left and Up (Page Down,
// Right and Down) into a step to the row before (after) by changing
// App_PreviewRow and sending a cancel, which ends the host's preview; the
// protocol then previews the row asked for, until the user leaves a preview
// without asking for another row. On every way out App_ActiveBatchKind is 0,
// App_PreviewRow -1 and the dialog is shown again, and the signature switches
// and the host's preview background are as they were.
//
// The protocol is Plot_RowPreview; a dialog supplies what differs: how a row
// is read and may be refused, how the layout's plot settings are prepared,
// its print-signatures check, whether the preview takes the background
// colour, and its frame marker. The dialogs to files share
// Plot_FileRowPreview, which needs only a way from a row to its frame record.
#pragma once

#include "core/config.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper.h"

#include "cad/geometry.h"
#include "cad/object_id.h"
#include "ui/dialog.h"

#include <functional>
#include <string>

// Papers with a side above this many millimetres are not previewed from the
// dialogs to files.
inline constexpr int Plot_PreviewLargestSide = 5080;

// Shows the refusal of a paper above Plot_PreviewLargestSide, owned by the
// dialog, when the paper of that name is in the list and too large; true then.
// A paper not in the list is not refused.
bool Plot_RefuseLargePaper(ui::Wnd& owner, const Paper_List& papers, const std::wstring& paperName);

// The host's "Plot preview background" set to the decimal text of a colour
// for the guard's life, and put back afterwards when it could be read (a
// value that could not be read is not overwritten with an empty one).
class Plot_PreviewBackground {
public:
    Plot_PreviewBackground(int red, int green, int blue);
    ~Plot_PreviewBackground();
    Plot_PreviewBackground(const Plot_PreviewBackground&) = delete;
    Plot_PreviewBackground& operator=(const Plot_PreviewBackground&) = delete;

private:
    bool m_Read = false;
    std::wstring m_Saved;
};

// Whether the output format previews with the settings' background colour
// (DWF, JPG and PNG).
bool Plot_PreviewUsesBackground(int outputFormat);

class Plot_RowPreview {
public:
    // kind: 1, 2 or 3, as App_ActiveBatchKind names the dialog.
    Plot_RowPreview(ui::Dialog& dialog, int kind) : m_Dialog(dialog), m_Kind(kind) {}
    virtual ~Plot_RowPreview() = default;
    Plot_RowPreview(const Plot_RowPreview&) = delete;
    Plot_RowPreview& operator=(const Plot_RowPreview&) = delete;

    // Previews the row and then every row the user steps to; returns when the
    // user has left the preview, with the dialog shown.
    void Run(int row);

protected:
    // Reads the dialog's controls and decides whether the row is previewed;
    // false for a row outside the list or one refused (the refusal shown).
    virtual bool ReadRow(int row) = 0;
    // The space that holds the row's frame (null: the current one).
    virtual cad::ObjectId RowSpace(int row) const = 0;
    // Device, paper, plot-style table, window and rotation of the row.
    virtual void Prepare(Layout_PlotSettings& settings, int row) = 0;
    virtual int PrintSignatures() const = 0;
    // The settings whose background colour the preview takes; null: the
    // host's background stays.
    virtual const Dwg_PlotSetting* BackgroundSetting() const { return nullptr; }
    virtual void RedrawMarker(int row) = 0;

    ui::Dialog& m_Dialog;

private:
    // No preview runs (any more): the globals reset and the dialog shown.
    void Leave();
    int m_Kind;
};

// What the dialogs to files prepare alike: the generated device of the
// output format, the paper through its local name (the rotated entry for a
// portrait frame), the plot-style table at the index, the window of the
// corners at the plot scale, and no rotation.
void Plot_PrepareFileSheet(Layout_PlotSettings& settings, int outputFormat, const std::wstring& paperName,
                           bool portrait, int styleIndex, const cad::Point2d& minPoint,
                           const cad::Point2d& maxPoint, double plotScale);

// The preview of a batch dialog to files, over its frame records (a type with
// SpaceId, MinPoint, MaxPoint, PlotScale, Portrait, PaperName and
// RedrawMarker). The dialog's members are read at every row, after its
// controls were read into them.
template <class Frame> class Plot_FileRowPreview : public Plot_RowPreview {
public:
    // The frame of a row; null for a row outside the list.
    using RowFrame = std::function<Frame*(int row)>;

    Plot_FileRowPreview(ui::Dialog& dialog, int kind, RowFrame rowFrame, const Paper_List& papers,
                        const Dwg_PlotSetting& setting, const int& styleIndex, const int& printSignatures)
        : Plot_RowPreview(dialog, kind), m_RowFrame(std::move(rowFrame)), m_Papers(papers),
          m_Setting(setting), m_StyleIndex(styleIndex), m_PrintSignatures(printSignatures) {}

protected:
    bool ReadRow(int row) override {
        m_Dialog.UpdateData(true);
        m_Frame = m_RowFrame(row);
        return m_Frame != nullptr && !Plot_RefuseLargePaper(m_Dialog, m_Papers, m_Frame->PaperName);
    }
    cad::ObjectId RowSpace(int) const override { return m_Frame->SpaceId; }
    void Prepare(Layout_PlotSettings& settings, int) override {
        Plot_PrepareFileSheet(settings, m_Setting.OutputFormat, m_Frame->PaperName, m_Frame->Portrait,
                              m_StyleIndex, m_Frame->MinPoint, m_Frame->MaxPoint, m_Frame->PlotScale);
    }
    int PrintSignatures() const override { return m_PrintSignatures; }
    const Dwg_PlotSetting* BackgroundSetting() const override {
        return Plot_PreviewUsesBackground(m_Setting.OutputFormat) ? &m_Setting : nullptr;
    }
    void RedrawMarker(int) override { m_Frame->RedrawMarker(); }

private:
    RowFrame m_RowFrame;
    const Paper_List& m_Papers;
    const Dwg_PlotSetting& m_Setting;
    const int& m_StyleIndex;
    const int& m_PrintSignatures;
    Frame* m_Frame = nullptr; // the frame of the row being previewed
};
