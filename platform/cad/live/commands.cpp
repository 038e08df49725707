// The command stack, host commands, synchronous calls and the command processor.
#include "cad/commands.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/sysvars.h"
#include "live.h"

#include <algorithm>
#include <map>

namespace cad {

namespace {

// Each enterCommand pushes one name onto running and one document onto lockedDocs, with nullptr
// when there is no document. The two stacks therefore stay paired for leaveCommand.
struct CommandState {
    bool builtIns = false;
    std::map<std::wstring, HostCommand> hostCommands; // upper-case names
    std::vector<std::wstring> running;                // global names, outermost first
    std::vector<Document*> lockedDocs;
};

CommandState& cmdState() {
    static auto* s = new CommandState;
    // The flag is set before registering, so a cmdState call made during registration does not
    // register again.
    if (!s->builtIns) {
        s->builtIns = true;
        live::registerBuiltInCommands();
    }
    return *s;
}

// The name looked up: without the leading "_", "." and "'" marks.
std::wstring lookupName(const std::wstring& typed) {
    // For example, "_.LINE" and "'ZOOM" are looked up as "LINE" and "ZOOM".
    std::wstring n = live::trim(typed);
    std::size_t i = 0;
    while (i < n.size() && (n[i] == L'_' || n[i] == L'.' || n[i] == L'\'')) ++i;
    return n.substr(i);
}

} // namespace

CommandArg CommandArg::ss(const SelectionSet& s) {
    // The set is copied into shared ownership, so copies of the argument share one set.
    CommandArg a;
    a.kind = Kind::selection;
    a.selection = std::make_shared<SelectionSet>(s);
    return a;
}

// ---- the command stack ----

Status CommandStack::addCommand(const std::wstring& group, const std::wstring& globalName,
                                const std::wstring& localName, int flags, CommandHandler handler) {
    // An empty group or global name, or an empty handler, is invalid. The local name defaults to
    // the global one. A clash with any global or local name of any group gives duplicateKey.
    if (group.empty() || globalName.empty() || !handler) return Status::invalidInput;
    std::wstring local = localName.empty() ? globalName : localName;
    if (lookupCmd(globalName) || lookupCmd(local)) return Status::duplicateKey;
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const Group& g) { return live::equalNoCase(g.name, group); });
    // Groups match regardless of case, and a new group goes at the end. The entry keeps the group
    // name as it was first spelled.
    if (it == groups_.end()) {
        groups_.push_back(Group{group, {}});
        it = groups_.end() - 1;
    }
    auto entry = std::make_unique<CommandEntry>();
    entry->group = it->name;
    entry->globalName = globalName;
    entry->localName = local;
    entry->flags = flags;
    entry->handler = std::move(handler);
    it->commands.push_back(std::move(entry));
    return Status::ok;
}

Status CommandStack::removeCmd(const std::wstring& group, const std::wstring& globalName) {
    // Only the first group with a matching name is searched. Global names compare regardless of
    // case, and the local name plays no part.
    for (auto& g : groups_) {
        if (!live::equalNoCase(g.name, group)) continue;
        auto it = std::find_if(g.commands.begin(), g.commands.end(),
                               [&](const auto& c) { return live::equalNoCase(c->globalName, globalName); });
        if (it == g.commands.end()) return Status::keyNotFound;
        g.commands.erase(it);
        return Status::ok;
    }
    return Status::keyNotFound;
}

Status CommandStack::removeGroup(const std::wstring& group) {
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const Group& g) { return live::equalNoCase(g.name, group); });
    if (it == groups_.end()) return Status::keyNotFound;
    groups_.erase(it);
    return Status::ok;
}

const CommandEntry* CommandStack::lookupCmd(const std::wstring& name) const {
    // The first pass compares global names and the second local names, so a global match anywhere
    // beats a local one. Within a pass, the most recently added group wins.
    std::wstring n = live::upper(name);
    for (int pass = 0; pass < 2; ++pass)
        for (auto g = groups_.rbegin(); g != groups_.rend(); ++g)
            for (const auto& c : g->commands)
                if (live::upper(pass == 0 ? c->globalName : c->localName) == n) return c.get();
    return nullptr;
}

std::vector<std::wstring> CommandStack::groupNames() const {
    std::vector<std::wstring> out;
    for (const auto& g : groups_) out.push_back(g.name);
    return out;
}

std::vector<const CommandEntry*> CommandStack::commandsOf(const std::wstring& group) const {
    std::vector<const CommandEntry*> out;
    for (const auto& g : groups_)
        if (live::equalNoCase(g.name, group))
            for (const auto& c : g.commands) out.push_back(c.get());
    return out;
}

