// ProgressWindow: the window of a CProgressBox: the file's name, the stage, a bar and 取消.
#pragma once

#include <functional>

#include <QDialog>

#include "platform/ProgressBox.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The window of a CProgressBox: the file's name, the stage with the bytes
// done of all, a bar and 取消. Escape, the close button and 取消 all ask to stop; the window
// stays until its owner hides it, once the work has ended.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* parent, const QString& fileName, std::function<void()> onCancel);

    // While reading and copying, the bytes done of all; the other stages take
    // no measure, and the bar stays full while they go on.
    void showProgress(CProgressBox::Stage stage, unsigned long long done, unsigned long long total);
    // The operation waits for another program to let go of the file.
    void showWaiting();
    // 取消 was pressed: the button is spent, and the text says that the
    // operation is stopping.
    void showStopping();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_done;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    std::function<void()> m_onCancel;
};
