// Window-message watchers and the keys of the person.
#include "cad/window_messages.h"

#include "live.h"

#include <algorithm>
#include <set>
#include <vector>

namespace cad {

namespace {

// Watchers are kept in registration order. held is the set of key codes currently down. hook, when
// set, runs before each key message is dispatched.
struct KeyState {
    std::vector<WindowMessageWatcher> watchers;
    std::set<int> held;
    std::function<void(int, bool)> hook;
};

KeyState& keys() {
    // The state is allocated once and never deleted, so it outlives static destruction.
    static auto* k = new KeyState;
    return *k;
}

void send(unsigned message, int vk) {
    WindowMessage msg;
    msg.message = message;
    msg.wParam = std::uintptr_t(vk);
    msg.lParam = message == kWmKeyUp ? std::intptr_t(0xC0000001) : std::intptr_t(1);
    dispatchWindowMessage(msg);
}

} // namespace

// A null watcher is refused. Registering the same watcher twice returns true but keeps one entry,
// so it runs once per message.
bool registerWatchWinMsg(WindowMessageWatcher watcher) {
    if (!watcher) return false;
    auto& w = keys().watchers;
    if (std::find(w.begin(), w.end(), watcher) == w.end()) w.push_back(watcher);
    return true;
}

bool removeWatchWinMsg(WindowMessageWatcher watcher) {
    auto& w = keys().watchers;
    auto it = std::find(w.begin(), w.end(), watcher);
    if (it == w.end()) return false;
    w.erase(it);
    return true;
}

void dispatchWindowMessage(const WindowMessage& msg) {
    // A watcher may register or remove watchers while it runs: work on a copy.
    auto watchers = keys().watchers;
    for (WindowMessageWatcher w : watchers) w(msg);
}

void keyDown(int vk) {
    // The held set changes before the hook and the watchers run, so isKeyHeld already reports the
    // new state to them.
    keys().held.insert(vk);
    if (keys().hook) keys().hook(vk, true);
    send(kWmKeyDown, vk);
}

void keyUp(int vk) {
    keys().held.erase(vk);
    if (keys().hook) keys().hook(vk, false);
    send(kWmKeyUp, vk);
}

// After pressKey returns, isKeyHeld(vk) is false, since the up step erases vk.
void pressKey(int vk) {
    keyDown(vk);
    keyUp(vk);
}

bool isKeyHeld(int vk) {
    return keys().held.count(vk) != 0;
}

void setKeyHook(std::function<void(int vk, bool down)> hook) {
    keys().hook = std::move(hook);
}

// The name is trimmed and upper-cased first: " f5 " becomes "F5", which gives 0x70 + 5 - 1 = 0x74,
// and "a" gives 65. "F13" and unknown names give 0.
int keyCodeFromName(const std::wstring& name) {
    std::wstring n = live::upper(live::trim(name));
    static const std::pair<const wchar_t*, int> named[] = {
        {L"ENTER", 0x0D}, {L"ESC", 0x1B},  {L"SPACE", 0x20}, {L"TAB", 0x09},  {L"UP", 0x26},
        {L"DOWN", 0x28},  {L"LEFT", 0x25}, {L"RIGHT", 0x27}, {L"PGUP", 0x21}, {L"PGDN", 0x22},
        {L"HOME", 0x24},  {L"END", 0x23},  {L"DEL", 0x2E},
    };
    for (const auto& [key, code] : named)
        if (n == key) return code;
    if (n.size() >= 2 && n.size() <= 3 && n[0] == L'F') {
        int f = 0;
        if (live::parseInt(n.substr(1), f) && f >= 1 && f <= 12) return 0x70 + f - 1;
    }
    if (n.size() == 1 && ((n[0] >= L'A' && n[0] <= L'Z') || (n[0] >= L'0' && n[0] <= L'9'))) return int(n[0]);
    return 0;
}

namespace live {

// All three parts of the state are cleared, so registrations, held keys and the hook do not carry
// over.
void resetWindowMessages() {
    keys().watchers.clear();
    keys().held.clear();
    keys().hook = nullptr;
}

} // namespace live
} // namespace cad
