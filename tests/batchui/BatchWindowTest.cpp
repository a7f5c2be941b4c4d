// The 批量替换 window driven as a user would, against the many-file library
// on small trees: what the preview lists, that only the checked files are
// rewritten, that a file changed since the preview is left alone, that a
// failure is told and can be found, that 停止 holds in both phases, that a
// regular expression is compiled before anything runs, and that the fields
// are remembered across a restart.

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "batchui/BatchWindow.h"
#include "batchui/DiffView.h"
#include "batchui/FileListModel.h"
#include "batchui/SummaryDialog.h"
#include "tests/textops/FileBytes.h"
#include "tests/textops/TempFolder.h"
#include "textops/durable/TargetFile.h"

namespace fs = std::filesystem;
using batchui::BatchWindow;
using batchui::FileListModel;

// Readable failures for texts (found by GoogleTest in QString's namespace).
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// 服务器=旧地址 / 端口=80 / 备用服务器=旧地址, in GBK with CR LF.
const std::string kGbkIni = "\xB7\xFE\xCE\xF1\xC6\xF7=\xBE\xC9\xB5\xD8\xD6\xB7\r\n\xB6\xCB\xBF\xDA=80\r\n"
                            "\xB1\xB8\xD3\xC3\xB7\xFE\xCE\xF1\xC6\xF7=\xBE\xC9\xB5\xD8\xD6\xB7\r\n";
const std::string kGbkIniReplaced = "\xB7\xFE\xCE\xF1\xC6\xF7=\xD0\xC2\xB5\xD8\xD6\xB7\r\n\xB6\xCB\xBF\xDA=80\r\n"
                                    "\xB1\xB8\xD3\xC3\xB7\xFE\xCE\xF1\xC6\xF7=\xD0\xC2\xB5\xD8\xD6\xB7\r\n";
const std::string kUtf8Yaml = "名称: 旧地址\n说明: 旧地址在此。\n";

// A file held locked as another Tarn holds it while it works on it.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

class BatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window remembers its fields in a folder of the test's own.
        ASSERT_TRUE(config_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    }

    // A tree of GBK and UTF-8 files with one of each kind that is left alone,
    // in a git work tree.
    void makeTree()
    {
        for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
                 {"conf/a.ini", kGbkIni},
                 {"conf/b.yaml", kUtf8Yaml},
                 {"docs/c.txt", "nothing here\r\n"},
                 {"docs/e.bin", std::string("bin\0ary", 7)},
                 {"docs/build.log", "\xBE\xC9\xB5\xD8\xD6\xB7\r\n"},
                 {".hidden.txt", "\xBE\xC9\xB5\xD8\xD6\xB7\r\n"},
             }) {
            fs::create_directories(fs::path(tree(name)).parent_path());
            writeBytes(tree(name), bytes);
        }
        ASSERT_EQ(std::system(("cd '" + tree("") + "' && git init -q . && printf '*.log\\n' > .gitignore").c_str()), 0);
    }

    std::string tree(const std::string& name) const { return folder_.path() + "/tree/" + name; }

    std::unique_ptr<BatchWindow> window(const std::string& folder, const QString& find, const QString& replacement)
    {
        auto w = std::make_unique<BatchWindow>();
        w->setFolder(QString::fromStdString(folder));
        w->findBox()->setEditText(find);
        w->replaceBox()->setEditText(replacement);
        return w;
    }

    static bool waitIdle(BatchWindow& w)
    {
        return QTest::qWaitFor([&] { return w.phase() == BatchWindow::Phase::Idle; }, 30000);
    }

    static QModelIndex row(BatchWindow& w, const QString& shown)
    {
        FileListModel* m = w.model();
        for (int r = 0; r < m->fileCount(); ++r) {
            if (m->fileAt(m->index(r, 0))->shown == shown)
                return m->index(r, 0);
        }
        ADD_FAILURE() << "no row " << shown.toStdString();
        return {};
    }

    // The rows of a group: "path: reason".
    static QStringList groupRows(BatchWindow& w, FileListModel::Group group)
    {
        FileListModel* m = w.model();
        QStringList rows;
        const QModelIndex parent = m->groupIndex(group);
        for (int r = 0; r < m->rowCount(parent); ++r)
            rows << m->index(r, FileListModel::FileColumn, parent).data().toString() + QStringLiteral(": ") +
                        m->index(r, FileListModel::NoteColumn, parent).data().toString();
        return rows;
    }

    // Runs `action`; a message box it opens is read and closed, by the button
    // of that text when one is named. Returns its text, or nothing when no
    // box came.
    static QString messageDuring(const std::function<void()>& action, const QString& button = {})
    {
        QString text;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                if (button.isEmpty()) {
                    box->accept();
                    return;
                }
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == button)
                        b->click();
                }
            }
        });
        poll.start();
        action();
        return text;
    }

    TempFolder folder_;
    QTemporaryDir config_;
};

