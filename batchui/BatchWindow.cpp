/*
 * The batch replace window. Its fields become batch::Settings, a dry run (the preview) fills the
 * file list, and a replace then handles exactly the files checked in that list. phase_ decides
 * what buttons, events, keys and closing do. havePreview_, stale_ and the checked count decide
 * whether a replace may start. eventsArrived feeds the model during either run, and runEnded
 * returns to Idle. After a preview it records whether the preview went to its end; after a replace
 * it builds the report and opens the summary. Closing during a replace asks first, then waits for
 * the run to stop and for the summary to be closed.
 */
#include "batch/GlobCheck.h"
#include "batchui/BatchWindow.h"

#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "batchui/BatchRun.h"
#include "batchui/DiffView.h"
#include "batchui/DisplayText.h"
#include "batchui/FileListModel.h"
#include "batchui/SummaryDialog.h"
#include "textops/search/RegexError.h"
#include "textops/search/RegexSearch.h"

namespace batchui {

namespace {

// What the question whether to stop a replace and close comes to when the
// replace ends before it is answered.
constexpr int kEndedWhileAsked = -2;

// "*.txt; *.ini" as globs, without the empty ones. A list may be written
// with a Chinese input method's full-width semicolon or comma as well.
std::vector<std::string> patternsOf(const QString& text)
{
    // Half-width and full-width semicolons and commas all split, so "*.txt；*.ini, *.md" gives
    // three globs, and ";;" adds nothing.
    static const QRegularExpression separators(QStringLiteral("[;；,，]"));
    std::vector<std::string> globs;
    for (const QString& part : text.split(separators)) {
        const QString glob = part.trimmed();
        if (!glob.isEmpty())
            globs.push_back(QFile::encodeName(glob).toStdString());
    }
    return globs;
}

void fillHistory(QComboBox* box, const QStringList& history, const QString& current)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(history);
    // With no item current, the text set next is what the field shows, even when it is not in the
    // history.
    box->setCurrentIndex(-1);
    box->setEditText(current);
}

} // namespace

BatchWindow::BatchWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("批量替换"));
    setAcceptDrops(true);
    model_ = new FileListModel(this);
    run_ = new BatchRun(this);
    progressTimer_ = new QTimer(this);
    // The status line and the progress bar are refreshed from the run every 100 ms while a run
    // goes on.
    progressTimer_->setInterval(100);
    ui_.build(this, model_);
    connectTexts();
    connectFields();
    connectButtons();
    loadRemembered();
    connectRun();
    connectResults();
    updateButtons();

    // Sized for a screen of 800 x 600 at the font's size; a larger desktop
    // scale factor scales it with the font.
    const int line = fontMetrics().height();
    // Sixty-two by forty-two lines; with a 16-pixel line that is 992 x 672. Bounded next to 95% of
    // the room the screen has.
    QSize size(62 * line, 42 * line);
    if (const QScreen* screen = this->screen()) {
        const QSize room = screen->availableGeometry().size() * 95 / 100;
        size = size.boundedTo(room);
    }
    resize(size);
}

BatchWindow::~BatchWindow()
{
    // The engine's thread ends before the window's parts go.
    run_->abandon();
}

void BatchWindow::connectEdit(QLineEdit* edit)
{
    // Enter in a field runs the preview.
    connect(edit, &QLineEdit::returnPressed, this, &BatchWindow::preview);
    // A field changed after the preview makes it stale: 替换 waits for a new one.
    connect(edit, &QLineEdit::textChanged, this, &BatchWindow::fieldsChanged);
    // A folder dropped on a field goes to the folder field, not into its text.
    edit->installEventFilter(this);
}

