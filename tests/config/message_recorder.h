#pragma once
// A scripted user that answers every message box with its first button and
// keeps what it was shown.

#include "ui/user.h"

#include <memory>
#include <string>
#include <vector>

struct RecordedBox {
    std::wstring text;
    std::wstring caption;
    unsigned type = 0;
    bool ownedByMainWindow = false;
};

class MessageRecorder : public ui::User {
public:
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner == ui::mainWindow()});
        return box.buttons().front();
    }
    std::vector<RecordedBox> boxes;

    // Installs a fresh recorder as the user.
    static std::shared_ptr<MessageRecorder> install() {
        auto user = std::make_shared<MessageRecorder>();
        ui::setUser(user);
        return user;
    }
};