TEST_F(BatchWindowTest, PreviewListsTheFilesToChangeAndGroupsTheOthers)
{
    makeTree();
    auto w = window(tree(""), QStringLiteral(u"旧地址"), QStringLiteral(u"新地址"));
    w->show();
    // Enter in 查找 runs the preview.
    QTest::keyClick(w->findBox()->lineEdit(), Qt::Key_Return);
    EXPECT_NE(w->phase(), BatchWindow::Phase::Idle);
    ASSERT_TRUE(waitIdle(*w));

    FileListModel* m = w->model();
    ASSERT_EQ(m->fileCount(), 2);
    const struct {
        QString file, encoding, count;
    } rows[] = {{QStringLiteral("conf/a.ini"), QStringLiteral("GBK"), QStringLiteral("2")},
                {QStringLiteral("conf/b.yaml"), QStringLiteral("UTF-8"), QStringLiteral("2")}};
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(m->index(r, FileListModel::FileColumn).data(), rows[r].file);
        EXPECT_EQ(m->index(r, FileListModel::EncodingColumn).data(), rows[r].encoding);
        EXPECT_EQ(m->index(r, FileListModel::CountColumn).data(), rows[r].count);
        EXPECT_EQ(m->index(r, FileListModel::FileColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    }
    EXPECT_EQ(m->unchangedCount(), 1); // docs/c.txt
    EXPECT_EQ(groupRows(*w, FileListModel::Group::Skipped),
              (QStringList{QStringLiteral(u".git: Git 仓库的内部文件夹"), QStringLiteral(u".gitignore: 隐藏文件"),
                           QStringLiteral(u".hidden.txt: 隐藏文件"), QStringLiteral(u"docs/build.log: 被 .gitignore 忽略"),
                           QStringLiteral(u"docs/e.bin: 二进制文件")}));
    EXPECT_FALSE(w->fileList()->isExpanded(m->groupIndex(FileListModel::Group::Skipped)));
    EXPECT_EQ(m->groupSize(FileListModel::Group::Failed), 0);
    EXPECT_TRUE(w->replaceButton()->isEnabled());
    EXPECT_TRUE(w->statusLabel()->text().startsWith(QStringLiteral(u"预览完成：2 个文件中共有 4 处可以替换")))
        << w->statusLabel()->text().toStdString();

    // The first file shows its changed lines, as they are and as they would be.
    const QString diff = w->diffView()->toPlainText();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"1 − 服务器=旧地址"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"  + 服务器=新地址"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"3 − 备用服务器=旧地址"))) << diff.toStdString();
    EXPECT_FALSE(diff.contains(QStringLiteral(u"端口"))) << diff.toStdString();
    // A skipped file shows why.
    w->fileList()->setCurrentIndex(m->index(4, 0, m->groupIndex(FileListModel::Group::Skipped)));
    EXPECT_TRUE(w->diffView()->toPlainText().contains(QStringLiteral(u"二进制文件")));

    // Nothing was written.
    EXPECT_EQ(readBytes(tree("conf/a.ini")), kGbkIni);
    EXPECT_EQ(readBytes(tree("conf/b.yaml")), kUtf8Yaml);
}

TEST_F(BatchWindowTest, ReplaceRewritesTheCheckedFilesOnly)
{
    makeTree();
    auto w = window(tree(""), QStringLiteral(u"旧地址"), QStringLiteral(u"新地址"));
    w->backupBox()->setChecked(true);
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    FileListModel* m = w->model();
    ASSERT_TRUE(m->setData(row(*w, QStringLiteral("conf/b.yaml")), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m->checkedCount(), 1);

    QTest::mouseClick(w->replaceButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(readBytes(tree("conf/a.ini")), kGbkIniReplaced);
    EXPECT_EQ(readBytes(tree("conf/a.ini.bak")), kGbkIni);
    EXPECT_EQ(readBytes(tree("conf/b.yaml")), kUtf8Yaml);
    EXPECT_FALSE(fs::exists(tree("conf/b.yaml.bak")));
    EXPECT_EQ(m->index(row(*w, QStringLiteral("conf/a.ini")).row(), FileListModel::NoteColumn).data(),
              QStringLiteral(u"已替换 2 处"));
    // The preview is spent: a new one comes before another replace.
    EXPECT_FALSE(w->replaceButton()->isEnabled());
    EXPECT_EQ(m->flags(row(*w, QStringLiteral("conf/b.yaml"))) & Qt::ItemIsUserCheckable, Qt::NoItemFlags);

    ASSERT_NE(w->summaryDialog(), nullptr);
    const QString summary = w->summaryDialog()->findChild<QLabel*>()->text();
    EXPECT_EQ(summary, QStringLiteral(u"已改动 1 个文件，共替换 2 处。\n没有勾选的 1 个文件没有改动。"));
}

// A UTF-16 file is listed with its byte order, shown as its text, and
// written back in UTF-16 with its mark and line ends.
TEST_F(BatchWindowTest, Utf16FilesAreListedShownAndReplaced)
{
    // 名称=旧地址 CR LF 𝄞 CR LF, UTF-16 LE with a mark.
    const std::string before("\xFF\xFE\x0D\x54\xF0\x79=\0\xE7\x65\x30\x57\x40\x57\r\0\n\0\x34\xD8\x1E\xDD\r\0\n\0", 26);
    const std::string after("\xFF\xFE\x0D\x54\xF0\x79=\0\xB0\x65\x30\x57\x40\x57\r\0\n\0\x34\xD8\x1E\xDD\r\0\n\0", 26);
    writeBytes(folder_.path() + "/export.reg", before);
    auto w = window(folder_.path(), QStringLiteral(u"旧地址"), QStringLiteral(u"新地址"));
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    FileListModel* m = w->model();
    ASSERT_EQ(m->fileCount(), 1);
    EXPECT_EQ(m->index(0, FileListModel::EncodingColumn).data(), QStringLiteral("UTF-16 LE"));
    w->fileList()->setCurrentIndex(m->index(0, 0));
    const QString diff = w->diffView()->toPlainText();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"export.reg（UTF-16 LE，1 处）"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"1 − 名称=旧地址"))) << diff.toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"  + 名称=新地址"))) << diff.toStdString();

    w->replace();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(readBytes(folder_.path() + "/export.reg"), after);
}

