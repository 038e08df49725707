#include "rodozazad/kept_rows.h"

#include "core/cad_helper.h"
#include "core/listctrl_rodozazad.h"
#include "frames/frame_markers.h"
#include "frames/frame_records.h"
#include "paper/layout_plot_settings.h"
#include "rodozazad/batch_file_dialog.h"

#include "ui/dialog.h"
#include "ui/messages.h"

void Plot_DeleteKeptRows(const Plot_KeptRows& r, int firstRow, int eraseMarkers,
                         const std::vector<int>& selectedRows) {
    // A stale index (a marker erased after its row went) is ignored.
    const std::vector<int> rows = Plot_RowsToRemove(firstRow, selectedRows, r.Valid);
    if (rows.empty()) return;
    std::vector<Plot_Drawing1*>& kept = r.Frames.KeptFrames;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        Plot_Drawing1* frame = kept[std::size_t(row)];
        r.List.deleteItem(row);
        r.List.RemoveHighlightRow(row);
        kept.erase(kept.begin() + row);
        if (eraseMarkers) {
            Layout_DocumentLock lock;
            Frame_EraseOwnMarker(frame->MarkerId);
        }
        r.Frames.DeleteRecord(frame);
    }
    // The rows kept for the hovered cell are rows that moved or went: the
    // next mouse move collects them again, even over the same cell.
    r.List.HoverRow = r.List.HoverColumn = -1;
    r.List.HoverRows.clear();

    const std::vector<Plot_Drawing1*> before = kept;
    r.Frames.SortFrames(r.SortType);
    if (before != kept) {
        r.Rebuild();
    } else {
        {
            Layout_DocumentLock lock;
            for (int row = rows.front(); row < int(kept.size()) && row < r.List.getItemCount(); ++row) {
                kept[std::size_t(row)]->SetMarkerState(row + 1, -1);
                r.List.setItemText(row, 0, Plot_RowNumberText(row));
            }
            if (r.Renumbered) r.Renumbered();
        }
        r.List.invalidate();
        if (kept.empty())
            if (ui::Wnd* ok = r.Dialog.getDlgItem(ui::IDOK)) ok->enableWindow(false);
    }
    Cad_Helper::UpdateScreen();
}
