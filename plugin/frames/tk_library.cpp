#include "frames/tk_library.h"

#include "frames/frame_records.h"

#include "core/app_folders.h"
#include "core/app_services.h"

#include <cwctype>

class TK_Library TK_Library;

void TK_Library::Clear() {
    for (auto& definition : Definitions) definition.reset();
    Definitions.clear();
    CatalogueColumnWidths.clear();
    CatalogueColumnTypes.clear();
}

std::wstring TkLib_LibraryPath() {
    return App_DataFolder + L"\\ZUzuz_TK.tk";
}

std::wstring TkLib_NameKey(std::wstring name) {
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

namespace {

// The messages of a field whose range is missing: while the definition is
// entered, and in the library's list.
struct FieldMessage {
    const wchar_t* Entry;
    const wchar_t* Listed;
};

constexpr FieldMessage kFieldMessages[TkLib_FieldCount] = {
    {L"文件命名中包含图号(A)，但未点取图号(A)范围", L"文件命名中包含图号(A)，但图框信息录入时未录入图号范围"},
    {L"文件命名中包含版次(B)，但未点取版次(B)范围", L"文件命名中包含版次(B)，但图框信息录入时未录入版次范围"},
    {L"文件命名中包含图名(C)，但未点取图名(C)范围", L"文件命名中包含图名(C)，但图框信息录入时未录入图名范围"},
    {L"文件命名中包含日期(D)，但未点取日期(D)范围", L"文件命名中包含日期(D)，但图框信息录入时未录入日期范围"},
    {L"文件命名中包含信息1(E)，但未点取信息1(E)范围",
     L"文件命名中包含信息1(E)，但图框信息录入时未录入信息1范围"},
    {L"文件命名中包含信息2(F)，但未点取信息2(F)范围",
     L"文件命名中包含信息2(F)，但图框信息录入时未录入信息2范围"},
};

} // namespace

std::wstring TkLib_RuleFieldLetters(std::wstring rule) {
    // A doubled letter is one literal letter of the file name. It becomes a
    // character that is no field letter, so that its neighbours stay apart
    // ("BAAB" still uses field B twice), as the name composer keeps them.
    for (wchar_t letter = L'A'; letter < L'A' + TkLib_FieldCount; ++letter) {
        const std::wstring doubled(2, letter);
        for (std::size_t at = rule.find(doubled); at != std::wstring::npos; at = rule.find(doubled, at + 1))
            rule.replace(at, 2, 1, L' ');
    }
    return rule;
}

bool TkLib_CheckNamingRule(const TK_Customization& definition, std::wstring& message, bool listed) {
    message.clear();
    bool result = true;
    const std::wstring rule = TkLib_RuleFieldLetters(definition.NamingRule);
    // From F back to A, so that the message names the first missing field.
    for (int field = TkLib_FieldCount - 1; field >= 0; --field) {
        const wchar_t letter = static_cast<wchar_t>(L'A' + field);
        if (rule.find(letter) == std::wstring::npos) continue;
        if (Cad_IsExtentsNonEmpty(definition.FieldRanges[std::size_t(field)])) continue;
        message = listed ? kFieldMessages[field].Listed : kFieldMessages[field].Entry;
        result = false;
    }
    return result;
}

namespace {

// The module reads the library at start-up, saves it at the first start with
// the centring switched off and its failed-write report on, and writes the
// numbering settings back at unload.
const bool kLinked = [] {
    App_Links& links = App_LinkedServicesInstance();
    links.FrameLibraryLoad = [] { ::TK_Library.Load(false); };
    links.FrameLibraryFirstStart = [] {
        ::TK_Library.CentreFields.fill(0);
        ::TK_Library.Save(true, false);
    };
    links.FrameLibrarySaveSelections = [] { ::TK_Library.SaveSelections(); };
    return true;
}();

} // namespace