// The encoding chosen reads and writes every file in it, as tarn-cli's
// --encoding does: a UTF-16 file without a mark, which 自动 takes for binary,
// is replaced as UTF-16; an ASCII file gets the replacement in the encoding
// chosen; a file that is not valid in it is refused and left as it was.
TEST_F(BatchWindowTest, EncodingChosenReadsAndWritesEveryFileInIt)
{
    // 名称=旧地址 CR LF in UTF-16 LE and BE, without a mark.
    const std::string le("\x0D\x54\xF0\x79=\0\xE7\x65\x30\x57\x40\x57\r\0\n\0", 16);
    const std::string leNew("\x0D\x54\xF0\x79=\0\xB0\x65\x30\x57\x40\x57\r\0\n\0", 16);
    const std::string be("\x54\x0D\x79\xF0\0=\x65\xE7\x57\x30\x57\x40\0\r\0\n", 16);
    const std::string beNew("\x54\x0D\x79\xF0\0=\x65\xB0\x57\x30\x57\x40\0\r\0\n", 16);
    const struct {
        const char* name;
        QString encoding;
        std::string before;
        QString find, replacement;
        std::string after; // empty: left alone
        QString listed;    // the encoding listed, or the reason it was left alone
    } cases[] = {
        {"UTF-16 without a mark, found from the bytes", QStringLiteral(u"自动"), le, QStringLiteral(u"旧"),
         QStringLiteral(u"新"), "", QStringLiteral(u"二进制文件")},
        {"UTF-16 LE chosen", QStringLiteral("UTF-16 LE"), le, QStringLiteral(u"旧"), QStringLiteral(u"新"), leNew,
         QStringLiteral("UTF-16 LE")},
        {"UTF-16 BE chosen", QStringLiteral("UTF-16 BE"), be, QStringLiteral(u"旧"), QStringLiteral(u"新"), beNew,
         QStringLiteral("UTF-16 BE")},
        {"ASCII file, UTF-8 chosen", QStringLiteral("UTF-8"), "name=old\n", QStringLiteral("old"),
         QStringLiteral(u"新"), "name=\xE6\x96\xB0\n", QStringLiteral("UTF-8")},
        {"ASCII file, GBK chosen", QStringLiteral("GBK"), "name=old\n", QStringLiteral("old"), QStringLiteral(u"新"),
         "name=\xD0\xC2\n", QStringLiteral("GBK")},
        {"GBK file, UTF-8 chosen", QStringLiteral("UTF-8"), kGbkIni, QStringLiteral(u"旧地址"),
         QStringLiteral(u"新地址"), "", QStringLiteral(u"不是")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.before);
        auto w = window(folder_.path(), c.find, c.replacement);
        const int index = w->encodingBox()->findText(c.encoding);
        ASSERT_GE(index, 0);
        w->encodingBox()->setCurrentIndex(index);
        w->preview();
        ASSERT_TRUE(waitIdle(*w));
        FileListModel* m = w->model();
        if (c.after.empty()) {
            EXPECT_EQ(m->fileCount(), 0);
            const FileListModel::Group group = m->groupSize(FileListModel::Group::Skipped) > 0
                                                   ? FileListModel::Group::Skipped
                                                   : FileListModel::Group::Failed;
            const QStringList left = groupRows(*w, group);
            ASSERT_EQ(left.size(), 1);
            EXPECT_TRUE(left.front().startsWith(QStringLiteral("f.txt: ")) && left.front().contains(c.listed))
                << left.front().toStdString();
            EXPECT_EQ(readBytes("f.txt"), c.before);
            continue;
        }
        ASSERT_EQ(m->fileCount(), 1);
        EXPECT_EQ(m->index(0, FileListModel::EncodingColumn).data(), c.listed);
        w->replace();
        ASSERT_TRUE(waitIdle(*w));
        EXPECT_EQ(readBytes("f.txt"), c.after);
    }
}