void BatchWindow::connectTexts()
{
    for (QLineEdit* edit : {ui_.find->lineEdit(), ui_.replace->lineEdit()})
        connectEdit(edit);
    for (QCheckBox* box : {ui_.matchCase, ui_.regex, ui_.multiline})
        connect(box, &QCheckBox::toggled, this, &BatchWindow::fieldsChanged);
    // Multiline applies only to regular expressions, so it is usable only while the regex box is
    // checked.
    connect(ui_.regex, &QCheckBox::toggled, ui_.multiline, &QWidget::setEnabled);
}

void BatchWindow::connectFields()
{
    for (QLineEdit* edit : {ui_.folder, ui_.includes, ui_.excludes})
        connectEdit(edit);
    for (QCheckBox* box : {ui_.hidden, ui_.gitIgnore, ui_.backup})
        connect(box, &QCheckBox::toggled, this, &BatchWindow::fieldsChanged);
    connect(ui_.encoding, &QComboBox::currentIndexChanged, this, &BatchWindow::fieldsChanged);
}

void BatchWindow::connectButtons()
{
    connect(ui_.browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("选择文件夹"), ui_.folder->text(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        // Called before the folder is set, so the window has the keyboard again whatever was
        // chosen; an empty result means the dialog was cancelled.
        takeBackFocus();
        if (!chosen.isEmpty())
            setFolder(chosen);
    });
    connect(ui_.preview, &QPushButton::clicked, this, &BatchWindow::preview);
    connect(ui_.replaceButton, &QPushButton::clicked, this, &BatchWindow::replace);
    connect(ui_.stop, &QPushButton::clicked, this, &BatchWindow::stop);
}

void BatchWindow::connectRun()
{
    connect(run_, &BatchRun::eventsArrived, this, &BatchWindow::eventsArrived);
    connect(run_, &BatchRun::finished, this, &BatchWindow::runEnded);
    connect(progressTimer_, &QTimer::timeout, this, &BatchWindow::updateProgress);
}

void BatchWindow::connectResults()
{
    connect(ui_.checkAll, &QAction::triggered, this, [this] { model_->setAllChecked(true); });
    connect(ui_.uncheckAll, &QAction::triggered, this, [this] { model_->setAllChecked(false); });
    connect(model_, &FileListModel::checkedChanged, this, [this] {
        // Outside a run, a preview's status line shows the checked files and their replacements,
        // so checking a file refreshes it.
        if (phase_ == Phase::Idle && havePreview_)
            updateProgress();
        updateButtons();
    });
    connect(ui_.list->selectionModel(), &QItemSelectionModel::currentChanged, this, &BatchWindow::showSelected);
    // The file shown tells what became of it once the replace has come to it.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        const FileListModel::File* f = model_->fileAt(ui_.list->currentIndex());
        // Only a change to the shown file's result redraws the diff, so a run's many dataChanged
        // signals do not each redraw it.
        if (f != nullptr && f->resultText != shownResult_)
            showSelected();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { ui_.diff->showNothing(); });
}

void BatchWindow::loadRemembered()
{
    remembered_ = RememberedFields::load();
    {
        const QSignalBlocker block(ui_.folder);
        ui_.folder->setText(remembered_.folder);
    }
    ui_.includes->setText(remembered_.includes);
    ui_.excludes->setText(remembered_.excludes);
    // The latest entry of each history goes into its field; an empty history gives an empty field.
    fillHistory(ui_.find, remembered_.finds, remembered_.finds.value(0));
    fillHistory(ui_.replace, remembered_.replacements, remembered_.replacements.value(0));
}

void BatchWindow::saveRemembered()
{
    remembered_.folder = ui_.folder->text();
    remembered_.includes = ui_.includes->text();
    remembered_.excludes = ui_.excludes->text();
    remembered_.save();
}

void BatchWindow::takeBackFocus()
{
    // A window manager gives the keyboard back to the window when a box of
    // its own closes; without one (a bare X server) Qt would leave no window
    // active, and the mnemonic keys would type letters instead.
    activateWindow();
}

void BatchWindow::setFolder(const QString& folder)
{
    ui_.folder->setText(QDir::toNativeSeparators(folder));
}

