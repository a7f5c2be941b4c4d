// Files dragged from the desktop onto the main dialog.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "tests/ui/TarnDlgTest.h"
#include "ui/DialogTemplates.h"
#include "ui/Resource.h"

namespace {

// Drags `mime` over `target` and drops it at `at` (in `target`'s coordinates),
// as the desktop's drag does.
bool dropOn(QWidget* target, QPoint at, const QMimeData& mime)
{
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A point inside a group, in the dialog's pixels: just inside its top left corner.
QPoint inside(CTarnDlg& dlg, CRect group)
{
    dlg.MapDialogRect(group);
    return QPoint(group.left + 4, group.top + 12);
}

TEST_F(TarnDlgTest, ADroppedFileGoesToTheFileFieldOfItsGroup)
{
    const QString first = dir.filePath(QStringLiteral(u"第一.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    enum class On { Control, Group };
    const struct {
        const char* name;
        On on;
        int control; // the control dropped on, or the group's id below
        QList<QUrl> urls;
        QString replaceField;
        QString appendField;
    } cases[] = {
        {"on the file field of find and replace", On::Control, IDC_REPLACE_FILE, {QUrl::fromLocalFile(first)}, first, {}},
        {"on the search text", On::Control, IDC_FIND_TEXT, {QUrl::fromLocalFile(first)}, first, {}},
        {"on the group of find and replace", On::Group, IDC_FIND_REPLACE, {QUrl::fromLocalFile(first)}, first, {}},
        {"on the file field of append", On::Control, IDC_APPEND_FILE, {QUrl::fromLocalFile(first)}, {}, first},
        {"on the content", On::Control, IDC_APPEND_TEXT, {QUrl::fromLocalFile(first)}, {}, first},
        {"on the group of append", On::Group, IDC_APPEND_BUTTON, {QUrl::fromLocalFile(first)}, {}, first},
        {"two files: the first", On::Control, IDC_APPEND_FILE, {QUrl::fromLocalFile(second), QUrl::fromLocalFile(first)}, {}, second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runDialog([&](CTarnDlg& dlg, QWidget* window) {
            QMimeData mime;
            mime.setUrls(c.urls);
            mime.setText(c.urls.front().toString());
            const bool dropped = c.on == On::Control
                ? dropOn(item(dlg, c.control), QPoint(5, 5), mime)
                : dropOn(window, inside(dlg, c.control == IDC_FIND_REPLACE ? kReplaceGroupBox : kAppendGroupBox), mime);
            EXPECT_TRUE(dropped);
            EXPECT_EQ(text(dlg, IDC_REPLACE_FILE), c.replaceField);
            EXPECT_EQ(text(dlg, IDC_APPEND_FILE), c.appendField);
            // Only the file field changes; the edit dropped on keeps its text.
            EXPECT_EQ(text(dlg, IDC_FIND_TEXT), QString());
            EXPECT_EQ(text(dlg, IDC_APPEND_TEXT), QString());
        });
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TarnDlgTest, DropsOfOtherThingsAreLeftToTheControls)
{
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        // Text dropped on an edit is text, as ever.
        QMimeData words;
        words.setText(QStringLiteral("needle"));
        EXPECT_TRUE(dropOn(item(dlg, IDC_FIND_TEXT), QPoint(5, 5), words));
        EXPECT_EQ(text(dlg, IDC_FIND_TEXT), QStringLiteral("needle"));

        // An address that is no file of this computer is not taken for one.
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("http://tarn.example/a.txt"))});
        dropOn(item(dlg, IDC_REPLACE_FILE), QPoint(5, 5), web);
        EXPECT_EQ(text(dlg, IDC_REPLACE_FILE), QString());

        // A file dropped outside both groups goes nowhere.
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.txt")))});
        const QWidget* exit = item(dlg, IDOK);
        dropOn(window, exit->geometry().center() - QPoint(exit->width(), 0), file);
        EXPECT_EQ(text(dlg, IDC_REPLACE_FILE), QString());
        EXPECT_EQ(text(dlg, IDC_APPEND_FILE), QString());
    });
}

} // namespace
