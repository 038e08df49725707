// Loading modules: the entry point, the dynamic linker, demand loading from the registry.
#include "host_test_support.h"

#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/host.h"
#include "cad/modules.h"
#include "cad/other_entities.h"
#include "cad/rx_class.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/file_system.h"
#include "os/registry.h"

using namespace cad;
using hosttest::HostTest;

TEST_F(HostTest, ModuleLoadsRegistersCommandsQueuesAndSeesErasures) {
    openFixture();
    ASSERT_EQ(dynamicLinker().loadModule(L"B:\\KX_TestModule.arx"), Status::ok);
    // Paths are compared regardless of case and slash direction; reloading returns ok without
    // adding a second entry.
    EXPECT_EQ(dynamicLinker().loadModule(L"b:/kx_testmodule.ARX"), Status::ok); // loaded already
    ASSERT_EQ(dynamicLinker().loadedModules().size(), 1u);
    // The module unlocked itself and declared itself MDI-aware in its initApp handler.
    EXPECT_FALSE(dynamicLinker().isApplicationLocked(L"KX_TestModule.arx"));
    EXPECT_TRUE(dynamicLinker().isAppMDIAware(L"KX_TestModule.arx"));
    EXPECT_TRUE(saw(L"test module loaded from B:\\KX_TestModule.arx"));
    ASSERT_NE(commandStack().lookupCmd(L"testcmd"), nullptr);

    // The pick at 50,35 hits a circle of the fixture, and the module's erase reactor prints its
    // DXF name.
    type({L"TESTCMD", L"TESTERASE", L"50,35"});
    runUntilInputEnds();
    std::wstring text = commandLineText();
    auto ends = text.find(L"test module: TESTCMD ends"), queued = text.find(L"test module: TESTQUEUED ran");
    ASSERT_NE(queued, std::wstring::npos);
    // TESTQUEUED was queued with sendStringToExecute in the middle of TESTCMD, yet its line
    // follows TESTCMD's last line.
    EXPECT_LT(ends, queued); // the queued command runs after the command that queued it
    EXPECT_TRUE(saw(L"test module: erased CIRCLE"));

    EXPECT_EQ(dynamicLinker().unloadModule(L"KX_TestModule.arx"), Status::ok);
    EXPECT_TRUE(saw(L"test module unloaded"));
    // Unloading sent unloadApp, which removed the command group.
    EXPECT_EQ(commandStack().lookupCmd(L"TESTCMD"), nullptr);
    EXPECT_EQ(dynamicLinker().unloadModule(L"KX_TestModule.arx"), Status::keyNotFound);
}

// The text of one section of a drawing file, from its name to its end.
std::string sectionOf(const std::string& dxf, const std::string& name) {
    // The section header may end in CRLF or LF. The text runs from the newline before the name up
    // to, but not including, ENDSEC; an absent name gives an empty string, and an absent ENDSEC
    // leaves the rest of the file.
    std::size_t start = dxf.find("\n" + name + "\r\n");
    if (start == std::string::npos) start = dxf.find("\n" + name + "\n");
    if (start == std::string::npos) return {};
    return dxf.substr(start, dxf.find("ENDSEC", start) - start);
}

