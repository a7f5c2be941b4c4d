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
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "batchui/BatchRun.h"
#include "batchui/DiffView.h"
#include "batchui/DisplayText.h"
#include "batchui/FileListModel.h"
#include "batchui/SummaryDialog.h"
#include "textops/search/RegexError.h"
#include "textops/search/RegexSearch.h"

namespace batchui {

namespace {

// A rewritten file keeps its old content beside it under its name plus this.
constexpr char kBackupSuffix[] = ".bak";

// What the question whether to stop a replace and close comes to when the
// replace ends before it is answered.
constexpr int kEndedWhileAsked = -2;

// "*.txt; *.ini" as globs, without the empty ones. A list may be written
// with a Chinese input method's full-width semicolon or comma as well.
std::vector<std::string> patternsOf(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;；,，]"));
    std::vector<std::string> globs;
    for (const QString& part : text.split(separators)) {
        const QString glob = part.trimmed();
        if (!glob.isEmpty())
            globs.push_back(QFile::encodeName(glob).toStdString());
    }
    return globs;
}

QComboBox* historyBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // No completion from the history: Enter takes the text as typed.
    box->setCompleter(nullptr);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

void fillHistory(QComboBox* box, const QStringList& history, const QString& current)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(history);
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
    progressTimer_->setInterval(100);
    buildLayout();
    loadRemembered();

    connect(run_, &BatchRun::eventsArrived, this, &BatchWindow::eventsArrived);
    connect(run_, &BatchRun::finished, this, &BatchWindow::runEnded);
    connect(progressTimer_, &QTimer::timeout, this, &BatchWindow::updateProgress);
    connect(model_, &FileListModel::checkedChanged, this, [this] {
        if (phase_ == Phase::Idle && havePreview_)
            updateProgress();
        updateButtons();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, &BatchWindow::showSelected);
    // The file shown tells what became of it once the replace has come to it.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        const FileListModel::File* f = model_->fileAt(list_->currentIndex());
        if (f != nullptr && f->resultText != shownResult_)
            showSelected();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { diff_->showNothing(); });
    updateButtons();

