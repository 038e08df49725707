// The host's menu automation.
#include "host_test_support.h"

#include "cad/menus.h"
#include "cad/sysvars.h"

using namespace cad;
using hosttest::HostTest;

TEST_F(HostTest, MenuGroupsPopupsAndTheMenuBar) {
    newDrawing();
    HostApplication* app = hostApplication();
    ASSERT_NE(app, nullptr);
    MenuGroups* groups = app->menuGroups();
    // Both menu groups are reported in this order: ACAD first, CUSTOM second.
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->item(0)->name(), L"ACAD");
    EXPECT_EQ(groups->item(1)->name(), L"CUSTOM");
    // Group lookup ignores case: "acad" finds ACAD.
    MenuGroup* acad = groups->find(L"acad");
    ASSERT_NE(acad, nullptr);
    EXPECT_EQ(acad->findMenu(L"文件(&F)"), app->menuBar()->item(0));
    // findMenu matches the full label and also the label with its & mark removed.
    EXPECT_NE(acad->findMenu(L"文件(F)"), nullptr); // the name without its mark

    unsigned long before = menuChangeCount();
    PopupMenu* popup = acad->addMenu(L"K_测试");
    popup->addMenuItem(0, L"第一", L"FIRST ");
    popup->addSeparator(1);
    PopupMenu* sub = popup->addSubMenu(2, L"子菜单")->subMenu();
    sub->addMenuItem(0, L"第二", L"SECOND ");
    // Index 99 lies past the end, so the item is appended; the count of 4 and index 3 checked
    // below confirm it.
    popup->addMenuItem(99, L"最后", L"LAST ");
    EXPECT_GT(menuChangeCount(), before);
    EXPECT_FALSE(popup->onMenuBar());
    ASSERT_EQ(popup->insertInMenuBar(app->menuBar()->count()), Status::ok);
    // A popup already on the bar keeps its place: the second insert at 0 succeeds without moving
    // it.
    EXPECT_EQ(popup->insertInMenuBar(0), Status::ok); // shown already: stays where it is
    EXPECT_EQ(app->menuBar()->item(app->menuBar()->count() - 1), popup);
    EXPECT_EQ(popup->count(), 4);
    EXPECT_EQ(popup->item(3)->index(), 3);
    EXPECT_EQ(popup->removeItem(3), Status::ok);
    // After the first removal only indices 0 to 2 remain.
    EXPECT_EQ(popup->removeItem(3), Status::outOfRange);

    std::wstring text = describeMenuBar();
    EXPECT_NE(text.find(L"| \"K_测试\"\n"), std::wstring::npos);
    // describeMenuBar indents each level by two spaces and prints a separator as ---.
    EXPECT_NE(text.find(L"popup \"K_测试\"\n  0 \"第一\" -> \"FIRST \"\n  1 ---\n  2 submenu \"子菜单\"\n"
                        L"    0 \"第二\" -> \"SECOND \"\n"),
              std::wstring::npos);

    // Choosing an item runs its macro as typed.
    int runs = 0;
    commandStack().addCommand(L"G", L"FIRST", L"FIRST", 0, [&] { ++runs; });
    // Running an item types its macro, so "FIRST " starts the FIRST command; a separator has no
    // macro and reports notApplicable.
    EXPECT_EQ(popup->item(0)->run(), Status::ok);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(popup->item(1)->run(), Status::notApplicable);

    setAutomationAvailable(false);
    // Once automation is off, hostApplication() returns null.
    EXPECT_EQ(hostApplication(), nullptr);
}
