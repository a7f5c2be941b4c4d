/*
 * Makes every widget of the batch window and lays them out. build calls the make steps in reading
 * order, each storing its widgets in this object's members as children of the window. It then
 * calls arrange to place them: a grid of fields, a row of options and buttons, a vertical splitter
 * with the file list above the diff view, and a status row. Last, orderTabs chains the focus.
 * arrange and orderTabs only place and link widgets that already exist, so every make step must
 * run before them; makeResults also needs the list and listLabel that makeFileList made.
 */
#include "batchui/BatchWindowLayout.h"

#include <iterator>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "batchui/DiffView.h"
#include "batchui/FileListModel.h"
#include "textops/FileOptions.h"

namespace batchui {

namespace {

// Builds the find and replace boxes. With NoInsert, pressing Enter does not add the typed text to
// the box's list. The box is at least 12 characters wide, grows across and keeps a fixed height.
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

} // namespace

void BatchWindowLayout::build(QWidget* window, QAbstractItemModel* files)
{
    // Made in reading order, the order the focus chain takes them in.
    makeFolderRow(window);
    makeTexts(window);
    makeFileFields(window);
    makeRunRow(window);
    makeFileList(window, files);
    makeResults(window);
    makeStatus(window);
    // Runs after all make steps because it only places widgets already made, including the
    // splitter that makeResults filled with the list and diff view.
    arrange(window);
    orderTabs();
}

void BatchWindowLayout::makeFolderRow(QWidget* window)
{
    // The & marks the Alt key letter; as the label's buddy, the folder field takes the focus when
    // Alt+D is pressed, and the other labels do the same for their fields.
    folderLabel = new QLabel(QStringLiteral("文件夹(&D)："), window);
    folder = new QLineEdit(window);
    folderLabel->setBuddy(folder);
    browse = new QPushButton(QStringLiteral("浏览(&W)…"), window);
}

void BatchWindowLayout::makeTexts(QWidget* window)
{
    findLabel = new QLabel(QStringLiteral("查找(&F)："), window);
    find = historyBox(window);
    findLabel->setBuddy(find);
    matchCase = new QCheckBox(QStringLiteral("匹配大小写(&C)"), window);
    regex = new QCheckBox(QStringLiteral("正则表达式(&E)"), window);
    regex->setToolTip(QStringLiteral("查找的内容是正则表达式，替换为中可用 $1、${name} 引用分组"));
    multiline = new QCheckBox(QStringLiteral("跨行匹配(&U)"), window);
    multiline->setToolTip(QStringLiteral("整个文件作为一段文本匹配，匹配可以跨越行尾"));
    // Multi-line is a way of matching a regular expression, nothing without one.
    multiline->setEnabled(false);

    replaceLabel = new QLabel(QStringLiteral("替换为(&R)："), window);
    replace = historyBox(window);
    replaceLabel->setBuddy(replace);
}

void BatchWindowLayout::makeFileFields(QWidget* window)
{
    includeLabel = new QLabel(QStringLiteral("文件名(&I)："), window);
    includes = new QLineEdit(window);
    includes->setPlaceholderText(QStringLiteral("全部文件，或如 *.txt;*.ini"));
    includes->setToolTip(QStringLiteral("只处理文件名符合这些模式的文件（不区分大小写），以分号或逗号隔开"));
    includeLabel->setBuddy(includes);
    excludeLabel = new QLabel(QStringLiteral("排除(&X)："), window);
    excludes = new QLineEdit(window);
    excludes->setPlaceholderText(QStringLiteral("如 *.log;build"));
    excludes->setToolTip(QStringLiteral("不处理名称符合这些模式的文件和文件夹（不区分大小写），以分号或逗号隔开"));
    excludeLabel->setBuddy(excludes);

    encodingLabel = new QLabel(QStringLiteral("编码(&N)："), window);
    encoding = new QComboBox(window);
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
        encoding->addItem(name, static_cast<int>(choice));
    // Each item carries its EncodingChoice, cast to int, as its user data. 自动 is added first, so
    // the box starts on it.
    encoding->setToolTip(QStringLiteral("自动：按每个文件的内容判断其编码。选定编码后，所有文件都按该编码读写，"
                                        "内容不符合该编码的文件不会改动"));
    encodingLabel->setBuddy(encoding);
}

void BatchWindowLayout::makeRunRow(QWidget* window)
{
    hidden = new QCheckBox(QStringLiteral("包含隐藏文件(&H)"), window);
    gitIgnore = new QCheckBox(QStringLiteral("忽略 .gitignore 中的文件(&G)"), window);
    // Only this option starts checked; hidden files and backups start off.
    gitIgnore->setChecked(true);
    backup = new QCheckBox(QStringLiteral("备份原文件(&B)"), window);
    // The tooltip shows the backup suffix by filling kBackupSuffix into %1.
    backup->setToolTip(QStringLiteral("改动的文件把原来的内容保存在同一文件夹中，文件名后加 %1")
                           .arg(QLatin1String(kBackupSuffix)));

    preview = new QPushButton(QStringLiteral("预览(&P)"), window);
    replaceButton = new QPushButton(QStringLiteral("替换(&A)"), window);
    stop = new QPushButton(QStringLiteral("停止(&S)"), window);
}

void BatchWindowLayout::makeFileList(QWidget* window, QAbstractItemModel* files)
{
    list = new QTreeView(window);
    // The view shows the model it is given but does not take ownership of it.
    list->setModel(files);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Right-clicking the list shows its own actions: the two check actions added below, which are
    // children of the list and are deleted with it.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    checkAll = new QAction(QStringLiteral("全部勾选(&K)"), list);
    uncheckAll = new QAction(QStringLiteral("全部不勾选(&U)"), list);
    list->addAction(checkAll);
    list->addAction(uncheckAll);
    // The file's name takes the room the other columns leave; they are sized
    // for their contents at the window's font.
    QHeaderView* header = list->header();
    // With last-section stretch turned off, only FileColumn takes the spare width, whichever
    // column is last.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileListModel::FileColumn, QHeaderView::Stretch);
    // Widths follow the window's font. With an average character of 7 pixels and a 汉 of 14,
    // EncodingColumn gets 8*7+14 = 70 pixels, CountColumn 56 and NoteColumn 196.
    const int ch = window->fontMetrics().averageCharWidth();
    const int wide = window->fontMetrics().horizontalAdvance(QStringLiteral("汉"));
    header->resizeSection(FileListModel::EncodingColumn, 8 * ch + wide);
    header->resizeSection(FileListModel::CountColumn, 4 * wide);
    header->resizeSection(FileListModel::NoteColumn, 14 * wide);
    listLabel = new QLabel(QStringLiteral("文件(&L)："), window);
    listLabel->setBuddy(list);
}

void BatchWindowLayout::makeResults(QWidget* window)
{
    diff = new DiffView(window);
    splitter = new QSplitter(Qt::Vertical, window);
    auto* listPane = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(listPane);
    // Zero margins keep the label and list flush with the splitter's edges.
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(listLabel);
    listLayout->addWidget(list);
    splitter->addWidget(listPane);
    splitter->addWidget(diff);
    // Spare height is shared 3 to 2: of 500 extra pixels, about 300 go to the list and 200 to the
    // diff view. Neither pane can be dragged down to nothing.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
}

void BatchWindowLayout::makeStatus(QWidget* window)
{
    status = new QLabel(window);
    status->setWordWrap(true);
    // The status text can be selected with the mouse, so it can be copied.
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    current = new QLabel(window);
    progress = new QProgressBar(window);
    progress->setTextVisible(true);
    // The bar is at most 20 full-width characters wide and starts hidden.
    progress->setMaximumWidth(20 * window->fontMetrics().horizontalAdvance(QStringLiteral("汉")));
    progress->hide();
}

void BatchWindowLayout::placeFolderRow(QGridLayout* fields)
{
    fields->addWidget(folderLabel, 0, 0);
    // The folder field spans columns 1 to 3, so it stretches with both stretched columns; browse
    // sits in column 4.
    fields->addWidget(folder, 0, 1, 1, 3);
    fields->addWidget(browse, 0, 4);
}

void BatchWindowLayout::placeTexts(QGridLayout* fields)
{
    fields->addWidget(findLabel, 1, 0);
    fields->addWidget(find, 1, 1, 1, 3);
    fields->addWidget(replaceLabel, 2, 0);
    fields->addWidget(replace, 2, 1, 1, 3);
    // The match options stand in the last column, beside the fields.
    fields->addWidget(matchCase, 1, 4);
    fields->addWidget(regex, 2, 4);
    // multiline sits in row 3, the row that placeFileFields fills with the name patterns, so the
    // two must agree on that row.
    fields->addWidget(multiline, 3, 4);
}

void BatchWindowLayout::placeFileFields(QGridLayout* fields)
{
    // Includes and excludes sit in the two stretched columns, so they split the row's spare width
    // evenly.
    fields->addWidget(includeLabel, 3, 0);
    fields->addWidget(includes, 3, 1);
    fields->addWidget(excludeLabel, 3, 2);
    fields->addWidget(excludes, 3, 3);
    // A row of its own: beside the check boxes and buttons below, the row
    // would not fit an 800-pixel screen.
    fields->addWidget(encodingLabel, 4, 0);
    // With AlignLeft, the box keeps its own width instead of filling column 1.
    fields->addWidget(encoding, 4, 1, Qt::AlignLeft);
}

void BatchWindowLayout::arrange(QWidget* window)
{
    auto* fields = new QGridLayout;
    placeFolderRow(fields);
    placeTexts(fields);
    placeFileFields(fields);
    // Columns 1 and 3 share spare width equally. Labels in columns 0 and 2 and the widgets in
    // column 4 keep their size.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto* options = new QHBoxLayout;
    options->addWidget(hidden);
    options->addWidget(gitIgnore);
    options->addWidget(backup);
    options->addStretch(1);
    options->addWidget(preview);
    options->addWidget(replaceButton);
    options->addWidget(stop);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status, 1);
    statusRow->addWidget(progress);

    // Passing the window makes this its layout; the nested layouts added below become its
    // children.
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addWidget(splitter, 1);
    layout->addLayout(statusRow);
    layout->addWidget(current);
}

void BatchWindowLayout::orderTabs()
{
    // Tab goes in reading order: row by row, left to right.
    QWidget* order[] = {folder,   browse,   find,      matchCase,     replace, regex,
                        includes, excludes, multiline, encoding,      hidden,  gitIgnore,
                        backup,   preview,  replaceButton, stop,      list,    diff};
    // Each pass links one widget to the one before it, so the 18 widgets take 17 calls. The order
    // follows the grid: a text box comes before the option beside it in column 4.
    for (std::size_t k = 1; k < std::size(order); ++k)
        QWidget::setTabOrder(order[k - 1], order[k]);
}

} // namespace batchui
