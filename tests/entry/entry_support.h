/*
 * Gives each entry test a fresh process state and one shared log of what the plug-in asked for.
 * SetUp makes a temporary directory as the file-system root, resets host and UI, installs a
 * TestUser, puts the plug-in's globals back to fixed values and opens one drawing. TearDown clears
 * the service pointers and links, resets everything and deletes the directory. installDoubles
 * points the plot and sign services at the members plot and sign and fills every link with a
 * lambda, so each call appends one string to calls for tests to compare with expected sequences.
 */
#pragma once
// Shared set-up of the entry tests: a fresh sandbox with the installed host and
// one drawing, the plug-in's resources, a test user, and test doubles of the
// signature and batch-plot subsystems that write what is called into a log.

#include "core/app_entry.h"
#include "core/app_resources.h"
#include "core/app_services.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/key_watcher.h"
#include "core/reactors.h"
#include "sign/sign_switches.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/sysvars.h"
#include "os/path.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace entrytest {

// What the doubles and links were asked to do, in order.
inline std::vector<std::wstring> calls;

// v starts at -1, so a log line shows echo -1 unless getVar writes a value into it.
inline int cmdEcho() {
    int v = -1;
    cad::getVar(L"CMDECHO", v);
    return v;
}

// Records every message box and answers IDOK without showing anything; choose defers to onChoose
// when a test sets it and otherwise returns an empty optional.
class TestUser : public ui::User {
public:
    std::vector<ui::MessageBoxRequest> boxes;
    std::function<std::optional<int>(const ui::ChooserRequest&)> onChoose;

    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return ui::IDOK;
    }
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        if (onChoose) return onChoose(request);
        return std::nullopt;
    }
};

// A batch dialog double: a hidden window from a small template of the plug-in,
// frames found or not as told.
template <class Base> class FakeDialog : public Base {
public:
    // What FindFrames returns; FakePlot copies its framesFound here when it makes the dialog.
    bool found = true;
    // RowCount reports this; the preview-navigation cases assume these ten rows, so the last index
    // is 9.
    int rows = 10;
    // Only the first argument of each DeleteRows call is kept, in call order.
    std::vector<int> deletedRows;
    Dwg_PlotSetting settings;

    bool CreateModeless(ui::Wnd* parent) override {
        calls.push_back(L"CreateModeless");
        // Makes a real hidden window from template 455 under parent, so code that needs a live
        // dialog window finds one; the result is whatever create returns.
        return this->create(455, parent);
    }
    Dwg_PlotSetting& PlotSetting() override { return settings; }
    bool FindFrames() override {
        calls.push_back(L"FindFrames echo " + std::to_wstring(cmdEcho()));
        return found;
    }
    void PrepareFound() override { calls.push_back(L"PrepareFound"); }
    void DeleteRows(int first, int eraseMarkers, const std::vector<int>& selected) override {
        // Logs the first row, the erase flag and the selection size, e.g. DeleteRows 4 0 0 for row
        // 4, flag 0 and an empty selection.
        calls.push_back(L"DeleteRows " + std::to_wstring(first) + L" " + std::to_wstring(eraseMarkers) +
                        L" " + std::to_wstring(selected.size()));
        deletedRows.push_back(first);
    }
    int RowCount() const override { return rows; }
    void OnCancel() override {
        calls.push_back(L"Cancel");
        // Logs first, then lets ui::Dialog handle the cancel as it would for a real dialog.
        ui::Dialog::OnCancel();
    }
};

class FakeDialog1 : public FakeDialog<App_BatchDialog1> {
public:
    Plot_List1* FrameList() override { return reinterpret_cast<Plot_List1*>(&settings); }
    void FilterBySize() override { calls.push_back(L"FilterBySize"); }
    void CheckDefaultScaleAll() override { calls.push_back(L"CheckDefaultScaleAll"); }
    void ShowChecks(int merge, int split, int sign) override {
        // The three flags are written as run-together digits, so merge 1, split 0, sign 1 logs
        // ShowChecks 101.
        calls.push_back(L"ShowChecks " + std::to_wstring(merge) + std::to_wstring(split) +
                        std::to_wstring(sign));
    }
};

class FakeDialog2 : public FakeDialog<App_BatchDialog2> {
public:
    // Returned by AnyStampAnchor, so a test picks whether any stamp anchor is reported.
    bool anchors = false;
    Plot_List2* FrameList() override { return reinterpret_cast<Plot_List2*>(&settings); }
    void ShowChecks(int merge, int split, int sign, int stamps) override {
        calls.push_back(L"ShowChecks " + std::to_wstring(merge) + std::to_wstring(split) +
                        std::to_wstring(sign) + std::to_wstring(stamps));
    }
    bool AnyStampAnchor() override { return anchors; }
    void SetStampAnchorUse(bool any) override { calls.push_back(any ? L"Anchors 1" : L"Anchors 0"); }
};

