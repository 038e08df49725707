// Documents: opening, reactors, locks and context, DBMOD, closing.
#include "host_test_support.h"

#include "cad/curves.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/file_system.h"

using namespace cad;
using hosttest::HostTest;

namespace {

// Records each document manager notification with the document's title, so the order of events
// across two documents can be compared.
struct DocEvents : DocManagerReactor {
    std::vector<std::wstring> events;
    void documentCreated(Document* d) override { events.push_back(L"created " + d->docTitle()); }
    void documentToBeDestroyed(Document* d) override { events.push_back(L"destroy " + d->docTitle()); }
    void documentToBeActivated(Document* d) override { events.push_back(L"activate " + d->docTitle()); }
};

// Appends a line to model space; the status of the write open of model space.
Status appendLine(Database* db) {
    BlockTableRecord* ms = nullptr;
    Status s = openObject(ms, db->modelSpaceId(), OpenMode::forWrite);
    // Outside a command, with the document unlocked, this returns lockViolation, and the tests
    // below rely on that.
    if (s != Status::ok) return s;
    auto* line = new Line(Point3d(0, 0, 0), Point3d(1, 1, 0));
    // If the append succeeds the line is handed to the database and only closed here. If it fails,
    // the line is deleted so it does not leak.
    s = ms->appendAcDbEntity(line);
    if (s == Status::ok)
        line->close();
    else
        delete line;
    // Model space is closed on both paths once its write open has succeeded.
    ms->close();
    return s;
}

} // namespace

TEST_F(HostTest, DocumentsOpenWithTitleAndTellTheirReactors) {
    DocEvents ev;
    docManager().addReactor(&ev);
    Document* a = newDrawing();
    // openFixture opens F:\frames.dxf, as the checks below show, and that document becomes
    // current.
    Document* b = openFixture();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->docTitle(), L"Drawing1.dwg");
    EXPECT_EQ(b->docTitle(), L"frames.dxf");
    EXPECT_EQ(b->fileName(), L"F:\\frames.dxf");
    EXPECT_EQ(docManager().curDocument(), b);
    // The working database follows the current document.
    EXPECT_EQ(workingDatabase(), b->database());
    std::wstring name;
    EXPECT_EQ(getVar(L"DWGNAME", name), Status::ok);
    EXPECT_EQ(name, L"frames.dxf");
    // DWGPREFIX is the folder of the file, ending in a backslash.
    EXPECT_EQ(getVar(L"DWGPREFIX", name), Status::ok);
    EXPECT_EQ(name, L"F:\\");
    // a is activated and then closed, which leaves b current again.
    EXPECT_EQ(docManager().activateDocument(a), Status::ok);
    EXPECT_EQ(docManager().closeDocument(a), Status::ok);
    EXPECT_EQ(docManager().curDocument(), b);
    docManager().removeReactor(&ev);
    // Each new document is created and then activated. The closed one is destroyed before the
    // remaining one is activated.
    EXPECT_EQ(ev.events, (std::vector<std::wstring>{L"created Drawing1.dwg", L"activate Drawing1.dwg",
                                                    L"created frames.dxf", L"activate frames.dxf",
                                                    L"activate Drawing1.dwg", L"destroy Drawing1.dwg",
                                                    L"activate frames.dxf"}));
    Document* none = nullptr;
    std::wstring message;
    // Opening a missing file fails and leaves the out pointer null.
    EXPECT_NE(docManager().openDocument(L"F:\\missing.dxf", none, &message), Status::ok);
    EXPECT_EQ(none, nullptr);
}

