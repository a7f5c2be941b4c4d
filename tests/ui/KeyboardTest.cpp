#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include "tests/platform/ModalDriver.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"

namespace {

TEST_F(TarnDlgTest, EnterAndEscapeEndTheDialogAsTheFocusDecides)
{
    const struct {
        const char* name;
        int focus;
        Qt::Key key;
        std::intptr_t result;
        std::vector<Box> boxes;
    } cases[] = {
        {"Enter on exit", IDOK, Qt::Key_Return, IDOK, {}},
        {"space on exit", IDOK, Qt::Key_Space, IDOK, {}},
        {"Enter in an edit", IDC_FIND_TEXT, Qt::Key_Return, IDOK, {}},
        {"keypad Enter in an edit", IDC_APPEND_TEXT, Qt::Key_Enter, IDOK, {}},
        {"Enter on a check box", IDC_REPLACE_MATCHCASE, Qt::Key_Return, IDOK, {}},
        {"Escape in an edit", IDC_REPLACE_FILE, Qt::Key_Escape, IDCANCEL, {}},
        {"Escape on a button", IDC_APPEND_BUTTON, Qt::Key_Escape, IDCANCEL, {}},
        {"Enter on another button presses it", IDC_FIND_REPLACE, Qt::Key_Return, kStillOpen, {ok(expected::kNotFound)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const std::intptr_t result = runDialog([&](CTarnDlg& dlg, QWidget*) {
            QWidget* target = item(dlg, c.focus);
            target->setFocus();
            QTest::keyClick(target, c.key);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_F(TarnDlgTest, ClosingTheWindowEndsTheDialog)
{
    EXPECT_EQ(runDialog([](CTarnDlg&, QWidget* window) { window->close(); }), IDCANCEL);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool aboutOpened = false;
        const std::intptr_t result = runDialog([&](CTarnDlg&, QWidget* window) {
            ModalDriver driver;
            driver.then(ModalDriver::popupMenu(), [&](QWidget* w) {
                auto* menu = static_cast<QMenu*>(w);
                QStringList texts;
                QAction* wanted = nullptr;
                for (QAction* action : menu->actions()) {
                    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                    if (action->text() == c.choose)
                        wanted = action;
                }
                EXPECT_EQ(texts, (QStringList{QStringLiteral(u"关闭(&C)\tAlt+F4"), QStringLiteral("-"), QStringLiteral("&About Tarn...")}));
                ASSERT_NE(wanted, nullptr);
                menu->setActiveAction(wanted);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            if (c.aboutOpens) {
                driver.then(ModalDriver::modalTitled(QStringLiteral(u"关于 文件内容替换工具")), [&](QWidget* about) {
                    aboutOpened = true;
                    QTest::keyClick(about->focusWidget(), Qt::Key_Return);
                });
            }
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(window, &event);
            EXPECT_TRUE(driver.done());
        });
        EXPECT_EQ(aboutOpened, c.aboutOpens);
        EXPECT_EQ(result, c.result);
    }
}

} // namespace
