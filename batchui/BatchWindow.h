// BatchWindow: the 批量替换 window: find and replace in the files of a folder, previewed first, then done in the files checked.
#pragma once

#include <memory>
#include <string>

#include <QStringList>
#include <QWidget>

#include "batch/Settings.h"
#include "batch/Summary.h"
#include "batchui/BatchWindowLayout.h"
#include "batchui/RememberedFields.h"
#include "batchui/ReplaceReport.h"
#include "batchui/RunEvent.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QMimeData;
class QPushButton;
class QTimer;
class QTreeView;

namespace batchui {

class BatchRun;
class DiffView;
class FileListModel;
class SummaryDialog;

// 批量替换: find and replace in the files of a folder. 预览 runs a dry run of
// the many-file engine on a worker thread and lists, as they are found, the
// files it would change (checked), those it leaves alone and why; choosing a
// file shows its changed lines. 替换 then rewrites the checked files only,
// each as the one-file operation does (its own encoding, line ends, backup,
// lock and change check), and leaves alone any that changed since the
// preview; a summary follows. 停止 stops either: files done stay done, the
// one in hand is left as it was. With 正则表达式 the texts are a regular
// expression and its replacement, compiled when the preview starts; the
// replace runs that same compiled search.
class BatchWindow : public QWidget {
    Q_OBJECT
public:
    explicit BatchWindow(QWidget* parent = nullptr);
    ~BatchWindow() override;

    // Fills the folder field (the command line, a drop).
    void setFolder(const QString& folder);

    enum class Phase { Idle, Previewing, Replacing };
    Phase phase() const { return phase_; }

    // For tests and people who drive the window.
    FileListModel* model() const { return model_; }
    QTreeView* fileList() const { return ui_.list; }
    DiffView* diffView() const { return ui_.diff; }
    QLineEdit* folderEdit() const { return ui_.folder; }
    QComboBox* findBox() const { return ui_.find; }
    QComboBox* replaceBox() const { return ui_.replace; }
    QLineEdit* includeEdit() const { return ui_.includes; }
    QLineEdit* excludeEdit() const { return ui_.excludes; }
    QCheckBox* matchCaseBox() const { return ui_.matchCase; }
    QCheckBox* regexBox() const { return ui_.regex; }
    QCheckBox* multilineBox() const { return ui_.multiline; }
    QComboBox* encodingBox() const { return ui_.encoding; }
    QCheckBox* hiddenBox() const { return ui_.hidden; }
    QCheckBox* gitIgnoreBox() const { return ui_.gitIgnore; }
    QCheckBox* backupBox() const { return ui_.backup; }
    QPushButton* browseButton() const { return ui_.browse; }
    QPushButton* previewButton() const { return ui_.preview; }
    QPushButton* replaceButton() const { return ui_.replaceButton; }
    QPushButton* stopButton() const { return ui_.stop; }
    QLabel* statusLabel() const { return ui_.status; }
    // The summary of the last replace, while it is open.
    SummaryDialog* summaryDialog() const { return summary_; }
    // Files are handled this many at once (0: the engine's default).
    void setJobs(unsigned jobs) { jobs_ = jobs; }
    // The user asked to close the window during a replace and chose to stop
    // it: the window closes once the replace has ended and its summary has
    // been read.
    bool closing() const { return closeAfterRun_; }

public slots:
    void preview();
    void replace();
    void stop();

signals:
    // A preview or a replace has ended and the window shows its outcome.
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the widgets and the run set off: the texts to find and replace
    // with their match options, the fields every mode shares, the buttons,
    // the run, the file list and its model.
    void connectEdit(QLineEdit* edit);
    void connectTexts();
    void connectFields();
    void connectButtons();
    void connectRun();
    void connectResults();
    void takeBackFocus();
    void loadRemembered();
    void saveRemembered();
    // The settings the fields ask for; false (with the reason told) when they
    // cannot be run.
    bool settingsFromFields(batch::Settings& settings);
    // Compiles the texts as a regular expression into `settings`; false
    // (with what is wrong and where told) when they cannot be used.
    bool compileRegex(batch::Settings& settings);
    void eventsArrived(const std::vector<RunEvent>& events);
    void runEnded(const batch::Summary& summary, const QString& error);
    void showSelected();
    void fieldsChanged();
    void updateButtons();
    void updateProgress();
    void showSummary();
    // Asks, while a replace runs, whether to stop it and close the window;
    // true to stop.
    bool askStopToClose();
    void selectFile(const std::string& path);
    // The folder a drag brings, if any.
    QString droppedFolder(const QMimeData* mime) const;

    BatchWindowLayout ui_;
    QTimer* progressTimer_ = nullptr;

    FileListModel* model_ = nullptr;
    BatchRun* run_ = nullptr;
    SummaryDialog* summary_ = nullptr;
    RememberedFields remembered_;
    Phase phase_ = Phase::Idle;
    // The settings of the preview shown, which the replace takes.
    batch::Settings previewed_;
    bool havePreview_ = false;
    bool previewComplete_ = false;
    bool stale_ = false; // a field changed since the preview
    bool stopAsked_ = false;
    bool closeAfterRun_ = false;
    QMessageBox* question_ = nullptr; // while it asks whether to stop and close
    // The patterns of 文件名 when none of them matched a file in the preview.
    QStringList unmatchedIncludes_;
    std::unique_ptr<ReplaceReport> report_;
    QString shownResult_; // what the diff view tells of the replace for the file it shows
    unsigned jobs_ = 0;
};

} // namespace batchui
