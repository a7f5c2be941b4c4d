/*
 * Checks that, once Chinese translations are installed, the dialogs the platform layer shows
 * through Qt carry Chinese button and label texts even though LANG names an English locale. Each
 * dialog runs modally, so a ModalDriver callback is registered before it opens. The callback
 * captures the window's texts while the dialog is up, then closes it so the blocking call returns.
 * The file dialog case also checks that the title and filter the program supplies pass through
 * untranslated.
 */
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/AppName.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Translations.h"
#include "tests/platform/ModalDriver.h"

namespace {

// The texts of a window's buttons and labels, mnemonics taken out.
QStringList textsOf(QWidget* window)
{
    QStringList texts;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts << button->text().remove(QLatin1Char('&'));
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text().remove(QLatin1Char('&'));
    return texts;
}

bool holdsText(const QStringList& texts, const QString& part)
{
    // A substring match, so a label that adds punctuation around the wanted word, such as a colon
    // after a field's name, still counts.
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(part); });
}

TEST(Translations, QtsOwnTextsAreChineseWhateverTheLocale)
{
    // English is set before the translations are installed, so a pass shows that they do not
    // follow the system locale.
    qputenv("LANG", "en_US.UTF-8");
    std::string why;
    ASSERT_TRUE(platform::UseChineseTranslations(why)) << why;
    AfxSetAppName("tarn");

    const struct {
        const char* name;
        unsigned type;
        QStringList shown;
    } boxes[] = {
        {"OK", MB_OK | MB_ICONEXCLAMATION, {QStringLiteral(u"确定")}},
        {"Yes and No", MB_YESNO | MB_ICONQUESTION, {QStringLiteral(u"是"), QStringLiteral(u"否")}},
    };
    for (const auto& c : boxes) {
        SCOPED_TRACE(c.name);
        QStringList texts;
        ModalDriver driver;
        // AfxMessageBox blocks until the box closes, so the handler must exist first. Clicking the
        // first button is what ends the call.
        driver.then(ModalDriver::messageBox(), [&](QWidget* w) {
            texts = textsOf(w);
            static_cast<QMessageBox*>(w)->buttons().front()->click();
        });
        AfxMessageBox("x", c.type);
        for (const QString& wanted : c.shown)
            EXPECT_TRUE(holdsText(texts, wanted)) << texts.join(QStringLiteral(" | ")).toStdString();
        // QStringList::contains compares whole entries, so only a text that is exactly the English
        // word fails here.
        for (const char* english : {"OK", "Yes", "No"})
            EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
    }

    // The file dialog: its own texts in Chinese; the program's title and
    // filter stay as the program gives them.
    CFileDialog dlg(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "All Files (*.*)|*.*||");
    dlg.SetTitle("My File Dialog");
    QStringList texts;
    QString title;
    QStringList filters;
    ModalDriver driver;
    driver.then(ModalDriver::modalTitled(QStringLiteral("My File Dialog")), [&](QWidget* w) {
        texts = textsOf(w);
        title = w->windowTitle();
        filters = static_cast<QFileDialog*>(w)->nameFilters();
        // Rejecting closes the dialog, so DoModal returns.
        static_cast<QFileDialog*>(w)->reject();
    });
    dlg.DoModal();
    for (const QString& wanted : {QStringLiteral(u"打开"), QStringLiteral(u"取消"), QStringLiteral(u"文件名")})
        EXPECT_TRUE(holdsText(texts, wanted)) << wanted.toStdString() << " in " << texts.join(QStringLiteral(" | ")).toStdString();
    for (const char* english : {"Look in:", "Open", "Cancel", "File name:", "Files of type:"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
    EXPECT_EQ(title, QStringLiteral("My File Dialog"));
    // The program's filter becomes one Qt name filter: its description is kept whole and its
    // pattern *.* is written as *.
    EXPECT_EQ(filters, QStringList{QStringLiteral("All Files (*.*) (*)")});
}

} // namespace
