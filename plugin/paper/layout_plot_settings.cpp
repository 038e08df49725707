/*
 * Reads and changes the plot settings of the active layout through the host's plot-settings
 * validator. The constructor opens the layout for write, refreshes the validator's lists and fills
 * the public fields: the plot-style table list, the device and the parallel local and canonical
 * paper lists. The setters then change the layout in place, while the Read methods refresh the
 * fields. ShowPreview closes the layout before previewing it, and the destructor closes it if it
 * is still open. Layout_DocumentLock is a separate guard that locks the current document for the
 * object's lifetime.
 */
#include "paper/layout_plot_settings.h"

#include "core/config.h"
#include "core/key_watcher.h"
#include "core/scope_guards.h"
#include "core/txt_helpers.h"

#include "cad/document.h"
#include "cad/layout.h"
#include "cad/plot_engine.h"
#include "cad/plot_settings.h"
#include "cad/plot_validator.h"
#include "cad/sysvars.h"

#include "ui/messages.h"
#include "ui/wnd.h"

#include <cwctype>
#include <memory>

namespace {

// Upper-cases each character with towupper, so the comparisons below ignore case only as far as
// the C locale maps it.
std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

bool sameWithoutCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && upper(a) == upper(b);
}

bool contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// 0 when the drawing plots with named plot styles (.stb tables).
int plotStyleMode() {
    int mode = 1;
    // PSTYLEMODE 0 means named plot styles. The mode starts at 1 so that colour-dependent tables
    // are assumed unless the variable reads otherwise.
    cad::getVar(L"PSTYLEMODE", mode);
    return mode;
}

} // namespace

Layout_DocumentLock::Layout_DocumentLock() {
    cad::Document* doc = cad::docManager().curDocument();
    // No document, or a failed lock, leaves m_Unlock empty, and the guard then does nothing.
    if (doc != nullptr && cad::docManager().lockDocument(doc) == cad::Status::ok)
        m_Unlock = std::make_unique<Cad_UnlockDocument>(doc);
}

Layout_DocumentLock::~Layout_DocumentLock() = default;

Layout_PlotSettings::Layout_PlotSettings()
    : m_Validator(&cad::plotSettingsValidator()), m_LayoutManager(&cad::layoutManager()) {
    // A null id leaves m_Layout null. A failed open also sets it back to null, so every later
    // method sees null and does nothing.
    const cad::ObjectId id = m_LayoutManager->findLayoutNamed(m_LayoutManager->getActiveLayoutName());
    if (!id.isNull() && cad::openObject(m_Layout, id, cad::OpenMode::forWrite) != cad::Status::ok)
        m_Layout = nullptr;
    // The lists are refreshed before the media lists are read, so they reflect the layout's
    // current device.
    if (m_Layout != nullptr) m_Validator->refreshLists(m_Layout);
    ReadStyleSheets();
    ReadDeviceName();
    ReadMediaLists();
}

Layout_PlotSettings::~Layout_PlotSettings() { CloseLayout(); }

void Layout_PlotSettings::CloseLayout() {
    if (m_Layout == nullptr) return;
    m_Layout->close();
    m_Layout = nullptr;
}

void Layout_PlotSettings::ReadDeviceName() {
    if (m_Layout != nullptr) Device = m_Layout->plotConfigurationName;
}

void Layout_PlotSettings::ReadMediaLists() {
    // Both lists are cleared together and pushed together, so the same index names the same paper
    // in each.
    LocalMediaNames.clear();
    CanonicalMediaNames.clear();
    if (m_Layout == nullptr) return;
    std::vector<std::wstring> canonical;
    if (m_Validator->canonicalMediaNameList(m_Layout, canonical) != cad::Status::ok) return;
    for (std::size_t i = 0; i < canonical.size(); ++i) {
        const std::wstring& name = canonical[i];
        std::wstring local;
        // The local name is fetched by the canonical list's index, before any blank pairs are
        // skipped.
        m_Validator->getLocaleMediaName(m_Layout, static_cast<int>(i), local);
        std::wstring a = name, b = local;
        Txt_RemoveBlanks(a);
        Txt_RemoveBlanks(b);
        if (a.empty() || b.empty()) continue;
        CanonicalMediaNames.push_back(name);
        LocalMediaNames.push_back(local);
        // Media changes only when a kept paper matches the layout's canonical name. Otherwise it
        // keeps its previous value.
        if (sameWithoutCase(name, m_Layout->canonicalMediaName)) Media = local;
    }
}

