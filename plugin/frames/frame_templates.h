// The frame-template drawings of the put-frame command: one drawing file per
// template in the template folder, listed by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

// One drawing file.
class Single_Dwg {
public:
    Single_Dwg() = default;
    virtual ~Single_Dwg() = default;

    std::wstring Path;     // full path
    std::wstring FileName; // the part of the path after its last backslash, with extension

    // The name a template is shown under: the file name without its last four characters.
    std::wstring DisplayName() const;
};

// The template records of a listing; the list owns them.
using Frame_TemplateList = std::vector<std::unique_ptr<Single_Dwg>>;

// The name is the part of the path after its last backslash. False when there
// is no backslash, when it is the first character or when the name is empty;
// otherwise true when the upper-cased name contains ".DWG" anywhere.
bool File_IsDwgName(const std::wstring& path, std::wstring& name);
// Deletes the records from the first to the last, leaving the list empty.
void Frame_ClearTemplates(Frame_TemplateList& templates);
// Empties the list and makes one record, in listing order, for every file of
// the folder (not of its subfolders) whose name passes File_IsDwgName. A
// folder that does not exist lists nothing.
void Frame_ListTemplates(const std::wstring& folder, Frame_TemplateList& templates);