TEST_F(HostTest, UnloadTurnsTheModulesObjectsIntoProxiesThatKeepTheirFiledData) {
    Document* doc = newDrawing();
    Database* db = doc->database();
    ASSERT_EQ(dynamicLinker().loadModule(L"B:\\KX_TestModule.arx"), Status::ok);
    type({L"TESTSHAPE"});
    runUntilInputEnds();
    ASSERT_TRUE(saw(L"test module: shape added"));
    ObjectId shapeId, erasedId, noteId;
    {
        ObjectPtr<BlockTableRecord> space(db->modelSpaceId(), OpenMode::forRead);
        ASSERT_TRUE(space);
        const std::vector<ObjectId>& ids = space->allEntityIds();
        ASSERT_GE(ids.size(), 2u);
        // TESTSHAPE appends the erased "scratch" shape and then shape 7, and the list still
        // includes the erased one, so the last two ids are shape 7 and the erased shape.
        shapeId = ids.back();
        erasedId = ids[ids.size() - 2];
        ObjectPtr<Dictionary> nod(db->namedObjectsDictionaryId(), OpenMode::forRead);
        ASSERT_EQ(nod->getAt(L"HOSTTEST_NOTE", noteId), Status::ok);
    }
    ASSERT_EQ(docManager().saveDocumentAs(doc, L"C:\\before.dxf"), Status::ok);
    // The save clears the modification count, which the unload must then leave at 0.
    ASSERT_EQ(doc->dbmod(), 0);

    ASSERT_EQ(dynamicLinker().unloadModule(L"KX_TestModule.arx"), Status::ok);
    // After the unload the object at the same id is a ProxyEntity that keeps the class names and
    // the colour 3 that addShape set.
    auto* shape = dynamic_cast<ProxyEntity*>(db->peek(shapeId));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->originalDxfName, L"HOSTTESTSHAPE");
    EXPECT_EQ(shape->originalClassName, L"HostTestShape");
    EXPECT_EQ(shape->colorIndex(), 3);
    const std::vector<DwgFiler::Value> fields{std::int32_t(7), std::wstring(L"七号"), Point3d(12, 34, 0)};
    ASSERT_FALSE(shape->groups.empty());
    // The first group is the subclass marker; the rest convert back into the values dwgOutFields
    // wrote: 7, the name and (12,34,0).
    EXPECT_EQ(shape->groups.front(), (RawGroup{100, L"HostTestShape"}));
    DwgFiler filed;
    ASSERT_EQ(groupsToFiler(RawGroups(shape->groups.begin() + 1, shape->groups.end()), filed), Status::ok);
    EXPECT_EQ(filed.values(), fields);
    auto* erased = dynamic_cast<ProxyEntity*>(db->peek(erasedId));
    ASSERT_NE(erased, nullptr);
    // The erased shape stays erased as a proxy.
    EXPECT_TRUE(erased->isErased());
    // The note is not an entity, so it becomes a RawObject. Its groups are the marker and group 1
    // with the text, and it still belongs to the named-objects dictionary.
    auto* note = dynamic_cast<RawObject*>(db->peek(noteId));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->dxfName, L"HOSTTESTNOTE");
    EXPECT_EQ(note->groups, (RawGroups{{100, L"HostTestNote"}, {1, L"note of the test module"}}));
    EXPECT_EQ(note->ownerId(), db->namedObjectsDictionaryId());
    // No class is left that would call into the module, also the one it left registered.
    EXPECT_EQ(ClassRegistry::instance().findByDxfName(L"HOSTTESTSHAPE"), nullptr);
    EXPECT_EQ(ClassRegistry::instance().find(L"HostTestNote"), nullptr);
    // Replacing objects by proxies does not count as a change to the drawing.
    EXPECT_EQ(doc->dbmod(), 0);

    // A save writes the shape as before the unload; the drawing opens while the module is
    // away, and goes, with the proxies it holds.
    ASSERT_EQ(docManager().saveDocumentAs(doc, L"C:\\after.dxf"), Status::ok);
    // The proxy writes the same entity section the live shape wrote before the unload.
    EXPECT_EQ(sectionOf(slurp(L"C:\\after.dxf"), "ENTITIES"),
              sectionOf(slurp(L"C:\\before.dxf"), "ENTITIES"));
    EXPECT_NE(sectionOf(slurp(L"C:\\after.dxf"), "ENTITIES").find("HOSTTESTSHAPE"), std::string::npos);
    ASSERT_EQ(docManager().closeDocument(doc), Status::ok);
    Document* away = nullptr;
    // The drawing reopens while no module provides HOSTTESTSHAPE and closes again with its
    // proxies.
    ASSERT_EQ(docManager().openDocument(L"C:\\after.dxf", away), Status::ok);
    ASSERT_EQ(docManager().closeDocument(away), Status::ok);

    // With the module back the shape is of its class again, with its fields.
    ASSERT_EQ(dynamicLinker().loadModule(L"B:\\KX_TestModule.arx"), Status::ok);
    Document* back = nullptr;
    ASSERT_EQ(docManager().openDocument(L"C:\\after.dxf", back), Status::ok);
    ObjectPtr<BlockTableRecord> space(back->database()->modelSpaceId(), OpenMode::forRead);
    ASSERT_TRUE(space);
    ObjectPtr<Entity> reread(space->allEntityIds().back(), OpenMode::forRead);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->isA()->name(), L"HostTestShape");
    // Filing the reread shape out gives the same three values, so the fields survived the round
    // trip through the proxy and the file.
    DwgFiler filer(FilerType::fileFiler);
    reread->dwgOutFields(&filer);
    EXPECT_EQ(filer.values(), fields);
}

TEST_F(HostTest, ObjectStillOpenAtUnloadKeepsTheModulesCode) {
    Document* doc = newDrawing();
    ASSERT_EQ(dynamicLinker().loadModule(L"B:\\KX_TestModule.arx"), Status::ok);
    type({L"TESTSHAPE"});
    runUntilInputEnds();
    ObjectId shapeId;
    {
        ObjectPtr<BlockTableRecord> space(doc->database()->modelSpaceId(), OpenMode::forRead);
        shapeId = space->allEntityIds().back();
    }
    {
        ObjectPtr<Entity> open(shapeId, OpenMode::forRead);
        // The unload succeeds but keeps the code loaded while an object of the module's classes is
        // open, so the open object's isA() still works.
        ASSERT_EQ(dynamicLinker().unloadModule(L"KX_TestModule.arx"), Status::ok);
        EXPECT_TRUE(saw(L"KX_TestModule.arx: objects of its classes are still open; its code stays loaded."));
        EXPECT_EQ(open->isA()->name(), L"HostTestShape"); // its code is still there
    }
    // The drawing goes with the object the module's code destroys.
    EXPECT_EQ(docManager().closeDocument(doc), Status::ok);
}

