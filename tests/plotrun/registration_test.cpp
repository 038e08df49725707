// Commands of the plot and signature subsystems are registered one by one as
// their providers carry them: the group holds, beside the core's commands,
// exactly the commands the subsystems' own providers carry, in this process
// and in the host program.

#include "core/app_services.h"
#include "core/commands.h"
#include "core/config.h"
#include "rodozazad/plot_services.h"
#include "sign/sign_services.h"

#include "support/host_run.h"
#include "support/host_sandbox.h"

#include "cad/commands.h"

#include <cctype>
#include <set>

namespace {

// The expectations follow whatever the real providers carry right now, so the test holds without
// listing a fixed set.
bool carriedByProviders(const std::wstring& name) {
    return Plot_TheProvider().CarriesCommand(name) || Sign_TheProvider().CarriesCommand(name);
}

// The internal commands and the numbered ones of the two subsystems.
const std::vector<std::wstring> kPlotAndSignCommands = {
    L"singledwg_plot",
    L"Plot_Temp1",
    L"Plot_Temp2",
    L"Plot_Temp3",
    L"SinglePlot_SelectP",
    L"SinglePlot_SelectW",
    L"SinglePlot_Plot_Standby",
    L"Plot_BaseFun1_Standby",
    L"Plot_BaseFun2_Standby",
    L"KX_RodozAzad_1",
    L"KX_RodozAzad_2",
    L"KX_RodozAzad_4",
    L"KX_RodozAzad_5",
    L"KX_RodozAzad_16",
    L"KX_RodozAzad_6",
    L"KX_RodozAzad_7",
    L"KX_RodozAzad_8",
    L"KX_RodozAzad_13",
};

// Carrying lets a test choose exactly which commands a provider carries. Any name outside its set
// is reported as not carried.
template <class Provider> class Carrying : public Provider {
public:
    std::set<std::wstring> names;
    bool CarriesCommand(const std::wstring& name) const override { return names.count(name) > 0; }
};

class Registration : public testsupport::HostSandboxTest {
protected:
    // The configuration is reset, and UcsPrepare and UcsReset become no-ops. TearDown restores the
    // real providers, links and configuration so later tests see the defaults.
    void SetUp() override {
        HostSandboxTest::SetUp();
        if (HasFatalFailure()) return;
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        App_LinkedServices.UcsPrepare = [](bool) {};
        App_LinkedServices.UcsReset = [] {};
    }
    void TearDown() override {
        App_PlotServices = &Plot_TheProvider();
        App_SignServices = &Sign_TheProvider();
        App_LinkedServices = App_Links();
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        HostSandboxTest::TearDown();
    }
    // Each call registers again under the providers installed at that moment. Later checks expect
    // a command to disappear once its provider is removed, so every call replaces the previous
    // registration.
    static std::vector<std::wstring> group() {
        App_RegisterCommands();
        std::vector<std::wstring> names;
        for (const cad::CommandEntry* c : cad::commandStack().commandsOf(App_CommandGroup))
            names.push_back(c->globalName);
        return names;
    }
};

TEST_F(Registration, ProvidersRegisterOnlyTheCommandsTheyCarryWithTheirAliases) {
    ::ZUzuz_Config.AliasNumbers = {1, 2, 7, 10};
    ::ZUzuz_Config.AliasNames = {L"P1", L"P2", L"S7", L"HH"};
    // The subsystems' providers are the installed ones; they add what they carry.
    EXPECT_EQ(App_PlotServices, &Plot_TheProvider());
    EXPECT_EQ(App_SignServices, &Sign_TheProvider());
    const std::vector<std::wstring> withProviders = group();
    for (const std::wstring& name : kPlotAndSignCommands)
        EXPECT_EQ(cad::commandStack().lookupCmd(name) != nullptr, carriedByProviders(name)) << name;
    // With both providers removed, the group must hold only the core's commands.
    App_PlotServices = nullptr;
    App_SignServices = nullptr;
    const std::vector<std::wstring> core = group();
    std::size_t carriedCount = 0;
    for (const std::wstring& name : kPlotAndSignCommands) {
        EXPECT_EQ(cad::commandStack().lookupCmd(name), nullptr);
        if (carriedByProviders(name)) ++carriedCount;
    }
    // The carried numbered commands bring their aliases (P1, P2, S7) along.
    for (const wchar_t* alias : {L"KX_RodozAzad_1", L"KX_RodozAzad_2", L"KX_RodozAzad_7"})
        if (carriedByProviders(alias)) ++carriedCount;
    // As a worked case, the second part below carries three commands and two aliases, so the group
    // grows by five.
    EXPECT_EQ(withProviders.size(), core.size() + carriedCount);
    // HH belongs to command 10, which is outside the plot and signature list, so it is registered
    // whatever the providers carry.
    EXPECT_NE(cad::commandStack().lookupCmd(L"HH"), nullptr);
    // No alias may have been refused, not even one whose command was not registered.
    EXPECT_TRUE(App_RefusedAliases.empty());

    Carrying<Plot_Provider> plot;
    plot.names = {L"Plot_Temp2", L"KX_RodozAzad_1"};
    Carrying<Sign_Provider> sign;
    sign.names = {L"KX_RodozAzad_7"};
    App_PlotServices = &plot;
    App_SignServices = &sign;
    const std::vector<std::wstring> names = group();
    const std::set<std::wstring> carried = {L"Plot_Temp2", L"KX_RodozAzad_1", L"P1", L"KX_RodozAzad_7",
                                            L"S7"};
    for (const wchar_t* name : {L"P1", L"S7"})
        EXPECT_NE(cad::commandStack().lookupCmd(name), nullptr) << name;
    for (const std::wstring& name : kPlotAndSignCommands)
        EXPECT_EQ(cad::commandStack().lookupCmd(name) != nullptr, carried.count(name) > 0) << name;
    // P2 stays unregistered because KX_RodozAzad_2 is not carried, even though its alias is
    // configured.
    EXPECT_EQ(cad::commandStack().lookupCmd(L"P2"), nullptr);
    EXPECT_EQ(names.size(), core.size() + carried.size());
}

class RegistrationInHost : public testsupport::HostRunTest {};

// The carried set is read from the providers in this process. Only the commands they do not carry
// are typed in the host and expected to be unknown.
TEST_F(RegistrationInHost, ModuleRegistersNoCommandOfThePlotAndSignatureSubsystemsItsProvidersDoNotCarry) {
    std::string script;
    std::vector<std::string> lines;
    // The signature provider carries commands 6, 7, 8 and 13 now.
    const std::set<std::wstring> carriedByModule = {L"KX_RodozAzad_6", L"KX_RodozAzad_7", L"KX_RodozAzad_8",
                                                    L"KX_RodozAzad_13"};
    for (const std::wstring& name : kPlotAndSignCommands) {
        if (carriedByProviders(name)) continue;
        std::string typed(name.begin(), name.end());
        script += typed + "\n";
        // The host reports unknown names in upper case, so the expected lines are upper-cased to
        // match.
        for (char& c : typed) c = char(std::toupper(static_cast<unsigned char>(c)));
        lines.push_back("Unknown command \"" + typed + "\".  Press F1 for help.");
    }
    // A command of the core is there all the same.
    lines.push_back("shell open \"open\" \"B:\\BPHelp.pdf\" -> notFound");
    const std::string log =
        runScripts(testsupport::fixtureDrive("entry") + " --load 'B:\\KX_RodozAzad2025.arx'",
                   script + "KX_RodozAzad_10\n", "", "'F:\\sample.dxf'");
    // The lines must appear in this order, though other output may come between them.
    EXPECT_TRUE(inOrder(log, lines));
}

} // namespace
