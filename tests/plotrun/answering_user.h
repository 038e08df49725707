#pragma once
// A scripted user for the batch dialogs' tests: acts on modal dialogs,
// answers message boxes, choosers and file dialogs from what the test gives
// (Esc when it gives nothing), and records all of them.

#include "ui/user.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plotrun {

class AnsweringUser : public ui::User {
public:
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        Boxes.push_back(box.text);
        Captions.push_back(box.caption);
        if (Answers.empty()) return std::nullopt;
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    // A popup menu is recorded by its resource id, a chooser by its title.
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        Choosers.push_back(request.menu ? std::to_wstring(request.resourceId) : request.title);
        Items = request.items;
        if (!Choose) return std::nullopt;
        return Choose(request);
    }
    std::optional<std::wstring> file(const ui::FileDialogRequest&) override { return FilePath; }
    void dialog(ui::DialogAccess& dlg) override {
        Dialogs.push_back(dlg.templateId());
        DialogCaptions.push_back(dlg.caption());
        if (Act) Act(dlg);
    }

    std::vector<int> Answers;
    std::vector<std::wstring> Boxes, Captions;
    std::vector<std::wstring> Choosers, Items; // the items of the last chooser
    std::vector<int> Dialogs;
    std::vector<std::wstring> DialogCaptions;
    std::function<void(ui::DialogAccess&)> Act;
    std::function<std::optional<int>(const ui::ChooserRequest&)> Choose;
    std::optional<std::wstring> FilePath;
};

} // namespace plotrun