TEST_F(HostTest, LibraryWithoutEntryPointOrFileIsRefused) {
    newDrawing();
    std::wstring message;
    // A library without acrxEntryPoint is refused with notApplicable, and the reason goes to both
    // the message argument and the command line.
    EXPECT_EQ(dynamicLinker().loadModule(L"B:\\NoEntry.arx", &message), Status::notApplicable);
    EXPECT_EQ(message, L"Unable to load B:\\NoEntry.arx: it has no acrxEntryPoint.");
    EXPECT_TRUE(saw(L"Unable to load B:\\NoEntry.arx: it has no acrxEntryPoint."));
    // A missing file gives fileError, and neither attempt leaves a module loaded.
    EXPECT_EQ(dynamicLinker().loadModule(L"B:\\Missing.arx", &message), Status::fileError);
    EXPECT_TRUE(dynamicLinker().loadedModules().empty());
}

TEST_F(HostTest, DemandLoadingTakesTheModulesTheInstallerRegistered) {
    newDrawing();
    // Each helper call writes one application key under the product key's Applications, holding
    // LOADCTRLS and LOADER.
    auto app = [](const std::wstring& name, std::uint32_t ctrls, const std::wstring& loader) {
        os::RegKey k;
        ASSERT_EQ(os::regCreateKey(os::RegRoot::localMachine,
                                   std::wstring(kHostProductKey) + L"\\Applications\\" + name, k),
                  os::Status::ok);
        os::regSetDword(k, L"LOADCTRLS", ctrls);
        os::regSetString(k, L"LOADER", loader);
    };
    app(L"KX_Test2025", 2, L"B:\\KX_TestModule.arx");
    app(L"OnCommandOnly", 4, L"B:\\NoEntry.arx");
    // Only the entry with LOADCTRLS 2 is loaded now; the one with 4 is not, so the count is 1.
    EXPECT_EQ(loadDemandModules(), 1);
    ASSERT_EQ(dynamicLinker().loadedModules().size(), 1u);
    EXPECT_EQ(dynamicLinker().loadedModules()[0].path, L"B:\\KX_TestModule.arx");
    EXPECT_NE(commandStack().lookupCmd(L"TESTCMD"), nullptr);
    // unloadAllModules sends unloadApp, as the module's goodbye line shows.
    unloadAllModules();
    EXPECT_TRUE(saw(L"test module unloaded"));
    EXPECT_TRUE(dynamicLinker().loadedModules().empty());
}

TEST_F(HostTest, SandboxHasTheInstalledHostsFoldersAndKeys) {
    HostFolders f = hostFolders();
    // Every file named by hostDriverFiles() must exist in the drivers folder.
    for (const std::wstring& d : hostDriverFiles()) EXPECT_TRUE(os::exists(f.drivers + L"\\" + d));
    EXPECT_TRUE(os::exists(f.executable));
    EXPECT_EQ(os::pathKind(f.pmpFiles), os::PathKind::folder);
    EXPECT_EQ(os::pathKind(f.plotStyles), os::PathKind::folder);
    os::RegKey product;
    // The product key written by the set-up must open for reading and carry the install location
    // and the product name.
    ASSERT_EQ(os::regOpenKey(os::RegRoot::localMachine, L"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804",
                             os::RegAccess::read, product),
              os::Status::ok);
    os::RegValue v;
    ASSERT_EQ(os::regQueryValue(product, L"AcadLocation", v), os::Status::ok);
    EXPECT_EQ(v.text, L"C:\\Program Files\\Autodesk\\AutoCAD 2025");
    ASSERT_EQ(os::regQueryValue(product, L"ProductName", v), os::Status::ok);
    EXPECT_NE(v.text.find(L"2025"), std::wstring::npos);
    // A second set-up keeps what a user changed.
    ASSERT_EQ(setEnv(L"PrinterStyleSheetDir", L"D:\\styles"), Status::ok);
    // Running the set-up again keeps the style folder the user set before it.
    ASSERT_EQ(setUpHostSandbox(), Status::ok);
    std::wstring s;
    getEnv(L"PrinterStyleSheetDir", s);
    EXPECT_EQ(s, L"D:\\styles");
}
