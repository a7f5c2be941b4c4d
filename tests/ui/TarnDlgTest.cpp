/*
 * Implements the TarnDlgTest fixture. SetUp swaps each platform seam (message boxes, URL opener,
 * file dialog, update check and browser control factory) for lambdas that record into the
 * fixture's fields, and TearDown puts the saved ones back in reverse order. runDialog builds a
 * CTarnDlg and lets a ModalDriver wait for the window with the dialog's caption and, by default,
 * for the update check to end. It then runs the caller's action and ends the dialog if it is still
 * open. Small helpers find controls by id, type into them, tick, click or read them, and write or
 * read files as raw bytes.
 */
#include "tests/ui/TarnDlgTest.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>

#include "platform/AppName.h"
#include "site/SiteGlobals.h"
#include "tests/platform/ModalDriver.h"
#include "tests/ui/RecordingPanel.h"
#include "ui/UpdateOffer.h"
#include "web/WebBrowser2.h"

// Googletest calls these PrintTo overloads to show values in failure messages; the box type prints
// in hex because it is a combination of flags.
void PrintTo(const Box& box, std::ostream* os)
{
    *os << "{\"" << box.text << "\", 0x" << std::hex << box.type << std::dec << "}";
}

// toStdString yields UTF-8, so Chinese control text prints readably.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

void PrintTo(const QSize& size, std::ostream* os)
{
    *os << "QSize(" << size.width() << " x " << size.height() << ")";
}

void TarnDlgTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // The engine's work file goes into the current directory.
    m_previousDirectory = QDir::currentPath();
    // The temporary folder becomes the current directory; TearDown goes back to the directory
    // saved just above.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    // The message box hook below checks each caption against this name.
    AfxSetAppName("tarn");
    // Cleared so a test can tell whether start-up set the version; a panel failure must leave it
    // empty.
    g_strVersion.clear();
    m_previousBox = SetMessageBoxHook([this](const MessageBoxRequest& r) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // Busy records whether a wait-cursor override was up at the moment the box was shown.
        boxes.push_back({r.text, r.type, cursor && cursor->shape() == Qt::WaitCursor});
        EXPECT_EQ(r.caption, "tarn");
        // The low four bits of the type hold the button set, so only a Yes/No box gets
        // questionAnswer and any other box is answered IDOK.
        return (r.type & 0x0F) == MB_YESNO ? questionAnswer : IDOK;
    });
    m_previousOpener = SetUrlOpenerHook([this](const std::string& url) { opened.push_back(url); });
    m_previousFileDialog = SetFileDialogHook([this](const FileDialogRequest& r) {
        fileDialogs.push_back(r);
        return fileAnswer;
    });
    m_previousCheck = CTarnDlg::SetUpdateCheck({
        [this](std::stop_token) {
            ++updateChecks;
            return published;
        },
        [](const std::optional<std::string>& text) { return OfferUpdate(text); },
    });
    AfxEnableControlContainer();
    // Every panel the dialog creates is a RecordingPanel that writes its calls into panelLog.
    m_previousPanel = RegisterControlFactory(kWebBrowserClsid, [this](QWidget* parent) { return new RecordingPanel(parent, panelLog); });
}

void TarnDlgTest::TearDown()
{
    // Restores run in the reverse order of SetUp; the values these setters return are dropped
    // because the saved ones are the originals.
    RegisterControlFactory(kWebBrowserClsid, std::move(m_previousPanel));
    CTarnDlg::SetUpdateCheck(std::move(m_previousCheck));
    SetFileDialogHook(std::move(m_previousFileDialog));
    SetUrlOpenerHook(std::move(m_previousOpener));
    SetMessageBoxHook(std::move(m_previousBox));
    QDir::setCurrent(m_previousDirectory);
}

std::intptr_t TarnDlgTest::runDialog(const std::function<void(CTarnDlg&, QWidget*)>& act)
{
    CTarnDlg dlg;
    if (prepareDialog)
        prepareDialog(dlg);
    ModalDriver driver;
    const ModalDriver::Find dialogUp = ModalDriver::modalTitled(QStringLiteral(u"文件内容替换工具"));
    // While waiting is asked for and the check still runs, the finder gives nullptr, so the driver
    // keeps polling and looks the window up only afterwards.
    driver.then([&]() -> QWidget* { return waitForUpdateCheck && dlg.UpdateCheckRunning() ? nullptr : dialogUp(); },
                [&](QWidget* window) {
        act(dlg, window);
        // The action may already have closed the dialog; otherwise kStillOpen ends it so DoModal
        // returns.
        if (window->isVisible())
            dlg.EndDialog(kStillOpen);
    });
    const std::intptr_t result = dlg.DoModal();
    // -1 means DoModal failed before the window appeared, so the driver's step never ran; any
    // other result requires the step to have run.
    EXPECT_TRUE(driver.done() || result == -1);
    return result;
}

QWidget* TarnDlgTest::item(CTarnDlg& dlg, int id)
{
    QWidget* widget = dlg.GetDlgItem(id);
    EXPECT_NE(widget, nullptr) << "no control " << id;
    return widget;
}

void TarnDlgTest::type(CTarnDlg& dlg, int id, const QString& text)
{
    // A control of another kind is left as it is; item has already recorded a failure if the id is
    // unknown.
    if (auto* edit = qobject_cast<QLineEdit*>(item(dlg, id)))
        edit->setText(text);
}

void TarnDlgTest::tick(CTarnDlg& dlg, int id, bool on)
{
    if (auto* box = qobject_cast<QAbstractButton*>(item(dlg, id)))
        box->setChecked(on);
}

void TarnDlgTest::click(CTarnDlg& dlg, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(item(dlg, id)))
        button->click();
}

QString TarnDlgTest::text(CTarnDlg& dlg, int id)
{
    if (auto* edit = qobject_cast<QLineEdit*>(item(dlg, id)))
        return edit->text();
    // An edit gives its text and a button its label; anything else gives an empty string, and an
    // unknown id is reported twice.
    if (auto* button = qobject_cast<QAbstractButton*>(item(dlg, id)))
        return button->text();
    return {};
}

std::string TarnDlgTest::promptFor99()
{
    // 当前软件版本 2.0 ,\n\n官方网站发现新版本 9.9 \n\n请访问官方网站 <site> 下载最新版本。\n\n\n要立即下载新版本吗？
    return "\xB5\xB1\xC7\xB0\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE 2.0 ,\n\n"
           "\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE\xB7\xA2\xCF\xD6\xD0\xC2\xB0\xE6\xB1\xBE 9.9 \n\n"
           "\xC7\xEB\xB7\xC3\xCE\xCA\xB9\xD9\xB7\xBD\xCD\xF8\xD5\xBE "
        + g_strSiteUrl
        + " \xCF\xC2\xD4\xD8\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA1\xA3\n\n\n"
          "\xD2\xAA\xC1\xA2\xBC\xB4\xCF\xC2\xD4\xD8\xD0\xC2\xB0\xE6\xB1\xBE\xC2\xF0\xA3\xBF";
}

std::string TarnDlgTest::path(const QString& name) const
{
    // encodeName converts to the local 8-bit file-name encoding, the form a std::string path has
    // when passed to the dialog and to the file streams.
    return QFile::encodeName(dir.filePath(name)).toStdString();
}

void TarnDlgTest::writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Checked after writing, so a failed open or write fails the test with the path shown.
    ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> TarnDlgTest::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives nullopt, which keeps it apart from an empty file.
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}
