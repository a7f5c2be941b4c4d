/*
 * Compares the main dialog and the About box, as built at run time, with their DialogTemplate
 * descriptions. expectControls walks the template rows alongside GetDlgItems in the same order. It
 * checks each widget's Qt class, id, text and flags, and turns the row's dialog units into pixels
 * through px and the dialog's base units to check geometry and tab stops. expectWindow checks the
 * caption and the fixed size. The tests also check the main dialog's base units and window flags,
 * its tab order, and the About box opened from the system menu over the main window.
 */
#include <vector>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "site/SiteGlobals.h"
#include "tests/platform/ModalDriver.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/DialogTemplates.h"
#include "ui/Resource.h"

namespace {

// Pixels of `v` dialog units of which `den` make `unit` pixels, halves rounded up.
int px(int v, int unit, int den)
{
    // For non-negative values, doubling both sides and adding den before the division rounds
    // halves up: v=1, unit 6, den 4 gives (12+4)/8 = 2 for the exact 1.5, and v=3, unit 12, den 8
    // gives (72+8)/16 = 5 for 4.5.
    return (2 * v * unit + den) / (2 * den);
}

// Checks the dialog's controls against its template, in template order: the
// kind of widget each row makes, its id, text, place and size, and whether
// the tab key stops on it.
void expectControls(CDialog& dlg, const DialogTemplate& t)
{
    // Horizontally a dialog unit is a quarter of cx, vertically an eighth of cy, which is why px
    // gets den 4 for x and width and den 8 for y and height.
    const BaseUnits u = dlg.GetBaseUnits();
    const auto items = dlg.GetDlgItems();
    // Asserted first so indexing items[i] below stays in range for every template row.
    ASSERT_EQ(items.size(), t.items.size());
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& row = t.items[i];
        const QString text = QString::fromStdString(row.text);
        QWidget* w = items[i].second;
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << row.id << ")");
        EXPECT_EQ(items[i].first, row.id);
        QRect rect(px(row.x, u.cx, 4), px(row.y, u.cy, 8), px(row.cx, u.cx, 4), px(row.cy, u.cy, 8));
        switch (row.kind) {
        case ControlKind::DefPushButton:
        case ControlKind::PushButton: {
            auto* button = qobject_cast<QPushButton*>(w);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), text);
            // Only a DefPushButton row may make the default button; a plain PushButton must not.
            EXPECT_EQ(button->isDefault(), row.kind == ControlKind::DefPushButton);
            break;
        }
        case ControlKind::Edit: {
            auto* edit = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), text);
            EXPECT_TRUE(edit->hasFrame());
            EXPECT_TRUE(edit->alignment() & Qt::AlignLeft);
            break;
        }
        case ControlKind::Static: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), text);
            EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
            break;
        }
        case ControlKind::AutoCheckBox: {
            auto* check = qobject_cast<QCheckBox*>(w);
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->text(), text);
            EXPECT_FALSE(check->isChecked());
            EXPECT_FALSE(check->isTristate());
            break;
        }
        case ControlKind::GroupBox: {
            auto* group = qobject_cast<QGroupBox*>(w);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), text);
            break;
        }
        case ControlKind::Icon: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->pixmap().isNull());
            // An icon control shows the icon at its own size.
            rect.setSize(QSize(32, 32));
            break;
        }
        case ControlKind::ActiveX:
            ASSERT_NE(w, nullptr);
            break;
        }
        EXPECT_EQ(w->geometry(), rect);
        // A control counts as a tab stop exactly when its focus policy is Qt::StrongFocus, and
        // that must match WS_TABSTOP in the row's style; any other policy counts as no tab stop.
        EXPECT_EQ(w->focusPolicy() == Qt::StrongFocus, (row.style & WS_TABSTOP) != 0);
    }
}