    // Sized for a screen of 800 x 600 at the font's size; a larger desktop
    // scale factor scales it with the font.
    const int line = fontMetrics().height();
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

void BatchWindow::buildLayout()
{
    auto* folderLabel = new QLabel(QStringLiteral("文件夹(&D)："), this);
    folder_ = new QLineEdit(this);
    folderLabel->setBuddy(folder_);
    browse_ = new QPushButton(QStringLiteral("浏览(&W)…"), this);

    auto* findLabel = new QLabel(QStringLiteral("查找(&F)："), this);
    find_ = historyBox(this);
    findLabel->setBuddy(find_);
    matchCase_ = new QCheckBox(QStringLiteral("匹配大小写(&C)"), this);
    regex_ = new QCheckBox(QStringLiteral("正则表达式(&E)"), this);
    regex_->setToolTip(QStringLiteral("查找的内容是正则表达式，替换为中可用 $1、${name} 引用分组"));
    multiline_ = new QCheckBox(QStringLiteral("跨行匹配(&U)"), this);
    multiline_->setToolTip(QStringLiteral("整个文件作为一段文本匹配，匹配可以跨越行尾"));
    // Multi-line is a way of matching a regular expression, nothing without one.
    multiline_->setEnabled(false);

    auto* replaceLabel = new QLabel(QStringLiteral("替换为(&R)："), this);
    replace_ = historyBox(this);
    replaceLabel->setBuddy(replace_);

    auto* includeLabel = new QLabel(QStringLiteral("文件名(&I)："), this);
    includes_ = new QLineEdit(this);
    includes_->setPlaceholderText(QStringLiteral("全部文件，或如 *.txt;*.ini"));
    includes_->setToolTip(QStringLiteral("只处理文件名符合这些模式的文件（不区分大小写），以分号或逗号隔开"));
    includeLabel->setBuddy(includes_);
    auto* excludeLabel = new QLabel(QStringLiteral("排除(&X)："), this);
    excludes_ = new QLineEdit(this);
    excludes_->setPlaceholderText(QStringLiteral("如 *.log;build"));
    excludes_->setToolTip(QStringLiteral("不处理名称符合这些模式的文件和文件夹（不区分大小写），以分号或逗号隔开"));
    excludeLabel->setBuddy(excludes_);

    auto* encodingLabel = new QLabel(QStringLiteral("编码(&N)："), this);
    encoding_ = new QComboBox(this);
    // As tarn-cli's --encoding: 自动 finds each file's encoding from its bytes;
    // a named one reads and writes every file in it (and refuses a file whose
    // bytes are not valid in it), so that a UTF-16 file without a mark, or an
    // ASCII file, is taken as the user knows it to be.
    for (const auto& [name, choice] : {std::pair{QStringLiteral("自动"), textops::EncodingChoice::Auto},
                                       std::pair{QStringLiteral("GBK"), textops::EncodingChoice::Gbk},
                                       std::pair{QStringLiteral("GB18030"), textops::EncodingChoice::Gb18030},
                                       std::pair{QStringLiteral("UTF-8"), textops::EncodingChoice::Utf8},
                                       std::pair{QStringLiteral("UTF-16 LE"), textops::EncodingChoice::Utf16Le},
                                       std::pair{QStringLiteral("UTF-16 BE"), textops::EncodingChoice::Utf16Be}})
        encoding_->addItem(name, static_cast<int>(choice));
    encoding_->setToolTip(QStringLiteral("自动：按每个文件的内容判断其编码。选定编码后，所有文件都按该编码读写，"
                                         "内容不符合该编码的文件不会改动"));
    encodingLabel->setBuddy(encoding_);

    hidden_ = new QCheckBox(QStringLiteral("包含隐藏文件(&H)"), this);
    gitIgnore_ = new QCheckBox(QStringLiteral("忽略 .gitignore 中的文件(&G)"), this);
    gitIgnore_->setChecked(true);
    backup_ = new QCheckBox(QStringLiteral("备份原文件(&B)"), this);
    backup_->setToolTip(QStringLiteral("改动的文件把原来的内容保存在同一文件夹中，文件名后加 %1")
                            .arg(QLatin1String(kBackupSuffix)));

    preview_ = new QPushButton(QStringLiteral("预览(&P)"), this);
    replaceButton_ = new QPushButton(QStringLiteral("替换(&A)"), this);
    stop_ = new QPushButton(QStringLiteral("停止(&S)"), this);

    list_ = new QTreeView(this);
    list_->setModel(model_);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checkAll = new QAction(QStringLiteral("全部勾选(&K)"), list_);
    auto* uncheckAll = new QAction(QStringLiteral("全部不勾选(&U)"), list_);
    list_->addAction(checkAll);
    list_->addAction(uncheckAll);
    connect(checkAll, &QAction::triggered, this, [this] { model_->setAllChecked(true); });
    connect(uncheckAll, &QAction::triggered, this, [this] { model_->setAllChecked(false); });
    QHeaderView* header = list_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileListModel::FileColumn, QHeaderView::Stretch);
    const int ch = fontMetrics().averageCharWidth();
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("汉"));
    header->resizeSection(FileListModel::EncodingColumn, 8 * ch + wide);
    header->resizeSection(FileListModel::CountColumn, 4 * wide);
    header->resizeSection(FileListModel::NoteColumn, 14 * wide);
    auto* listLabel = new QLabel(QStringLiteral("文件(&L)："), this);
    listLabel->setBuddy(list_);

    diff_ = new DiffView(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* listPane = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(listLabel);
    listLayout->addWidget(list_);
    splitter->addWidget(listPane);
    splitter->addWidget(diff_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    current_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(true);
    progress_->setMaximumWidth(20 * wide);
    progress_->hide();

    auto* fields = new QGridLayout;
    fields->addWidget(folderLabel, 0, 0);
    fields->addWidget(folder_, 0, 1, 1, 3);
    fields->addWidget(browse_, 0, 4);
    fields->addWidget(findLabel, 1, 0);
    fields->addWidget(find_, 1, 1, 1, 3);
    fields->addWidget(matchCase_, 1, 4);
    fields->addWidget(replaceLabel, 2, 0);
    fields->addWidget(replace_, 2, 1, 1, 3);
    fields->addWidget(regex_, 2, 4);
    fields->addWidget(includeLabel, 3, 0);
    fields->addWidget(includes_, 3, 1);
    fields->addWidget(excludeLabel, 3, 2);
    fields->addWidget(excludes_, 3, 3);
    fields->addWidget(multiline_, 3, 4);
    // A row of its own: beside the check boxes and buttons below, the row
    // would not fit an 800-pixel screen.
    fields->addWidget(encodingLabel, 4, 0);
    fields->addWidget(encoding_, 4, 1, Qt::AlignLeft);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* options = new QHBoxLayout;
    options->addWidget(hidden_);
    options->addWidget(gitIgnore_);
    options->addWidget(backup_);
    options->addStretch(1);
    options->addWidget(preview_);
    options->addWidget(replaceButton_);
    options->addWidget(stop_);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);
    layout->addWidget(current_);

    // Tab goes in reading order: row by row, left to right.
    QWidget* order[] = {folder_,   browse_,   find_,      matchCase_,     replace_, regex_,
                        includes_, excludes_, multiline_, encoding_,      hidden_,  gitIgnore_,
                        backup_,   preview_,  replaceButton_, stop_,     list_,    diff_};
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(order[k - 1], order[k]);

    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("选择文件夹"), folder_->text(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        takeBackFocus();
        if (!chosen.isEmpty())
            setFolder(chosen);
    });
    connect(preview_, &QPushButton::clicked, this, &BatchWindow::preview);
    connect(replaceButton_, &QPushButton::clicked, this, &BatchWindow::replace);
    connect(stop_, &QPushButton::clicked, this, &BatchWindow::stop);
    // Enter in a field runs the preview.
    for (QLineEdit* edit : {folder_, find_->lineEdit(), replace_->lineEdit(), includes_, excludes_})
        connect(edit, &QLineEdit::returnPressed, this, &BatchWindow::preview);
    // A field changed after the preview makes it stale: 替换 waits for a new one.
    for (QLineEdit* edit : {folder_, find_->lineEdit(), replace_->lineEdit(), includes_, excludes_}) {
        connect(edit, &QLineEdit::textChanged, this, &BatchWindow::fieldsChanged);
        // A folder dropped on a field goes to the folder field, not into its text.
        edit->installEventFilter(this);
    }
    for (QCheckBox* box : {matchCase_, regex_, multiline_, hidden_, gitIgnore_, backup_})
        connect(box, &QCheckBox::toggled, this, &BatchWindow::fieldsChanged);
    connect(encoding_, &QComboBox::currentIndexChanged, this, &BatchWindow::fieldsChanged);
    connect(regex_, &QCheckBox::toggled, multiline_, &QWidget::setEnabled);
}

