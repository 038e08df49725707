/*
 * Builds the command group from three sources: the fixed internal commands, the numbered commands
 * for which App_GetCommandHandler returns a handler, and the configuration's aliases.
 * App_RegisterCommands removes the group and adds these back, and records each alias that collides
 * with an existing name or that the host refuses. App_IsCommandNameTaken checks a name against the
 * internal and numbered names, other groups, host commands and system variables. Handlers are
 * chosen per number from the installed plot, signature and linked services, so a command whose
 * service is missing gets no handler and is not registered.
 */
#include "core/commands.h"

#include "core/app_services.h"
#include "core/config.h"

#include "cad/sysvars.h"

#include <array>
#include <cwctype>

std::vector<std::wstring> App_RefusedAliases;

namespace {

// Indexed by command number, so entry 0 is a placeholder and entry 18 is empty.
const std::array<const wchar_t*, App_CommandCount + 1> kCaptions = {
    L"",
    L"单张打印到文件",
    L"批打到文件(通用型)",
    L"图框信息库管理",
    L"批打到文件(图框型)",
    L"批打到纸张(新版)",
    L"签名库管理",
    L"签名插入",
    L"签名授权",
    L"快捷命令设置",
    L"帮助...",
    L"关于...",
    L"卸载",
    L"印章库管理",
    L"打印设置",
    L"刷字符内容",
    L"批打到纸张(旧版)",
    L"生成外框",
    L"",
    L"真彩色-->索引色",
    L"刷图块属性",
};

// Handler is a member of the plot provider; it is called on whichever provider is current when the
// command runs.
struct InternalCommand {
    const wchar_t* Name;
    void (Plot_Services::*Handler)();
};

// Registered first, in this order.
const std::array<InternalCommand, 9> kInternal = {{
    {L"singledwg_plot", &Plot_Services::CmdSingleDwgPlot},
    {L"Plot_Temp1", &Plot_Services::CmdPlotTemp1},
    {L"Plot_Temp2", &Plot_Services::CmdPlotTemp2},
    {L"Plot_Temp3", &Plot_Services::CmdPlotTemp3},
    {L"SinglePlot_SelectP", &Plot_Services::CmdSinglePlotSelectP},
    {L"SinglePlot_SelectW", &Plot_Services::CmdSinglePlotSelectW},
    {L"SinglePlot_Plot_Standby", &Plot_Services::CmdSinglePlotStandby},
    {L"Plot_BaseFun1_Standby", &Plot_Services::CmdBaseFun1Standby},
    {L"Plot_BaseFun2_Standby", &Plot_Services::CmdBaseFun2Standby},
}};

// A handler of a feature that lives elsewhere, when the feature is installed.
App_CommandHandler linked(const std::function<void()>& f) {
    // An unset function gives an empty handler, so the numbered command is not registered. The
    // returned handler holds a reference to f and tests it again on each call.
    if (!f) return {};
    return [&f] {
        if (f) f();
    };
}

} // namespace

bool App_EqualNoCase(const std::wstring& a, const std::wstring& b) {
    // Strings of different lengths do not match; each pair of characters is compared after
    // towupper, which folds case by the current C locale.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

std::wstring App_CommandCaption(int number) {
    // 0, negative numbers and numbers above 20 give "", and so does 18, whose entry is empty.
    if (number < 1 || number > App_CommandCount) return L"";
    return kCaptions[std::size_t(number)];
}

std::wstring App_FormatCommandName(int number) {
    std::wstring name = L"KX_RodozAzad_" + std::to_wstring(number);
    // Keeps at most 199 characters, 200 with the terminator. A 13-character prefix plus at most 11
    // digits of an int stays far below that.
    if (name.size() > 199) name.resize(199);
    return name;
}

bool App_AddCommand(int flags, const std::wstring& name, const App_CommandHandler& handler) {
    // The host takes the name from a buffer of App_CommandNameCapacity
    // characters; a longer name would become another command, so it is not added.
    if (name.empty() || name.size() >= App_CommandNameCapacity) return false;
    // The name is given as both the global and the local name; only the host's ok status counts as
    // success.
    return cad::commandStack().addCommand(App_CommandGroup, name, name, flags, handler) == cad::Status::ok;
}

bool App_IsCommandNameTaken(const std::wstring& name) {
    std::wstring bare = name;
    // The host drops a leading "_" or "." before the lookup.
    if (!bare.empty() && (bare[0] == L'_' || bare[0] == L'.')) bare.erase(0, 1);
    for (const auto& c : kInternal)
        if (App_EqualNoCase(bare, c.Name)) return true;
    // Numbers 1 to 20 count as taken whether or not their command is registered now.
    for (int n = 1; n <= App_CommandCount; ++n)
        if (App_EqualNoCase(bare, App_FormatCommandName(n))) return true;
    if (cad::commandStack().lookupCmd(bare)) return true;
    return cad::isHostCommand(bare) || cad::isSysVar(bare);
}

int App_FindAliasIndex(int number) {
    const auto& numbers = ZUzuz_Config.AliasNumbers;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == number) return int(i);
    return -1;
}

