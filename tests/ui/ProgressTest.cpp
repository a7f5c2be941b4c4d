// The progress box of a long operation in the main dialog, and its 取消.

#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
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
        m_previousHook = CProgressBox::SetStepHook([this](std::uint64_t, std::uint64_t) {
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

    static QStringList workFiles(const QTemporaryDir& folder)
    {
        return QDir(folder.path()).entryList({QStringLiteral("tempKiv*")}, QDir::Files);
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
            QPushButton* cancel = nullptr;
            for (QPushButton* button : box->findChildren<QPushButton*>())
                cancel = button->text() == QStringLiteral(u"取消") ? button : cancel;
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
    EXPECT_EQ(readFile(target), fileOfAs() + "\r\nnew\r\n");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
