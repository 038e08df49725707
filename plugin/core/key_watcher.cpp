/*
 * Turns a few key presses into actions, using the global flags that the plug-in's prompts set.
 * App_WatchKeys looks only at key-down messages and tries the modes in a fixed order: outer-frame
 * settings, single-plot picking, sign jig, frame direction, then preview paging. Actions either
 * change a shared value, open a settings dialog, or queue text to the current document.
 */
#include "core/key_watcher.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/config.h"

#include "cad/document.h"

bool App_OuterFrameSKey = false;
bool App_SinglePlotPicking = false;
bool Sign_JigActive = false;
int Sign_Orientation = 0;
bool App_FrameTabArmed = false;
int App_FrameDirection = 0;
int App_ActiveBatchKind = 0;
int App_PreviewRow = -1;

namespace {

constexpr unsigned kTab = 0x09;
constexpr unsigned kPageUp = 0x21;
constexpr unsigned kPageDown = 0x22;
constexpr unsigned kLeft = 0x25;
constexpr unsigned kUp = 0x26;
constexpr unsigned kRight = 0x27;
constexpr unsigned kDown = 0x28;
constexpr unsigned kS = 0x53;
constexpr unsigned kF4 = 0x73;

void sendToCurrent(const std::wstring& text) {
    cad::Document* doc = cad::docManager().curDocument();
    if (doc) cad::docManager().sendStringToExecute(doc, text, true, false, false);
}

// Returns the row count of the dialog selected by App_ActiveBatchKind, or 0 when the kind is none
// or that dialog's pointer is null.
int previewRowCount() {
    App_BatchDialog* dlg = nullptr;
    if (App_ActiveBatchKind == 1) dlg = App_DlgZUzuz1;
    if (App_ActiveBatchKind == 2) dlg = App_DlgZUzuz2;
    if (App_ActiveBatchKind == 3) dlg = App_DlgZUzuz3;
    return dlg ? dlg->RowCount() : 0;
}

} // namespace

void App_WatchKeys(const cad::WindowMessage& message) {
    if (message.message != cad::kWmKeyDown) return;
    const unsigned key = unsigned(message.wParam);
    const bool settingsKey = key == kS || key == kF4;

    // The first mode that claims the key ends the call, even when the service it would call is
    // absent.
    if (App_OuterFrameSKey && settingsKey) {
        if (App_LinkedServices.OpenRecSetting) App_LinkedServices.OpenRecSetting();
        return;
    }
    if (App_SinglePlotPicking && (settingsKey || key == kTab)) {
        if (settingsKey) {
            if (App_PlotServices) App_PlotServices->ShowSinglePlotSetting();
            return;
        }
        // Only Tab reaches this point. It flips between 0 and 1, then queues \x03 followed by the
        // selection command matching the new value.
        ZUzuz_Config.App_SinglePlotByObjects = ZUzuz_Config.App_SinglePlotByObjects ? 0 : 1;
        sendToCurrent(L"\x03");
        sendToCurrent(ZUzuz_Config.App_SinglePlotByObjects ? L"SinglePlot_SelectW\n"
                                                           : L"SinglePlot_SelectP\n");
        return;
    }
    if (Sign_JigActive && key == kTab) {
        // Each Tab steps the value 0, 1, 2 and back to 0.
        Sign_Orientation = (Sign_Orientation + 1) % 3;
        return;
    }
    if (App_FrameTabArmed && key == kTab) {
        App_FrameDirection = (App_FrameDirection + 1) % 3;
        return;
    }
    // Paging works only while a dialog of kind 1 to 3 is previewing a row.
    if (App_ActiveBatchKind < 1 || App_ActiveBatchKind > 3 || App_PreviewRow < 0) return;
    if (key == kPageUp || key == kLeft || key == kUp) {
        if (App_PreviewRow > 0) {
            --App_PreviewRow;
            sendToCurrent(L"\x03");
        }
    } else if (key == kPageDown || key == kRight || key == kDown) {
        // With no dialog the count is 0, so the limit is -1 and the row never advances; \x03 is
        // queued only when the row moves.
        if (App_PreviewRow < previewRowCount() - 1) {
            ++App_PreviewRow;
            sendToCurrent(L"\x03");
        }
    }
}