// Changing the encoding after a preview asks for a new one; each window
// starts with 自动.
TEST_F(BatchWindowTest, EncodingChangedAfterThePreviewAsksForANewOne)
{
    writeBytes("f.txt", "old\n");
    auto w = window(folder_.path(), QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(w->encodingBox()->currentText(), QStringLiteral(u"自动"));
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_TRUE(w->replaceButton()->isEnabled());
    w->encodingBox()->setCurrentIndex(w->encodingBox()->findText(QStringLiteral("UTF-8")));
    EXPECT_FALSE(w->replaceButton()->isEnabled());
    EXPECT_TRUE(w->statusLabel()->text().contains(QStringLiteral(u"请重新预览"))) << w->statusLabel()->text().toStdString();
    w->close();
    BatchWindow again;
    EXPECT_EQ(again.encodingBox()->currentText(), QStringLiteral(u"自动"));
}

// Changes too large to keep whole still show: the first lines of a long run
// of changed lines, and a long line around its change; a change far along a
// line is scrolled into sight.
TEST_F(BatchWindowTest, DiffShowsLongRunsAndLongLines)
{
    // Whether `text` in the diff view is in sight.
    auto inSight = [](batchui::DiffView* view, const QString& text) {
        const QTextCursor found = view->document()->find(text);
        return !found.isNull() && view->viewport()->rect().contains(view->cursorRect(found).center());
    };
    std::string lines;
    for (int k = 0; k < 10000; ++k)
        lines += "旧地址 " + std::to_string(k) + " " + std::string(100, 'x') + "\n";
    writeBytes("lines.txt", lines);
    // A minified line of 960 KB with the text in its middle.
    std::string half;
    for (int k = 0; k < 60000; ++k)
        half += "var a=1;";
    writeBytes("min.js", half + "旧地址" + half + "\n");
    // A line short enough to show whole, with the text at its end.
    writeBytes("wide.txt", std::string(3000, 'x') + "旧地址\n");
    auto w = window(folder_.path(), QStringLiteral(u"旧地址"), QStringLiteral(u"新的地址"));
    w->show();
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_EQ(w->model()->fileCount(), 3);

    w->fileList()->setCurrentIndex(row(*w, QStringLiteral("lines.txt")));
    QString diff = w->diffView()->toPlainText();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"\n   1 − 旧地址 0 xxx"))) << diff.left(300).toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"\n1000 − 旧地址 999 xxx"))) << diff.right(300).toStdString();
    EXPECT_TRUE(diff.endsWith(QStringLiteral(u"……另有 9000 处改动没有列出。"))) << diff.right(300).toStdString();

    w->fileList()->setCurrentIndex(row(*w, QStringLiteral("min.js")));
    diff = w->diffView()->toPlainText();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"\n1 − …"))) << diff.left(300).toStdString();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"var a=1;旧地址var a=1;"))) << diff.toStdString().substr(0, 300);
    EXPECT_TRUE(diff.contains(QStringLiteral(u"var a=1;新的地址var a=1;"))) << diff.toStdString().substr(0, 300);
    EXPECT_TRUE(diff.contains(QStringLiteral(u"var a=1;…"))) << diff.toStdString().substr(0, 300);
    EXPECT_FALSE(diff.contains(QStringLiteral(u"另有")));
    EXPECT_LT(diff.size(), 2500);
    EXPECT_TRUE(inSight(w->diffView(), QStringLiteral(u"旧地址")));

    w->fileList()->setCurrentIndex(row(*w, QStringLiteral("wide.txt")));
    EXPECT_GT(w->diffView()->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(inSight(w->diffView(), QStringLiteral(u"旧地址")));
}

