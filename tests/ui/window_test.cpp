// Windows and the message map: dispatch order, default processing, subclassing, focus
// notifications, destruction.

#include "ui_test_support.h"

#include <cwctype>

using namespace ui;

namespace {

class WindowTest : public uitest::UiTest {};

// Derived's WM_SETTEXT handler, registered after Base's, is the one dispatched, so calls holds
// only "derived"; it hands an uppercased copy to DefWindowProc, whose edit behaviour stores it,
// giving "ABC".
TEST_F(WindowTest, DerivedHandlersWinAndDefaultReachesTheKindsBehaviour) {
    struct Base : Edit {
        Base() {
            onMessage(WM_SETTEXT, [this](WParam, LParam) {
                calls.push_back(L"base");
                return Default();
            });
        }
        std::vector<std::wstring> calls;
    };
    struct Derived : Base {
        Derived() {
            onMessage(WM_SETTEXT, [this](WParam, LParam lp) {
                calls.push_back(L"derived");
                std::wstring upper = reinterpret_cast<const wchar_t*>(lp);
                for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
                // upper lives until the lambda returns, so the pointer passed in the LParam stays
                // valid for the whole default call.
                return DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LParam>(upper.c_str()));
            });
        }
    } edit;
    // Child id 7 under the main window is what getDlgItem(7) finds below.
    ASSERT_TRUE(edit.createWindow(WindowKind::edit, L"", WS_VISIBLE, Rect{0, 0, 50, 20}, mainWindow(), 7));
    edit.setWindowText(L"abc");
    EXPECT_EQ(edit.getWindowText(), L"ABC");
    EXPECT_EQ(edit.calls, (std::vector<std::wstring>{L"derived"}));
    EXPECT_EQ(mainWindow()->getDlgItem(7), &edit);
}

TEST_F(WindowTest, SubclassingAttachesOnceAndGenericObjectsMatchTheKind) {
    struct Sub : ComboBox {
        void PreSubclassWindow() override { ++presubclassed; }
        int presubclassed = 0;
    };
    Dialog dlg(900);
    user->onDialog = [&](DialogAccess& d) {
        // Without binding, the control comes as an object of its kind's class.
        ComboBox* plain = d.dialog().dlgItem<ComboBox>(105);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->getCount(), 3);
        // Asking for the class of another kind gives nullptr rather than an object of the wrong
        // kind.
        EXPECT_EQ(d.dialog().dlgItem<ListCtrl>(105), nullptr);
        Sub sub, other;
        EXPECT_TRUE(sub.subclassDlgItem(105, &d.dialog()));
        // The window is already subclassed by sub, so a second object cannot attach and
        // PreSubclassWindow runs only once.
        EXPECT_FALSE(other.subclassDlgItem(105, &d.dialog()));
        EXPECT_EQ(sub.presubclassed, 1);
        EXPECT_EQ(d.dialog().getDlgItem(105), &sub);
        sub.addString(L"  4");
        EXPECT_EQ(plain->getCount(), 4); // both act on the one window
    };                                   // sub goes away first: the window falls back to its plain object
    dlg.DoModal();
}

TEST_F(WindowTest, FocusMovesWithKillBeforeSetNotifications) {
    struct Watch : Dialog {
        Watch() : Dialog(900) {
            for (int id : {101, 102})
                for (int code : {EN_SETFOCUS, EN_KILLFOCUS})
                    onControl(code, id, [this, id, code] {
                        events.push_back((code == EN_SETFOCUS ? L"set " : L"kill ") + std::to_wstring(id));
                    });
        }
        bool OnInitDialog() override {
            Dialog::OnInitDialog();
            return false; // the dialog sets no focus itself
        }
        std::vector<std::wstring> events;
    } dlg;
    user->onDialog = [](DialogAccess& d) {
        d.setText(101, L"1");
        d.setText(102, L"2");
        d.pressKey(VK_TAB); // on to the password field 103
    };
    dlg.DoModal();
    // Each setText moves focus to its control and the Tab leaves 102 for 103, so every change
    // reports the kill of the old control before the set of the new; 103 has no handler and adds
    // nothing.
    const std::vector<std::wstring> expected = {L"set 101", L"kill 101", L"set 102", L"kill 102"};
    EXPECT_EQ(dlg.events, expected);
}

TEST_F(WindowTest, AWindowDestroyedInItsOwnHandlerIsSafe) {
    struct SelfDestroying : Dialog {
        SelfDestroying() : Dialog(900) {
            onCommand(104, [this] {
                ended = true;
                // The window is destroyed while its own command handler is still running; the
                // checks below show the handler finishes and onDestroy runs exactly once.
                destroyWindow();
            });
            onDestroy([this] { ++destroyed; });
        }
        bool ended = false;
        int destroyed = 0;
    } dlg;
    ASSERT_TRUE(dlg.create(900, nullptr));
    dlg.showWindow(SW_SHOW);
    Hwnd h = dlg.hwnd();
    // Clicking button 104 reaches the onCommand handler through the dialog's message map.
    dlg.dlgItem<Button>(104)->click();
    EXPECT_TRUE(dlg.ended);
    EXPECT_EQ(dlg.destroyed, 1);
    EXPECT_FALSE(isWindow(h));
    Wnd probe;
    probe.attach(h); // a dead window is no window
    EXPECT_FALSE(probe.hwnd());
    // A Wnd holding no window answers any message with 0.
    EXPECT_EQ(probe.sendMessage(WM_USER), 0);
}

TEST_F(WindowTest, DeletingAModelessDialogTakesItsWindowWithoutRunningItsHandlers) {
    int destroyedHandlers = 0;
    Hwnd h = nullptr;
    {
        struct Modeless : Dialog {
            explicit Modeless(int* count) : Dialog(900) {
                onDestroy([count] { ++*count; });
            }
        } dlg(&destroyedHandlers);
        ASSERT_TRUE(dlg.create(900, mainWindow()));
        h = dlg.hwnd();
        ASSERT_TRUE(isWindow(h));
    }
    EXPECT_FALSE(isWindow(h));
    EXPECT_EQ(destroyedHandlers, 0);
}

} // namespace