std::wstring Layout_PlotSettings::CanonicalMediaName(const std::wstring& localName) const {
    for (std::size_t i = 0; i < LocalMediaNames.size(); ++i)
        if (sameWithoutCase(LocalMediaNames[i], localName)) return CanonicalMediaNames[i];
    // A linear, case-blind search over the local names; "A1" stands in when nothing matches.
    return L"A1";
}

void Layout_PlotSettings::ReadStyleSheets() {
    StyleSheets.clear();
    // The layout's current sheet is read even if it lies outside the filtered list.
    const std::wstring extension = plotStyleMode() == 0 ? L".STB" : L".CTB";
    if (m_Layout != nullptr) StyleSheet = m_Layout->currentStyleSheet;

    std::vector<std::wstring> offered;
    m_Validator->plotStyleSheetList(offered);
    std::vector<std::wstring> rest;
    for (const std::wstring& name : offered)
        if (name.size() >= 4 && upper(name.substr(name.size() - 4)) == extension) rest.push_back(name);

    // Black and white tables first, then colour, then blue and white, then the
    // rest, each group in the validator's order.
    std::vector<std::wstring> ordered;
    for (const wchar_t* group : {L"黑白", L"彩色", L"蓝白"}) {
        std::vector<std::wstring> left;
        // Each group pass moves its matches to the end of ordered and passes the rest on, so a
        // name containing two group words lands in the first group.
        for (std::wstring& name : rest) (contains(name, group) ? ordered : left).push_back(std::move(name));
        rest = std::move(left);
    }
    for (std::wstring& name : rest) ordered.push_back(std::move(name));
    for (std::wstring& name : ordered) {
        bool seen = false;
        // A name equal without case to one already kept is dropped, so the earlier group wins.
        for (const std::wstring& kept : StyleSheets) seen = seen || sameWithoutCase(kept, name);
        if (!seen) StyleSheets.push_back(std::move(name));
    }

    if (m_Layout == nullptr) return;
    cad::setPrintLineweights(m_Layout, ZUzuz_Config.PlotLineweights != 0);
    const int format = App_CurPlotSetting != nullptr ? App_CurPlotSetting->OutputFormat : 0;
    // Transparency follows the configuration, except that output formats 2 and 3 never get it.
    // With no current plot setting the format counts as 0.
    cad::setPlotTransparency(m_Layout, ZUzuz_Config.PlotTransparency != 0 && format != 2 && format != 3);
    cad::setPlotPlotStyles(m_Layout, true);
}

bool Layout_PlotSettings::IsPaperDevice(const std::wstring& device) {
    const std::wstring name = upper(device);
    if (name == L"FAX") return false;
    for (const wchar_t* part : {L"无", L"NONE", L"DWF", L"JPG", L"PNG", L"K_EPS", L"MICROSOFT XPS"})
        if (contains(name, part)) return false;
    // Any name containing PDF is rejected unless it also contains FACT or 工厂. All other names not
    // caught above are accepted.
    return !contains(name, L"PDF") || contains(name, L"FACT") || contains(name, L"工厂");
}

void Layout_PlotSettings::ListPaperDevices(std::vector<std::wstring>& devices) const {
    devices.clear();
    std::vector<std::wstring> offered;
    m_Validator->plotDeviceList(offered);
    for (const std::wstring& device : offered)
        if (IsPaperDevice(device)) devices.push_back(device);
}

bool Layout_PlotSettings::IsLandscapePaper() const {
    if (m_Layout == nullptr) return false;
    double width = 0, height = 0;
    cad::getPlotPaperSize(*m_Layout, width, height);
    return width > height;
}

bool Layout_PlotSettings::SetDevice(const std::wstring& device) {
    if (m_Layout == nullptr) return false;
    const bool done = m_Validator->setPlotCfgName(m_Layout, device) == cad::Status::ok;
    // The lists are refreshed and re-read even when setting the device failed, but Device changes
    // only on success.
    m_Validator->refreshLists(m_Layout);
    ReadMediaLists();
    if (done) ReadDeviceName();
    return done;
}

bool Layout_PlotSettings::SetMedia(const std::wstring& localName, bool rotated) {
    if (m_Layout == nullptr) return false;
    // For example, "KX_A1" rotated tries "KX_A1T" first, then "KX_A1".
    const std::wstring turned = localName + L"T";
    const std::wstring& first = rotated ? turned : localName;
    const std::wstring& second = rotated ? localName : turned;
    auto offered = [this](const std::wstring& name) {
        for (const std::wstring& local : LocalMediaNames)
            if (sameWithoutCase(local, name)) return true;
        return false;
    };
    // A form counts only if it is in LocalMediaNames and the validator accepts its canonical name.
    // A failed set falls through to the next form.
    for (const std::wstring* form : {&first, &second})
        if (offered(*form) &&
            m_Validator->setCanonicalMediaName(m_Layout, CanonicalMediaName(*form)) == cad::Status::ok)
            return true;
    // Neither form is offered: the host's fallback paper, and the caller is
    // told that the frame's paper was not found.
    m_Validator->setCanonicalMediaName(m_Layout, CanonicalMediaName(first));
    return false;
}

