// The signatures and stamps subsystem's side of the core's signature
// services (core/app_services.h): installed as App_SignServices when the
// subsystem is part of the module.
//
// It carries the numbered commands whose handlers the subsystem completes,
// and no others; the core registers only those. At start-up it reads the
// key of the libraries' stored codes and the two libraries into
// Sign_GlobalLibrary and Stamp_GlobalLibrary, and registers the signature
// entity classes. It runs the signature library dialog (command 6), places
// signatures (command 7), runs the authorisation command (command 8) and
// the stamp library dialog (command 13).
#pragma once

#include "core/app_services.h"

class Sign_Provider : public Sign_Services {
public:
    bool CarriesCommand(const std::wstring& name) const override;

    void LoadSignLibrary(const std::wstring& path) override;
    void LoadStampLibrary(const std::wstring& path) override;
    void RegisterClasses() override;
    void DeleteClasses() override;
    int SignCount() const override;
    std::wstring SignName(int index) const override;
    int SignEnabled(int index) const override;
    bool PlaceSign(int index) override;
    int RunSignLibraryDialog(ui::Wnd* parent) override;
    int RunStampLibraryDialog(ui::Wnd* parent) override;
    void CmdSignAuthorise() override;
};

// The subsystem's one provider (the object App_SignServices points at).
Sign_Provider& Sign_TheProvider();
