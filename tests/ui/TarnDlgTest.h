// TarnDlgTest: the main dialog run from a test, and the messages it shows, as bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/ControlFactory.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "ui/TarnDlg.h"

// The closing messages and the engine's and framework's messages, as bytes.
namespace expected {
// 没有找到字符串
inline const std::string kNotFound = "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xD7\xD6\xB7\xFB\xB4\xAE";
// N 处被替换.
inline std::string replaced(const char* count) { return std::string(count) + " \xB4\xA6\xB1\xBB\xCC\xE6\xBB\xBB."; }
// 追加完成
inline const std::string kAppended = "\xD7\xB7\xBC\xD3\xCD\xEA\xB3\xC9";
// 没有追加.
inline const std::string kNotAppended = "\xC3\xBB\xD3\xD0\xD7\xB7\xBC\xD3.";
inline const std::string kUnableToOpen = "Unable to open the file.";
inline const std::string kImproperArgument = "Encountered an improper argument.";
} // namespace expected

// One message box the dialog showed: its text, type, and whether the busy
// cursor was up meanwhile.
struct Box {
    std::string text;
    unsigned type;
    bool busy = false;
    bool operator==(const Box& other) const { return text == other.text && type == other.type; }
};
void PrintTo(const Box& box, std::ostream* os);

// Readable failures for Qt values.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QRect& rect, std::ostream* os);
void PrintTo(const QSize& size, std::ostream* os);

inline Box ok(std::string text) { return {std::move(text), MB_OK | MB_ICONEXCLAMATION}; }

// Runs the real main dialog with every seam answered by the test: message
// boxes, file dialogs, the URL opener, the update check and the panel.
class TarnDlgTest : public ::testing::Test {
protected:
    // DoModal's result when the test had to end a dialog that was still open.
    static constexpr int kStillOpen = 99;

    void SetUp() override;
    void TearDown() override;

    // Runs a CTarnDlg and calls `act` once its window is up; a dialog still
    // open after `act` is ended with kStillOpen. Returns DoModal's result.
    std::intptr_t runDialog(const std::function<void(CTarnDlg&, QWidget*)>& act);

    static QWidget* item(CTarnDlg& dlg, int id);
    static void type(CTarnDlg& dlg, int id, const QString& text);
    static void tick(CTarnDlg& dlg, int id, bool on);
    static void click(CTarnDlg& dlg, int id);
    static QString text(CTarnDlg& dlg, int id);

    // A file-system name in the test's own folder.
    std::string path(const QString& name) const;
    static void writeFile(const std::string& path, const std::string& bytes);
    static std::optional<std::string> readFile(const std::string& path);

    // The text of the prompt for a published version of 9.9.
    static std::string promptFor99();

    std::vector<Box> boxes;
    // The answer to a question (Yes or No) in a message box.
    int questionAnswer = IDNO;
    std::vector<std::string> opened;
    std::vector<FileDialogRequest> fileDialogs;
    FileDialogResult fileAnswer;
    QStringList panelLog;
    // The update check's fetch answers `published` at once; the real offer
    // follows (a prompt for a newer version).
    std::atomic<int> updateChecks{0};
    std::optional<std::string> published;
    // runDialog acts once the update check has come to its end.
    bool waitForUpdateCheck = true;
    // Runs on the dialog before it starts, as the application sets it up.
    std::function<void(CTarnDlg&)> prepareDialog;
    QTemporaryDir dir;

private:
    MessageBoxHook m_previousBox;
    UrlOpenerHook m_previousOpener;
    FileDialogHook m_previousFileDialog;
    CTarnDlg::UpdateCheck m_previousCheck;
    ControlFactory m_previousPanel;
    QString m_previousDirectory;
};