// A regular expression with a capture group over GBK and UTF-8 files: the
// preview lists and shows what the replace then writes.
TEST_F(BatchWindowTest, RegexWithACaptureGroupIsPreviewedAndReplaced)
{
    makeTree();
    // 名称=旧地址 / 说明 =旧地址: the second has no word character before "=".
    const std::string utf8 = "名称=旧地址\n说明 =旧地址\n";
    writeBytes(tree("conf/d.txt"), utf8);
    auto w = window(tree(""), QStringLiteral(u"(\\w+)=旧"), QStringLiteral(u"$1=新"));
    EXPECT_FALSE(w->multilineBox()->isEnabled());
    w->regexBox()->setChecked(true);
    EXPECT_TRUE(w->multilineBox()->isEnabled());
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    FileListModel* m = w->model();
    ASSERT_EQ(m->fileCount(), 2);
    EXPECT_EQ(m->index(row(*w, QStringLiteral("conf/a.ini")).row(), FileListModel::CountColumn).data(), QStringLiteral("2"));
    EXPECT_EQ(m->index(row(*w, QStringLiteral("conf/d.txt")).row(), FileListModel::CountColumn).data(), QStringLiteral("1"));
    w->fileList()->setCurrentIndex(row(*w, QStringLiteral("conf/d.txt")));
    const QString diff = w->diffView()->toPlainText();
    EXPECT_TRUE(diff.contains(QStringLiteral(u"  + 名称=新地址"))) << diff.toStdString();
    EXPECT_FALSE(diff.contains(QStringLiteral(u"说明"))) << diff.toStdString();
    EXPECT_EQ(readBytes(tree("conf/a.ini")), kGbkIni);

    // Turning the box off and on again asks for a new preview.
    w->regexBox()->setChecked(false);
    w->regexBox()->setChecked(true);
    EXPECT_FALSE(w->replaceButton()->isEnabled());
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    QTest::mouseClick(w->replaceButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(readBytes(tree("conf/a.ini")), kGbkIniReplaced);
    EXPECT_EQ(readBytes(tree("conf/d.txt")), "名称=新地址\n说明 =旧地址\n");
    EXPECT_EQ(readBytes(tree("conf/b.yaml")), kUtf8Yaml);
    EXPECT_EQ(readBytes(tree("docs/build.log")), "\xBE\xC9\xB5\xD8\xD6\xB7\r\n");
}

// A pattern or a replacement that cannot be used is refused before anything
// runs: the box names the error and its place, and the cursor goes there.
TEST_F(BatchWindowTest, RegexThatCannotBeUsedIsRefused)
{
    const struct {
        const char* name;
        QString find, replacement, expected;
        bool inPattern;
        int cursor;
    } cases[] = {
        {"unclosed group", QStringLiteral("hel(lo"), QStringLiteral("x"),
         QStringLiteral(u"查找的内容不是可用的正则表达式：missing closing parenthesis（位置 7）"), true, 6},
        {"after Chinese text", QStringLiteral(u"旧地址[a"), QStringLiteral("x"),
         QStringLiteral(u"查找的内容不是可用的正则表达式：missing terminating ] for character class（位置 6）"), true, 5},
        {"group the pattern lacks", QStringLiteral(u"(旧)地址"), QStringLiteral(u"新$2"),
         QStringLiteral(u"替换为的内容不能用于这个正则表达式"), false, 1},
    };
    writeBytes("hello.txt", "hello 旧地址\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window(folder_.path(), c.find, c.replacement);
        w->regexBox()->setChecked(true);
        w->show();
        const QString message = messageDuring([&] { w->preview(); });
        EXPECT_TRUE(message.startsWith(c.expected)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral(u"没有改动任何文件。"))) << message.toStdString();
        EXPECT_EQ(w->phase(), BatchWindow::Phase::Idle);
        EXPECT_EQ(w->model()->fileCount(), 0);
        EXPECT_TRUE(w->statusLabel()->text().isEmpty()) << w->statusLabel()->text().toStdString();
        EXPECT_FALSE(w->replaceButton()->isEnabled());
        QComboBox* field = c.inPattern ? w->findBox() : w->replaceBox();
        EXPECT_EQ(w->focusWidget(), field);
        EXPECT_EQ(field->lineEdit()->cursorPosition(), c.cursor);
    }
    EXPECT_EQ(readBytes("hello.txt"), "hello 旧地址\n");
}