// The dialog's window: the template's caption and size, fixed.
void expectWindow(QWidget* window, const DialogTemplate& t)
{
    EXPECT_EQ(window->windowTitle(), QString::fromStdString(t.caption));
    // Fixed 6 x 12 base units are used instead of the dialog's own, so the size is held to the
    // expected font: a template width of 100 gives (1200+4)/8 = 150 pixels.
    EXPECT_EQ(window->minimumSize(), QSize(px(t.cx, 6, 4), px(t.cy, 12, 8)));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window->maximumSize(), window->minimumSize());
}

TEST_F(TarnDlgTest, MainDialogHasEveryControlOfItsTemplate)
{
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        // 宋体 at 9 points: 6 x 12 pixels, which the Song face stand-in matches.
        EXPECT_EQ(dlg.GetBaseUnits(), (BaseUnits{6, 12}));
        expectWindow(window, MainDialogTemplate());
        // No minimize or maximize buttons, while the close button stays.
        EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(window->parentWidget(), nullptr);
        expectControls(dlg, MainDialogTemplate());
        // The site's address as the dialogs show it: without its trailing "/".
        QString site = QString::fromStdString(g_strSiteUrl);
        // Asserted so that chop removes exactly the trailing slash.
        ASSERT_TRUE(site.endsWith(QLatin1Char('/')));
        site.chop(1);
        EXPECT_EQ(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_VISIT_SITE))->text(), QStringLiteral(u"访问作者网址：") + site);
    });
}

TEST_F(TarnDlgTest, TabOrderIsTemplateOrderAndFocusStartsOnExit)
{
    const std::vector<int> tabOrder = {IDOK, IDC_FIND_REPLACE, IDC_REPLACE_FILE, IDC_FIND_TEXT, IDC_REPLACE_TEXT,
                                       IDC_BROWSE_REPLACE, IDC_REPLACE_MATCHCASE, IDC_BROWSE_APPEND, IDC_APPEND_FILE,
                                       IDC_APPEND_TEXT, IDC_APPEND_MATCHCASE, IDC_APPEND_BUTTON, IDC_APPEND_IFABSENT,
                                       IDC_VISIT_SITE, IDC_AD_BROWSER};
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        EXPECT_EQ(window->focusWidget(), dlg.GetDlgItem(IDOK));
        std::vector<int> seen;
        QWidget* w = dlg.GetDlgItem(IDOK);
        do {
            // Only widgets that take tab focus count; labels and other widgets in the chain are
            // passed over, and each counted widget is mapped back to its id through GetDlgItems.
            if (w->focusPolicy() & Qt::TabFocus) {
                for (const auto& [id, control] : dlg.GetDlgItems()) {
                    if (control == w)
                        seen.push_back(id);
                }
            }
            w = w->nextInFocusChain();
        } while (w != dlg.GetDlgItem(IDOK) && seen.size() <= tabOrder.size());
        EXPECT_EQ(seen, tabOrder);
    });
}

TEST_F(TarnDlgTest, AboutBoxHasItsTemplateOverTheMainDialog)
{
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        ModalDriver driver;
        // A second driver handles the nested modal About box, whose step runs inside the
        // SendSysCommand call below.
        driver.then(ModalDriver::modalTitled(QStringLiteral(u"关于 文件内容替换工具")), [&](QWidget* about) {
            CDialog* aboutDlg = CDialog::GetActiveDialog();
            // While About is up, the active dialog must be the About box, not the main one.
            ASSERT_NE(aboutDlg, &dlg);
            EXPECT_EQ(about->parentWidget(), window);
            expectWindow(about, AboutBoxTemplate());
            expectControls(*aboutDlg, AboutBoxTemplate());
            EXPECT_EQ(about->focusWidget(), aboutDlg->GetDlgItem(IDOK));
            qobject_cast<QPushButton*>(aboutDlg->GetDlgItem(IDOK))->click();
        });
        dlg.SendSysCommand(IDM_ABOUTBOX);
        // The step must have run and clicked OK, and the main window must still be visible after
        // About closes.
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(window->isVisible());
    });
}

} // namespace
