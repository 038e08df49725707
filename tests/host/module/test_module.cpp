// A small module for the host's tests: it registers commands, queues a string and reports
// the erasures of the drawing it watches.
//   TESTCMD     prints a line and queues "TESTQUEUED\n"
//   TESTQUEUED  prints a line (it runs after TESTCMD has ended)
//   TESTERASE   asks for an object and erases it
//   TESTASK     asks the person with a message box and prints the answer
//   TESTSHAPE   adds two shapes of the module's own entity class to model space, the first
//               erased at once, and a note of its own object class to the named-objects
//               dictionary ("HOSTTEST_NOTE")
// At unload the module deletes its note class and, carelessly, leaves its shape class
// registered: the host has to make both safe before the module's code goes.
#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/dictionary.h"
#include "cad/entity.h"
#include "cad/filer.h"
#include "cad/modules.h"
#include "cad/rx_class.h"
#include "cad/symbol_tables.h"
#include "ui/common_dialogs.h"
#include "ui/wnd.h"

namespace {

const wchar_t* const kGroup = L"HOST_TEST_GROUP";

class EraseWatcher : public cad::DatabaseReactor {
public:
    void objectErased(const cad::Database*, const cad::DbObject* obj, bool erased) override {
        const cad::RxClass* cls = obj->isA();
        cad::printMessage(std::wstring(L"\ntest module: ") + (erased ? L"erased " : L"unerased ") +
                          (cls ? cls->dxfName() : std::wstring(L"?")));
    }
};

EraseWatcher watcher;
cad::Database* watched = nullptr;

void testCommand() {
    cad::printMessage(L"\ntest module: TESTCMD ran");
    cad::docManager().sendStringToExecute(cad::docManager().curDocument(), L"TESTQUEUED\n");
    cad::printMessage(L"\ntest module: TESTCMD ends");
}

void queuedCommand() {
    cad::printMessage(L"\ntest module: TESTQUEUED ran");
}

void eraseCommand() {
    cad::ObjectId id;
    cad::Point3d at;
    if (cad::editor().entSel(L"\nObject to erase: ", id, at) != cad::PromptStatus::normal) return;
    cad::ObjectPtr<cad::DbObject> obj(id, cad::OpenMode::forWrite);
    if (obj) obj->erase();
}

void askCommand() {
    int answer = ui::messageBox(ui::mainWindow(), L"继续吗 ?", L"Korvix", ui::MB_YESNO | ui::MB_ICONQUESTION);
    cad::printMessage(std::wstring(L"\ntest module: answer ") + ui::answerName(answer));
}

// A shape: a number, a name and a point, filed for the drawing file.
class TestShape : public cad::Entity {
public:
    static const cad::RxClass*& cls() {
        static const cad::RxClass* c = nullptr;
        return c;
    }
    const cad::RxClass* isA() const override { return cls(); }
    cad::Status dwgOutFields(cad::DwgFiler* f) const override {
        f->writeInt32(number);
        f->writeString(name);
        f->writePoint3d(at);
        return f->filerStatus();
    }
    cad::Status dwgInFields(cad::DwgFiler* f) override {
        f->readInt32(&number);
        f->readString(&name);
        f->readPoint3d(&at);
        return f->filerStatus();
    }
    std::int32_t number = 0;
    std::wstring name;
    cad::Point3d at;
};

// A note: one text, filed.
class TestNote : public cad::DbObject {
public:
    static const cad::RxClass*& cls() {
        static const cad::RxClass* c = nullptr;
        return c;
    }
    const cad::RxClass* isA() const override { return cls(); }
    cad::Status dwgOutFields(cad::DwgFiler* f) const override { return f->writeString(text); }
    cad::Status dwgInFields(cad::DwgFiler* f) override { return f->readString(&text); }
    std::wstring text;
};

cad::DbObject* newNote() {
    return new TestNote;
}

void registerClasses() {
    cad::ClassInfo shape;
    shape.name = L"HostTestShape";
    shape.parentName = L"AcDbEntity";
    shape.dxfName = L"HOSTTESTSHAPE";
    shape.appName = L"HostTest";
    shape.factory = [] { return new TestShape; };
    TestShape::cls() = cad::ClassRegistry::instance().newClass(shape);
    cad::ClassInfo note;
    note.name = L"HostTestNote";
    note.parentName = L"AcDbObject";
    note.dxfName = L"HOSTTESTNOTE";
    note.appName = L"HostTest";
    note.factory = newNote;
    TestNote::cls() = cad::ClassRegistry::instance().newClass(note);
}

// Appends a shape to model space; an erased one is like a marker whose work is done.
bool addShape(cad::Database* db, std::int32_t number, const std::wstring& name, bool erased) {
    auto* shape = new TestShape;
    shape->number = number;
    shape->name = name;
    shape->at = {12, 34, 0};
    cad::ObjectPtr<cad::BlockTableRecord> space(db->modelSpaceId(), cad::OpenMode::forWrite);
    cad::ObjectId id;
    if (!space || space->appendAcDbEntity(id, shape) != cad::Status::ok) {
        delete shape;
        return false;
    }
    shape->setColorIndex(3);
    if (erased) shape->erase();
    shape->close();
    return true;
}

void shapeCommand() {
    cad::Database* db = cad::workingDatabase();
    if (!addShape(db, 1, L"scratch", true) || !addShape(db, 7, L"七号", false)) return;
    cad::ObjectId id;
    auto* note = new TestNote;
    note->text = L"note of the test module";
    cad::ObjectPtr<cad::Dictionary> nod(db->namedObjectsDictionaryId(), cad::OpenMode::forWrite);
    if (!nod || nod->setAt(L"HOSTTEST_NOTE", note, id) != cad::Status::ok) {
        delete note;
        return;
    }
    note->close();
    cad::printMessage(L"\ntest module: shape added");
}

} // namespace

extern "C" cad::AppRetCode acrxEntryPoint(cad::AppMsg msg, cad::AppId appId) {
    if (msg == cad::AppMsg::initApp) {
        cad::dynamicLinker().unlockApplication(appId);
        cad::dynamicLinker().registerAppMDIAware(appId);
        cad::commandStack().addCommand(kGroup, L"TESTCMD", L"TESTCMD", cad::CommandFlags::modal, testCommand);
        cad::commandStack().addCommand(kGroup, L"TESTQUEUED", L"TESTQUEUED", cad::CommandFlags::modal,
                                       queuedCommand);
        cad::commandStack().addCommand(kGroup, L"TESTERASE", L"TESTERASE", cad::CommandFlags::modal,
                                       eraseCommand);
        cad::commandStack().addCommand(kGroup, L"TESTASK", L"TESTASK", cad::CommandFlags::modal, askCommand);
        cad::commandStack().addCommand(kGroup, L"TESTSHAPE", L"TESTSHAPE", cad::CommandFlags::modal,
                                       shapeCommand);
        registerClasses();
        watched = cad::workingDatabase();
        if (watched) watched->addReactor(&watcher);
        cad::printMessage(L"\ntest module loaded from " + cad::dynamicLinker().modulePath(appId));
        cad::printMessage(L"\ntest module: documents open at load: " +
                          std::to_wstring(cad::docManager().documentCount()));
    } else if (msg == cad::AppMsg::unloadApp) {
        cad::commandStack().removeGroup(kGroup);
        cad::ClassRegistry::instance().deleteClass(L"HostTestNote");
        if (watched && cad::docManager().documentOf(watched)) watched->removeReactor(&watcher);
        watched = nullptr;
        cad::printMessage(L"\ntest module unloaded");
    }
    return cad::AppRetCode::ok;
}