bool BatchWindow::settingsFromFields(batch::Settings& settings)
{
    // Each refusal shows its text, gives the window the keyboard back and puts the focus on the
    // field at fault. It returns false, so nothing is started.
    auto refuse = [this](const QString& text, QWidget* field) {
        QMessageBox::warning(this, windowTitle(), text);
        takeBackFocus();
        field->setFocus();
        return false;
    };
    const QString folder = ui_.folder->text().trimmed();
    if (folder.isEmpty())
        return refuse(QStringLiteral("请先选择要在其中查找的文件夹。"), ui_.folder);
    const QFileInfo info(folder);
    if (!info.isDir())
        return refuse(QStringLiteral("找不到文件夹“%1”。").arg(folder), ui_.folder);
    const QString find = ui_.find->currentText();
    if (find.isEmpty())
        return refuse(QStringLiteral("请输入要查找的内容。"), ui_.find);

    settings = batch::Settings();
    // One path only: the folder made absolute and cleaned, in local file-name bytes;
    // model_->reset() later gets the same path.
    settings.paths = {QFile::encodeName(QDir::cleanPath(info.absoluteFilePath())).toStdString()};
    // toStdString() yields UTF-8, which is why textForm is Utf8.
    settings.find = find.toStdString();
    settings.replacement = ui_.replace->currentText().toStdString();
    settings.textForm = textops::TextForm::Utf8;
    settings.matchCase = ui_.matchCase->isChecked();
    settings.encoding = static_cast<textops::EncodingChoice>(ui_.encoding->currentData().toInt());
    settings.selection.hidden = ui_.hidden->isChecked();
    // The box says the ignore rules are applied, so noIgnore is its opposite.
    settings.selection.noIgnore = !ui_.gitIgnore->isChecked();
    if (ui_.backup->isChecked())
        settings.backupSuffix = kBackupSuffix;
    settings.selection.includes = patternsOf(ui_.includes->text());
    settings.selection.excludes = patternsOf(ui_.excludes->text());
    // A pattern that would match nothing for a typing slip is refused, with the place.
    for (QLineEdit* field : {ui_.includes, ui_.excludes}) {
        // Each field's own globs are checked, so a refusal puts the focus on the field the bad
        // pattern came from.
        for (const std::string& glob : field == ui_.includes ? settings.selection.includes : settings.selection.excludes) {
            const batch::GlobProblem problem = batch::globProblem(glob);
            if (!problem)
                continue;
            const QString pattern = QString::fromStdString(glob);
            // Each kind of problem gets its own message, with the place that globProblem reports.
            const QString what =
                problem.kind == batch::GlobProblem::Kind::TrailingBackslash
                    ? QStringLiteral("末尾的“\\”后面没有字符")
                    : problem.kind == batch::GlobProblem::Kind::OpenClass
                          ? QStringLiteral("第 %1 个字符的“[%2”没有对应的“%2]”").arg(problem.at).arg(QChar(problem.classMark))
                          : QStringLiteral("第 %1 个字符的“[”没有对应的“]”").arg(problem.at);
            return refuse(QStringLiteral("“%1”不是有效的文件名模式：%2。").arg(pattern, what), field);
        }
    }
    // File names are matched as Windows users expect them to be: "*.ini"
    // takes SETUP.INI too.
    settings.selection.globsIgnoreCase = true;
    settings.jobs = jobs_;
    if (ui_.regex->isChecked())
        return compileRegex(settings);
    return true;
}

