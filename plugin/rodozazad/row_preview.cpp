/*
 * Runs the row preview of the three batch dialogs. Plot_RowPreview::Run loops over rows: each pass
 * reads and may refuse a row, makes its space's layout current under a document lock, prepares the
 * plot settings, hides the dialog and shows the host's preview with the signature switches and,
 * where asked, the background colour held only for that preview. The key watcher's App_PreviewRow
 * picks the next row, and Leave resets the globals and shows the dialog. The dialogs to files use
 * Plot_FileRowPreview; the paper dialog uses PaperRowPreview.
 */
#include "rodozazad/row_preview.h"

#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/batch_dialog3.h"

#include "core/cad_helper.h"
#include "core/key_watcher.h"
#include "paper/plotcfg_pc3.h"
#include "sign/sign_switches.h"

#include "cad/sysvars.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"

#include <optional>

namespace {

const wchar_t* const kBackgroundName = L"Plot preview background";

constexpr int kFormatDwf = 1;
constexpr int kFormatPng = 3;

} // namespace

// A paper not found by name is not refused; one is refused when either side exceeds
// Plot_PreviewLargestSide.
bool Plot_RefuseLargePaper(ui::Wnd& owner, const Paper_List& papers, const std::wstring& paperName) {
    const MyPaper* paper = Paper_FindByName(papers, paperName);
    if (paper == nullptr ||
        (paper->LongSide <= Plot_PreviewLargestSide && paper->ShortSide <= Plot_PreviewLargestSide))
        return false;
    // The message names 5080 mm, the value of Plot_PreviewLargestSide; the two must change
    // together.
    ui::messageBox(
        &owner, L"纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印预览退出 !",
        L"Korvix打印预览", ui::MB_OK | ui::MB_ICONQUESTION);
    return true;
}

Plot_PreviewBackground::Plot_PreviewBackground(int red, int green, int blue) {
    // The old value is restored by the destructor only when this read succeeded.
    m_Read = cad::getEnv(kBackgroundName, m_Saved) == cad::Status::ok;
    // Packed as red + green·256 + blue·65536; red 255, green 128, blue 0 gives 255 + 32768 =
    // 33023.
    cad::setEnv(kBackgroundName, std::to_wstring(red + green * 256 + blue * 65536));
}

Plot_PreviewBackground::~Plot_PreviewBackground() {
    if (m_Read) cad::setEnv(kBackgroundName, m_Saved);
}

bool Plot_PreviewUsesBackground(int outputFormat) {
    // Formats 1 to 3 inclusive.
    return outputFormat >= kFormatDwf && outputFormat <= kFormatPng;
}

void Plot_RowPreview::Run(int row) {
    while (ReadRow(row)) {
        {
            // The lock and the settings end with each pass, before the next row is chosen or Leave
            // runs.
            Layout_DocumentLock lock;
            Cad_Helper::ActivateLayoutOf(RowSpace(row));
            Layout_PlotSettings settings;
            Prepare(settings, row);
            m_Dialog.showWindow(ui::SW_HIDE);
            {
                // Both guards end when the host's preview ends, before the marker is redrawn.
                Sign_PlotSwitches switches(PrintSignatures());
                std::optional<Plot_PreviewBackground> background;
                if (const Dwg_PlotSetting* colour = BackgroundSetting())
                    background.emplace(colour->BackColorR, colour->BackColorG, colour->BackColorB);
                settings.ShowPreview(m_Kind, row);
            }
            RedrawMarker(row);
        }
        // Stops when another dialog became the active batch, no row was asked for (-1), or the row
        // asked for is the one just shown; after row 3, Page Down sets 4 and the loop previews row
        // 4.
        if (App_ActiveBatchKind != m_Kind || App_PreviewRow < 0 || App_PreviewRow == row) break;
        row = App_PreviewRow;
    }
    // Also after a row stepped to was refused: the dialog was hidden and the
    // key watcher would otherwise go on stepping through a preview that is over.
    Leave();
}

