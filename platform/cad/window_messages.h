#pragma once
// Window-message watchers: functions a module registers to see every window message of
// the host (the real host calls them for each message of its user-interface thread). Here
// the messages are the key presses of the person (cad/command_line.h: "@key", "@hold",
// "@release") and whatever the host program passes on with dispatchWindowMessage. A watcher
// cannot swallow a message: it is passed on to the host unchanged.

#include <cstdint>
#include <functional>
#include <string>

namespace cad {

constexpr unsigned kWmKeyDown = 0x0100;
constexpr unsigned kWmKeyUp = 0x0101;
constexpr unsigned kWmChar = 0x0102;

struct WindowMessage {
    void* hwnd = nullptr;
    unsigned message = 0;
    std::uintptr_t wParam = 0; // the virtual-key code for key messages
    std::intptr_t lParam = 0;
};

using WindowMessageWatcher = void (*)(const WindowMessage& msg);

// Registers a watcher (once; registering it again changes nothing). True when registered.
bool registerWatchWinMsg(WindowMessageWatcher watcher);
// False when it was not registered.
bool removeWatchWinMsg(WindowMessageWatcher watcher);
// Passes a message to every watcher, in the order of registration.
void dispatchWindowMessage(const WindowMessage& msg);
// A key pressed (key-down, then key-up) or pressed and held (key-down only) or let go.
void pressKey(int vk);
void keyDown(int vk);
void keyUp(int vk);
// Whether a key is held down (by keyDown or "@hold").
bool isKeyHeld(int vk);
// Every key press also reaches this hook (vk, down), so that the host program can keep the
// window system's key state.
void setKeyHook(std::function<void(int vk, bool down)> hook);
// The virtual-key code of a key name as input lines write it (see cad/command_line.h); 0
// when unknown.
int keyCodeFromName(const std::wstring& name);

} // namespace cad