std::wstring App_GetCommandAlias(int number) {
    int i = App_FindAliasIndex(number);
    if (i < 0 || std::size_t(i) >= ZUzuz_Config.AliasNames.size()) return L"";
    return ZUzuz_Config.AliasNames[std::size_t(i)];
}

App_CommandHandler App_GetCommandHandler(int number) {
    const App_Links& l = App_LinkedServices;
    // A command of the plot or signature subsystem waits until its provider carries it.
    const std::wstring name = App_FormatCommandName(number);
    const bool plot = App_PlotServices && App_PlotServices->CarriesCommand(name);
    const bool sign = App_SignServices && App_SignServices->CarriesCommand(name);
    // What the preparation of the plot commands needs: the coordinate context.
    const bool plotPrep = plot && l.UcsPrepare;
    // Each case returns its handler only when the linked services it calls are set. Commands 2 and
    // 4 also need SaveLayoutDevice for their device step.
    switch (number) {
    case 1:
        return plotPrep ? App_CommandHandler(App_CmdSinglePlot) : App_CommandHandler();
    case 2:
        return plotPrep && l.SaveLayoutDevice ? App_CommandHandler(App_CmdBatchToFile) : App_CommandHandler();
    case 3:
        // Command 3 needs all three linked services it calls, but not the plot provider.
        return l.FrameLibraryCommand && l.UcsReset && l.UcsPreparePaperSpace
                   ? App_CommandHandler(App_CmdFrameLibrary)
                   : App_CommandHandler();
    case 4:
        return plotPrep && l.SaveLayoutDevice ? App_CommandHandler(App_CmdBatchToFileByFrame)
                                              : App_CommandHandler();
    case 5:
        return plotPrep ? App_CommandHandler(App_CmdBatchToPaper) : App_CommandHandler();
    case 6:
        return sign && l.UcsReset ? App_CommandHandler(App_CmdSignLibrary) : App_CommandHandler();
    case 7:
        return sign && l.UcsPrepare ? App_CommandHandler(App_CmdInsertSign) : App_CommandHandler();
    case 8:
        // The handler of command 8 tests App_SignServices again at run time before calling it.
        if (!sign) return {};
        return [] {
            if (App_SignServices) App_SignServices->CmdSignAuthorise();
        };
    case 9:
        return l.RunShortcutDialog ? App_CommandHandler(App_CmdShortcuts) : App_CommandHandler();
    case 10:
        // Commands 10 and 12 need no service, so they have a handler whatever is installed.
        return App_CmdHelp;
    case 11:
        return l.RunAboutDialog ? App_CommandHandler(App_CmdAbout) : App_CommandHandler();
    case 12:
        return App_CmdRemovalNote;
    case 13:
        return sign ? App_CommandHandler(App_CmdStampLibrary) : App_CommandHandler();
    case 14:
        return l.RunSettingsDialog ? App_CommandHandler(App_CmdSettings) : App_CommandHandler();
    case 15:
        // Commands 15 and 17 to 20 come from linked functions and have a handler only when that
        // function is set.
        return linked(l.CmdTextBrush);
    case 16:
        return plotPrep ? App_CommandHandler(App_CmdBatchToPaperOld) : App_CommandHandler();
    case 17:
        return linked(l.CmdOuterFrame);
    case 18:
        return linked(l.CmdPutFrame);
    case 19:
        return linked(l.CmdTrueToIndexColor);
    case 20:
        return linked(l.CmdAttributeBrush);
    default:
        return {};
    }
}

void App_RegisterCommands() {
    // Removing the group first lets a repeated call start clean: aliases dropped from the
    // configuration disappear, and App_RefusedAliases lists only this run's refusals.
    cad::commandStack().removeGroup(App_CommandGroup);
    App_RefusedAliases.clear();
    if (App_PlotServices) {
        for (const auto& c : kInternal) {
            if (!App_PlotServices->CarriesCommand(c.Name)) continue;
            auto member = c.Handler;
            // The member pointer is copied into the lambda and the provider is read when the
            // command runs, so a provider replaced later is the one called.
            App_AddCommand(App_CommandFlags, c.Name, [member] {
                if (App_PlotServices) (App_PlotServices->*member)();
            });
        }
    }
    for (int n = 1; n <= App_CommandCount; ++n) {
        App_CommandHandler handler = App_GetCommandHandler(n);
        if (!handler) continue;
        // A failure to add the numbered name is not recorded; the alias is still tried with the
        // same handler.
        App_AddCommand(App_CommandFlags, App_FormatCommandName(n), handler);
        int i = App_FindAliasIndex(n);
        // An alias number without a matching name (AliasNames shorter than AliasNumbers) gives no
        // alias.
        if (i < 0 || std::size_t(i) >= ZUzuz_Config.AliasNames.size()) continue;
        const std::wstring& alias = ZUzuz_Config.AliasNames[std::size_t(i)];
        // An alias that names a command already (of the group, of another
        // group or of the host) or a system variable would take that name's
        // place or be refused by the host; it is not registered.
        if (App_IsCommandNameTaken(alias) || !App_AddCommand(App_CommandFlags, alias, handler))
            App_RefusedAliases.push_back(alias);
    }
}
