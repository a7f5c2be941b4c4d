// BatchWindowLayout: the widgets of the 批量替换 window, laid out and in Tab order, before anything is connected.
#pragma once

class QAbstractItemModel;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeView;
class QWidget;

namespace batchui {

class DiffView;

// A rewritten file keeps its old content beside it under its name plus this
// (the backup check box tells it).
inline constexpr char kBackupSuffix[] = ".bak";

// The widgets of the 批量替换 window, made as children of the window in
// reading order and laid out: a grid of fields (the folder; the texts to
// find and replace with their match options; the file names and the
// encoding), a row of run options and buttons, the file list over the diff
// view, and the status. Tab goes in reading order. What the widgets do is
// the window's business: it connects them.
//
// The texts and their match options are made and placed apart from what
// every mode of the window shares (the folder, the file fields, the run
// options and buttons, the results), so that a mode with texts of its own
// changes that part alone.
class BatchWindowLayout {
public:
    // Makes the widgets in `window`, the file list showing `files`.
    void build(QWidget* window, QAbstractItemModel* files);

    // The folder.
    QLabel* folderLabel = nullptr;
    QLineEdit* folder = nullptr;
    QPushButton* browse = nullptr;
    // The texts and how they match.
    QLabel* findLabel = nullptr;
    QComboBox* find = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* regex = nullptr;
    QCheckBox* multiline = nullptr;
    QLabel* replaceLabel = nullptr;
    QComboBox* replace = nullptr;
    // Which files, and how they are read.
    QLabel* includeLabel = nullptr;
    QLineEdit* includes = nullptr;
    QLabel* excludeLabel = nullptr;
    QLineEdit* excludes = nullptr;
    QLabel* encodingLabel = nullptr;
    QComboBox* encoding = nullptr;
    // The run.
    QCheckBox* hidden = nullptr;
    QCheckBox* gitIgnore = nullptr;
    QCheckBox* backup = nullptr;
    QPushButton* preview = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* stop = nullptr;
    // The results.
    QLabel* listLabel = nullptr;
    QTreeView* list = nullptr;
    QAction* checkAll = nullptr;   // in the list's context menu
    QAction* uncheckAll = nullptr; // in the list's context menu
    DiffView* diff = nullptr;
    QSplitter* splitter = nullptr; // the list over the diff view
    // The status.
    QLabel* status = nullptr;
    QLabel* current = nullptr; // the file in hand
    QProgressBar* progress = nullptr;

private:
    void makeFolderRow(QWidget* window);
    void makeTexts(QWidget* window);
    void makeFileFields(QWidget* window);
    void makeRunRow(QWidget* window);
    void makeFileList(QWidget* window, QAbstractItemModel* files);
    void makeResults(QWidget* window);
    void makeStatus(QWidget* window);

    void placeFolderRow(QGridLayout* fields);
    void placeTexts(QGridLayout* fields);
    void placeFileFields(QGridLayout* fields);
    void arrange(QWidget* window);
    void orderTabs();
};

} // namespace batchui