// Match case and multi-line with the regular expression on.
TEST_F(BatchWindowTest, RegexHonoursMatchCaseAndMultiline)
{
    const struct {
        const char* name;
        std::string before;
        QString find, replacement;
        bool matchCase, multiline;
        std::string after;
    } cases[] = {
        {"case ignored", "Hello hello HELLO\n", QStringLiteral("h(el)lo"), QStringLiteral("[$1]"), false, false,
         "[el] [el] [EL]\n"},
        {"case matched", "Hello hello HELLO\n", QStringLiteral("h(el)lo"), QStringLiteral("[$1]"), true, false,
         "Hello [el] HELLO\n"},
        {"line by line", "a\\\nb\n", QStringLiteral("\\\\\\R"), QStringLiteral(" "), false, false, "a\\\nb\n"},
        {"across lines", "a\\\nb\n", QStringLiteral("\\\\\\R"), QStringLiteral(" "), false, true, "a b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("f.txt", c.before);
        auto w = window(folder_.path(), c.find, c.replacement);
        w->regexBox()->setChecked(true);
        w->matchCaseBox()->setChecked(c.matchCase);
        w->multilineBox()->setChecked(c.multiline);
        w->preview();
        ASSERT_TRUE(waitIdle(*w));
        if (c.after == c.before) {
            EXPECT_EQ(w->model()->fileCount(), 0);
            EXPECT_EQ(w->model()->unchangedCount(), 1);
            continue;
        }
        w->replace();
        ASSERT_TRUE(waitIdle(*w));
        EXPECT_EQ(readBytes("f.txt"), c.after);
    }
}

TEST_F(BatchWindowTest, FileChangedSinceThePreviewIsLeftAlone)
{
    makeTree();
    writeBytes(tree("docs/gone.txt"), kUtf8Yaml);
    auto w = window(tree(""), QStringLiteral(u"旧地址"), QStringLiteral(u"新地址"));
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    // Another program writes to one file: it still holds the text, one byte
    // more; and deletes another.
    const std::string edited = kUtf8Yaml + "x";
    writeBytes(tree("conf/b.yaml"), edited);
    fs::remove(tree("docs/gone.txt"));

    w->replace();
    ASSERT_TRUE(waitIdle(*w));
    EXPECT_EQ(readBytes(tree("conf/b.yaml")), edited);
    EXPECT_EQ(readBytes(tree("conf/a.ini")), kGbkIniReplaced);
    EXPECT_EQ(w->model()->index(row(*w, QStringLiteral("conf/b.yaml")).row(), FileListModel::NoteColumn).data(),
              QStringLiteral(u"预览后文件被改动过，未替换"));
    EXPECT_EQ(w->model()->index(row(*w, QStringLiteral("docs/gone.txt")).row(), FileListModel::NoteColumn).data(),
              QStringLiteral(u"预览后文件已不在，未替换"));
    EXPECT_FALSE(fs::exists(tree("docs/gone.txt")));
    ASSERT_NE(w->summaryDialog(), nullptr);
    EXPECT_EQ(w->summaryDialog()->findChild<QLabel*>()->text(),
              QStringLiteral(u"已改动 1 个文件，共替换 2 处。\n跳过 2 个文件（预览后被改动 1 个，预览后已不在 1 个），没有改动。"));
}

// A file that fails is told with its reason, and choosing it in the summary
// shows it in the list.
TEST_F(BatchWindowTest, FailureIsToldWithItsReasonAndCanBeChosen)
{
    makeTree();
    auto w = window(tree(""), QStringLiteral(u"旧地址"), QStringLiteral(u"新地址"));
    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    const auto previous = textops::TargetFile::setLockWaitLimit(std::chrono::milliseconds(100));
    {
        HeldLock lock(tree("conf/a.ini"));
        w->replace();
        ASSERT_TRUE(waitIdle(*w));
    }
    textops::TargetFile::setLockWaitLimit(previous);
    EXPECT_EQ(readBytes(tree("conf/a.ini")), kGbkIni);
    EXPECT_NE(readBytes(tree("conf/b.yaml")), kUtf8Yaml);

    ASSERT_NE(w->summaryDialog(), nullptr);
    QTreeWidget* failures = w->summaryDialog()->failureTable();
    ASSERT_NE(failures, nullptr);
    ASSERT_EQ(failures->topLevelItemCount(), 1);
    EXPECT_EQ(failures->topLevelItem(0)->text(0), QStringLiteral("conf/a.ini"));
    EXPECT_EQ(failures->topLevelItem(0)->text(1), QStringLiteral(u"该文件正被其他程序使用，等待超时。文件没有改动。"));
    w->fileList()->setCurrentIndex(row(*w, QStringLiteral("conf/b.yaml")));
    failures->setCurrentItem(nullptr);
    failures->setCurrentItem(failures->topLevelItem(0));
    EXPECT_EQ(w->fileList()->currentIndex(), row(*w, QStringLiteral("conf/a.ini")));
    EXPECT_TRUE(w->diffView()->toPlainText().contains(QStringLiteral(u"失败：该文件正被其他程序使用")));
}

// 停止 in both phases, with one worker that waits on a file another program
// holds: the preview lists what was found before it; the replace leaves done
// the files before it, and the one in hand and those after as they were.
TEST_F(BatchWindowTest, StopHoldsInBothPhases)
{
    fs::create_directory("flat");
    for (int k = 0; k < 6; ++k)
        writeBytes("flat/f" + std::to_string(k) + ".txt", "hello\n");
    const std::string folder = folder_.path() + "/flat";
    auto w = window(folder, QStringLiteral("hello"), QStringLiteral("bye"));
    w->setJobs(1);
    {
        HeldLock lock("flat/f3.txt");
        w->preview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->model()->fileCount() == 3; }, 30000));
        EXPECT_EQ(w->phase(), BatchWindow::Phase::Previewing);
        QTest::mouseClick(w->stopButton(), Qt::LeftButton);
        ASSERT_TRUE(waitIdle(*w));
    }
    EXPECT_EQ(w->model()->fileCount(), 3);
    EXPECT_EQ(w->model()->groupSize(FileListModel::Group::Failed), 0); // the one in hand was not looked at
    EXPECT_TRUE(w->statusLabel()->text().startsWith(QStringLiteral(u"预览已停止"))) << w->statusLabel()->text().toStdString();

    w->preview();
    ASSERT_TRUE(waitIdle(*w));
    ASSERT_EQ(w->model()->fileCount(), 6);
    {
        HeldLock lock("flat/f3.txt");
        w->replace();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w->model()->fileAt(w->model()->index(2, 0))->result == FileListModel::Result::Replaced; }, 30000));
        EXPECT_EQ(w->phase(), BatchWindow::Phase::Replacing);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitIdle(*w));
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(readBytes("flat/f" + std::to_string(k) + ".txt"), k < 3 ? "bye\n" : "hello\n") << k;
    EXPECT_EQ(entriesOf("flat").size(), 6u); // no work file left
    const QStringList notes = [&] {
        QStringList n;
        for (int r = 0; r < 6; ++r)
            n << w->model()->index(r, FileListModel::NoteColumn).data().toString();
        return n;
    }();
    EXPECT_EQ(notes, (QStringList{QStringLiteral(u"已替换 1 处"), QStringLiteral(u"已替换 1 处"), QStringLiteral(u"已替换 1 处"),
                                  QStringLiteral(u"已停止，未改动"), QStringLiteral(u"已停止，未处理"),
                                  QStringLiteral(u"已停止，未处理")}));
    ASSERT_NE(w->summaryDialog(), nullptr);
    EXPECT_EQ(w->summaryDialog()->findChild<QLabel*>()->text(),
              QStringLiteral(u"已改动 3 个文件，共替换 3 处。\n替换已停止：3 个勾选的文件没有处理，保持原样。"));
}