void BatchWindow::loadRemembered()
{
    remembered_ = RememberedFields::load();
    {
        const QSignalBlocker block(folder_);
        folder_->setText(remembered_.folder);
    }
    includes_->setText(remembered_.includes);
    excludes_->setText(remembered_.excludes);
    fillHistory(find_, remembered_.finds, remembered_.finds.value(0));
    fillHistory(replace_, remembered_.replacements, remembered_.replacements.value(0));
}

void BatchWindow::saveRemembered()
{
    remembered_.folder = folder_->text();
    remembered_.includes = includes_->text();
    remembered_.excludes = excludes_->text();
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
    folder_->setText(QDir::toNativeSeparators(folder));
}

bool BatchWindow::settingsFromFields(batch::Settings& settings)
{
    auto refuse = [this](const QString& text, QWidget* field) {
        QMessageBox::warning(this, windowTitle(), text);
        takeBackFocus();
        field->setFocus();
        return false;
    };
    const QString folder = folder_->text().trimmed();
    if (folder.isEmpty())
        return refuse(QStringLiteral("请先选择要在其中查找的文件夹。"), folder_);
    const QFileInfo info(folder);
    if (!info.isDir())
        return refuse(QStringLiteral("找不到文件夹“%1”。").arg(folder), folder_);
    const QString find = find_->currentText();
    if (find.isEmpty())
        return refuse(QStringLiteral("请输入要查找的内容。"), find_);

    settings = batch::Settings();
    settings.paths = {QFile::encodeName(QDir::cleanPath(info.absoluteFilePath())).toStdString()};
    settings.find = find.toStdString();
    settings.replacement = replace_->currentText().toStdString();
    settings.textForm = textops::TextForm::Utf8;
    settings.matchCase = matchCase_->isChecked();
    settings.encoding = static_cast<textops::EncodingChoice>(encoding_->currentData().toInt());
    settings.selection.hidden = hidden_->isChecked();
    settings.selection.noIgnore = !gitIgnore_->isChecked();
    if (backup_->isChecked())
        settings.backupSuffix = kBackupSuffix;
    settings.selection.includes = patternsOf(includes_->text());
    settings.selection.excludes = patternsOf(excludes_->text());
    // A pattern that would match nothing for a typing slip is refused, with the place.
    for (QLineEdit* field : {includes_, excludes_}) {
        for (const std::string& glob : field == includes_ ? settings.selection.includes : settings.selection.excludes) {
            const batch::GlobProblem problem = batch::globProblem(glob);
            if (!problem)
                continue;
            const QString pattern = QString::fromStdString(glob);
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
    if (regex_->isChecked())
        return compileRegex(settings);
    return true;
}

bool BatchWindow::compileRegex(batch::Settings& settings)
{
    textops::RegexSearch::Settings how;
    how.matchCase = settings.matchCase;
    how.multiline = multiline_->isChecked();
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
        QComboBox* field = inPattern ? find_ : replace_;
        field->setFocus();
        field->lineEdit()->setCursorPosition(static_cast<int>(before.size()));
        return false;
    }
}

void BatchWindow::preview()
{
    if (phase_ != Phase::Idle)
        return;
    batch::Settings settings;
    if (!settingsFromFields(settings))
        return;

    // The texts go to the top of their histories.
    const QString find = find_->currentText();
    const QString replacement = replace_->currentText();
    RememberedFields::remember(remembered_.finds, find);
    RememberedFields::remember(remembered_.replacements, replacement);
    fillHistory(find_, remembered_.finds, find);
    fillHistory(replace_, remembered_.replacements, replacement);
    saveRemembered();

    if (summary_ != nullptr)
        summary_->close();
    model_->reset(settings.paths.front());
    settings.dryRun = true;
    previewed_ = settings;
    havePreview_ = true;
    previewComplete_ = false;
    stale_ = false;
    stopAsked_ = false;
    unmatchedIncludes_.clear();
    phase_ = Phase::Previewing;
    run_->start(settings);
    progress_->setRange(0, 0);
    progress_->show();
    progressTimer_->start();
    updateProgress();
    updateButtons();
}

void BatchWindow::replace()
{
    if (phase_ != Phase::Idle || !havePreview_ || stale_ || model_->checkedCount() == 0)
        return;
    batch::Settings settings = previewed_;
    settings.dryRun = false;
    settings.files = model_->checkedFiles();
    report_ = std::make_unique<ReplaceReport>(static_cast<int>(settings.files.size()),
                                              model_->fileCount() - model_->checkedCount());
    model_->setCheckable(false);
    stopAsked_ = false;
    phase_ = Phase::Replacing;
    run_->start(std::move(settings));
    progress_->setRange(0, model_->checkedCount());
    progress_->setValue(0);
    progress_->show();
    progressTimer_->start();
    updateProgress();
    updateButtons();
}

void BatchWindow::stop()
{
    if (phase_ == Phase::Idle)
        return;
    stopAsked_ = true;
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
        if (!hadFiles && model_->fileCount() > 0 && !list_->currentIndex().isValid())
            list_->setCurrentIndex(model_->index(0, 0));
    } else if (phase_ == Phase::Replacing) {
        model_->addReplaceEvents(events);
        report_->add(events, *model_);
    }
}