bool BatchWindow::compileRegex(batch::Settings& settings)
{
    textops::RegexSearch::Settings how;
    how.matchCase = settings.matchCase;
    how.multiline = ui_.multiline->isChecked();
    try {
        settings.regex =
            std::make_shared<const textops::RegexSearch>(settings.find, settings.replacement, textops::TextForm::Utf8, how);
        return true;
    } catch (const textops::RegexError& e) {
        const bool inPattern = e.text() == textops::RegexError::Text::Pattern;
        const std::string& text = inPattern ? settings.find : settings.replacement;
        // The error's offset counts bytes of UTF-8; the field counts UTF-16
        // units, and the user characters.
        const QString before = QString::fromStdString(text.substr(0, std::min(e.offset(), text.size())));
        const QString what = inPattern ? QStringLiteral("查找的内容不是可用的正则表达式")
                                       : QStringLiteral("替换为的内容不能用于这个正则表达式");
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1：%2（位置 %3）\n\n没有改动任何文件。")
                                 .arg(what, QString::fromUtf8(e.what()))
                                 .arg(before.toUcs4().size() + 1));
        takeBackFocus();
        // The cursor goes to the place of the error.
        QComboBox* field = inPattern ? ui_.find : ui_.replace;
        field->setFocus();
        field->lineEdit()->setCursorPosition(static_cast<int>(before.size()));
        return false;
    }
}

void BatchWindow::preview()
{
    // Enter in a field calls this too, so it does nothing while a run goes on.
    if (phase_ != Phase::Idle)
        return;
    batch::Settings settings;
    if (!settingsFromFields(settings))
        return;

    // The texts go to the top of their histories.
    const QString find = ui_.find->currentText();
    const QString replacement = ui_.replace->currentText();
    RememberedFields::remember(remembered_.finds, find);
    RememberedFields::remember(remembered_.replacements, replacement);
    fillHistory(ui_.find, remembered_.finds, find);
    fillHistory(ui_.replace, remembered_.replacements, replacement);
    saveRemembered();

    // A summary from an earlier replace no longer matches the list that the reset below clears.
    if (summary_ != nullptr)
        summary_->close();
    model_->reset(settings.paths.front());
    settings.dryRun = true;
    // The replace starts from this copy and only turns dryRun off, so it does exactly what the
    // preview showed.
    previewed_ = settings;
    havePreview_ = true;
    previewComplete_ = false;
    stale_ = false;
    stopAsked_ = false;
    unmatchedIncludes_.clear();
    phase_ = Phase::Previewing;
    run_->start(settings);
    // The total is unknown while folders are walked, so a range of 0 to 0 makes the bar a busy
    // indicator.
    ui_.progress->setRange(0, 0);
    ui_.progress->show();
    progressTimer_->start();
    updateProgress();
    updateButtons();
}

void BatchWindow::replace()
{
    // The same conditions that enable the replace button, checked again because this slot can be
    // reached by other routes.
    if (phase_ != Phase::Idle || !havePreview_ || stale_ || model_->checkedCount() == 0)
        return;
    batch::Settings settings = previewed_;
    settings.dryRun = false;
    // Only the checked files are listed, so the engine walks no folder and handles just these, in
    // this order.
    settings.files = model_->checkedFiles();
    // The report gets the number of files to handle and the number left unchecked.
    report_ = std::make_unique<ReplaceReport>(static_cast<int>(settings.files.size()),
                                              model_->fileCount() - model_->checkedCount());
    // The checks stay fixed while the replace runs, since the run already has its list.
    model_->setCheckable(false);
    stopAsked_ = false;
    phase_ = Phase::Replacing;
    run_->start(std::move(settings));
    // The bar's maximum is the checked count, which updateProgress and askStopToClose read as the
    // total.
    ui_.progress->setRange(0, model_->checkedCount());
    ui_.progress->setValue(0);
    ui_.progress->show();
    progressTimer_->start();
    updateProgress();
    updateButtons();
}

void BatchWindow::stop()
{
    if (phase_ == Phase::Idle)
        return;
    stopAsked_ = true;
    // The run ends on its own, and runEnded follows; stopAsked_ disables the stop button and adds
    // the stopping note.
    run_->stop();
    updateProgress();
    updateButtons();
}

