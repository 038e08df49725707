#pragma once
// Documents and the document manager: the open drawings with their databases, the current
// and the active document, document locks, the command queue of each document, document
// manager reactors, and the difference between application context and command context.
//
// Context. Commands run in command context: the host locks their document for writing
// while they run (modal commands). Everything else (a modeless dialog's button, a reactor
// called between commands) runs in application context, where a module has to lock a
// document itself before it changes the drawing: a write open of an object of a document's
// database fails with lockViolation while the document holds no write lock and no command
// of that document runs. Locks are counted; each lock wants its unlock.
//
// The command queue (sendStringToExecute). Strings sent to a document are typed into it
// after the running command has ended, in the order they were sent: a "\x03" (Esc)
// cancels whatever waits for input, a "\n" or a blank ends a command name or an answer
// (only "\n" ends an answer to a text prompt that allows blanks). The one exception: a
// "\x03" that heads the queue cancels the prompt that waits now, even inside the command
// that sent it, so that a key watcher can end a waiting prompt.

#include "cad/database.h"
#include "cad/geometry.h"
#include "cad/status.h"
#include "cad/symbol_tables.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cad {

class Document;
class InputPointManager;
class SpatialIndex;

enum class LockMode { notLocked = 0, autoWrite = 1, write = 2, read = 4, exclusiveWrite = 8 };

class Document {
public:
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Database* database() const { return db_.get(); }
    // The drawing file's Windows path (empty for a drawing never saved).
    const std::wstring& fileName() const { return fileName_; }
    // The title ("plan.dxf", "Drawing1.dwg").
    const std::wstring& docTitle() const { return title_; }
    // The lock mode now (notLocked, or the mode of the innermost lock).
    LockMode myLockMode() const;
    int lockCount() const { return int(locks_.size()); }
    LockMode lockAt(int index) const { return locks_.at(std::size_t(index)); }
    InputPointManager* inputPointManager() const { return inputPoints_.get(); }
    // The DBMOD value: 1 once the drawing changed since it was opened or saved, 0 otherwise.
    int dbmod() const { return dbmod_; }
    void setDbmod(int value) { dbmod_ = value; }

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    friend class DocumentManager;
    Document();
    std::unique_ptr<Database> db_;
    std::wstring fileName_;
    std::wstring title_;
    std::vector<LockMode> locks_;
    std::unique_ptr<InputPointManager> inputPoints_;
    int dbmod_ = 0;
    std::unique_ptr<Impl> impl_;
};

// Notifications of the document manager.
class DocManagerReactor {
public:
    virtual ~DocManagerReactor() = default;
    virtual void documentCreated(Document* doc);
    virtual void documentToBeDestroyed(Document* doc);
    virtual void documentToBeActivated(Document* doc);
    virtual void documentActivated(Document* doc);
    virtual void documentLockModeChanged(Document* doc, LockMode myPreviousMode, LockMode myCurrentMode);
};

class DocumentManager {
public:
    // The document that commands and prompts work on (null when no drawing is open).
    Document* curDocument() const { return current_; }
    // The document whose window is active.
    Document* mdiActiveDocument() const { return active_; }
    std::size_t documentCount() const { return docs_.size(); }
    Document* document(std::size_t index) const;
    Document* documentOf(const Database* db) const;
    // True while the document is open (a pointer to a closed document is never dereferenced).
    bool contains(const Document* doc) const;

    // A new drawing with the host's default contents ("DrawingN.dwg"); it becomes current
    // and active.
    Document* newDocument();
    // Opens a drawing file (DXF) by Windows path; it becomes current and active. On failure
    // (a file that cannot be read) no document is made and message says why.
    Status openDocument(const std::wstring& path, Document*& doc, std::wstring* message = nullptr);
    // Closes a document: documentToBeDestroyed, then it is gone (another one becomes current).
    Status closeDocument(Document* doc);
    // Makes a document current and active (documentToBeActivated, documentActivated).
    Status activateDocument(Document* doc);
    Status setCurDocument(Document* doc, bool activate = false);

    // Locks a document (counted). The mode is write unless given.
    Status lockDocument(Document* doc, LockMode mode = LockMode::write);
    Status unlockDocument(Document* doc);

    // Queues a string of input for the document (see the header comment). With activate the
    // document becomes current and active first; wrapUpInactiveDoc is accepted and has no
    // effect. The queued text is shown on the command line whatever echo says, so that the
    // transcript tells what ran.
    Status sendStringToExecute(Document* doc, const std::wstring& text, bool activate = true,
                               bool wrapUpInactiveDoc = false, bool echo = true);
    // True outside commands, and while a step given to executeInApplicationContext runs.
    bool isApplicationContext() const;
    // Runs the step in application context: at once (the host switches away from the
    // running command for the time of the step and back afterwards), so that it may
    // open, activate or close documents although a command runs.
    void executeInApplicationContext(void (*step)(void* data), void* data);
    // Opens a drawing file as a new document (openDocument), which becomes current and
    // active. Only in application context; notApplicable in command context.
    Status appContextOpenDocument(const std::wstring& path, std::wstring* message = nullptr);

    void addReactor(DocManagerReactor* r);
    void removeReactor(DocManagerReactor* r);

    // Saves the document's drawing (DXF, the drawing's own version unless given) to a path and
    // takes the path as its file name; DBMOD becomes 0. Editor reactors hear beginSave before
    // the file is written, then saveComplete, or abortSave when it could not be written.
    Status saveDocumentAs(Document* doc, const std::wstring& path, int versionCode = kOwnDrawingVersion,
                          std::wstring* message = nullptr);

    // internal
    void closeAllSilently();
    DocumentManager();
    ~DocumentManager();

private:
    void notifyActivation(Document* doc);
    std::vector<std::unique_ptr<Document>> docs_;
    Document* current_ = nullptr;
    Document* active_ = nullptr;
    std::vector<DocManagerReactor*> reactors_;
    int untitled_ = 0;
    int appContextSteps_ = 0;
};

DocumentManager& docManager();
// The drawing that database calls work on: the current document's, unless set otherwise.
Database* workingDatabase();
void setWorkingDatabase(Database* db);
// Sets DBMOD of the document of a database (the host's way to mark a drawing saved).
Status setDbmod(Database* db, int value);

} // namespace cad
