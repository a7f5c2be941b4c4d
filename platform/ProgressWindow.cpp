/*
 * Draws the modal box that follows a CProgressBox run: the file name, a line of figures or stage
 * text, a bar from 0 to 1000, and a cancel button. The owner's timer feeds it through showProgress
 * or showWaiting. The button, Escape and the close button all go through reject to the onCancel
 * callback, whose caller then calls showStopping. While the window is visible the user cannot
 * close it; the owner hides it when the work ends.
 */
#include "platform/ProgressWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ClassicLook.h"

namespace {

// "12.5 MB": sizes as a file manager shows them.
QString sizeText(unsigned long long bytes)
{
    // The C locale fixes the decimal point, and one decimal is shown in 1024-based units.
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

ProgressWindow::ProgressWindow(QWidget* parent, const QString& fileName, std::function<void()> onCancel)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_onCancel(std::move(onCancel))
{
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral(u"正在处理文件：") + fileName, this);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    layout->addWidget(name);
    m_done = new QLabel(this);
    m_done->setTextFormat(Qt::PlainText);
    layout->addWidget(m_done);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral(u"取消"), this);
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    setModal(true);
    platform::applyClassicLook(*this);
    showProgress(CProgressBox::Stage::Reading, 0, 0);
}

void ProgressWindow::showProgress(CProgressBox::Stage stage, unsigned long long done, unsigned long long total)
{
    using Stage = CProgressBox::Stage;
    const QString figures = QStringLiteral("%1 / %2").arg(sizeText(done), sizeText(total));
    switch (stage) {
    case Stage::Reading:
        m_done->setText(QStringLiteral(u"已处理 ") + figures);
        break;
    case Stage::Flushing:
        m_done->setText(QStringLiteral(u"正在把新内容写入磁盘…"));
        break;
    case Stage::Copying:
        // The work file lay on another disk: the copy takes as long again
        // as the writing, and has a bar of its own.
        m_done->setText(QStringLiteral(u"正在复制到原文件所在的磁盘… ") + figures);
        break;
    case Stage::Replacing:
        m_done->setText(QStringLiteral(u"正在替换原文件…"));
        break;
    }
    // Only reading and copying have byte counts; the other stages show a full bar. For example,
    // 250 done of 1000 gives 250 * 1000 / 1000 = 250, a quarter of the bar. Done is clamped to
    // total, and a zero total gives an empty bar.
    const bool measured = stage == Stage::Reading || stage == Stage::Copying;
    if (!measured)
        m_bar->setValue(m_bar->maximum());
    else
        m_bar->setValue(total == 0 ? 0 : static_cast<int>(std::min<unsigned long long>(done, total) * 1000 / total));
}

void ProgressWindow::showWaiting()
{
    m_done->setText(QStringLiteral(u"正在等待其他程序用完该文件…"));
}

void ProgressWindow::showStopping()
{
    m_cancel->setEnabled(false);
    m_done->setText(QStringLiteral(u"正在取消…"));
}

void ProgressWindow::reject()
{
    // After showStopping disables the button, further cancels are ignored. QDialog::reject is not
    // called, so Escape never closes the box.
    if (m_cancel->isEnabled() && m_onCancel)
        m_onCancel();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // The window goes when the work has ended, not before.
    if (isVisible()) {
        reject();
        event->ignore();
        return;
    }
    event->accept();
}