bool Layout_PlotSettings::SetCanonicalMediaName(const std::wstring& canonicalName) {
    return m_Layout != nullptr && m_Validator->setCanonicalMediaName(m_Layout, canonicalName) == cad::Status::ok;
}

std::wstring Layout_PlotSettings::SetStyleSheet(int index) {
    if (index < 0 || index >= static_cast<int>(StyleSheets.size()))
        return plotStyleMode() == 0 ? L"acad.stb" : L"acad.ctb";
    const std::wstring& name = StyleSheets[static_cast<std::size_t>(index)];
    // StyleSheet changes only when the validator accepts the new sheet. The list name is returned
    // even if setting it failed.
    if (!sameWithoutCase(name, StyleSheet) && m_Layout != nullptr &&
        m_Validator->setCurrentStyleSheet(m_Layout, name) == cad::Status::ok)
        StyleSheet = name;
    return name;
}

void Layout_PlotSettings::SetWindow(const cad::Point2d& corner1, const cad::Point2d& corner2, double scale) {
    if (m_Layout == nullptr) return;
    double margin = 0.0;
    if (App_CurPlotSetting != nullptr)
        margin = (App_CurPlotSetting->Margin != 0 || ZUzuz_Config.OutermostNoMargin != 0) ? 0.1 * scale
                                                                                           : -0.1 * scale;
    cad::Point3d target;
    cad::getVar(L"TARGET", target);
    // The window corners are given relative to TARGET.
    m_Validator->setPlotWindowArea(m_Layout, corner1.x - target.x - margin, corner1.y - target.y - margin,
                                   corner2.x - target.x + margin, corner2.y - target.y + margin);
    // The window area is set before the plot type is switched to window.
    m_Validator->setPlotType(m_Layout, cad::PlotType::window);
    m_Validator->setPlotCentered(m_Layout, true);
    m_Validator->setUseStandardScale(m_Layout, true);
    m_Validator->setStdScaleType(m_Layout, cad::StdScaleType::scaleToFit);
}

void Layout_PlotSettings::ResetRotation() {
    if (m_Layout != nullptr) m_Validator->setPlotRotation(m_Layout, cad::PlotRotation::deg0);
}

void Layout_PlotSettings::SetRotation90() {
    if (m_Layout != nullptr) m_Validator->setPlotRotation(m_Layout, cad::PlotRotation::deg90);
}

void Layout_PlotSettings::ShowPreview(int batchKind, int row) {
    // Cleared first, so every early return leaves no batch row marked as previewing.
    App_ActiveBatchKind = 0;
    App_PreviewRow = -1;
    if (m_Layout == nullptr) return;
    const cad::ObjectId layoutId = m_Layout->objectId();
    // The write-open layout is closed here so it can be opened for read below. From now on IsOpen
    // is false.
    CloseLayout();

    if (ui::Wnd* frame = ui::mainWindow()) {
        frame->showWindow(ui::SW_SHOW);
        frame->setFocus();
    }
    std::unique_ptr<cad::PlotEngine> engine;
    if (cad::createPreviewEngine(engine, 1) != cad::Status::ok || !engine) return;
    // The batch kind and row are set only once a preview engine exists.
    App_ActiveBatchKind = batchKind;
    App_PreviewRow = row;

    cad::PlotInfo info;
    info.setLayout(layoutId);
    {
        cad::Layout* layout = nullptr;
        if (cad::openObject(layout, layoutId, cad::OpenMode::forRead) == cad::Status::ok) {
            // The layout's own settings become the plot info's overrides, and are then checked by
            // the validator below.
            info.setOverrideSettings(layout);
            layout->close();
        }
    }
    cad::PlotInfoValidator validator;
    validator.setMediaMatchingPolicy(2);
    validator.validate(info);

    std::wstring documentName;
    if (cad::Document* doc = cad::docManager().curDocument()) documentName = doc->docTitle();
    // The begin and end calls nest in this order: plot, document, page, graphics. The preview runs
    // between them.
    engine->beginPlot();
    engine->beginDocument(info, documentName, 1, false);
    engine->beginPage(info, true);
    engine->beginGenerateGraphics();
    engine->endGenerateGraphics();
    engine->endPage();
    engine->endDocument();
    engine->endPlot();
    engine.reset();
}
