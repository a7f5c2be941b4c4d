#pragma once

#include <QTextEdit>

#include "batchui/FileListModel.h"

namespace batchui {

// The changed lines of one file, each as it is (−) and as it would be (+),
// with its line number and the changed text marked, in the file's encoding
// converted for display. For a file left alone: why.
class DiffView : public QTextEdit {
    Q_OBJECT
public:
    explicit DiffView(QWidget* parent = nullptr);

    void showFile(const FileListModel::File& file);
    void showOther(const FileListModel::Other& other);
    void showNothing();
};

} // namespace batchui