void BatchWindow::eventsArrived(const std::vector<RunEvent>& events)
{
    if (phase_ == Phase::Previewing) {
        const bool hadFiles = model_->fileCount() > 0;
        model_->addPreviewEvents(events);
        // The first file found shows its changes at once.
        if (!hadFiles && model_->fileCount() > 0 && !ui_.list->currentIndex().isValid())
            ui_.list->setCurrentIndex(model_->index(0, 0));
    } else if (phase_ == Phase::Replacing) {
        model_->addReplaceEvents(events);
        // report_ was created in replace() before the run started, so it exists whenever the phase
        // is Replacing.
        report_->add(events, *model_);
    }
}

void BatchWindow::runEnded(const batch::Summary& summary, const QString& error)
{
    progressTimer_->stop();
    ui_.progress->hide();
    const Phase ended = phase_;
    // Set before the updates below, so the buttons and status line already show the idle state.
    phase_ = Phase::Idle;
    if (ended == Phase::Previewing) {
        // A stopped preview, or one that ended in an error, lists only part of the files and says
        // so in the status line.
        previewComplete_ = !summary.stopped() && error.isEmpty();
        // Every pattern of 文件名 matched nothing: most likely mistyped, and
        // an empty list would not say why.
        unmatchedIncludes_.clear();
        // The note appears only when every include glob matched nothing; a partial miss says
        // nothing.
        if (previewComplete_ && !previewed_.selection.includes.empty() &&
            summary.unmatchedIncludes().size() == previewed_.selection.includes.size()) {
            for (const std::string& glob : summary.unmatchedIncludes())
                unmatchedIncludes_ << QFile::decodeName(QByteArray::fromStdString(glob));
        }
    } else if (ended == Phase::Replacing) {
        if (question_ != nullptr)
            question_->done(kEndedWhileAsked);
        model_->finishReplace();
        report_->setStopped(summary.stopped());
        std::vector<ReplaceReport::NamedFile> untouched;
        for (int row = 0; row < model_->fileCount(); ++row) {
            const FileListModel::File* f = model_->fileAt(model_->index(row, 0));
            // The files the stopped run never reached are listed in the summary as left as they
            // were.
            if (f->result == FileListModel::Result::Stopped)
                untouched.push_back({f->path, f->shown, f->resultText});
        }
        report_->setUntouchedFiles(std::move(untouched));
        havePreview_ = false; // the files are written: what was previewed is past
    }
    updateProgress();
    updateButtons();
    if (!error.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("出错，操作没有做完：%1").arg(error));
        takeBackFocus();
    }
    if (ended == Phase::Replacing)
        showSummary();
    // Emitted after the summary has opened, whether the run was a preview or a replace.
    emit runFinished();
}

void BatchWindow::showSummary()
{
    if (summary_ != nullptr)
        summary_->close();
    summary_ = new SummaryDialog(*report_, this);
    // The dialog deletes itself on close; the destroyed handler clears summary_, so the pointer
    // never outlives it.
    summary_->setAttribute(Qt::WA_DeleteOnClose);
    connect(summary_, &SummaryDialog::fileChosen, this, &BatchWindow::selectFile);
    connect(summary_, &QObject::destroyed, this, [this] { summary_ = nullptr; });
    connect(summary_, &QDialog::finished, this, [this] {
        takeBackFocus();
        if (closeAfterRun_) {
            // The user asked to close during the replace: now it has been told.
            summary_ = nullptr;
            closeAfterRun_ = false;
            close();
        }
    });
    summary_->open();
}

void BatchWindow::selectFile(const std::string& path)
{
    const QModelIndex index = model_->indexOfFile(path);
    if (!index.isValid())
        return;
    ui_.list->setCurrentIndex(index);
    ui_.list->scrollTo(index);
}

