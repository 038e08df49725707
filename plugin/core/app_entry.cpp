/*
 * Brings the plug-in into working order when the host loads it and takes it down again on unload.
 * App_OnLoad links the coordinate context and works out the paths, then loads the configuration
 * and libraries, and registers the commands, menu, input monitor, reactors and custom classes, in
 * that order. App_OnUnload undoes most of this and erases entities of the temporary classes before
 * those classes are deleted. Each custom class goes through App_RegisterEntityClass, which keeps
 * its descriptor in a caller-held pointer. Resources are attached from a "res" folder beside the
 * module.
 */
#include "core/app_entry.h"

#include "core/app_resources.h"
#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/host_access.h"
#include "core/host_menu.h"
#include "core/key_watcher.h"
#include "core/reactors.h"
#include "core/scope_guards.h"
#include "core/settings_storage.h"
#include "core/ucs_context.h"
#include "core/ui_progress.h"

#include "frames/frame_markers.h"
#include "frames/put_frame_jig.h"

#include "cad/document.h"
#include "cad/editor.h"
#include "cad/entity.h"
#include "cad/rx_class.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "cad/window_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A null class counts as not temporary. Names are compared without regard to case, so "my_pline"
// matches "My_PLine".
bool isTemporaryClass(const cad::RxClass* cls) {
    if (!cls) return false;
    for (const auto& name : App_TemporaryClassNames())
        if (App_EqualNoCase(cls->name(), name)) return true;
    return false;
}

// Works in two passes. The first walks every block table record and collects the ids of temporary
// entities, opening everything for read only. The second erases the collected ids together, inside
// one App_EditOwnEntities call. Returns 0 when the block table cannot be opened.
int eraseTemporaryEntities(cad::Database* db) {
    std::vector<cad::ObjectId> doomed;
    cad::BlockTable* table = nullptr;
    if (db->getBlockTable(table, cad::OpenMode::forRead) != cad::Status::ok) return 0;
    std::vector<cad::ObjectId> records = table->recordIds();
    // The table is closed as soon as its record ids are copied, before any record is opened.
    table->close();
    for (cad::ObjectId recordId : records) {
        cad::ObjectPtr<cad::BlockTableRecord> record(recordId, cad::OpenMode::forRead);
        if (!record) continue;
        for (cad::ObjectId id : record->entityIds()) {
            cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead);
            if (entity && isTemporaryClass(entity->isA())) doomed.push_back(id);
        }
    }
    // Taking the plug-in's own entities away is no change of the drawing: a
    // drawing saved just before stays saved and there is nothing to undo.
    int erased = 0;
    // An entity counts as erased only when Cad_Helper::EraseEntity reports success.
    App_EditOwnEntities(db, [&] {
        for (cad::ObjectId id : doomed)
            if (Cad_Helper::EraseEntity(id)) ++erased;
    });
    return erased;
}

} // namespace

// A function-local static that is built on the first call and shared by the erase pass.
const std::vector<std::wstring>& App_TemporaryClassNames() {
    static const std::vector<std::wstring> names = {L"Temp_PlotRec", L"Temp_PlotRec2", L"Temp_Sign",
                                                    L"My_PLine"};
    return names;
}

// Skips slots with no document or no database, and adds up the counts of every open drawing.
int App_EraseTemporaryEntities() {
    int erased = 0;
    cad::DocumentManager& docs = cad::docManager();
    for (std::size_t i = 0; i < docs.documentCount(); ++i) {
        cad::Document* doc = docs.document(i);
        if (!doc || !doc->database()) continue;
        erased += eraseTemporaryEntities(doc->database());
    }
    return erased;
}

// The one place where the plug-in's custom classes are registered and
// deleted, in this order: the frame markers, the signature classes, the
// put-frame preview My_PLine.
void App_RegisterClasses() {
    Temp_PlotRec::rxInit();
    Temp_PlotRec2::rxInit();
    // The signature classes are registered only when signature services are installed.
    // App_DeleteClasses keeps the same order and the same guard.
    if (App_SignServices) App_SignServices->RegisterClasses();
    My_PLine::rxInit();
}

void App_DeleteClasses() {
    cad::ClassRegistry& registry = cad::ClassRegistry::instance();
    registry.deleteClass(L"Temp_PlotRec");
    registry.deleteClass(L"Temp_PlotRec2");
    if (App_SignServices) App_SignServices->DeleteClasses();
    registry.deleteClass(L"My_PLine");
}

// If a descriptor is already remembered and the host knows the name, the same descriptor returns
// at once and a different one aborts the process. In every other case, including a null
// `remembered`, a new class is built and registered.
void App_RegisterEntityClass(const cad::RxClass*& remembered, const wchar_t* name,
                             cad::RxClass::Factory factory) {
    cad::ClassRegistry& registry = cad::ClassRegistry::instance();
    if (remembered) {
        if (const cad::RxClass* known = registry.find(name)) {
            if (known == remembered) return;
            std::fputs("Class mismatch\n", stderr);
            std::abort();
        }
    }
    cad::ClassInfo info;
    info.name = name;
    info.parentName = L"AcDbEntity";
    info.dwgVersion = 33;
    info.maintenanceVersion = 327;
    info.proxyFlags = 0xBFF;
    info.factory = std::move(factory);
    info.dxfName = name;
    info.appName = L"\"KX_Soft_RodozAzad\"";
    // The registry's result replaces whatever `remembered` held.
    remembered = registry.newClass(info);
}