class FakeDialog3 : public FakeDialog<App_BatchDialog3> {
public:
    Plot_List1* FrameList() override { return reinterpret_cast<Plot_List1*>(&settings); }
    void FilterBySize() override { calls.push_back(L"FilterBySize"); }
    void ShowDeviceValues(const std::wstring& device, int sign, int toFile, int rotate) override {
        // The device name is followed by one space, then sign, toFile and rotate as run-together
        // digits.
        calls.push_back(L"ShowDeviceValues " + device + L" " + std::to_wstring(sign) +
                        std::to_wstring(toFile) + std::to_wstring(rotate));
    }
};

class FakePlot : public Plot_Services {
public:
    // Copied into each new dialog's found flag, so a test must set it before the command creates
    // the dialog.
    bool framesFound = true;
    // RunOldBatchDialog returns this and writes oldBatchKind into its out-parameter, letting a
    // test choose both the answer and the kind.
    int oldBatchAnswer = ui::IDCANCEL;
    int oldBatchKind = 2;
    // Returned by OldJobPlotAreas after it logs PlotAreas.
    bool plotted = true;

    bool CarriesCommand(const std::wstring&) const override { return true; }
    std::unique_ptr<App_BatchDialog1> NewDialog1() override {
        calls.push_back(L"NewDialog1");
        auto d = std::make_unique<FakeDialog1>();
        d->found = framesFound;
        return d;
    }
    std::unique_ptr<App_BatchDialog2> NewDialog2() override {
        calls.push_back(L"NewDialog2");
        auto d = std::make_unique<FakeDialog2>();
        d->found = framesFound;
        return d;
    }
    std::unique_ptr<App_BatchDialog3> NewDialog3() override {
        calls.push_back(L"NewDialog3");
        auto d = std::make_unique<FakeDialog3>();
        d->found = framesFound;
        return d;
    }
    // Logs CMDECHO as it is at the call, so a test sees the echo state the command ran under.
    void CmdSinglePlotSelectP() override { calls.push_back(L"SelectP echo " + std::to_wstring(cmdEcho())); }
    void CmdSinglePlotSelectW() override { calls.push_back(L"SelectW echo " + std::to_wstring(cmdEcho())); }
    void CmdSingleDwgPlot() override { calls.push_back(L"SingleDwgPlot"); }
    void CmdPlotTemp1() override { calls.push_back(L"PlotTemp1"); }
    void CmdPlotTemp2() override { calls.push_back(L"PlotTemp2"); }
    void CmdPlotTemp3() override { calls.push_back(L"PlotTemp3"); }
    void CmdSinglePlotStandby() override { calls.push_back(L"SinglePlotStandby"); }
    void CmdBaseFun1Standby() override { calls.push_back(L"BaseFun1Standby"); }
    void CmdBaseFun2Standby() override { calls.push_back(L"BaseFun2Standby"); }
    void ShowSinglePlotSetting() override { calls.push_back(L"ShowSinglePlotSetting"); }
    int RunOldBatchDialog(ui::Wnd*, int& kind) override {
        calls.push_back(L"OldBatchDialog");
        kind = oldBatchKind;
        return oldBatchAnswer;
    }
    void OldJobCollect(int kind) override { calls.push_back(L"Collect " + std::to_wstring(kind)); }
    bool OldJobPlotAreas() override {
        calls.push_back(L"PlotAreas");
        return plotted;
    }
    void OldJobSaveToDrawing(int kind) override {
        calls.push_back(L"SaveToDrawing " + std::to_wstring(kind));
    }
};

class FakeSign : public Sign_Services {
public:
    // One library item; SignCount, SignName and SignEnabled read library by index, so i must be
    // below SignCount.
    struct Entry {
        std::wstring name;
        int enabled = 1;
    };
    std::vector<Entry> library;
    // Returned by RunSignLibraryDialog after it logs the call.
    int signDialogAnswer = ui::IDOK;

    bool CarriesCommand(const std::wstring&) const override { return true; }
    void LoadSignLibrary(const std::wstring&) override { calls.push_back(L"LoadSignLibrary"); }
    void LoadStampLibrary(const std::wstring&) override { calls.push_back(L"LoadStampLibrary"); }
    void RegisterClasses() override { calls.push_back(L"SignClasses"); }
    void DeleteClasses() override { calls.push_back(L"DeleteSignClasses"); }
    int SignCount() const override { return int(library.size()); }
    std::wstring SignName(int i) const override { return library[std::size_t(i)].name; }
    int SignEnabled(int i) const override { return library[std::size_t(i)].enabled; }
    bool PlaceSign(int i) override {
        calls.push_back(L"PlaceSign " + std::to_wstring(i));
        return true;
    }
    int RunSignLibraryDialog(ui::Wnd*) override {
        calls.push_back(L"SignLibraryDialog");
        return signDialogAnswer;
    }
    int RunStampLibraryDialog(ui::Wnd*) override {
        calls.push_back(L"StampLibraryDialog");
        return ui::IDOK;
    }
    void CmdSignAuthorise() override { calls.push_back(L"SignAuthorise"); }
};