void Plot_RowPreview::Leave() {
    App_ActiveBatchKind = 0;
    App_PreviewRow = -1;
    // A first row refused before the dialog was hidden leaves it visible, so it is shown only when
    // hidden.
    if (!m_Dialog.isWindowVisible()) m_Dialog.showWindow(ui::SW_SHOW);
}

void Plot_PrepareFileSheet(Layout_PlotSettings& settings, int outputFormat, const std::wstring& paperName,
                           bool portrait, int styleIndex, const cad::Point2d& minPoint,
                           const cad::Point2d& maxPoint, double plotScale) {
    settings.SetDevice(PlotCfg_Pc3FileName(outputFormat));
    settings.SetMedia(paperName, portrait);
    settings.SetStyleSheet(styleIndex);
    settings.SetWindow(minPoint, maxPoint, plotScale);
    settings.ResetRotation();
}

// ---- the dialogs ---------------------------------------------------------------------------

void Dlg_ZUzuz1::PreviewRow(int row) {
    // Kind 1; the lambda gives the kept frame of a valid row, else null, which makes ReadRow
    // refuse it.
    Plot_FileRowPreview<Plot_Drawing1> preview(
        *this, 1, [this](int r) { return ValidRow(r) ? Frames.KeptFrames[std::size_t(r)] : nullptr; },
        Frames.Papers, Setting, StyleIndex, PrintSignatures);
    preview.Run(row);
}

void Dlg_ZUzuz2::PreviewRow(int row) {
    // Kind 2; the list owns its frames, so the raw pointer is taken with get().
    Plot_FileRowPreview<Plot_Drawing2> preview(
        *this, 2, [this](int r) { return ValidRow(r) ? Frames.Frames[std::size_t(r)].get() : nullptr; },
        Frames.Papers, Setting, StyleIndex, PrintSignatures);
    preview.Run(row);
}

namespace {

// The paper dialog's preview: the chosen device and the row's medium as it
// stands, the frame itself as the window, and with auto-rotate a quarter turn
// when frame and paper lie differently. Any paper size is previewed.
class PaperRowPreview : public Plot_RowPreview {
public:
    explicit PaperRowPreview(Dlg_ZUzuz3& dialog) : Plot_RowPreview(dialog, 3), m_Dlg(dialog) {}

protected:
    bool ReadRow(int row) override {
        // Reads the controls into the dialog's members before they are used for this row.
        m_Dlg.UpdateData(true);
        // Without a device that offers media there is nothing to put the row on.
        return m_Dlg.ValidRow(row) && !m_Dlg.CanonicalMediaNames.empty();
    }
    cad::ObjectId RowSpace(int row) const override { return frame(row).SpaceId; }
    void Prepare(Layout_PlotSettings& settings, int row) override {
        const Plot_Drawing1& f = frame(row);
        settings.SetDevice(m_Dlg.DeviceName);
        settings.SetCanonicalMediaName(f.PaperName);
        settings.SetStyleSheet(m_Dlg.StyleIndex);
        settings.SetWindow(f.MinPoint, f.MaxPoint, 0.0);
        // A quarter turn when frame and paper lie differently: with AutoRotate, landscape paper
        // and a portrait frame, true equals true and SetRotation90 runs.
        if (m_Dlg.AutoRotate && settings.IsLandscapePaper() == f.Portrait)
            settings.SetRotation90();
        else
            settings.ResetRotation();
    }
    int PrintSignatures() const override { return m_Dlg.PrintSignatures; }
    void RedrawMarker(int row) override { frame(row).RedrawMarker(); }

private:
    // Indexes without a check; only called for a row ReadRow accepted.
    Plot_Drawing1& frame(int row) const { return *m_Dlg.Frames.KeptFrames[std::size_t(row)]; }
    Dlg_ZUzuz3& m_Dlg;
};

} // namespace

void Dlg_ZUzuz3::Preview(int row) {
    PaperRowPreview preview(*this);
    preview.Run(row);
}