void BatchWindow::runEnded(const batch::Summary& summary, const QString& error)
{
    progressTimer_->stop();
    progress_->hide();
    const Phase ended = phase_;
    phase_ = Phase::Idle;
    if (ended == Phase::Previewing) {
        previewComplete_ = !summary.stopped() && error.isEmpty();
        // Every pattern of 文件名 matched nothing: most likely mistyped, and
        // an empty list would not say why.
        unmatchedIncludes_.clear();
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
    emit runFinished();
}

void BatchWindow::showSummary()
{
    if (summary_ != nullptr)
        summary_->close();
    summary_ = new SummaryDialog(*report_, this);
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
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
}

void BatchWindow::showSelected()
{
    const QModelIndex index = list_->currentIndex();
    shownResult_.clear();
    if (const FileListModel::File* f = model_->fileAt(index)) {
        diff_->showFile(*f);
        shownResult_ = f->resultText;
    } else if (const FileListModel::Other* o = model_->otherAt(index)) {
        diff_->showOther(*o);
    } else {
        diff_->showNothing();
    }
}

void BatchWindow::fieldsChanged()
{
    if (havePreview_ && !stale_ && phase_ != Phase::Replacing) {
        stale_ = true;
        updateProgress();
        updateButtons();
    }
}

void BatchWindow::updateButtons()
{
    preview_->setEnabled(phase_ == Phase::Idle);
    replaceButton_->setEnabled(phase_ == Phase::Idle && havePreview_ && !stale_ && model_->checkedCount() > 0);
    stop_->setEnabled(phase_ != Phase::Idle && !stopAsked_);
}

void BatchWindow::updateProgress()
{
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
        const int done = std::min(std::max(static_cast<int>(run_->filesDone()), report_->told()), progress_->maximum());
        progress_->setValue(done);
        text = QStringLiteral("正在替换：已处理 %1 / %2 个文件。").arg(done).arg(progress_->maximum());
        if (stopAsked_)
            text += QStringLiteral("正在停止……");
        break;
    }
    case Phase::Idle:
        if (report_ && !havePreview_) {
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
        for (const QString& notice : model_->notices())
            text += QStringLiteral("\n注意：") + notice;
        break;
    }
    status_->setText(text);
    QString current;
    if (phase_ != Phase::Idle) {
        const std::string waiting = run_->waitingFile();
        current = waiting.empty() ? displayPath(run_->currentFile())
                                  : QStringLiteral("正在等待其他程序释放文件：") + displayPath(waiting);
    }
    current_->setText(current_->fontMetrics().elidedText(current, Qt::ElideMiddle, std::max(100, current_->width())));
}

bool BatchWindow::askStopToClose()
{
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("替换正在进行：已处理 %1 / %2 个文件。\n\n"
                                   "停止替换并关闭窗口吗？已替换的文件保持替换后的内容，其余文件保持原样。")
                        .arg(std::max(static_cast<int>(run_->filesDone()), report_ ? report_->told() : 0))
                        .arg(progress_->maximum()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("停止并关闭(&S)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("继续替换(&K)"));
    // Going on is what nothing but a deliberate choice changes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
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
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = droppedFolder(drop->mimeData());
        if (folder.isEmpty())
            break; // text goes into the field as usual
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            setFolder(folder);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace batchui
