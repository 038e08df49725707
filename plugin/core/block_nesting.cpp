/*
 * Says on the command line, once per bound until Cad_ForgetNestingReports clears the two flags,
 * that a walk through nested blocks was cut at the depth or visit limit.
 */
#include "core/block_nesting.h"

#include "cad/command_line.h"

#include <string>

namespace {

bool saidDepth = false;
bool saidVisits = false;

} // namespace

void Cad_ReportNestingCut(Cad_NestingCut cut) {
    // Each bound has its own flag, so a depth cut still shows after a visits cut.
    bool& said = cut == Cad_NestingCut::Depth ? saidDepth : saidVisits;
    if (said) return;
    said = true;
    if (cut == Cad_NestingCut::Depth)
        cad::printMessage(L"\n图块嵌套超过 " + std::to_wstring(Cad_MaxNestingDepth) +
                          L" 层，更深层的图形未计入。");
    else
        cad::printMessage(L"\n嵌套图块的引用超过 " + std::to_wstring(Cad_MaxNestedVisits) +
                          L" 个，其余的图形未计入。");
}

void Cad_ForgetNestingReports() {
    saidDepth = saidVisits = false;
}
