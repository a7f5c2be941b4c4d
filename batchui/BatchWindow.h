#pragma once

#include <memory>
#include <string>

#include <QStringList>
#include <QWidget>

#include "batch/Settings.h"
#include "batch/Summary.h"
#include "batchui/RememberedFields.h"
#include "batchui/ReplaceReport.h"
#include "batchui/RunEvent.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QMimeData;
class QProgressBar;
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
    QTreeView* fileList() const { return list_; }
    DiffView* diffView() const { return diff_; }
    QLineEdit* folderEdit() const { return folder_; }
    QComboBox* findBox() const { return find_; }
    QComboBox* replaceBox() const { return replace_; }
    QLineEdit* includeEdit() const { return includes_; }
    QLineEdit* excludeEdit() const { return excludes_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* regexBox() const { return regex_; }
    QCheckBox* multilineBox() const { return multiline_; }
    QComboBox* encodingBox() const { return encoding_; }
    QCheckBox* hiddenBox() const { return hidden_; }
    QCheckBox* gitIgnoreBox() const { return gitIgnore_; }
    QCheckBox* backupBox() const { return backup_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QPushButton* stopButton() const { return stop_; }
    QLabel* statusLabel() const { return status_; }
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
    void buildLayout();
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

    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* find_ = nullptr;
    QComboBox* replace_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* regex_ = nullptr;
    QCheckBox* multiline_ = nullptr;
    QLineEdit* includes_ = nullptr;
    QLineEdit* excludes_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QCheckBox* hidden_ = nullptr;
    QCheckBox* gitIgnore_ = nullptr;
    QCheckBox* backup_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTreeView* list_ = nullptr;
    DiffView* diff_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* current_ = nullptr;
    QProgressBar* progress_ = nullptr;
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
