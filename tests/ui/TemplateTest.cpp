#include <string>
#include <vector>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "site/SiteGlobals.h"
#include "tests/platform/ModalDriver.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"

namespace {

enum class Kind { Default, Button, Edit, Text, Check, Group, Panel, Icon };

struct Row {
    Kind kind;
    int id;
    QString text;
    int x, y, cx, cy;
};

// Pixels of `v` dialog units of which `den` make `unit` pixels, halves rounded up.
int px(int v, int unit, int den)
{
    return (2 * v * unit + den) / (2 * den);
}

QString siteWithoutSlash()
{
    QString site = QString::fromStdString(g_strSiteUrl);
    if (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

bool isTabStop(Kind kind)
{
    return kind != Kind::Text && kind != Kind::Group && kind != Kind::Icon;
}

// Checks the dialog's controls against `rows`, in template order.
void expectControls(CDialog& dlg, const std::vector<Row>& rows)
{
    const BaseUnits u = dlg.GetBaseUnits();
    const auto items = dlg.GetDlgItems();
    ASSERT_EQ(items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        QWidget* w = items[i].second;
        SCOPED_TRACE(testing::Message() << "control " << i << " (id " << row.id << ")");
        EXPECT_EQ(items[i].first, row.id);
        QRect rect(px(row.x, u.cx, 4), px(row.y, u.cy, 8), px(row.cx, u.cx, 4), px(row.cy, u.cy, 8));
        switch (row.kind) {
        case Kind::Default:
        case Kind::Button: {
            auto* button = qobject_cast<QPushButton*>(w);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), row.text);
            EXPECT_EQ(button->isDefault(), row.kind == Kind::Default);
            break;
        }
        case Kind::Edit: {
            auto* edit = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_TRUE(edit->hasFrame());
            EXPECT_TRUE(edit->alignment() & Qt::AlignLeft);
            break;
        }
        case Kind::Text: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), row.text);
            EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
            break;
        }
        case Kind::Check: {
            auto* check = qobject_cast<QCheckBox*>(w);
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->text(), row.text);
            EXPECT_FALSE(check->isChecked());
            EXPECT_FALSE(check->isTristate());
            break;
        }
        case Kind::Group: {
            auto* group = qobject_cast<QGroupBox*>(w);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), row.text);
            break;
        }
        case Kind::Icon: {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->pixmap().isNull());
            // An icon control shows the icon at its own size.
            rect.setSize(QSize(32, 32));
            break;
        }
        case Kind::Panel:
            ASSERT_NE(w, nullptr);
            break;
        }
        EXPECT_EQ(w->geometry(), rect);
        EXPECT_EQ(w->focusPolicy() == Qt::StrongFocus, isTabStop(row.kind));
    }
}

TEST_F(TarnDlgTest, MainDialogHasEveryControlOfItsTemplate)
{
    const std::vector<Row> rows = {
        {Kind::Default, IDOK, QStringLiteral(u"退出"), 290, 284, 50, 14},
        {Kind::Button, IDC_FIND_REPLACE, QStringLiteral(u"查找并替换"), 185, 68, 98, 14},
        {Kind::Edit, IDC_REPLACE_FILE, {}, 67, 23, 188, 14},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"文件名:"), 30, 26, 29, 8},
        {Kind::Edit, IDC_FIND_TEXT, {}, 67, 45, 96, 14},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"查找字符串:"), 14, 47, 45, 8},
        {Kind::Edit, IDC_REPLACE_TEXT, {}, 67, 67, 96, 14},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"替换字符串:"), 14, 71, 45, 8},
        {Kind::Button, IDC_BROWSE_REPLACE, QStringLiteral(u"浏览"), 260, 23, 50, 14},
        {Kind::Check, IDC_REPLACE_MATCHCASE, QStringLiteral(u"&M匹配大小写"), 185, 44, 60, 10},
        {Kind::Group, IDC_STATIC, QStringLiteral(u"追加"), 7, 101, 333, 81},
        {Kind::Group, IDC_STATIC, QStringLiteral(u"查找并替换"), 7, 7, 333, 87},
        {Kind::Button, IDC_BROWSE_APPEND, QStringLiteral(u"浏览"), 276, 120, 50, 14},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"文件名:"), 30, 122, 29, 8},
        {Kind::Edit, IDC_APPEND_FILE, {}, 67, 120, 188, 14},
        {Kind::Edit, IDC_APPEND_TEXT, {}, 67, 140, 82, 14},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"追加内容:"), 22, 144, 37, 8},
        {Kind::Check, IDC_APPEND_MATCHCASE, QStringLiteral(u"&M匹配大小写"), 67, 159, 60, 10},
        {Kind::Button, IDC_APPEND_BUTTON, QStringLiteral(u"追加"), 185, 159, 98, 14},
        {Kind::Check, IDC_APPEND_IFABSENT, QStringLiteral(u"追加的内容在原文件中不存在时才追加"), 157, 140, 161, 10},
        {Kind::Button, IDC_VISIT_SITE, QStringLiteral(u"访问作者网址：") + siteWithoutSlash(), 7, 284, 173, 14},
        {Kind::Panel, IDC_AD_BROWSER, {}, 15, 203, 317, 62},
        {Kind::Group, IDC_STATIC, QStringLiteral(u"该软件免费使用，请帮作者点击一下广告"), 7, 188, 333, 88},
    };
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        // 宋体 at 9 points: 6 x 12 pixels, which the Song face stand-in matches.
        EXPECT_EQ(dlg.GetBaseUnits(), (BaseUnits{6, 12}));
        EXPECT_EQ(window->windowTitle(), QStringLiteral(u"文件内容替换工具"));
        EXPECT_EQ(window->minimumSize(), QSize(px(347, 6, 4), px(305, 12, 8)));
        EXPECT_EQ(window->maximumSize(), window->minimumSize());
        EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(window->parentWidget(), nullptr);
        expectControls(dlg, rows);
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
    const std::vector<Row> rows = {
        {Kind::Icon, IDC_STATIC, {}, 11, 17, 20, 20},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"文件内容替换工具 Tarn 版本 2.0"), 40, 10, 174, 8},
        {Kind::Default, IDOK, QStringLiteral("OK"), 236, 7, 50, 14},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"版权所有 (C) 2024 Tarn 开发组"), 40, 31, 138, 9},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"网址：") + siteWithoutSlash(), 40, 53, 117, 8},
        {Kind::Text, IDC_STATIC, QStringLiteral(u"电子邮箱：dev@tarn.example"), 40, 74, 109, 8},
    };
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        ModalDriver driver;
        driver.then(ModalDriver::modalTitled(QStringLiteral(u"关于 文件内容替换工具")), [&](QWidget* about) {
            CDialog* aboutDlg = CDialog::GetActiveDialog();
            ASSERT_NE(aboutDlg, &dlg);
            EXPECT_EQ(about->parentWidget(), window);
            EXPECT_EQ(about->minimumSize(), QSize(px(293, 6, 4), px(107, 12, 8)));
            expectControls(*aboutDlg, rows);
            EXPECT_EQ(about->focusWidget(), aboutDlg->GetDlgItem(IDOK));
            qobject_cast<QPushButton*>(aboutDlg->GetDlgItem(IDOK))->click();
        });
        dlg.SendSysCommand(IDM_ABOUTBOX);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(window->isVisible());
    });
}

} // namespace