using testsupport::binDir;

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place with a unique suffix, so tmpl then names the new
        // directory; a null result stops the test before anything else runs.
        char tmpl[] = "/tmp/lumeta_entry_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The OS layer's root is a subfolder of the temporary directory, so files written during
        // the test are removed with it in TearDown.
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        cad::resetHost();
        ui::resetUi();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        user = std::make_shared<TestUser>();
        ui::setUser(user);
        // The log is global; without clearing, a previous test's entries would lead every
        // comparison.
        calls.clear();
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        // These globals outlive a test, so each is set to the start value the tests rely on, e.g.
        // App_PreviewRow -1 and the marker erase watch on.
        App_LastSignIndex = 0;
        Sign_Generation = 0;
        App_SinglePlotPicking = App_OuterFrameSKey = Sign_JigActive = App_FrameTabArmed = false;
        Sign_Orientation = App_FrameDirection = App_ActiveBatchKind = 0;
        App_PreviewRow = -1;
        App_WatchMarkerErase = true;
        App_BadgeOn = false;
        App_BadgeBlink = true;
        // This drawing exists before load, which is why the reactor test sees one document reactor
        // per open drawing from the start.
        doc = cad::docManager().newDocument();
    }
    void TearDown() override {
        // Service pointers go null and the links are replaced by an empty App_Links, so nothing
        // refers to this fixture's plot, sign or logging lambdas once it is destroyed.
        App_SignServices = nullptr;
        App_PlotServices = nullptr;
        App_LinkedServices = App_Links();
        cad::resetHost();
        ui::setUser(nullptr);
        ui::resetUi();
        os::reset();
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Installs every double and a link for each service, each writing its name.
    void installDoubles() {
        App_PlotServices = &plot;
        App_SignServices = &sign;
        App_Links& l = App_LinkedServices;
        // note builds a link that only logs its name; it captures the literal's pointer, and
        // literals last for the whole run.
        auto note = [](const wchar_t* name) { return [name] { calls.push_back(name); }; };
        l.UcsReset = note(L"UcsReset");
        // The one link whose argument is logged: align true adds the word align to the entry.
        l.UcsPrepare = [](bool align) { calls.push_back(align ? L"UcsPrepare align" : L"UcsPrepare"); };
        l.UcsPreparePaperSpace = note(L"UcsPreparePaperSpace");
        l.SaveLayoutDevice = note(L"SaveLayoutDevice");
        l.FrameLibraryLoad = note(L"FrameLibraryLoad");
        l.FrameLibraryFirstStart = note(L"FrameLibraryFirstStart");
        l.FrameLibrarySaveSelections = note(L"FrameLibrarySaveSelections");
        l.FrameLibraryCommand = [](ui::Wnd*) { calls.push_back(L"FrameLibraryCommand"); };
        l.OpenRecSetting = note(L"OpenRecSetting");
        l.RunShortcutDialog = [](ui::Wnd*) { calls.push_back(L"ShortcutDialog"); };
        l.RunAboutDialog = [](ui::Wnd*) { calls.push_back(L"AboutDialog"); };
        l.RunSettingsDialog = [](ui::Wnd*) { calls.push_back(L"SettingsDialog"); };
        l.CmdTextBrush = note(L"TextBrush");
        l.CmdOuterFrame = note(L"OuterFrame");
        l.CmdPutFrame = note(L"PutFrame");
        l.CmdTrueToIndexColor = note(L"TrueToIndexColor");
        l.CmdAttributeBrush = note(L"AttributeBrush");
    }
    // Start-up as the host's load message runs it (the module being this process).
    void load() {
        // Resources are attached before App_OnLoad, and unload detaches them only after
        // App_OnUnload, the reverse order.
        App_AttachResources(nullptr);
        App_OnLoad(nullptr);
    }
    void unload() {
        App_OnUnload();
        App_DetachResources();
    }
    // The lines answer, in order, the prompts of the next command-line run.
    static void type(std::vector<std::wstring> lines) {
        cad::setUserInput(std::make_shared<cad::ScriptInput>(std::move(lines)));
    }
    // Adds the newline that ends a command on the command line.
    static void run(const std::wstring& command) { cad::executeCommandText(command + L"\n"); }

    std::string dir_;
    std::shared_ptr<TestUser> user;
    FakePlot plot;
    FakeSign sign;
    // The drawing made in SetUp; the document manager owns it, the fixture only points at it.
    cad::Document* doc = nullptr;
};

} // namespace entrytest
