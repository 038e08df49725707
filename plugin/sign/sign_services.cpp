#include "sign/sign_services.h"

#include "sign/sign_authorise.h"
#include "sign/sign_entity.h"
#include "sign/sign_library.h"
#include "sign/sign_library_dialog.h"
#include "sign/sign_place.h"
#include "sign/sign_number.h"
#include "sign/stamp_library.h"
#include "sign/stamp_library_dialog.h"

#include "core/app_folders.h"
#include "core/commands.h"

#include "ui/messages.h"

#include <array>

namespace {

// Global names of the commands the subsystem carries.
const std::array<const wchar_t*, 4> kCarried = {L"KX_RodozAzad_6", L"KX_RodozAzad_7", L"KX_RodozAzad_8",
                                                L"KX_RodozAzad_13"};

} // namespace

bool Sign_Provider::CarriesCommand(const std::wstring& name) const {
    for (const wchar_t* carried : kCarried)
        if (App_EqualNoCase(name, carried)) return true;
    return false;
}

// The start-up reads the key of the stored codes first (a missing key file is
// reported), then the libraries; an empty path stands for the library file
// of the data folder.
void Sign_Provider::LoadSignLibrary(const std::wstring& path) {
    Sign_LoadKey(Sign_KeyFilePath(), true);
    Sign_GlobalLibrary.Load(path.empty() ? App_DataFolder + L"\\Sign.kxlib1" : path, 0);
}
void Sign_Provider::LoadStampLibrary(const std::wstring& path) {
    Stamp_GlobalLibrary.Load(path.empty() ? App_DataFolder + L"\\Stamp.kxlib2" : path, 0);
}
void Sign_Provider::RegisterClasses() {
    Sign_Base::rxInit();
    KX_Sign_Class::rxInit();
    Temp_Sign::rxInit();
}
void Sign_Provider::DeleteClasses() {
    Sign_DeleteClasses();
}
int Sign_Provider::SignCount() const {
    return int(Sign_GlobalLibrary.Entries.size());
}
std::wstring Sign_Provider::SignName(int index) const {
    if (index < 0 || index >= SignCount()) return L"";
    return Sign_GlobalLibrary.Entries[std::size_t(index)]->Name;
}
int Sign_Provider::SignEnabled(int index) const {
    if (index < 0 || index >= SignCount()) return 0;
    return Sign_GlobalLibrary.Entries[std::size_t(index)]->Enabled;
}
bool Sign_Provider::PlaceSign(int index) {
    if (index < 0 || index >= SignCount()) return false;
    return !Sign_Place(*Sign_GlobalLibrary.Entries[std::size_t(index)]).isNull();
}
int Sign_Provider::RunSignLibraryDialog(ui::Wnd* parent) {
    Dlg_Sign_Lib dialog(parent);
    return dialog.DoModal();
}
int Sign_Provider::RunStampLibraryDialog(ui::Wnd* parent) {
    Dlg_Stamp_Lib dialog(parent);
    return dialog.DoModal();
}
void Sign_Provider::CmdSignAuthorise() {
    App_CmdSignAuthorise();
}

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