// Closing the window while a replace writes files asks first: to go on
// leaves the replace running to its end; to stop stops it as 停止 does, and
// the window closes once the summary, which names the files left as they
// were, has been read; a replace that ends before the answer closes the
// question, and the window closes after its summary. A preview closes at once.
TEST_F(BatchWindowTest, ClosingDuringAReplaceAsksFirst)
{
    fs::create_directory("flat");
    const std::string folder = folder_.path() + "/flat";
    const struct {
        const char* name;
        QString answer; // none: the replace ends first
        bool stopped, closes;
    } cases[] = {
        {"go on", QStringLiteral(u"继续替换(&K)"), false, false},
        {"stop and close", QStringLiteral(u"停止并关闭(&S)"), true, true},
        {"the replace ends first", QString(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 6; ++k)
            writeBytes("flat/f" + std::to_string(k) + ".txt", "hello\n");
        auto w = window(folder, QStringLiteral("hello"), QStringLiteral("bye"));
        w->setJobs(1);
        w->show();
        w->preview();
        ASSERT_TRUE(waitIdle(*w));
        auto lock = std::make_unique<HeldLock>("flat/f3.txt");
        w->replace();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w->model()->fileAt(w->model()->index(2, 0))->result == FileListModel::Result::Replaced; }, 30000));
        if (c.answer.isEmpty())
            QTimer::singleShot(100, [&] { lock.reset(); });
        const QString question = messageDuring([&] { w->close(); }, c.answer.isEmpty() ? QStringLiteral("-") : c.answer);
        EXPECT_TRUE(question.startsWith(QStringLiteral(u"替换正在进行"))) << question.toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->closing(), c.closes);
        if (c.stopped) {
            ASSERT_TRUE(waitIdle(*w));
        } else if (!c.answer.isEmpty()) {
            EXPECT_EQ(w->phase(), BatchWindow::Phase::Replacing);
        }
        lock.reset();
        ASSERT_TRUE(waitIdle(*w));
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(readBytes("flat/f" + std::to_string(k) + ".txt"), !c.stopped || k < 3 ? "bye\n" : "hello\n") << k;
        ASSERT_NE(w->summaryDialog(), nullptr);
        EXPECT_TRUE(w->isVisible());
        QTreeWidget* untouched = w->summaryDialog()->untouchedTable();
        if (c.stopped) {
            EXPECT_TRUE(w->summaryDialog()->findChild<QLabel*>()->text().endsWith(
                QStringLiteral(u"替换已停止：3 个勾选的文件没有处理，保持原样。")));
            ASSERT_NE(untouched, nullptr);
            QStringList rows;
            for (int r = 0; r < untouched->topLevelItemCount(); ++r)
                rows << untouched->topLevelItem(r)->text(0) + QStringLiteral(": ") + untouched->topLevelItem(r)->text(1);
            EXPECT_EQ(rows, (QStringList{QStringLiteral(u"f3.txt: 已停止，未改动"), QStringLiteral(u"f4.txt: 已停止，未处理"),
                                         QStringLiteral(u"f5.txt: 已停止，未处理")}));
        } else {
            EXPECT_EQ(untouched, nullptr);
        }
        // The summary read: the window closes if the user asked it to.
        w->summaryDialog()->reject();
        EXPECT_EQ(w->isVisible(), !c.closes);
    }

    // A preview writes nothing: closing stops it without a question.
    HeldLock lock("flat/f3.txt");
    auto w = window(folder, QStringLiteral("bye"), QStringLiteral("hello"));
    w->setJobs(1);
    w->show();
    w->preview();
    ASSERT_EQ(w->phase(), BatchWindow::Phase::Previewing);
    EXPECT_TRUE(messageDuring([&] { w->close(); }).isEmpty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->phase(), BatchWindow::Phase::Idle);
}

