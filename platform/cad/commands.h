#pragma once
// Commands: the command stack of the modules' command groups, the host's own commands, the
// synchronous call of a host command with a list of answers, and the command processor
// that reads what the person types at "Command:" and runs it.
//
// A name typed at "Command:" (or queued) is looked up without regard to case; a leading
// "_" (the English name) or "." (the host's own, never redefined) is dropped for the
// lookup, "-" belongs to the name. The command groups are searched first (the group added
// last first, global names before local ones), then the host's commands, then the system
// variables (a variable's name asks for its new value). Anything else prints
//   Unknown command "NAME".  Press F1 for help.
// Editor reactors hear commandWillStart before a command runs and commandEnded after it
// (commandCancelled for a host command that was cancelled), with the command's global
// name in upper case.
//
// The host commands:
//   -PLOTSTAMP  options On/OFF until Enter; sets the plot stamp switch (plotStampOn)
//   COPY        objects, base point, second point (UCS): a copy of each object is appended
//               to the owner of the object (database reactors hear objectAppended); one
//               copy per call, as with COPYMODE 1
//   DRAWORDER   objects, then Above objects/Under objects/Front/Back <Back>: moves the
//               objects to the end (Front) or the start (Back) of their space's drawing order
//   ATTSYNC     ?/Name/Select <Select>: the attributes of every reference of the block are
//               made again from its attribute definitions, keeping the values of equal tags
//   CLOSE       closes the current document (asks whether to save a changed drawing)
//   MENU        reloads the host's menus (cad/menus.h): the menu bar gets its own popups back
//   -PLOT       the plot (cad/plot_engine.h)

#include "cad/geometry.h"
#include "cad/status.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cad {

class SelectionSet;

// Command flags of addCommand.
namespace CommandFlags {
constexpr int modal = 0x0;
constexpr int transparent = 0x1;
constexpr int usePickSet = 0x2;
constexpr int redraw = 0x4;
constexpr int noPaperSpace = 0x40;
constexpr int noTileMode = 0x80;
constexpr int session = 0x200000;
} // namespace CommandFlags

using CommandHandler = std::function<void()>;

struct CommandEntry {
    std::wstring group;
    std::wstring globalName;
    std::wstring localName;
    int flags = 0;
    CommandHandler handler;
};

// The host's command stack (the object the host's registry keeps under
// "ACAD_REGISTERED_COMMANDS").
class CommandStack {
public:
    // Adds a command to a group (made when new). duplicateKey when the global or the local
    // name is the name of a command of any group already (the command is not added);
    // invalidInput for an empty name or handler.
    Status addCommand(const std::wstring& group, const std::wstring& globalName,
                      const std::wstring& localName, int flags, CommandHandler handler);
    Status removeCmd(const std::wstring& group, const std::wstring& globalName);
    // Removes a group with its commands; keyNotFound when there is none.
    Status removeGroup(const std::wstring& group);
    // The command of a global or local name, without case (null when none).
    const CommandEntry* lookupCmd(const std::wstring& name) const;
    std::vector<std::wstring> groupNames() const;
    std::vector<const CommandEntry*> commandsOf(const std::wstring& group) const;
    void clear();

private:
    struct Group {
        std::wstring name;
        std::vector<std::unique_ptr<CommandEntry>> commands;
    };
    std::vector<Group> groups_;
};

CommandStack& commandStack();

// ---- host commands and the synchronous call ---------------------------------------------

// A host command: runs in command context and asks its questions through the editor.
using HostCommand = std::function<void()>;
// Registers (or replaces) a host command under its name ("-plot"); an empty handler removes it.
void registerHostCommand(const std::wstring& name, HostCommand handler);
bool isHostCommand(const std::wstring& name);

// One answer of a synchronous call: a text (an empty text is Enter), a point of the current
// UCS, a number, a selection set, or Esc.
struct CommandArg {
    enum class Kind { text, point, integer, real, selection, cancel };
    Kind kind = Kind::text;
    std::wstring text;
    Point3d point;
    int integer = 0;
    double real = 0.0;
    std::shared_ptr<const SelectionSet> selection;

    static CommandArg str(const std::wstring& s) {
        CommandArg a;
        a.text = s;
        return a;
    }
    static CommandArg enter() { return str(L""); }
    static CommandArg pt(const Point3d& p) {
        CommandArg a;
        a.kind = Kind::point;
        a.point = p;
        return a;
    }
    static CommandArg num(int v) {
        CommandArg a;
        a.kind = Kind::integer;
        a.integer = v;
        return a;
    }
    static CommandArg num(double v) {
        CommandArg a;
        a.kind = Kind::real;
        a.real = v;
        return a;
    }
    static CommandArg ss(const SelectionSet& s);
    static CommandArg esc() {
        CommandArg a;
        a.kind = Kind::cancel;
        return a;
    }
};

enum class PromptStatus : int;

// Runs a command now, inside the running command or handler, with its answers: the first
// argument names the command, every further one answers the next question. Host commands
// are found first, then the commands of the command stack. With CMDECHO 0 its prompts and
// answers are not shown. Returns normal when the command ended normally, cancel when it was
// cancelled or its answers ran out before it ended, error for an unknown command.
PromptStatus command(const std::vector<CommandArg>& args);

// ---- the command processor --------------------------------------------------------------

// Reads one entry at "Command:" (queued input first, then the person) and runs it. False
// when there is no more input.
bool runCommandLine();
// Runs entries until the input ends; then the queued strings that are left are run too.
void runUntilInputEnds();
// Runs what is queued for the current document until the queue is empty.
void runQueuedInput();
// Runs the text as if typed at "Command:" (a command name); used for menu macros.
void executeCommandText(const std::wstring& text);
// The command running now (global name), empty at "Command:".
std::wstring activeCommandName();
int commandDepth();

} // namespace cad
