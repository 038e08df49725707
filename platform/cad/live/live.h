#pragma once
// Internal state shared by the live side of the host: the input of prompts (answers of a
// synchronous command call, the queue of the current document, the person), the document
// records behind the public classes, and the resets of each unit.

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cad {

class SpatialIndex;
class Jig;

namespace live {

// ---- text helpers ----
std::wstring upper(const std::wstring& s);
bool equalNoCase(const std::wstring& a, const std::wstring& b);
std::wstring trim(const std::wstring& s);
// "x,y" or "x,y,z" (blanks allowed around the numbers).
bool parsePoint(const std::wstring& text, Point3d& p, bool& has3d);
bool parseReal(const std::wstring& text, double& v);
bool parseInt(const std::wstring& text, int& v);
std::wstring formatReal(double v); // "12.5000"
std::wstring formatPoint(const Point3d& p, bool with3d = false);
// Wildcard match of the host (comma lists, * ? # @ . ~), without case.
bool wcMatch(const std::wstring& text, const std::wstring& pattern);

// ---- the command line's partial line ----
// The text of the line being written (a prompt waiting for its answer).
const std::wstring& partialLine();
// Forgets the unfinished line (the "Command:" prompt when the input has ended).
void dropPartialLine();
void resetCommandLine();

// ---- input ----
struct Input {
    enum class Kind { text, point, selection, cancel, end };
    Kind kind = Kind::text;
    std::wstring text;
    Point3d point; // UCS
    std::shared_ptr<const SelectionSet> selection;
};

struct ReadOptions {
    bool allowSpaces = false;
    // Called for every cursor move of the person while this answer is awaited (world point).
    std::function<void(const Point3d& worldPoint)> onMove;
};

// Reads the answer to the prompt printed last (the answer is echoed after it).
Input readAnswer(const ReadOptions& options = {});
// Echo of an answer given by the running program (none while CMDECHO hides a call).
void echoAnswer(const std::wstring& text);

// The answers of synchronous command calls.
struct ArgSource {
    const std::vector<CommandArg>* args = nullptr;
    std::size_t next = 0;
    bool echo = true;
    bool ranOut = false;
};
void pushArgSource(ArgSource* source);
void popArgSource();
ArgSource* currentArgSource();
// True while output of the running synchronous call is hidden (CMDECHO 0).
bool outputHidden();
void setOutputHidden(bool hidden);

// ---- queue ----
struct QueuedText {
    std::wstring text;
    bool echo = true;
};

// ---- documents ----
} // namespace live

struct Document::Impl {
    std::deque<live::QueuedText> ready;   // typed after the running command
    std::deque<live::QueuedText> pending; // queued during the running command
    Matrix3d ucs;                         // UCS to world
    std::map<ObjectId, std::unique_ptr<SpatialIndex>> indexes;
    Point3d cursor;    // world
    Point3d lastPoint; // world
    int cvport = 2;    // 1: paper space of the layout, 2 and up: model space (see live::cvport)
    ObjectId layoutSeen; // the current layout when cvport was last set
    class DbmodWatcher;
    std::unique_ptr<DbmodWatcher> dbmodWatcher;
    ~Impl();
};

namespace live {
// True when something is queued for the document that a prompt could read now.
bool queueHasInput(Document* doc);
// Moves the texts queued during the command to the ready queue (the command ended).
void releasePendingQueues();
// The spatial index of a space of a document (made on first use).
SpatialIndex& spaceIndex(Document* doc, ObjectId spaceId);
// The space that selections and picks work on: paper space of the current layout in paper
// space (TILEMODE 0 and CVPORT 1), else model space.
ObjectId currentSpaceId(Database* db);
bool inPaperSpace(Database* db);
// CVPORT of a document. A layout made current behind the host's back (the drawing's own
// call) starts in its paper space, as the host shows a layout tab; the model tab has 2.
int cvport(Document* doc);
void setCvport(Document* doc, int value);

// The write check of the documents' databases (lockViolation outside command context
// without a lock).
Status checkWriteAccess(const Database* db);

// ---- commands ----
void enterCommand(const std::wstring& globalName);
void leaveCommand();
// The host's own commands (COPY, DRAWORDER, ...), registered at every reset.
void registerBuiltInCommands();
// The jig that is running (moves go to it), or null.
Jig*& activeJig();

// ---- editor ----
bool matchKeyword(const std::wstring& list, const std::wstring& answer, std::wstring& keyword);
int cancelCount();
void setLastKeyword(const std::wstring& kw);
Point3d ucsToWorld(const Point3d& p);
Point3d worldToUcs(const Point3d& p);
// A point was given at a prompt: the cursor and the last point move there.
void pointGiven(const Point3d& ucsPoint);
PromptStatus untoldPrompt(const std::wstring& prompt, const wchar_t* waitingFor = L"an answer");
PromptStatus cancelStatus();
// Depth of the host's own writes (views), which need no document lock and change no DBMOD.
int& hostWriting();
void jigMoved(Jig& jig, const Point3d& worldPoint);
void setPlotStamp(bool on);
// The entity under a UCS point of the current space (the last drawn one that passes the
// filter), or null.
ObjectId pickAt(const Point3d& ucsPoint, const ResBuf* filter);

// ---- resets ----
void resetSysVars();
void resetEditor();
void resetCommands();
void resetMenus();
void resetWindowMessages();
void resetDocuments();
void resetInput();

// Editor reactor notifications.
void notifyCommandWillStart(const std::wstring& name);
void notifyCommandEnded(const std::wstring& name);
void notifyCommandCancelled(const std::wstring& name);
void notifySysVarWillChange(const std::wstring& name);
void notifySysVarChanged(const std::wstring& name, bool success);
void notifyBeginSave(Database* db, const std::wstring& intendedName);
void notifySaveComplete(Database* db, const std::wstring& actualName);
void notifyAbortSave(Database* db);

// The view of the current document, and the view of a database (model "*ACTIVE" or the
// paper viewport).
Status readView(Database* db, ViewData& view);
Status writeView(Database* db, const ViewData& view);

} // namespace live
} // namespace cad