// File-name patterns as a Chinese input method types them (full-width
// semicolons and commas, spaces), matched without regard to case; patterns
// that match no file at all are named in the status.
TEST_F(BatchWindowTest, FileNamePatternsSplitOnEverySeparatorAndIgnoreCase)
{
    for (const char* name : {"conf/SETUP.INI", "conf/app.Conf", "conf/notes.txt", "Logs/x.log"}) {
        fs::create_directories(fs::path(name).parent_path());
        writeBytes(name, "old\n");
    }
    const struct {
        const char* name;
        QString includes, excludes;
        QStringList listed;
        QString warning; // in the status, or empty for none
    } cases[] = {
        {"full-width semicolon", QStringLiteral(u"*.ini；*.conf"), QString(),
         {QStringLiteral("conf/SETUP.INI"), QStringLiteral("conf/app.Conf")}, QString()},
        {"commas of both widths and spaces", QStringLiteral(u" *.INI ，*.txt, *.log "), QStringLiteral(u"logs"),
         {QStringLiteral("conf/SETUP.INI"), QStringLiteral("conf/notes.txt")}, QString()},
        {"one pattern of several matches", QStringLiteral(u"*.inii;*.txt"), QString(), {QStringLiteral("conf/notes.txt")},
         QString()},
        {"no pattern matches", QStringLiteral(u"*.inii；*.cfg"), QString(), {},
         QStringLiteral(u"注意：文件名“*.inii”、“*.cfg”没有匹配任何文件。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window(folder_.path(), QStringLiteral("old"), QStringLiteral("new"));
        w->includeEdit()->setText(c.includes);
        w->excludeEdit()->setText(c.excludes);
        w->preview();
        ASSERT_TRUE(waitIdle(*w));
        QStringList listed;
        for (int r = 0; r < w->model()->fileCount(); ++r)
            listed << w->model()->fileAt(w->model()->index(r, 0))->shown;
        EXPECT_EQ(listed, c.listed);
        const QString status = w->statusLabel()->text();
        if (c.warning.isEmpty())
            EXPECT_FALSE(status.contains(QStringLiteral(u"没有匹配"))) << status.toStdString();
        else
            EXPECT_TRUE(status.endsWith(c.warning)) << status.toStdString();
    }

    // A pattern with a slip that would match nothing is refused, with the place.
    auto w = window(folder_.path(), QStringLiteral("old"), QStringLiteral("new"));
    w->show();
    w->excludeEdit()->setText(QStringLiteral(u"*.log；[*.ini"));
    const QString message = messageDuring([&] { w->preview(); });
    EXPECT_EQ(message, QStringLiteral(u"“[*.ini”不是有效的文件名模式：第 1 个字符的“[”没有对应的“]”。"));
    EXPECT_EQ(w->phase(), BatchWindow::Phase::Idle);
    EXPECT_EQ(w->focusWidget(), w->excludeEdit());
}

TEST_F(BatchWindowTest, FieldsAreRememberedAcrossARestart)
{
    fs::create_directory("empty");
    const std::string folder = folder_.path() + "/empty";
    {
        auto w = window(folder, QString(), QString());
        w->includeEdit()->setText(QStringLiteral("*.txt;*.ini"));
        w->excludeEdit()->setText(QStringLiteral("*.log"));
        for (int k = 1; k <= 12; ++k) {
            w->findBox()->setEditText(QStringLiteral(u"查找%1").arg(k));
            w->replaceBox()->setEditText(QStringLiteral(u"替换%1").arg(k % 3)); // repeats go to the top once
            w->preview();
            ASSERT_TRUE(waitIdle(*w));
        }
        w->close();
    }
    EXPECT_TRUE(QFileInfo::exists(config_.path() + QStringLiteral("/tarn/tarn.ini")));

    BatchWindow again;
    EXPECT_EQ(again.folderEdit()->text(), QString::fromStdString(folder));
    EXPECT_EQ(again.includeEdit()->text(), QStringLiteral("*.txt;*.ini"));
    EXPECT_EQ(again.excludeEdit()->text(), QStringLiteral("*.log"));
    QStringList finds;
    for (int k = 0; k < again.findBox()->count(); ++k)
        finds << again.findBox()->itemText(k);
    QStringList expectedFinds;
    for (int k = 12; k >= 3; --k)
        expectedFinds << QStringLiteral(u"查找%1").arg(k);
    EXPECT_EQ(finds, expectedFinds);
    EXPECT_EQ(again.findBox()->currentText(), QStringLiteral(u"查找12"));
    QStringList replacements;
    for (int k = 0; k < again.replaceBox()->count(); ++k)
        replacements << again.replaceBox()->itemText(k);
    EXPECT_EQ(replacements, (QStringList{QStringLiteral(u"替换0"), QStringLiteral(u"替换2"), QStringLiteral(u"替换1")}));
}

TEST_F(BatchWindowTest, KeyboardAndDrops)
{
    BatchWindow w;
    // Tab goes in reading order.
    const QList<QWidget*> expected{w.folderEdit(),    w.browseButton(),  w.findBox(),      w.matchCaseBox(),
                                   w.replaceBox(),    w.regexBox(),      w.includeEdit(),  w.excludeEdit(),
                                   w.multilineBox(),  w.encodingBox(),   w.hiddenBox(),    w.gitIgnoreBox(),
                                   w.backupBox(),     w.previewButton(), w.replaceButton(), w.stopButton(),
                                   w.fileList(),      w.diffView()};
    QWidget* at = expected.front();
    for (int k = 1; k < expected.size(); ++k) {
        do
            at = at->nextInFocusChain();
        while (!expected.contains(at)); // the parts of a combo box and of the views between them
        EXPECT_EQ(at, expected[k]) << k;
    }
    EXPECT_TRUE(w.gitIgnoreBox()->isChecked());

    // A folder dropped on a field fills the folder field; the field keeps its text.
    fs::create_directory("dropped");
    w.findBox()->setEditText(QStringLiteral("keep"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder_.path() + "/dropped"))});
    QLineEdit* target = w.findBox()->lineEdit();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(w.folderEdit()->text(), QString::fromStdString(folder_.path() + "/dropped"));
    EXPECT_EQ(w.findBox()->currentText(), QStringLiteral("keep"));
}

} // namespace