void BatchWindow::showSelected()
{
    const QModelIndex index = ui_.list->currentIndex();
    // Remembers the result text shown, so the dataChanged handler can tell when the shown file's
    // outcome has changed.
    shownResult_.clear();
    if (const FileListModel::File* f = model_->fileAt(index)) {
        ui_.diff->showFile(*f);
        shownResult_ = f->resultText;
    } else if (const FileListModel::Other* o = model_->otherAt(index)) {
        ui_.diff->showOther(*o);
    } else {
        ui_.diff->showNothing();
    }
}

void BatchWindow::fieldsChanged()
{
    // Edits during a replace do not count, since havePreview_ is cleared when it ends; a second
    // change while stale redraws nothing.
    if (havePreview_ && !stale_ && phase_ != Phase::Replacing) {
        stale_ = true;
        updateProgress();
        updateButtons();
    }
}

void BatchWindow::updateButtons()
{
    ui_.preview->setEnabled(phase_ == Phase::Idle);
    ui_.replaceButton->setEnabled(phase_ == Phase::Idle && havePreview_ && !stale_ && model_->checkedCount() > 0);
    ui_.stop->setEnabled(phase_ != Phase::Idle && !stopAsked_);
}

void BatchWindow::updateProgress()
{
    // Read before the switch, but used only for the status line of a finished preview.
    const int skipped = model_->groupSize(FileListModel::Group::Skipped);
    const int failed = model_->groupSize(FileListModel::Group::Failed);
    QString text;
    switch (phase_) {
    case Phase::Previewing:
        text = QStringLiteral("正在预览：已检查 %1 个文件，%2 个文件中有 %3 处可以替换。")
                   .arg(std::max<std::int64_t>(static_cast<std::int64_t>(run_->filesDone()), model_->toldCount()))
                   .arg(model_->fileCount())
                   .arg(model_->replacements());
        if (stopAsked_)
            text += QStringLiteral("正在停止……");
        break;
    case Phase::Replacing: {
        // Bounded by the bar's maximum, so the text never shows more files than were checked.
        const int done = std::min(std::max(static_cast<int>(run_->filesDone()), report_->told()), ui_.progress->maximum());
        ui_.progress->setValue(done);
        text = QStringLiteral("正在替换：已处理 %1 / %2 个文件。").arg(done).arg(ui_.progress->maximum());
        if (stopAsked_)
            text += QStringLiteral("正在停止……");
        break;
    }
    case Phase::Idle:
        // After a replace and until the next preview: report_ stays set, and havePreview_ is
        // false.
        if (report_ && !havePreview_) {
            // A replace that was stopped but still reached every file reads as complete.
            text = (report_->untouched() > 0 && report_->stopped() ? QStringLiteral("替换已停止：")
                                                                   : QStringLiteral("替换完成："))
                   + QStringLiteral("已改动 %1 个文件，共替换 %2 处。")
                         .arg(report_->changedFiles())
                         .arg(report_->replacements());
            if (!report_->failures().empty())
                text += QStringLiteral("%1 个文件失败。").arg(report_->failures().size());
        } else if (havePreview_) {
            text = (previewComplete_ ? QStringLiteral("预览完成：") : QStringLiteral("预览已停止，只列出了停止前找到的文件："))
                   + QStringLiteral("%1 个文件中共有 %2 处可以替换，已勾选 %3 个文件（%4 处）；%5 个文件没有找到")
                         .arg(model_->fileCount())
                         .arg(model_->replacements())
                         .arg(model_->checkedCount())
                         .arg(model_->checkedReplacements())
                         .arg(model_->unchangedCount());
            if (skipped > 0)
                text += QStringLiteral("，跳过 %1 个").arg(skipped);
            if (failed > 0)
                text += QStringLiteral("，%1 个无法处理").arg(failed);
            text += QStringLiteral("。");
            if (stale_)
                text += QStringLiteral("查找条件已改动，请重新预览后再替换。");
            if (!unmatchedIncludes_.isEmpty())
                text += QStringLiteral("\n注意：文件名“%1”没有匹配任何文件。")
                            .arg(unmatchedIncludes_.join(QStringLiteral("”、“")));
        }
        // The model's notices are added in every idle state, after a preview or a replace.
        for (const QString& notice : model_->notices())
            text += QStringLiteral("\n注意：") + notice;
        break;
    }
    ui_.status->setText(text);
    QString current;
    if (phase_ != Phase::Idle) {
        const std::string waiting = run_->waitingFile();
        current = waiting.empty() ? displayPath(run_->currentFile())
                                  : QStringLiteral("正在等待其他程序释放文件：") + displayPath(waiting);
    }
    // Elided in the middle so both ends of a long path stay visible, within at least 100 pixels.
    ui_.current->setText(ui_.current->fontMetrics().elidedText(current, Qt::ElideMiddle, std::max(100, ui_.current->width())));
}

