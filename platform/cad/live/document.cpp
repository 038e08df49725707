// Documents, the document manager, locks and the command queue.
#include "cad/document.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/dxf.h"
#include "cad/input_point.h"
#include "cad/layout.h"
#include "cad/spatial_index.h"
#include "live.h"

#include <algorithm>

namespace cad {

// The base reactor's notices do nothing, so a subclass overrides only the ones it needs.
void DocManagerReactor::documentCreated(Document*) {}
void DocManagerReactor::documentToBeDestroyed(Document*) {}
void DocManagerReactor::documentToBeActivated(Document*) {}
void DocManagerReactor::documentActivated(Document*) {}
void DocManagerReactor::documentLockModeChanged(Document*, LockMode, LockMode) {}

// Marks the drawing changed whenever one of its objects changes.
class Document::Impl::DbmodWatcher : public DatabaseReactor {
public:
    // Registers itself with the database when built; goodbye clears db_, so the destructor skips
    // removeReactor once the database has already gone.
    DbmodWatcher(Document* doc, Database* db) : doc_(doc), db_(db) { db_->addReactor(this); }
    ~DbmodWatcher() override {
        if (db_) db_->removeReactor(this);
    }
    void objectAppended(const Database*, const DbObject*) override { changed(); }
    void objectModified(const Database*, const DbObject*) override { changed(); }
    void objectErased(const Database*, const DbObject*, bool) override { changed(); }
    void goodbye(const Database*) override { db_ = nullptr; }

private:
    // Changes made while live::hostWriting() is above zero, such as writeView's view updates,
    // leave the modified flag alone; any other append, edit or erase sets it to 1.
    void changed() {
        if (live::hostWriting() == 0) doc_->setDbmod(1);
    }
    Document* doc_;
    Database* db_;
};

Document::Impl::~Impl() = default;

Document::Document() : impl_(std::make_unique<Impl>()) {}

Document::~Document() {
    // The watchers of the database go before the database.
    impl_->indexes.clear();
    impl_->dbmodWatcher.reset();
}

// locks_ works as a stack: lockDocument pushes a mode and unlockDocument pops one, so the
// document's mode is the most recent lock still held.
LockMode Document::myLockMode() const {
    return locks_.empty() ? LockMode::notLocked : locks_.back();
}

namespace {

// The holder is allocated once and never freed, so the manager stays reachable while other statics
// are being destroyed.
std::vector<std::unique_ptr<DocumentManager>>& managerHolder() {
    static auto* h = new std::vector<std::unique_ptr<DocumentManager>>;
    return *h;
}

// A database set here overrides the current document's database; null means no override.
// Activation, setCurDocument, closing its document and closeAllSilently all clear it.
Database*& workingDb() {
    static Database* db = nullptr;
    return db;
}

// Keeps what follows the last backslash or slash: "dir/sub\plan.dxf" gives "plan.dxf"; a path with
// neither comes back whole.
std::wstring fileNameOf(const std::wstring& path) {
    auto pos = path.find_last_of(L"\\/");
    return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

// If any of the three header values is absent, or the axes are zero or parallel, the world system
// is used.
Matrix3d ucsFromHeader(const Database* db) {
    const HeaderValue* org = db->headerVar(L"$UCSORG");
    const HeaderValue* xd = db->headerVar(L"$UCSXDIR");
    const HeaderValue* yd = db->headerVar(L"$UCSYDIR");
    if (!org || !xd || !yd) return Matrix3d::identity();
    Vector3d x = Vector3d(xd->point.x, xd->point.y, xd->point.z).normal();
    Vector3d y = Vector3d(yd->point.x, yd->point.y, yd->point.z).normal();
    if (x.isZeroLength() || y.isZeroLength() || x.isParallelTo(y)) return Matrix3d::identity();
    // z comes from x and y, then y is rebuilt from z and x, so the axes are square even when the
    // stored y is skewed: x=(1,0,0) and y=(1,1,0) give z=(0,0,1) and y=(0,1,0).
    Vector3d z = x.crossProduct(y).normal();
    y = z.crossProduct(x).normal();
    return Matrix3d::alignCoordSys(Point3d::origin(), Vector3d::xAxis(), Vector3d::yAxis(), Vector3d::zAxis(),
                                   org->point, x, y, z);
}

bool isWriteLock(LockMode m) {
    return m == LockMode::write || m == LockMode::autoWrite || m == LockMode::exclusiveWrite;
}

} // namespace

DocumentManager::DocumentManager() = default;
DocumentManager::~DocumentManager() = default;

// The manager is created on the first call, and the write-open check is installed only then, so it
// is set once.
DocumentManager& docManager() {
    auto& h = managerHolder();
    if (h.empty()) {
        h.push_back(std::make_unique<DocumentManager>());
        // From now on, write opens of the documents' objects follow the lock rule.
        setWriteOpenCheck(&live::checkWriteAccess);
    }
    return *h.front();
}

Document* DocumentManager::document(std::size_t index) const {
    return index < docs_.size() ? docs_[index].get() : nullptr;
}

bool DocumentManager::contains(const Document* doc) const {
    if (!doc) return false;
    for (const auto& d : docs_)
        if (d.get() == doc) return true;
    return false;
}

// A linear search by database pointer; null, or a database that no open document owns, gives null.
Document* DocumentManager::documentOf(const Database* db) const {
    if (!db) return nullptr;
    for (const auto& d : docs_)
        if (d->database() == db) return d.get();
    return nullptr;
}

namespace {

// The vector takes ownership; the returned pointer stays valid until the document is erased,
// because growing the vector moves only the unique_ptr and not the Document.
Document* adopt(std::vector<std::unique_ptr<Document>>& docs, std::unique_ptr<Document> doc) {
    docs.push_back(std::move(doc));
    return docs.back().get();
}

} // namespace

// The database is built before the input point manager and the modified-flag watcher, which both
// refer to it; reactors hear of the new document before it is activated.
Document* DocumentManager::newDocument() {
    std::unique_ptr<Document> doc(new Document());
    doc->db_ = std::make_unique<Database>(true);
    // untitled_ starts at zero, so the first new drawing is titled Drawing1.dwg and the second
    // Drawing2.dwg.
    doc->title_ = L"Drawing" + std::to_wstring(++untitled_) + L".dwg";
    doc->inputPoints_ = std::make_unique<InputPointManager>(doc.get());
    doc->impl_->dbmodWatcher = std::make_unique<Document::Impl::DbmodWatcher>(doc.get(), doc->db_.get());
    Document* d = adopt(docs_, std::move(doc));
    // A new drawing shows the A3 sheet of the default template.
    ViewData v;
    live::readView(d->database(), v);
    // (210, 148.5) is the middle of the 420 by 297 sheet set on the next two lines.
    v.center = Point2d(210, 148.5);
    v.height = 297;
    v.width = 420;
    live::writeView(d->database(), v);
    // The loop runs over a copy of the list, so a reactor may add or remove reactors while it is
    // being told.
    for (auto* r : std::vector<DocManagerReactor*>(reactors_)) r->documentCreated(d);
    activateDocument(d);
    return d;
}

// out stays null unless the result is ok. A read reported ok but with no database still fails, as
// fileError; the message falls back to "cannot read" plus the path when the reader gave none.
Status DocumentManager::openDocument(const std::wstring& path, Document*& out, std::wstring* message) {
    out = nullptr;
    std::unique_ptr<Database> db;
    DxfError err;
    Status s = readDxfFile(path, db, &err);
    if (s != Status::ok || !db) {
        if (message) *message = err.message.empty() ? std::wstring(L"cannot read ") + path : err.message;
        return s == Status::ok ? Status::fileError : s;
    }
    std::unique_ptr<Document> doc(new Document());
    db->setFilename(path);
    doc->db_ = std::move(db);
    doc->fileName_ = path;
    doc->title_ = fileNameOf(path);
    doc->inputPoints_ = std::make_unique<InputPointManager>(doc.get());
    // The UCS is restored from the file's header before the document is activated.
    doc->impl_->ucs = ucsFromHeader(doc->db_.get());
    doc->impl_->dbmodWatcher = std::make_unique<Document::Impl::DbmodWatcher>(doc.get(), doc->db_.get());
    Document* d = adopt(docs_, std::move(doc));
    ViewData v;
    // The negated test also catches a NaN height. Extents 100 wide and 0 high give width 110 and
    // height 1.1, because each side is raised to at least 1 before the 10% margin.
    if (live::readView(d->database(), v) == Status::ok && !(v.height > 1e-9)) {
        // A file without a usable view shows its extents.
        Extents3d ext(d->database()->extmin(), d->database()->extmax());
        if (ext.width() > 0 || ext.height() > 0) {
            v.center = Point2d(ext.center().x, ext.center().y);
            v.height = std::max(ext.height(), 1.0) * 1.1;
            v.width = std::max(ext.width(), 1.0) * 1.1;
            live::writeView(d->database(), v);
        }
    }
    for (auto* r : std::vector<DocManagerReactor*>(reactors_)) r->documentCreated(d);
    activateDocument(d);
    out = d;
    return Status::ok;
}

// Reactors are told while the document is still whole. It is moved out of the list first, so it
// stays alive until current_ and active_ no longer point at it, and only then is it destroyed. If
// no document is current afterwards, the last one in the list is activated.
Status DocumentManager::closeDocument(Document* doc) {
    auto it = std::find_if(docs_.begin(), docs_.end(), [&](const auto& d) { return d.get() == doc; });
    if (it == docs_.end()) return Status::invalidInput;
    for (auto* r : std::vector<DocManagerReactor*>(reactors_)) r->documentToBeDestroyed(doc);
    if (workingDb() == doc->database()) workingDb() = nullptr;
    std::unique_ptr<Document> gone = std::move(*it);
    docs_.erase(it);
    if (current_ == doc) current_ = nullptr;
    if (active_ == doc) active_ = nullptr;
    gone.reset();
    if (!current_ && !docs_.empty()) activateDocument(docs_.back().get());
    return Status::ok;
}

// Reactors hear documentToBeActivated while current_ still points at the old document; then both
// pointers move and any working-database override is dropped.
void DocumentManager::notifyActivation(Document* doc) {
    for (auto* r : std::vector<DocManagerReactor*>(reactors_)) r->documentToBeActivated(doc);
    current_ = doc;
    active_ = doc;
    workingDb() = nullptr;
    for (auto* r : std::vector<DocManagerReactor*>(reactors_)) r->documentActivated(doc);
}

Status DocumentManager::activateDocument(Document* doc) {
    if (!contains(doc)) return Status::invalidInput;
    notifyActivation(doc);
    return Status::ok;
}

// With activate false only current_ changes: active_ stays where it was and no reactor is told.
Status DocumentManager::setCurDocument(Document* doc, bool activate) {
    if (!contains(doc)) return Status::invalidInput;
    if (activate) return activateDocument(doc);
    current_ = doc;
    workingDb() = nullptr;
    return Status::ok;
}

// Reactors get the mode from before the push together with the pushed mode.
Status DocumentManager::lockDocument(Document* doc, LockMode mode) {
    if (!contains(doc)) return Status::invalidInput;
    LockMode before = doc->myLockMode();
    doc->locks_.push_back(mode);
    for (auto* r : std::vector<DocManagerReactor*>(reactors_)) r->documentLockModeChanged(doc, before, mode);
    return Status::ok;
}

// Unlocking a document with no locks gives notApplicable and tells no reactor.
Status DocumentManager::unlockDocument(Document* doc) {
    if (!contains(doc)) return Status::invalidInput;
    if (doc->locks_.empty()) return Status::notApplicable;
    LockMode before = doc->myLockMode();
    doc->locks_.pop_back();
    for (auto* r : std::vector<DocManagerReactor*>(reactors_))
        r->documentLockModeChanged(doc, before, doc->myLockMode());
    return Status::ok;
}

// Text sent while a command runs (commandDepth() above zero) waits in pending until
// releasePendingQueues moves it to ready; otherwise it goes straight to ready.
Status DocumentManager::sendStringToExecute(Document* doc, const std::wstring& text, bool activate, bool,
                                            bool) {
    if (!contains(doc)) return Status::invalidInput;
    if (activate && doc != current_) activateDocument(doc);
    live::QueuedText q{text, true};
    if (commandDepth() > 0)
        doc->impl()->pending.push_back(q);
    else
        doc->impl()->ready.push_back(q);
    return Status::ok;
}

// True outside any command, or inside a step run by executeInApplicationContext even while a
// command runs.
bool DocumentManager::isApplicationContext() const {
    return commandDepth() == 0 || appContextSteps_ > 0;
}

// The counter nests, so a step that runs another step keeps the context until the outer step
// returns.
void DocumentManager::executeInApplicationContext(void (*step)(void* data), void* data) {
    if (!step) return;
    ++appContextSteps_;
    step(data);
    --appContextSteps_;
}

// Outside the application context nothing is opened and the result is notApplicable; the caller
// does not get the opened document back.
Status DocumentManager::appContextOpenDocument(const std::wstring& path, std::wstring* message) {
    if (!isApplicationContext()) return Status::notApplicable;
    Document* doc = nullptr;
    return openDocument(path, doc, message);
}

// Null and duplicate reactors are ignored, so each one is told only once.
void DocumentManager::addReactor(DocManagerReactor* r) {
    if (r && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void DocumentManager::removeReactor(DocManagerReactor* r) {
    reactors_.erase(std::remove(reactors_.begin(), reactors_.end(), r), reactors_.end());
}

// A failed write ends with abortSave and leaves the name, title and modified flag as they were;
// only a successful write renames the document and clears its modified flag.
Status DocumentManager::saveDocumentAs(Document* doc, const std::wstring& path, int versionCode,
                                       std::wstring* message) {
    if (!contains(doc)) return Status::invalidInput;
    // Editor reactors hear of the save before and after the file is written,
    // so modules can keep their temporary entities out of the file.
    live::notifyBeginSave(doc->database(), path);
    Status s = doc->database()->saveAs(path, versionCode, message);
    if (s != Status::ok) {
        live::notifyAbortSave(doc->database());
        return s;
    }
    live::notifySaveComplete(doc->database(), path);
    doc->fileName_ = path;
    doc->title_ = fileNameOf(path);
    doc->setDbmod(0);
    return Status::ok;
}

// Tears everything down without telling any reactor, then forgets the reactors and restarts the
// untitled numbering, so the next new drawing is Drawing1.dwg again.
void DocumentManager::closeAllSilently() {
    workingDb() = nullptr;
    current_ = nullptr;
    active_ = nullptr;
    while (!docs_.empty()) docs_.pop_back();
    reactors_.clear();
    untitled_ = 0;
}

// The override from setWorkingDatabase wins; without one the current document's database is used,
// or null when no document is current.
Database* workingDatabase() {
    if (workingDb()) return workingDb();
    Document* d = docManager().curDocument();
    return d ? d->database() : nullptr;
}

void setWorkingDatabase(Database* db) {
    workingDb() = db;
}

// Only a database owned by an open document can be flagged; any other gives invalidInput.
Status setDbmod(Database* db, int value) {
    Document* d = docManager().documentOf(db);
    if (!d) return Status::invalidInput;
    d->setDbmod(value);
    return Status::ok;
}

namespace live {

// Any non-empty ready entry counts as input; pending entries count only when the first non-empty
// one starts with the character \x03.
bool queueHasInput(Document* doc) {
    if (!doc) return false;
    auto& impl = *doc->impl();
    for (const auto& q : impl.ready)
        if (!q.text.empty()) return true;
    for (const auto& q : impl.pending)
        if (!q.text.empty()) return q.text[0] == L'\x03';
    return false;
}

// For every open document, pending entries are appended after what is already ready, keeping their
// order.
void releasePendingQueues() {
    DocumentManager& dm = docManager();
    for (std::size_t i = 0; i < dm.documentCount(); ++i) {
        auto& impl = *dm.document(i)->impl();
        for (auto& q : impl.pending) impl.ready.push_back(std::move(q));
        impl.pending.clear();
    }
}

// operator[] inserts an empty slot for a space not seen before; the index is built there on first
// use and kept until the document's destructor clears the map.
SpatialIndex& spaceIndex(Document* doc, ObjectId spaceId) {
    auto& slot = doc->impl()->indexes[spaceId];
    if (!slot) slot = std::make_unique<SpatialIndex>(doc->database(), spaceId);
    return *slot;
}

// With tilemode 1 the answer is always 2. Otherwise, once the current layout has changed since the
// last call, the value falls back to 1 before it is returned.
int cvport(Document* doc) {
    Document::Impl& impl = *doc->impl();
    Database* db = doc->database();
    if (db->tilemode() == 1) return 2;
    if (impl.layoutSeen != db->currentLayoutId()) {
        impl.layoutSeen = db->currentLayoutId();
        impl.cvport = 1;
    }
    return impl.cvport;
}

// Recording the current layout here stops cvport from resetting the value on its next call.
void setCvport(Document* doc, int value) {
    doc->impl()->layoutSeen = doc->database()->currentLayoutId();
    doc->impl()->cvport = value;
}

// A database with no document counts as paper space whenever tilemode is not 1.
bool inPaperSpace(Database* db) {
    if (!db || db->tilemode() == 1) return false;
    Document* d = docManager().documentOf(db);
    return !d || cvport(d) == 1;
}

ObjectId currentSpaceId(Database* db) {
    if (!db) return {};
    return inPaperSpace(db) ? db->paperSpaceId() : db->modelSpaceId();
}

// Host writes always pass, and so do databases with no document. Otherwise a write mode anywhere
// in the lock stack allows the open, not only the one on top.
Status checkWriteAccess(const Database* db) {
    if (hostWriting() > 0) return Status::ok;
    Document* d = docManager().documentOf(db);
    if (!d) return Status::ok;
    for (int i = 0; i < d->lockCount(); ++i)
        if (isWriteLock(d->lockAt(i))) return Status::ok;
    return Status::lockViolation;
}

void resetDocuments() {
    docManager().closeAllSilently();
}

} // namespace live
} // namespace cad
