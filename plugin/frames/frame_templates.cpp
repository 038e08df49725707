/*
 * Lists the template drawings of a folder. Frame_ListTemplates clears the owned records, takes the
 * folder's files from File_ListFiles, keeps those File_IsDwgName accepts and gives each a record
 * with its path and name; DisplayName derives the shown name from that name.
 */
#include "frames/frame_templates.h"

#include "core/file_helpers.h"

#include <cwctype>

std::wstring Single_Dwg::DisplayName() const {
    // For "Plan.dwg" (8 characters) this gives "Plan"; a name of four or fewer characters shows as
    // empty.
    return FileName.size() > 4 ? FileName.substr(0, FileName.size() - 4) : std::wstring();
}

bool File_IsDwgName(const std::wstring& path, std::wstring& name) {
    name.clear();
    const std::size_t slash = path.rfind(L'\\');
    // A backslash at index 0 leaves nothing before the name, so such a path is refused.
    if (slash == std::wstring::npos || slash == 0) return false;
    name = path.substr(slash + 1);
    if (name.empty()) return false;
    std::wstring upper = name;
    for (wchar_t& c : upper) c = wchar_t(std::towupper(wint_t(c)));
    return upper.find(L".DWG") != std::wstring::npos;
}

void Frame_ClearTemplates(Frame_TemplateList& templates) {
    for (auto& record : templates) record.reset();
    templates.clear();
}

void Frame_ListTemplates(const std::wstring& folder, Frame_TemplateList& templates) {
    Frame_ClearTemplates(templates);
    std::vector<std::wstring> paths;
    File_ListFiles(folder, paths, false);
    for (const std::wstring& path : paths) {
        std::wstring name;
        if (!File_IsDwgName(path, name)) continue;
        auto record = std::make_unique<Single_Dwg>();
        record->Path = path;
        record->FileName = name;
        templates.push_back(std::move(record));
    }
}
