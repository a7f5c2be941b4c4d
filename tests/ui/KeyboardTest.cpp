/*
 * Tests the keyboard and closing behaviour of CTarnDlg. They check which button becomes the
 * default as focus moves, and what Return, keypad Enter, space and Escape then do. They also check
 * that closing the window yields IDCANCEL, and that a close guard installed through prepareDialog
 * is asked once for each way of closing and can keep the dialog open. Finally they check the
 * context menu, driven through ModalDriver, with its About box and a batch-replace item that
 * appears only when an opener is set.
 */
#include <functional>
#include <string>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include "tests/platform/ModalDriver.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"

namespace {

TEST_F(TarnDlgTest, EnterPressesTheButtonThatTheFocusMakesTheDefault)
{
    // With every edit left empty, pressing find-and-replace reports kNotFound and pressing append
    // reports kNotAppended. That lets a row show which button Enter pressed.
    const std::vector<Box> replaced{ok(expected::kNotFound)};
    const std::vector<Box> appended{ok(expected::kNotAppended)};
    const struct {
        const char* name;
        int before; // the focus was here first (0: nowhere else)
        int focus;
        Qt::Key key;
        int defaultButton; // the button with the default frame once the focus is there
        // IDOK or IDCANCEL when the key ends the dialog, kStillOpen when a group's button ran
        // instead.
        std::intptr_t result;
        std::vector<Box> boxes;
    } cases[] = {
        {"Enter on exit", 0, IDOK, Qt::Key_Return, IDOK, IDOK, {}},
        {"space on exit", 0, IDOK, Qt::Key_Space, IDOK, IDOK, {}},
        {"Enter in the file field of find and replace", 0, IDC_REPLACE_FILE, Qt::Key_Return, IDC_FIND_REPLACE, kStillOpen, replaced},
        {"Enter in the search text", 0, IDC_FIND_TEXT, Qt::Key_Return, IDC_FIND_REPLACE, kStillOpen, replaced},
        {"keypad Enter in the replacement text", 0, IDC_REPLACE_TEXT, Qt::Key_Enter, IDC_FIND_REPLACE, kStillOpen, replaced},
        {"Enter in the file field of append", 0, IDC_APPEND_FILE, Qt::Key_Return, IDC_APPEND_BUTTON, kStillOpen, appended},
        {"keypad Enter in the content", 0, IDC_APPEND_TEXT, Qt::Key_Enter, IDC_APPEND_BUTTON, kStillOpen, appended},
        {"from one group's edit to the other's", IDC_FIND_TEXT, IDC_APPEND_TEXT, Qt::Key_Return, IDC_APPEND_BUTTON, kStillOpen, appended},
        {"Enter on the match-case box of find and replace", 0, IDC_REPLACE_MATCHCASE, Qt::Key_Return, IDC_FIND_REPLACE, kStillOpen, replaced},
        {"keypad Enter on the match-case box of append", 0, IDC_APPEND_MATCHCASE, Qt::Key_Enter, IDC_APPEND_BUTTON, kStillOpen, appended},
        {"Enter on the only-when-absent box", 0, IDC_APPEND_IFABSENT, Qt::Key_Return, IDC_APPEND_BUTTON, kStillOpen, appended},
        {"from one group's edit to the other's check box", IDC_FIND_TEXT, IDC_APPEND_MATCHCASE, Qt::Key_Return, IDC_APPEND_BUTTON, kStillOpen, appended},
        {"from a check box to exit", IDC_REPLACE_MATCHCASE, IDOK, Qt::Key_Return, IDOK, IDOK, {}},
        {"Enter on a button after a check box presses that button", IDC_APPEND_IFABSENT, IDC_FIND_REPLACE, Qt::Key_Return, IDC_FIND_REPLACE, kStillOpen, replaced},
        {"Escape in an edit", 0, IDC_REPLACE_FILE, Qt::Key_Escape, IDC_FIND_REPLACE, IDCANCEL, {}},
        {"Escape on a button", 0, IDC_APPEND_BUTTON, Qt::Key_Escape, IDC_APPEND_BUTTON, IDCANCEL, {}},
        {"Enter on another button presses it", 0, IDC_FIND_REPLACE, Qt::Key_Return, IDC_FIND_REPLACE, kStillOpen, replaced},
        {"Enter on a button after an edit presses that button", IDC_APPEND_TEXT, IDC_FIND_REPLACE, Qt::Key_Return, IDC_FIND_REPLACE, kStillOpen, replaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per row; rows that end the dialog expect no box at all.
        boxes.clear();
        const std::intptr_t result = runDialog([&](CTarnDlg& dlg, QWidget*) {
            // Focusing another control first shows that the default follows the new focus, even
            // across groups.
            if (c.before)
                item(dlg, c.before)->setFocus(Qt::TabFocusReason);
            QWidget* target = item(dlg, c.focus);
            // TabFocusReason gives the dialog the same focus change that tabbing would.
            target->setFocus(Qt::TabFocusReason);
            // Checked before the key press, so a wrong default and a wrong key handling fail
            // separately.
            EXPECT_EQ(dlg.GetDefID(), c.defaultButton);
            // Sent to the focused control. Escape ends the dialog with IDCANCEL even when the
            // default is a group's button, as the Escape rows show.
            QTest::keyClick(target, c.key);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_F(TarnDlgTest, ClosingTheWindowEndsTheDialog)
{
    // A plain window close, with no guard set, ends the dialog as IDCANCEL.
    EXPECT_EQ(runDialog([](CTarnDlg&, QWidget* window) { window->close(); }), IDCANCEL);
}

// The application may keep the dialog open (its window for many files asks
// its user while it writes files): 退出, Escape and the close button all ask.
TEST_F(TarnDlgTest, TheApplicationIsAskedBeforeTheDialogCloses)
{
    const struct {
        const char* name;
        std::function<void(CTarnDlg&, QWidget*)> close;
        // The result expected when the guard allows closing; otherwise the dialog must stay open.
        std::intptr_t result;
    } ways[] = {
        {"exit", [](CTarnDlg& dlg, QWidget*) { click(dlg, IDOK); }, IDOK},
        {"Escape", [](CTarnDlg& dlg, QWidget*) { QTest::keyClick(item(dlg, IDC_FIND_TEXT), Qt::Key_Escape); }, IDCANCEL},
        {"close button", [](CTarnDlg&, QWidget* window) { window->close(); }, IDCANCEL},
    };
    for (const auto& way : ways) {
        // Each of the three ways runs twice, once refused and once allowed: six runs in all.
        for (const bool mayClose : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (mayClose ? ", may close" : ", kept open"));
            int asked = 0;
            // Runs on the dialog that runDialog creates, so the guard is in place before the
            // closing action.
            prepareDialog = [&](CTarnDlg& dlg) {
                dlg.SetCloseGuard([&] {
                    ++asked;
                    return mayClose;
                });
            };
            EXPECT_EQ(runDialog(way.close), mayClose ? way.result : kStillOpen);
            // Exactly one question per attempt, whichever way the close came.
            EXPECT_EQ(asked, 1);
        }
    }
}

TEST_F(TarnDlgTest, ContextMenuOffersTheAboutBoxAndClose)
{
    const struct {
        const char* name;
        QString choose;
        bool aboutOpens;
        std::intptr_t result;
    } cases[] = {
        {"about", QStringLiteral("&About Tarn..."), true, kStillOpen},
        {"close", QStringLiteral(u"关闭(&C)\tAlt+F4"), false, IDCANCEL},
    };
    // Each row opens the menu afresh and picks one item by its exact text, accelerator and tab
    // included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool aboutOpened = false;
        const std::intptr_t result = runDialog([&](CTarnDlg&, QWidget* window) {
            ModalDriver driver;
            // The first step handles the popup menu that the context-menu event opens.
            driver.then(ModalDriver::popupMenu(), [&](QWidget* w) {
                auto* menu = static_cast<QMenu*>(w);
                QStringList texts;
                QAction* wanted = nullptr;
                for (QAction* action : menu->actions()) {
                    // Separators are listed as "-", so the whole layout, not just the item texts,
                    // is compared below.
                    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                    if (action->text() == c.choose)
                        wanted = action;
                }
                EXPECT_EQ(texts, (QStringList{QStringLiteral(u"关闭(&C)\tAlt+F4"), QStringLiteral("-"), QStringLiteral("&About Tarn...")}));
                // An assert here ends only this lambda; the menu is then left without a choice.
                ASSERT_NE(wanted, nullptr);
                // The item is made active and chosen with Return, as a keyboard user would.
                menu->setActiveAction(wanted);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            // The About step is added only when the row expects the box, so done() also covers
            // whether it appeared.
            if (c.aboutOpens) {
                driver.then(ModalDriver::modalTitled(QStringLiteral(u"关于 文件内容替换工具")), [&](QWidget* about) {
                    aboutOpened = true;
                    // Return on the About box's focused widget dismisses it, handing control back
                    // to the still-open dialog.
                    QTest::keyClick(about->focusWidget(), Qt::Key_Return);
                });
            }
            // The local point (5, 5) is also mapped to global coordinates, since the event carries
            // both.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
            // sendEvent is synchronous: the menu and any About box run inside this call, before
            // done() is read.
            QCoreApplication::sendEvent(window, &event);
            EXPECT_TRUE(driver.done());
        });
        EXPECT_EQ(aboutOpened, c.aboutOpens);
        EXPECT_EQ(result, c.result);
    }
}

// The application offers the window for many files: its item stands in the
// menu before the About box and opens it, the dialog staying open.
TEST_F(TarnDlgTest, ContextMenuOffersBatchReplaceWhenTheApplicationHasIt)
{
    int opened = 0;
    // Setting an opener is what adds the batch-replace item to the menu.
    prepareDialog = [&](CTarnDlg& dlg) { dlg.SetBatchReplaceOpener([&] { ++opened; }); };
    const std::intptr_t result = runDialog([&](CTarnDlg&, QWidget* window) {
        ModalDriver driver;
        driver.then(ModalDriver::popupMenu(), [&](QWidget* w) {
            auto* menu = static_cast<QMenu*>(w);
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // The new item stands after the separator and before the About item.
            EXPECT_EQ(texts, (QStringList{QStringLiteral(u"关闭(&C)\tAlt+F4"), QStringLiteral("-"),
                                          QStringLiteral(u"批量替换(&B)…"), QStringLiteral("&About Tarn...")}));
            // B is the item's accelerator, so this key picks it without moving the active action.
            QTest::keyClick(menu, Qt::Key_B);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(window, &event);
        EXPECT_TRUE(driver.done());
    });
    EXPECT_EQ(opened, 1);
    // The opener ran once and the dialog itself stayed open.
    EXPECT_EQ(result, kStillOpen);
}

} // namespace
