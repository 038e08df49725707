// The command stack, the command processor, the command queue and synchronous calls.
#include "host_test_support.h"

#include "cad/sysvars.h"

using namespace cad;
using hosttest::HostTest;

namespace {

// Records each editor event as a tagged string in arrival order, so a test can compare the whole
// sequence at once. A failed system variable change gets " failed" added to its entry.
struct Recorder : EditorReactor {
    std::vector<std::wstring> events;
    void commandWillStart(const std::wstring& n) override { events.push_back(L"start " + n); }
    void commandEnded(const std::wstring& n) override { events.push_back(L"end " + n); }
    void commandCancelled(const std::wstring& n) override { events.push_back(L"cancel " + n); }
    void sysVarChanged(const std::wstring& n, bool ok) override {
        events.push_back(L"var " + n + (ok ? L"" : L" failed"));
    }
};

// Shared by every test in this file. Each test that uses it clears it first, because the command
// callbacks registered in a test push their results here.
std::vector<std::wstring> calls;

} // namespace

TEST_F(HostTest, CommandStackFindsNamesWithoutCaseAndRefusesDuplicates) {
    CommandStack& cs = commandStack();
    // FIRST_CMD is both the global and the local name. Its usePickSet flag is read back through
    // lookup below.
    ASSERT_EQ(cs.addCommand(L"G1", L"FIRST_CMD", L"FIRST_CMD", CommandFlags::usePickSet, [] {}), Status::ok);
    ASSERT_EQ(cs.addCommand(L"G1", L"SECOND", L"pp", 0, [] {}), Status::ok);
    // Lookup ignores case: the lowercase query finds the command registered in capitals.
    EXPECT_EQ(cs.lookupCmd(L"first_cmd")->globalName, L"FIRST_CMD");
    // A local name ("pp") is found too, and it leads to the command's global name.
    EXPECT_EQ(cs.lookupCmd(L"PP")->globalName, L"SECOND");
    EXPECT_EQ(cs.lookupCmd(L"FIRST_CMD")->flags, CommandFlags::usePickSet);
    // A name in use, as global or local name of any group, is not added again.
    EXPECT_EQ(cs.addCommand(L"G2", L"pp", L"pp", 0, [] {}), Status::duplicateKey);
    // "First_Cmd" collides with G1's FIRST_CMD although the case differs and the group differs.
    EXPECT_EQ(cs.addCommand(L"G2", L"OTHER", L"First_Cmd", 0, [] {}), Status::duplicateKey);
    // Both refused adds leave G2 empty, so a refused add registers nothing at all.
    EXPECT_EQ(cs.commandsOf(L"G2").size(), 0u);
    // removeGroup matches the group name without case, and removing G1 takes its commands out of
    // lookup.
    EXPECT_EQ(cs.removeGroup(L"g1"), Status::ok);
    EXPECT_EQ(cs.lookupCmd(L"PP"), nullptr);
    // The group is already gone, so a second removal finds nothing.
    EXPECT_EQ(cs.removeGroup(L"G1"), Status::keyNotFound);
}

TEST_F(HostTest, ProcessorRunsCommandsReportsUnknownNamesAndStrayAnswers) {
    newDrawing();
    calls.clear();
    commandStack().addCommand(L"G", L"HELLO", L"HELLO", 0, [] { calls.push_back(L"hello"); });
    // "_hello" runs HELLO, and ".HELLO" runs it again, so calls ends with two entries. "10,20" and
    // "" arrive while no prompt is open, and "^C" cancels at the Command prompt.
    type({L"_hello", L"NOSUCH", L"10,20", L"", L"^C", L".HELLO"});
    Recorder rec;
    // The editor keeps a pointer to rec, so the reactor is removed before rec leaves scope.
    editor().addReactor(&rec);
    runUntilInputEnds();
    editor().removeReactor(&rec);
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"hello", L"hello"}));
    EXPECT_TRUE(saw(L"Unknown command \"NOSUCH\".  Press F1 for help."));
    // Stray lines are reported by their 1-based position in the typed list: "10,20" is the third
    // line.
    EXPECT_TRUE(saw(L"input line 3 answers no prompt: \"10,20\""));
    EXPECT_TRUE(saw(L"input line 4 answers no prompt: \"\""));
    EXPECT_TRUE(saw(L"Command: *Cancel*"));
    // Only the two HELLO runs raise start and end events. The unknown name, the stray lines and
    // the cancel add none.
    EXPECT_EQ(rec.events,
              (std::vector<std::wstring>{L"start HELLO", L"end HELLO", L"start HELLO", L"end HELLO"}));
}