// When the lookup fails, `remembered` stays null, so the next call asks the registry again.
const cad::RxClass* App_LookUpClass(const cad::RxClass*& remembered, const wchar_t* name) {
    if (!remembered) remembered = cad::ClassRegistry::instance().find(name);
    return remembered;
}

// The module path is cut at its last backslash. A path with no backslash skips the "res" folder.
// On failure App_Resources keeps its old value and nothing is added to the chain.
void App_AttachResources(cad::AppId appId) {
    auto module = std::make_shared<ui::ResourceModule>();
    std::wstring path = cad::dynamicLinker().modulePath(appId);
    std::size_t slash = path.find_last_of(L'\\');
    bool loaded = slash != std::wstring::npos && module->loadWindowsFolder(path.substr(0, slash) + L"\\res");
#ifdef LUMETA_RES_DIR
    // The fallback starts from a new, empty module rather than the one that failed.
    if (!loaded) {
        module = std::make_shared<ui::ResourceModule>();
        loaded = module->loadFolder(LUMETA_RES_DIR);
    }
#endif
    if (!loaded) return;
    App_Resources = module;
    ui::addResourceModule(App_Resources);
}

void App_DetachResources() {
    // Does nothing when no module was attached.
    if (!App_Resources) return;
    ui::removeResourceModule(App_Resources);
    App_Resources.reset();
}

// The coordinate context lives in the core; handlers reach it through the
// linked services so that tests can stand in for it.
static void App_LinkCoordinateContext() {
    // Only empty entries are filled, so functions installed before load are kept.
    auto& l = App_LinkedServices;
    if (!l.UcsReset) l.UcsReset = [] { App_UcsContext.Reset(); };
    if (!l.UcsPrepare) l.UcsPrepare = [](bool align) { App_UcsContext.Prepare(align); };
    if (!l.UcsPreparePaperSpace) l.UcsPreparePaperSpace = [] { App_UcsContext.PreparePaperSpace(); };
}

void App_OnLoad(cad::AppId appId) {
    App_LinkCoordinateContext();
    App_UcsContext.Reset();
    App_InitPaths(appId);
    Cfg_ForgetUnreadFiles();
    ZUzuz_Config.Load();
    if (App_LinkedServices.FrameLibraryLoad) App_LinkedServices.FrameLibraryLoad();
    if (App_SignServices) {
        App_SignServices->LoadSignLibrary(ZUzuz_Config.SignLibraryPath);
        App_SignServices->LoadStampLibrary(ZUzuz_Config.StampLibraryPath);
    }
    App_RegisterCommands();
    App_BuildMenu();
    App_AttachInputMonitor();

    // Written back by its destructor, on every way out of the start-up.
    Ini_Flags flags;
    flags.Load();
    // The block runs only when TestAndSetFirstRun returns false. It then writes first-run defaults
    // and saves them.
    if (!flags.TestAndSetFirstRun()) {
        if (App_LinkedServices.FrameLibraryFirstStart) App_LinkedServices.FrameLibraryFirstStart();
        ZUzuz_Config.PlotLineweights = 1;
        // Raises the slider to at least 43: a stored 30 becomes 43, and 60 stays 60.
        ZUzuz_Config.VectorDpiSlider = std::max(ZUzuz_Config.VectorDpiSlider, 43);
        ZUzuz_Config.Defaults.SizeFilterPercent = 0.0;
        ZUzuz_Config.LineOverlay = 1;
        ZUzuz_Config.Save(false);
    }

    // The guard keeps a repeated load from adding a second editor reactor.
    if (!App_EditorReactor) {
        App_EditorReactor = new MyAcEditorReactor;
        cad::editor().addReactor(App_EditorReactor);
    }
    cad::registerWatchWinMsg(App_WatchKeys);
    if (!App_DocReactors) {
        App_DocReactors = new Doc_ReactorList;
        // At load, only the current document gets reactors.
        App_DocReactors->AddDocument(cad::docManager().curDocument());
    }
    App_RegisterClasses();
    cad::setVar(L"FILEDIA", 1);
}

void App_OnUnload() {
    App_DestroyBatchDialogs();
    Ui_ProgressClose();
    ZUzuz_Config.Save(false);
    if (App_LinkedServices.FrameLibrarySaveSelections) App_LinkedServices.FrameLibrarySaveSelections();
    // Removes the command group that App_RegisterCommands added.
    cad::commandStack().removeGroup(App_CommandGroup);
    App_DetachInputMonitor();
    if (App_EditorReactor) {
        // The reactor is taken off the editor before it is deleted, so the editor never holds a
        // deleted reactor.
        cad::editor().removeReactor(App_EditorReactor);
        delete App_EditorReactor;
        App_EditorReactor = nullptr;
    }
    cad::removeWatchWinMsg(App_WatchKeys);
    if (App_DocReactors) {
        App_DocReactors->Clear();
        delete App_DocReactors;
        App_DocReactors = nullptr;
    }
    // Entities of the plug-in's temporary classes would outlive their class;
    // they go first. Placed signatures stay in the drawings and are kept by
    // the host as objects of a class that is not loaded.
    App_EraseTemporaryEntities();
    App_DeleteClasses();
}
