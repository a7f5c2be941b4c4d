/*
 * Tests the CFileDialog layer over QFileDialog. qtNameFilters turns a pipe-separated filter string
 * into Qt name filters, and pathNameOf reduces the chosen files to a single path. A real dialog,
 * driven by ModalDriver, is checked for its file mode and filters and for the path that
 * GetPathName returns after accept or reject.
 */
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "tests/platform/ModalDriver.h"

namespace {

TEST(FileDialog, FilterPairsBecomeQtNameFilters)
{
    // Each pair's label stays as written and its patterns follow in parentheses: ';' turns into
    // spaces and *.* into *, so a file without a dot, such as "b" below, still matches. An empty
    // string gives no filters.
    EXPECT_EQ(platform::qtNameFilters("All Files (*.*)|*.*||"), QStringList{QStringLiteral("All Files (*.*) (*)")});
    EXPECT_EQ(platform::qtNameFilters("Text (*.txt;*.log)|*.txt;*.log|All Files (*.*)|*.*||"),
              (QStringList{QStringLiteral("Text (*.txt;*.log) (*.txt *.log)"), QStringLiteral("All Files (*.*) (*)")}));
    EXPECT_TRUE(platform::qtNameFilters("").isEmpty());
}

// One file gives its own path; several give the folder that holds them, which is "/" for files at
// the root.
TEST(FileDialog, PathNameIsTheFileOrTheFolderOfSeveral)
{
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string path;
    } cases[] = {
        {"none", {}, ""},
        {"one file", {"/home/u/a.txt"}, "/home/u/a.txt"},
        {"two files", {"/home/u/a.txt", "/home/u/b.txt"}, "/home/u"},
        {"two files at the root", {"/a", "/b"}, "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::pathNameOf(c.files), c.path) << c.name;
}

TEST(FileDialog, RealDialogOffersEveryFileAndReturnsTheFolderOfSeveral)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.txt", "b", "c.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        QString typed;
        std::intptr_t result;
        std::string path;
    } cases[] = {
        {"a name without a dot", QStringLiteral("b"), IDOK, QFile::encodeName(dir.filePath(QStringLiteral("b"))).toStdString()},
        {"two files", QStringLiteral("\"a.txt\" \"c.txt\""), IDOK, QFile::encodeName(dir.path()).toStdString()},
        {"cancelled", {}, IDCANCEL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // OFN_ALLOWMULTISELECT on an open dialog is expected to give QFileDialog::ExistingFiles,
        // as the step's first check confirms.
        CFileDialog dlg(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "All Files (*.*)|*.*||");
        dlg.SetTitle("My File Dialog");
        ModalDriver driver;
        driver.then(ModalDriver::modalTitled(QStringLiteral("My File Dialog")), [&](QWidget* w) {
            auto* fd = static_cast<QFileDialog*>(w);
            EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFiles);
            EXPECT_EQ(fd->nameFilters(), QStringList{QStringLiteral("All Files (*.*) (*)")});
            if (c.typed.isEmpty()) {
                fd->reject();
                return;
            }
            fd->setDirectory(dir.path());
            // The names are typed into the dialog's fileNameEdit and accept is invoked, so the
            // dialog parses the quoted list as it would for a user.
            fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
            QMetaObject::invokeMethod(fd, "accept");
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        // The path is compared as QFile::encodeName bytes; a cancelled dialog leaves it empty.
        EXPECT_EQ(dlg.GetPathName(), c.path);
        EXPECT_TRUE(driver.done());
    }
}

} // namespace