void CommandStack::clear() {
    groups_.clear();
}

CommandStack& commandStack() {
    // Never freed, as with the other process-wide state.
    static auto* s = new CommandStack;
    return *s;
}

// ---- host commands ----

void registerHostCommand(const std::wstring& name, HostCommand handler) {
    // The key is stripped and upper-cased, so "_zoom" and "ZOOM" name the same command. An empty
    // handler removes the entry.
    std::wstring key = live::upper(lookupName(name));
    if (handler)
        cmdState().hostCommands[key] = std::move(handler);
    else
        cmdState().hostCommands.erase(key);
}

bool isHostCommand(const std::wstring& name) {
    return cmdState().hostCommands.count(live::upper(lookupName(name))) != 0;
}

std::wstring activeCommandName() {
    const auto& r = cmdState().running;
    // The innermost running command; empty outside any command.
    return r.empty() ? std::wstring() : r.back();
}

int commandDepth() {
    return int(cmdState().running.size());
}

namespace live {

void enterCommand(const std::wstring& globalName) {
    CommandState& s = cmdState();
    s.running.push_back(globalName);
    Document* doc = docManager().curDocument();
    // The current document is locked for writing for the command's whole run.
    if (doc) docManager().lockDocument(doc, LockMode::autoWrite);
    s.lockedDocs.push_back(doc);
}

void leaveCommand() {
    CommandState& s = cmdState();
    Document* doc = s.lockedDocs.empty() ? nullptr : s.lockedDocs.back();
    if (!s.lockedDocs.empty()) s.lockedDocs.pop_back();
    // The document is unlocked only if the manager still has it. Pending queues are released only
    // when the outermost command ends.
    if (doc && docManager().contains(doc)) docManager().unlockDocument(doc);
    if (!s.running.empty()) s.running.pop_back();
    if (s.running.empty()) releasePendingQueues();
}

void resetCommands() {
    commandStack().clear();
    CommandState& s = cmdState();
    s.hostCommands.clear();
    s.running.clear();
    s.lockedDocs.clear();
    // builtIns stays true after the first call, so the built-in commands are registered here again
    // after the clear.
    registerBuiltInCommands();
}

} // namespace live

namespace {

// Runs a command's handler in command context with the reactors told; true when it was
// cancelled (a host command whose prompt met Esc).
void runInContext(const std::wstring& globalName, const std::function<void()>& body, bool hostCommand) {
    // The upper-cased name is used for the reactors and the running stack. Only host commands can
    // report cancelled, detected by a change in the cancel count; registered commands always
    // report ended.
    std::wstring name = live::upper(globalName);
    live::notifyCommandWillStart(name);
    int cancelsBefore = live::cancelCount();
    live::enterCommand(name);
    body();
    live::leaveCommand();
    if (hostCommand && live::cancelCount() != cancelsBefore)
        live::notifyCommandCancelled(name);
    else
        live::notifyCommandEnded(name);
}

// A system variable typed as a command asks for its new value.
void runSysVarCommand(const std::wstring& name) {
    // With no value, or a read-only one, only a message is printed. Otherwise the prompt shows the
    // current value as its default, and text variables accept spaces. An empty answer keeps a
    // non-text value but sets a text value to empty. A parse failure, or a value setVar rejects,
    // prints "Invalid value".
    std::wstring key = live::upper(name);
    runInContext(
        key,
        [&] {
            VarValue cur;
            if (getVar(key, cur) != Status::ok) {
                printMessage(L"\n" + key + L" has no value here.");
                return;
            }
            if (isReadOnlySysVar(key)) {
                printMessage(L"\n" + key + L" = " + cur.display() + L" (read only)");
                return;
            }
            std::wstring prompt = L"\nEnter new value for " + key + L" <" + cur.display() + L">: ";
            std::wstring text;
            PromptStatus s = editor().getString(cur.kind == VarKind::text, prompt, text);
            if (s != PromptStatus::normal || (cur.kind != VarKind::text && live::trim(text).empty())) return;
            VarValue v = cur;
            bool ok = true;
            bool has3d = false;
            switch (cur.kind) {
            case VarKind::int16:
                ok = live::parseInt(text, v.integer);
                break;
            case VarKind::real:
                ok = live::parseReal(text, v.real);
                break;
            case VarKind::text:
                v.text = text;
                break;
            case VarKind::point2d:
            case VarKind::point3d:
                ok = live::parsePoint(text, v.point, has3d);
                break;
            }
            if (!ok || setVar(key, v) != Status::ok) printMessage(L"\nInvalid value for " + key + L".");
        },
        false);
}

void runTyped(const std::wstring& typed) {
    std::wstring name = lookupName(typed);
    if (name.empty()) return;
    // Typed names resolve in order: the command stack, then host commands, then system variables,
    // then the unknown-command message. A registered command therefore hides a host command of the
    // same name.
    if (const CommandEntry* e = commandStack().lookupCmd(name)) {
        // The handler is kept: the command may remove its own group while it runs.
        CommandHandler handler = e->handler;
        runInContext(e->globalName, handler, false);
        return;
    }
    auto it = cmdState().hostCommands.find(live::upper(name));
    if (it != cmdState().hostCommands.end()) {
        HostCommand handler = it->second;
        runInContext(name, handler, true);
        return;
    }
    if (isSysVar(name)) {
        runSysVarCommand(name);
        return;
    }
    printMessage(L"\nUnknown command \"" + live::upper(live::trim(typed)) + L"\".  Press F1 for help.");
}

} // namespace