TEST_F(HostTest, WritesOutsideCommandsNeedADocumentLock) {
    Document* doc = newDrawing();
    Database* db = doc->database();
    EXPECT_TRUE(docManager().isApplicationContext());
    // In application context the document is not locked, so the write open of model space is
    // refused.
    EXPECT_EQ(appendLine(db), Status::lockViolation);
    // Reading needs no lock; a side database that belongs to no document is free.
    ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::forRead);
    EXPECT_TRUE(ms);
    ms.close();
    // A database that no document owns needs no lock for a write.
    Database side;
    EXPECT_EQ(appendLine(&side), Status::ok);
    // Locks are counted.
    ASSERT_EQ(docManager().lockDocument(doc), Status::ok);
    // Locks are counted: after two locks and one unlock the count is 1, so the write still
    // succeeds.
    ASSERT_EQ(docManager().lockDocument(doc), Status::ok);
    EXPECT_EQ(docManager().unlockDocument(doc), Status::ok);
    EXPECT_EQ(appendLine(db), Status::ok);
    EXPECT_EQ(docManager().unlockDocument(doc), Status::ok);
    // An unlock with no lock held is refused with notApplicable.
    EXPECT_EQ(docManager().unlockDocument(doc), Status::notApplicable);
    EXPECT_EQ(appendLine(db), Status::lockViolation);
    // A command runs with its document locked.
    Status inCommand = Status::notApplicable;
    bool appContext = true;
    // runAsCommand locks the document for the body and unlocks it afterwards, so the count is 0
    // again at the end.
    runAsCommand([&] {
        inCommand = appendLine(db);
        appContext = docManager().isApplicationContext();
    });
    EXPECT_EQ(inCommand, Status::ok);
    EXPECT_FALSE(appContext);
    EXPECT_EQ(doc->lockCount(), 0);
}

TEST_F(HostTest, DbmodFollowsChangesAndCloseAsksToSave) {
    Document* doc = newDrawing();
    int dbmod = -1;
    // A fresh drawing has DBMOD 0, and one change made inside a command sets it to 1.
    getVar(L"DBMOD", dbmod);
    EXPECT_EQ(dbmod, 0);
    runAsCommand([&] { appendLine(doc->database()); });
    getVar(L"DBMOD", dbmod);
    EXPECT_EQ(dbmod, 1);
    // Closing a changed drawing asks; "No" closes without saving.
    type({L"_CLOSE", L"N"});
    runUntilInputEnds();
    EXPECT_EQ(docManager().documentCount(), 0u);
    EXPECT_TRUE(saw(L"Save changes to Drawing1.dwg? [Yes/No/Cancel] <Yes>: N"));
    // A drawing marked saved closes at once.
    Document* d2 = newDrawing();
    runAsCommand([&] { appendLine(d2->database()); });
    // Setting DBMOD to 0 marks the drawing as saved, so CLOSE asks nothing and nothing more is
    // typed.
    EXPECT_EQ(setDbmod(d2->database(), 0), Status::ok);
    // The transcript is cleared so the "Save changes" check sees only this close.
    clearCommandLineText();
    type({L"CLOSE"});
    runUntilInputEnds();
    EXPECT_EQ(docManager().documentCount(), 0u);
    EXPECT_FALSE(saw(L"Save changes"));
}

TEST_F(HostTest, EditorReactorsHearASaveBeforeAndAfterTheFileIsWritten) {
    // Each event notes whether the file it names exists at that moment.
    struct SaveLog : EditorReactor {
        std::vector<std::wstring> events;
        void beginSave(Database*, const std::wstring& name) override { note(L"begin", name); }
        void saveComplete(Database*, const std::wstring& name) override { note(L"complete", name); }
        void abortSave(Database*) override { events.push_back(L"abort"); }
        void note(const std::wstring& what, const std::wstring& name) {
            // Existence is checked when each event arrives: the file is absent at begin and
            // present at complete.
            events.push_back(what + L" " + name + (os::exists(name) ? L" (written)" : L""));
        }
    } log;
    Document* doc = newDrawing();
    editor().addReactor(&log);
    EXPECT_EQ(docManager().saveDocumentAs(doc, L"C:\\d.dxf"), Status::ok);
    // The folder is missing, so the save fails. beginSave still fires, and abortSave comes instead
    // of saveComplete.
    EXPECT_NE(docManager().saveDocumentAs(doc, L"C:\\missing folder\\d.dxf"), Status::ok);
    editor().removeReactor(&log);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"begin C:\\d.dxf", L"complete C:\\d.dxf (written)",
                                                     L"begin C:\\missing folder\\d.dxf", L"abort"}));
}