TEST_F(HostTest, QueuedStringsRunAfterTheCommandInOrderAndCancelsEndPrompts) {
    Document* doc = newDrawing();
    calls.clear();
    commandStack().addCommand(L"G", L"FIRST", L"FIRST", 0, [doc] {
        // Strings sent from inside FIRST do not run there: "first ends" is recorded before
        // "second". They run after FIRST returns, in the order they were sent.
        docManager().sendStringToExecute(doc, L"SECOND\n");
        // The blank ends the name THIRD, and "12,5" stays queued to answer THIRD's point prompt.
        docManager().sendStringToExecute(doc, L"THIRD 12,5\n");
        calls.push_back(L"first ends");
    });
    commandStack().addCommand(L"G", L"SECOND", L"SECOND", 0, [] { calls.push_back(L"second"); });
    commandStack().addCommand(L"G", L"THIRD", L"THIRD", 0, [] {
        Point3d p;
        // The blank ended the command name, the rest answers the prompt.
        if (editor().getPoint(nullptr, L"\nWhere: ", p) == PromptStatus::normal)
            calls.push_back(L"third at " + std::to_wstring(int(p.x)) + L"," + std::to_wstring(int(p.y)));
        // A cancel at the head of the queue ends the prompt waiting now.
        docManager().sendStringToExecute(docManager().curDocument(), L"\x03SECOND\n");
        std::wstring s;
        // The leading \x03 cancels this prompt. The rest of that string, "SECOND\n", then runs as
        // a new command, which gives the final "second" entry.
        calls.push_back(editor().getString(false, L"\nText: ", s) == PromptStatus::cancel ? L"cancelled"
                                                                                          : L"answered");
    });
    // All five entries are checked as soon as this returns, so the queue has been drained by then.
    executeCommandText(L"FIRST\n");
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"first ends", L"second", L"third at 12,5", L"cancelled",
                                                L"second"}));
    // Once the queue is empty, the processor is back in application context.
    EXPECT_TRUE(docManager().isApplicationContext());
}

TEST_F(HostTest, SystemVariableTypedAsCommandAsksForItsValueAndTellsReactors) {
    newDrawing();
    Recorder rec;
    editor().addReactor(&rec);
    // "1" answers MENUBAR's prompt. The lowercase "wscurrent" is accepted and takes a text answer.
    // ACADVER is read-only, so it only prints its value and asks nothing.
    type({L"MENUBAR", L"1", L"wscurrent", L"二维草图与注释", L"ACADVER"});
    runUntilInputEnds();
    editor().removeReactor(&rec);
    int menubar = 0;
    std::wstring ws;
    EXPECT_EQ(getVar(L"MENUBAR", menubar), Status::ok);
    EXPECT_EQ(menubar, 1);
    EXPECT_EQ(getVar(L"WSCURRENT", ws), Status::ok);
    EXPECT_EQ(ws, L"二维草图与注释");
    // The prompt shows the old value 0 as its default, followed by the typed answer.
    EXPECT_TRUE(saw(L"Enter new value for MENUBAR <0>: 1"));
    EXPECT_TRUE(saw(L"ACADVER = 25.0s (LMS Tech) (read only)"));
    // Each variable typed as a command gets start and end events like any other command. A "var"
    // event falls between them only for the two that changed, and neither of those failed.
    EXPECT_EQ(rec.events, (std::vector<std::wstring>{L"start MENUBAR", L"var MENUBAR", L"end MENUBAR",
                                                     L"start WSCURRENT", L"var WSCURRENT", L"end WSCURRENT",
                                                     L"start ACADVER", L"end ACADVER"}));
}

TEST_F(HostTest, SynchronousCallsTakeTheirAnswersAndNeedCommandContext) {
    newDrawing();
    // Application context: the host refuses scripted answers.
    EXPECT_EQ(command({CommandArg::str(L"-plotstamp"), CommandArg::str(L"O"), CommandArg::enter()}),
              PromptStatus::rejected);
    // These are set inside the runAsCommand bodies and checked after each body returns.
    PromptStatus first{}, second{}, unknown{};
    runAsCommand([&] {
        // "O" is taken as On, which plotStampOn confirms, and the enter ends the command.
        first = command({CommandArg::str(L"-plotstamp"), CommandArg::str(L"O"), CommandArg::enter()});
    });
    EXPECT_EQ(first, PromptStatus::normal);
    EXPECT_TRUE(plotStampOn());
    runAsCommand([&] {
        // CMDECHO is set to 0 inside this run, so the prompts of the calls that follow are not
        // echoed.
        setVar(L"CMDECHO", 0);
        // The answers run out while the command still asks: it is cancelled.
        second = command({CommandArg::str(L"-PLOTSTAMP"), CommandArg::str(L"OFF")});
        // An unknown command name gives error, not cancel.
        unknown = command({CommandArg::str(L"NOPE")});
    });
    EXPECT_EQ(second, PromptStatus::cancel);
    // The OFF answer took effect before the answers ran out: the stamp is off although the call
    // returned cancel.
    EXPECT_FALSE(plotStampOn());
    EXPECT_EQ(unknown, PromptStatus::error);
    // With CMDECHO 0 the call's prompts are not shown.
    EXPECT_TRUE(saw(L"Enter an option [On/OFF] <OFF>: O"));
    EXPECT_FALSE(saw(L"<On>: OFF"));
}

TEST_F(HostTest, HostCommandHookReplacesAndRemoves) {
    newDrawing();
    int runs = 0;
    // The callback's prompt takes its answer from the arguments given to command(), as below.
    registerHostCommand(L"-plot", [&] {
        std::wstring answer;
        if (editor().getString(false, L"\nDetailed plot configuration? [Yes/No] <No>: ", answer) ==
            PromptStatus::normal)
            ++runs;
    });
    // The check ignores the underscore prefix and the case: "_-PLOT" matches what was registered
    // as "-plot".
    EXPECT_TRUE(isHostCommand(L"_-PLOT"));
    PromptStatus s{};
    // "y" answers the Yes/No prompt with normal, so runs goes up once.
    runAsCommand([&] { s = command({CommandArg::str(L"-plot"), CommandArg::str(L"y")}); });
    EXPECT_EQ(s, PromptStatus::normal);
    EXPECT_EQ(runs, 1);
    // A null callback removes the registration.
    registerHostCommand(L"-plot", nullptr);
    EXPECT_FALSE(isHostCommand(L"-plot"));
}