PromptStatus command(const std::vector<CommandArg>& args) {
    // The first argument must be the command name as text; the answers start at index 1.
    if (args.empty() || args[0].kind != CommandArg::Kind::text) return PromptStatus::rejected;
    // The host takes scripted command answers only in command context.
    if (commandDepth() == 0) return PromptStatus::rejected;
    std::wstring name = lookupName(args[0].text);
    const CommandEntry* entry = commandStack().lookupCmd(name);
    auto host = cmdState().hostCommands.find(live::upper(name));
    // Here a host command is chosen over a registered command of the same name.
    if (host == cmdState().hostCommands.end() && !entry) {
        printMessage(L"\nUnknown command \"" + live::upper(name) + L"\".  Press F1 for help.");
        return PromptStatus::error;
    }
    int echo = 1;
    getVar(L"CMDECHO", echo);
    bool hiddenBefore = live::outputHidden();
    live::ArgSource source;
    source.args = &args;
    source.next = 1;
    // Echo needs a nonzero CMDECHO and output not already hidden, so a call nested inside a silent
    // one stays silent.
    source.echo = echo != 0 && !hiddenBefore;
    live::setOutputHidden(!source.echo);
    if (source.echo) printMessage(L"\n" + args[0].text);
    live::pushArgSource(&source);
    int cancelsBefore = live::cancelCount();
    if (host != cmdState().hostCommands.end()) {
        HostCommand handler = host->second;
        runInContext(name, handler, true);
    } else {
        CommandHandler handler = entry->handler;
        runInContext(entry->globalName, handler, false);
    }
    live::popArgSource();
    live::setOutputHidden(hiddenBefore);
    // Cancel when the handler asked for more answers than were given, or when a cancel was
    // counted.
    if (source.ranOut || live::cancelCount() != cancelsBefore) return PromptStatus::cancel;
    return PromptStatus::normal;
}

// ---- the command processor ----

bool runCommandLine() {
    // End input drops the "Command: " prompt and returns false to stop the loop. A cancel simply
    // returns true.
    printMessage(L"\nCommand: ");
    live::Input in = live::readAnswer();
    switch (in.kind) {
    case live::Input::Kind::end:
        live::dropPartialLine();
        return false;
    case live::Input::Kind::cancel:
        return true;
    case live::Input::Kind::point:
    case live::Input::Kind::selection:
        break;
    case live::Input::Kind::text: {
        std::wstring t = live::trim(in.text);
        Point3d p;
        bool has3d = false;
        // Non-empty text that does not parse as a point is run as a command. Empty text, point
        // text, points and selections are reported as answering no prompt, e.g. "1,2" at the
        // Command prompt.
        if (!t.empty() && !live::parsePoint(t, p, has3d)) {
            runTyped(t);
            return true;
        }
        break;
    }
    }
    std::wstring where = userInput() ? userInput()->lastLineLabel() : std::wstring();
    reportLine(L"input " + (where.empty() ? std::wstring() : where + L" ") + L"answers no prompt: \"" +
               in.text + L"\"");
    return true;
}

void runUntilInputEnds() {
    while (runCommandLine()) {
    }
}

void runQueuedInput() {
    for (;;) {
        Document* doc = docManager().curDocument();
        // Stops inside a command, so a call made from a command's handler does not start a new
        // command line.
        if (!doc || commandDepth() > 0) return;
        bool any = false;
        for (const auto& q : doc->impl()->ready)
            if (!q.text.empty()) any = true;
        if (!any) return;
        // Each pass reads one command line, until no ready text is left.
        runCommandLine();
    }
}

void executeCommandText(const std::wstring& text) {
    Document* doc = docManager().curDocument();
    if (!doc) return;
    // The text is queued and then run at once when no command is running.
    docManager().sendStringToExecute(doc, text);
    runQueuedInput();
}

} // namespace cad