bool BatchWindow::askStopToClose()
{
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("替换正在进行：已处理 %1 / %2 个文件。\n\n"
                                   "停止替换并关闭窗口吗？已替换的文件保持替换后的内容，其余文件保持原样。")
                        .arg(std::max(static_cast<int>(run_->filesDone()), report_ ? report_->told() : 0))
                        .arg(ui_.progress->maximum()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("停止并关闭(&S)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("继续替换(&K)"));
    // Going on is what nothing but a deliberate choice changes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Lets runEnded close this box when the replace ends while it is open.
    question_ = &box;
    const int answer = box.exec();
    question_ = nullptr;
    takeBackFocus();
    // A replace that ended while the question was open has nothing left to
    // stop: the window closes as asked, once its summary has been read.
    return answer == QMessageBox::Yes || answer == kEndedWhileAsked;
}

void BatchWindow::closeEvent(QCloseEvent* event)
{
    // A replace is writing files: closing waits for the user's word, and then
    // for the run to stop as 停止 stops it, so that the summary can tell
    // which files were left as they were before the window goes.
    if (phase_ == Phase::Replacing && !closeAfterRun_) {
        if (!askStopToClose()) {
            event->ignore();
            return;
        }
        closeAfterRun_ = true;
    }
    // Reached again when the user closes once more while the run stops or the summary is open; the
    // close still waits. stop() does nothing once the phase is Idle.
    if (closeAfterRun_ && (phase_ == Phase::Replacing || summary_ != nullptr)) {
        stop();
        event->ignore();
        return;
    }
    // A preview writes nothing: it stops at once. Files done stay done; the
    // one in hand is left as it was.
    run_->abandon();
    phase_ = Phase::Idle;
    saveRemembered();
    event->accept();
}

void BatchWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape stops a run as the stop button does; while idle it goes to QWidget as usual.
    if (event->key() == Qt::Key_Escape && phase_ != Phase::Idle) {
        stop();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString BatchWindow::droppedFolder(const QMimeData* mime) const
{
    if (mime == nullptr || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        // The first local URL that names a folder or an existing file wins; other URLs are passed
        // over.
        const QFileInfo info(url.toLocalFile());
        // A file dropped stands for its folder.
        if (info.isDir())
            return info.absoluteFilePath();
        if (info.exists())
            return info.absolutePath();
    }
    return {};
}

void BatchWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags that bring no usable folder are not accepted, so they show as refused.
    if (!droppedFolder(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void BatchWindow::dropEvent(QDropEvent* event)
{
    const QString folder = droppedFolder(event->mimeData());
    if (folder.isEmpty())
        return;
    setFolder(folder);
    event->acceptProposedAction();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag-enter and drag-move events derive from QDropEvent, so one cast serves all three
        // types.
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = droppedFolder(drop->mimeData());
        if (folder.isEmpty())
            break; // text goes into the field as usual
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            setFolder(folder);
        // Returning true keeps the line edit from inserting the dropped URL as text.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace batchui
