// The command group "KX_Soft_RodozAzad": the internal commands the plug-in
// sends to itself, the numbered commands KX_RodozAzad_1 ... KX_RodozAzad_20
// with their table, the quick-command aliases, and the handlers of the
// numbered commands that belong to the core.
#pragma once

#include "cad/commands.h"

#include <string>
#include <vector>

class App_BatchDialog1;
class App_BatchDialog2;
class App_BatchDialog3;
namespace cad {
class Document;
}

using App_CommandHandler = cad::CommandHandler;

inline constexpr int App_CommandCount = 20;
inline constexpr const wchar_t* App_CommandGroup = L"KX_Soft_RodozAzad";
// Every command is added with these flags: it may use the pick-first
// selection and is modal.
inline constexpr int App_CommandFlags = cad::CommandFlags::usePickSet;
// Room of the name buffer of App_AddCommand, terminator included.
inline constexpr std::size_t App_CommandNameCapacity = 256;

// Names of commands, menus, variables and classes compare without regard to case.
bool App_EqualNoCase(const std::wstring& a, const std::wstring& b);

// The caption of a numbered command (its menu label without alias); "" for
// command 18 and for numbers outside the table.
std::wstring App_CommandCaption(int number);
// "KX_RodozAzad_%d", bounded to 200 characters with the terminator.
std::wstring App_FormatCommandName(int number);

// Adds one command to the group with the name as global and local name.
// A name that does not fit the name buffer (255 characters) or is empty is
// not added. True when the host added it.
bool App_AddCommand(int flags, const std::wstring& name, const App_CommandHandler& handler);

// True when a name is already a command of the group (internal or numbered,
// whether registered now or not), a command of another group, a host
// command or a system variable: an alias of that name is not registered.
// The quick-command dialog asks it before it accepts an alias.
bool App_IsCommandNameTaken(const std::wstring& name);

// Removes the group and adds it again: the internal commands the plot
// provider carries, then for each number with a handler its numbered command
// and its alias (the first stored for the number). Aliases that are refused are listed in App_RefusedAliases.
void App_RegisterCommands();
extern std::vector<std::wstring> App_RefusedAliases;

// The handler of a numbered command, or an empty one when the number has
// none, when a service the handler calls is not installed, or when the
// provider of a plot or signature command does not carry it.
App_CommandHandler App_GetCommandHandler(int number);

// The first index in AliasNumbers holding the number, or -1.
int App_FindAliasIndex(int number);
// The alias of a command, or "".
std::wstring App_GetCommandAlias(int number);

// The handlers of the numbered commands of the core.
void App_CmdSinglePlot();
void App_CmdBatchToFile();
void App_CmdFrameLibrary();
void App_CmdBatchToFileByFrame();
void App_CmdBatchToPaper();
void App_CmdSignLibrary();
void App_CmdInsertSign();
void App_CmdShortcuts();
void App_CmdHelp();
void App_CmdAbout();
void App_CmdRemovalNote();
void App_CmdStampLibrary();
void App_CmdSettings();
void App_CmdBatchToPaperOld();

// The modeless batch dialogs of commands 2, 4 and 5; at most one exists.
extern App_BatchDialog1* App_DlgZUzuz1;
extern App_BatchDialog2* App_DlgZUzuz2;
extern App_BatchDialog3* App_DlgZUzuz3;
// The document in which the existing batch dialog was built.
extern cad::Document* App_BatchDocument;
// Destroys the window of each existing batch dialog, deletes it and clears
// its pointer.
void App_DestroyBatchDialogs();

// The index (among the enabled signatures) last chosen by command 7.
extern int App_LastSignIndex;
