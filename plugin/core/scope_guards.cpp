/*
 * Bodies of the scope guards: the prologue saves CMDECHO and sets it to 0, and each destructor
 * puts back CMDECHO, FILEDIA, the document lock or the temporary-entities layer.
 */
#include "core/scope_guards.h"

#include "frames/temp_entities.h"

#include "cad/document.h"
#include "cad/sysvars.h"

void Cmd_Prologue::SaveCmdEcho() {
    // When CMDECHO cannot be read, the restore guard leaves it untouched.
    CmdEchoRead = cad::getVar(L"CMDECHO", CmdEcho) == cad::Status::ok;
    cad::setVar(L"CMDECHO", int(Zero));
}

Cad_RestoreCmdEcho::~Cad_RestoreCmdEcho() {
    if (m_Prologue.CmdEchoRead) cad::setVar(L"CMDECHO", m_Prologue.CmdEcho);
}

Cad_RestoreFileDia::~Cad_RestoreFileDia() {
    cad::setVar(L"FILEDIA", 1);
}

Cad_UnlockDocument::~Cad_UnlockDocument() {
    // A document closed during the scope is no longer in the manager, so it is not unlocked.
    if (m_Document && cad::docManager().contains(m_Document)) cad::docManager().unlockDocument(m_Document);
}

App_EraseTempLayer::~App_EraseTempLayer() {
    App_TempEntities.EraseLayer();
}
