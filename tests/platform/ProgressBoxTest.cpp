#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/AppName.h"
#include "platform/ProgressBox.h"
#include "platform/ProgressWindow.h"
#include "tests/platform/ModalDriver.h"

using namespace std::chrono_literals;

namespace {

QString labelsOf(QWidget* box)
{
    QStringList texts;
    for (const QLabel* label : box->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

TEST(ProgressBox, AShortOperationShowsNoBox)
{
    CProgressBox box("/tmp/a.txt");
    bool ran = false;
    box.Run([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(box.WasShown());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ProgressBox, ALongOperationShowsItsFileAndBytesAndStopsOnCancel)
{
    AfxSetAppName("tarn");
    CProgressBox box("/tmp/\xE5\xA4\xA7.txt");
    // The user-interface thread keeps running its timers (and painting) meanwhile.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    QString shown;
    int ticksWhenShown = 0;
    ModalDriver driver;
    driver.then(ModalDriver::modalTitled(QStringLiteral("tarn")), [&](QWidget* w) {
        // Give the box a refresh to show the latest figures.
        QElapsedTimer wait;
        wait.start();
        while (!labelsOf(w).contains(QStringLiteral("1.0 MB")) && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shown = labelsOf(w);
        ticksWhenShown = ticks;
        w->findChild<QPushButton*>()->click();
    });
    QElapsedTimer clock;
    clock.start();
    std::uint64_t stoppedAt = 0;
    box.Run([&] {
        box.SetProgress(1 << 20, 4 << 20);
        while (!box.CancelRequested())
            std::this_thread::sleep_for(5ms);
        stoppedAt = 1 << 20;
    });
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(box.WasShown());
    EXPECT_GE(clock.elapsed(), CProgressBox::kShowDelay.count());
    EXPECT_EQ(stoppedAt, 1u << 20);
    EXPECT_TRUE(shown.contains(QStringLiteral(u"大.txt"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(u"已处理 1.0 MB / 4.0 MB"))) << shown.toStdString();
    // Timers run late on a loaded machine: that they ran at all is what counts.
    EXPECT_GT(ticksWhenShown, 2) << "the event loop stood still while the operation ran";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// After the reading each stage is told in words of its own; the copy onto the
// file's disk has its bytes and its bar, the stages without a measure a full
// bar (never a bar that stands still at 100% under the reading's words).
TEST(ProgressBox, EachStageHasItsWords)
{
    using Stage = CProgressBox::Stage;
    const struct {
        Stage stage;
        QString words;
        int bar; // of 1000
    } cases[] = {
        {Stage::Reading, QStringLiteral(u"已处理 1.0 MB / 4.0 MB"), 250},
        {Stage::Flushing, QStringLiteral(u"正在把新内容写入磁盘…"), 1000},
        {Stage::Copying, QStringLiteral(u"正在复制到原文件所在的磁盘… 1.0 MB / 4.0 MB"), 250},
        {Stage::Replacing, QStringLiteral(u"正在替换原文件…"), 1000},
    };
    ProgressWindow window(nullptr, QStringLiteral("a.txt"), [] {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.toStdString());
        window.showProgress(c.stage, 1 << 20, 4 << 20);
        EXPECT_TRUE(labelsOf(&window).contains(c.words)) << labelsOf(&window).toStdString();
        EXPECT_EQ(window.findChild<QProgressBar*>()->value(), c.bar);
    }
}

TEST(ProgressBox, AnExceptionOfTheOperationComesBack)
{
    CProgressBox box("a.txt");
    EXPECT_THROW(box.Run([] { throw std::invalid_argument("x"); }), std::invalid_argument);
}

} // namespace
