// The progress box of a long operation in the main dialog, and its 取消.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "platform/ProgressBox.h"
#include "tests/platform/ModalDriver.h"
#include "tests/ui/TarnDlgTest.h"
#include "ui/Resource.h"

namespace {

class ProgressTest : public TarnDlgTest {
protected:
    void SetUp() override
    {
        TarnDlgTest::SetUp();
        // The operation waits at its first step until the test lets it go on:
        // it is sure to take longer than the box's delay, and 取消 is sure to
        // come before it ends.
        m_previousHook = CProgressBox::SetStepHook([this](CProgressBox::Stage, std::uint64_t, std::uint64_t) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!released.load() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    }

    void TearDown() override
    {
        CProgressBox::SetStepHook(std::move(m_previousHook));
        TarnDlgTest::TearDown();
    }

    // The texts of the box's labels, one after the other.
    static QString labels(QWidget* box)
    {
        QStringList texts;
        for (const QLabel* label : box->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }

    static QStringList workFiles(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("tempKiv*"), QStringLiteral(".tempKiv*")},
                                      QDir::Files | QDir::Hidden);
    }
    static QStringList workFiles(const QTemporaryDir& folder) { return workFiles(folder.path()); }

    static QPushButton* cancelButton(QWidget* box)
    {
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral(u"取消"))
                return button;
        }
        return nullptr;
    }

    std::atomic<bool> released{false};

private:
    CProgressBox::StepHook m_previousHook;
};

// 200 lines of 'a' (20 KiB): one block is enough, the hook makes it long.
std::string fileOfAs()
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += std::string(100, 'a') + "\r\n";
    return bytes;
}

TEST_F(ProgressTest, ALongReplaceShowsItsProgressAndCancelLeavesTheFileAsItWas)
{
    const std::string target = path(QStringLiteral(u"大文件.txt"));
    writeFile(target, fileOfAs());
    runDialog([&](CTarnDlg& dlg, QWidget* window) {
        type(dlg, IDC_REPLACE_FILE, dir.filePath(QStringLiteral(u"大文件.txt")));
        type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
        type(dlg, IDC_REPLACE_TEXT, QStringLiteral("b"));
        ModalDriver driver;
        driver.then(ModalDriver::modalTitled(QStringLiteral("tarn")), [&](QWidget* box) {
            EXPECT_NE(box, window);
            EXPECT_TRUE(labels(box).contains(QStringLiteral(u"大文件.txt"))) << labels(box).toStdString();
            EXPECT_TRUE(labels(box).contains(QStringLiteral(u"已处理"))) << labels(box).toStdString();
            QPushButton* cancel = cancelButton(box);
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            EXPECT_FALSE(cancel->isEnabled());
            released = true;
        });
        click(dlg, IDC_FIND_REPLACE);
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(window->isVisible());
    });
    // Stopped: the file as it was, no work file, and no box about it.
    EXPECT_EQ(readFile(target), fileOfAs());
    EXPECT_TRUE(workFiles(dir).isEmpty()) << workFiles(dir).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(boxes.empty());
}

// The work file in a private current folder on another file system (tmpfs):
// the copy onto the file's own disk is a stage of its own in the box, with
// its bytes, and 取消 during it leaves the file as it was (bytes, inode and
// times), no work file, no hidden copy beside the file, and no closing box.
TEST_F(ProgressTest, TheCopyToTheFilesDiskIsAStageOfItsOwnThatCancelStops)
{
    char shm[] = "/dev/shm/tarn-progress-XXXXXX"; // mode 0700: private, the work file goes there
    if (::mkdtemp(shm) == nullptr)
        GTEST_SKIP() << "no /dev/shm";
    struct stat shmStat {}, dirStat {};
    ::stat(shm, &shmStat);
    ::stat(QFile::encodeName(dir.path()).constData(), &dirStat);
    if (shmStat.st_dev == dirStat.st_dev) {
        ::rmdir(shm);
        GTEST_SKIP() << "/dev/shm is on the disk of the temporary folder";
    }
    ASSERT_TRUE(QDir::setCurrent(QString::fromLocal8Bit(shm)));

    // Three blocks of the copy.
    std::string bytes;
    while (bytes.size() < (std::size_t{3} << 20))
        bytes += std::string(100, 'a') + "\n";
    const std::string target = path(QStringLiteral("big.txt"));
    writeFile(target, bytes);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    // Held in the copy, its first block told (the hook comes before the
    // figures), until 取消 was pressed.
    CProgressBox::SetStepHook([this](CProgressBox::Stage stage, std::uint64_t done, std::uint64_t) {
        if (stage != CProgressBox::Stage::Copying || done <= (std::uint64_t{1} << 20))
            return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!released.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    QString shown;
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        type(dlg, IDC_REPLACE_FILE, dir.filePath(QStringLiteral("big.txt")));
        type(dlg, IDC_FIND_TEXT, QStringLiteral("a"));
        type(dlg, IDC_REPLACE_TEXT, QStringLiteral("b"));
        ModalDriver driver;
        driver.then(ModalDriver::modalTitled(QStringLiteral("tarn")), [&](QWidget* box) {
            // The box refreshes every tenth of a second.
            QElapsedTimer wait;
            wait.start();
            while (!labels(box).contains(QStringLiteral(u"正在复制到原文件所在的磁盘… 1.0 MB / 3.0 MB"))
                   && wait.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            shown = labels(box);
            QPushButton* cancel = cancelButton(box);
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            released = true;
        });
        click(dlg, IDC_FIND_REPLACE);
        EXPECT_TRUE(driver.done());
    });
    released = true;
    EXPECT_TRUE(shown.contains(QStringLiteral(u"正在复制到原文件所在的磁盘… 1.0 MB / 3.0 MB"))) << shown.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_TRUE(readFile(target) == bytes);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_TRUE(workFiles(dir).isEmpty()) << workFiles(dir).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(workFiles(QString::fromLocal8Bit(shm)).isEmpty());
    EXPECT_TRUE(boxes.empty());
    QDir::setCurrent(dir.path());
    EXPECT_EQ(::rmdir(shm), 0); // nothing left in it
}

TEST_F(ProgressTest, ALongOperationThatRunsToItsEndIsReportedAsEver)
{
    const std::string target = path(QStringLiteral("t.txt"));
    writeFile(target, fileOfAs());
    runDialog([&](CTarnDlg& dlg, QWidget*) {
        type(dlg, IDC_APPEND_FILE, dir.filePath(QStringLiteral("t.txt")));
        type(dlg, IDC_APPEND_TEXT, QStringLiteral("new"));
        tick(dlg, IDC_APPEND_IFABSENT, true);
        ModalDriver driver;
        driver.then(ModalDriver::modalTitled(QStringLiteral("tarn")), [&](QWidget*) { released = true; });
        click(dlg, IDC_APPEND_BUTTON);
        EXPECT_TRUE(driver.done());
    });
    EXPECT_EQ(boxes, std::vector<Box>{ok(expected::kAppended)});
    EXPECT_EQ(readFile(target), fileOfAs() + "new\r\n"); // ASCII only: the locale's UTF-8
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
