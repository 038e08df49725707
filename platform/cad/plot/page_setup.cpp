// The host's page-setup dialog of a layout (cad/plot_settings.h): the device and the
// paper, asked on the command line.
#include "../src/internal.h"
#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/plot_devices.h"
#include "cad/plot_settings.h"
#include "cad/plot_validator.h"
#include "cad/symbol_tables.h"

#include <optional>

namespace cad {

namespace {

// A name, trimmed; the default on Enter, empty when cancelled.
std::optional<std::wstring> askName(const std::wstring& prompt, const std::wstring& deflt) {
    // The getString call's status picks the result: none (Enter with nothing typed) gives the
    // default, and any other non-normal status gives nullopt, which callers treat as cancel. Only
    // spaces are trimmed, so "  A4 " gives b=2, e=3 and "A4"; text of spaces alone also falls back
    // to the default.
    std::wstring text;
    const PromptStatus s = editor().getString(true, prompt, text);
    if (s == PromptStatus::none) return deflt;
    if (s != PromptStatus::normal) return std::nullopt;
    const std::size_t b = text.find_first_not_of(L' ');
    const std::size_t e = text.find_last_not_of(L' ');
    return b == std::wstring::npos ? deflt : text.substr(b, e - b + 1);
}

// Prints each name on a line of its own, indented by two spaces, for the "?" answers below.
void list(const std::vector<std::wstring>& names) {
    for (const std::wstring& n : names) printMessage(L"\n  " + n);
}

} // namespace

// Returns 1 on OK and 2 on cancel; the last two arguments are unused. The choices go into a local
// copy of the layout's settings and reach the layout only at the end, so any cancel on the way
// leaves the layout unchanged.
int LayoutManager::pageSetup(ObjectId layoutBlockId, void*, bool) {
    constexpr int kOk = 1, kCancel = 2;
    // A null block id means the active layout; a block without a record yields a null id, which
    // fails to open below and cancels.
    ObjectId layoutId = getActiveLayoutId();
    if (!layoutBlockId.isNull()) {
        auto* record = peekAs<BlockTableRecord>(layoutBlockId);
        layoutId = record ? record->getLayoutId() : ObjectId();
    }
    PlotSettings ps;
    {
        // Opened for read only within this scope, so the layout is closed before the prompts run.
        ObjectPtr<Layout> layout(layoutId, OpenMode::forRead);
        if (!layout) return kCancel;
        ps.copyPlotSettingsFrom(*layout);
    }
    PlotSettingsValidator& validator = plotSettingsValidator();

    DeviceInfo device;
    // Repeats until a known device is named: "?" lists the validator's devices and an unknown name
    // asks again.
    for (;;) {
        auto name = askName(L"\nEnter an output device name or [?] <" + ps.plotConfigurationName + L">: ",
                            ps.plotConfigurationName);
        if (!name) return kCancel;
        if (*name == L"?") {
            std::vector<std::wstring> names;
            validator.plotDeviceList(names);
            list(names);
            continue;
        }
        if (findPlotDevice(*name, device) != Status::ok) {
            printMessage(L"\nNo plot device named \"" + *name + L"\".");
            continue;
        }
        // The device is set only when its name differs ignoring case, so confirming the current
        // device keeps its settings; a failing validator cancels the dialog.
        if (!equalNoCase(device.name, ps.plotConfigurationName) &&
            validator.setPlotCfgName(&ps, device.name) != Status::ok)
            return kCancel;
        break;
    }

    // The default paper is the current paper's local name on this device, or its canonical name
    // when the device has no such paper.
    const MediaInfo* current = device.findMedia(ps.canonicalMediaName);
    const std::wstring deflt = current ? current->localName : ps.canonicalMediaName;
    for (;;) {
        auto name = askName(L"\nEnter paper size or [?] <" + deflt + L">: ", deflt);
        if (!name) return kCancel;
        if (*name == L"?") {
            std::vector<std::wstring> names;
            for (const MediaInfo& m : device.media) names.push_back(m.localName);
            list(names);
            continue;
        }
        const MediaInfo* m = device.findMediaByAnyName(*name);
        if (!m) {
            // A device without papers (None) keeps the name it has.
            if (device.media.empty() && *name == deflt) break;
            printMessage(L"\nPaper size \"" + *name + L"\" not found.");
            continue;
        }
        if (validator.setCanonicalMediaName(&ps, m->canonicalName) != Status::ok) return kCancel;
        break;
    }

    // OK: the choices become the layout's (under a lock of its document, as the dialog
    // may run outside a command).
    Document* doc = docManager().curDocument();
    // Unlocking below happens only when this lock was taken.
    const bool locked = doc && docManager().lockDocument(doc) == Status::ok;
    int result = kCancel;
    {
        ObjectPtr<Layout> layout(layoutId, OpenMode::forWrite);
        if (layout) {
            // The layout's own settings name is kept across the copy, which would otherwise
            // overwrite it with the copy's.
            const std::wstring name = layout->plotSettingsName;
            layout->copyPlotSettingsFrom(ps);
            layout->plotSettingsName = name;
            // OK only when the layout could be opened for write; otherwise the choices are dropped
            // and the result stays cancel.
            result = kOk;
        }
    }
    if (locked) docManager().unlockDocument(doc);
    return result;
}

} // namespace cad
