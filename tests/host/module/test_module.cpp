// A small module for the host's tests: it registers commands, queues a string and reports
// the erasures of the drawing it watches.
//   TESTCMD     prints a line and queues "TESTQUEUED\n"
//   TESTQUEUED  prints a line (it runs after TESTCMD has ended)
//   TESTERASE   asks for an object and erases it
//   TESTASK     asks the person with a message box and prints the answer
#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/modules.h"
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
        watched = cad::workingDatabase();
        if (watched) watched->addReactor(&watcher);
        cad::printMessage(L"\ntest module loaded from " + cad::dynamicLinker().modulePath(appId));
    } else if (msg == cad::AppMsg::unloadApp) {
        cad::commandStack().removeGroup(kGroup);
        if (watched && cad::docManager().documentOf(watched)) watched->removeReactor(&watcher);
        watched = nullptr;
        cad::printMessage(L"\ntest module unloaded");
    }
    return cad::AppRetCode::ok;
}
