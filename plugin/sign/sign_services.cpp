#include "sign/sign_services.h"

#include "core/commands.h"

#include "ui/messages.h"

#include <array>

namespace {

// Global names of the commands the subsystem carries.
const std::array<const wchar_t*, 0> kCarried = {};

} // namespace

bool Sign_Provider::CarriesCommand(const std::wstring& name) const {
    for (const wchar_t* carried : kCarried)
        if (App_EqualNoCase(name, carried)) return true;
    return false;
}

void Sign_Provider::LoadSignLibrary(const std::wstring&) {}
void Sign_Provider::LoadStampLibrary(const std::wstring&) {}
void Sign_Provider::RegisterClasses() {}
void Sign_Provider::DeleteClasses() {}
int Sign_Provider::SignCount() const {
    return 0;
}
std::wstring Sign_Provider::SignName(int) const {
    return L"";
}
int Sign_Provider::SignEnabled(int) const {
    return 0;
}
bool Sign_Provider::PlaceSign(int) {
    return false;
}
int Sign_Provider::RunSignLibraryDialog(ui::Wnd*) {
    return ui::IDCANCEL;
}
int Sign_Provider::RunStampLibraryDialog(ui::Wnd*) {
    return ui::IDCANCEL;
}
void Sign_Provider::CmdSignAuthorise() {}

Sign_Provider& Sign_TheProvider() {
    static Sign_Provider provider;
    return provider;
}

namespace {
// Installed before the module's start-up loads the libraries and registers
// the command group.
const bool kInstalled = [] {
    App_SignServices = &Sign_TheProvider();
    return true;
}();
} // namespace
