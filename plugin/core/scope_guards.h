// Scope guards of the command handlers and of the dialog operations: each
// undoes, when its scope is left on any path, what the handler changed of the
// host for its own work.
#pragma once

namespace cad {
class Document;
}

// What a handler keeps of the host at its start: the value of CMDECHO and a
// short integer holding 0, the value CMDECHO is given for the handler's time.
struct Cmd_Prologue {
    int CmdEcho = 1;
    bool CmdEchoRead = false;
    short Zero = 0;

    // Reads CMDECHO into the record and sets CMDECHO to 0.
    void SaveCmdEcho();
};

// Sets CMDECHO back to the value the prologue read (when it could read one).
class Cad_RestoreCmdEcho {
public:
    explicit Cad_RestoreCmdEcho(const Cmd_Prologue& prologue) : m_Prologue(prologue) {}
    ~Cad_RestoreCmdEcho();
    Cad_RestoreCmdEcho(const Cad_RestoreCmdEcho&) = delete;
    Cad_RestoreCmdEcho& operator=(const Cad_RestoreCmdEcho&) = delete;

private:
    const Cmd_Prologue& m_Prologue;
};

// Sets FILEDIA to 1 when its scope is left.
class Cad_RestoreFileDia {
public:
    Cad_RestoreFileDia() = default;
    ~Cad_RestoreFileDia();
    Cad_RestoreFileDia(const Cad_RestoreFileDia&) = delete;
    Cad_RestoreFileDia& operator=(const Cad_RestoreFileDia&) = delete;
};

// Unlocks, through the host's document manager, the document its owner
// locked (nothing when the document has been closed meanwhile).
class Cad_UnlockDocument {
public:
    explicit Cad_UnlockDocument(cad::Document* document) : m_Document(document) {}
    ~Cad_UnlockDocument();
    Cad_UnlockDocument(const Cad_UnlockDocument&) = delete;
    Cad_UnlockDocument& operator=(const Cad_UnlockDocument&) = delete;

private:
    cad::Document* m_Document;
};

// Erases the temporary-entities layer when the plot command that armed it is
// left (through the holder of the temporary entities).
class App_EraseTempLayer {
public:
    App_EraseTempLayer() = default;
    ~App_EraseTempLayer();
    App_EraseTempLayer(const App_EraseTempLayer&) = delete;
    App_EraseTempLayer& operator=(const App_EraseTempLayer&) = delete;
};
